#include "PlanText.h"

#include "PlanFileSystem.h"
#include "PlanFiles.h"

#include <QFile>

#include <algorithm>
#include <cstring>

TPlanContent ReadPlanContent(const QString &path)
{
    QFile file;
    const planfs::TOpenResult open = planfs::OpenExisting(path, QIODevice::ReadOnly, file);
    if (open.opened == planfs::TOpened::Missing)
        return {};
    if (open.opened == planfs::TOpened::Refused) {
        // Refused after opening: no regular file. Refused by the system: a plan this user may not read, or
        // something that is no plan and cannot even be opened (a socket).
        const bool plan =
            open.status.type == planfs::TType::Missing && planfs::ExamineTarget(path).type == planfs::TType::Regular;
        return {plan ? TPlanContentResult::Unreadable : TPlanContentResult::NoPlan, {}};
    }
    if (open.status.size > PlanSizeLimit)
        return {TPlanContentResult::Unreadable, {}};
    // One read of the size the file had when opened, and one more to see that it ended there: a file that
    // grows while it is read is read to its end, up to the limit.
    QByteArray bytes(open.status.size, Qt::Uninitialized);
    qint64 total = 0;
    for (;;) {
        if (total == bytes.size())
            bytes.resize(std::min<qint64>(PlanSizeLimit + 1, std::max<qint64>(4096, total * 2)));
        const qint64 got = file.read(bytes.data() + total, bytes.size() - total);
        if (got < 0)
            return {TPlanContentResult::Unreadable, {}};
        if (got == 0)
            break;
        total += got;
        if (total > PlanSizeLimit)
            return {TPlanContentResult::Unreadable, {}};
    }
    bytes.truncate(total);
    return {TPlanContentResult::Read, bytes};
}

QString PlanText(QByteArrayView content)
{
    const qsizetype sub = content.indexOf('\x1A');
    if (sub >= 0)
        content = content.first(sub);
    const TPlanEncoding encoding = PlanEncoding(content);
    QByteArray lines;
    lines.reserve(content.size());
    if (std::memchr(content.data(), '\0', std::size_t(content.size()))) {
        bool cut = false;
        for (const char c : content) {
            if (c == '\n')
                cut = false;
            else if (c == '\0')
                cut = true;
            if (!cut && c != '\r' && c != '\0')
                lines.append(c);
        }
    } else {
        // The common plan: the runs between its CRs are copied whole.
        while (!content.isEmpty()) {
            const void *cr = std::memchr(content.data(), '\r', std::size_t(content.size()));
            const qsizetype run = cr ? static_cast<const char *>(cr) - content.data() : content.size();
            lines.append(content.first(run));
            content = content.sliced(cr ? run + 1 : run);
        }
    }
    if (lines.endsWith('\n'))
        lines.chop(1);
    return DecodePlanText(lines, encoding);
}
