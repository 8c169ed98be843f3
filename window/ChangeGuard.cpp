// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#include "ChangeGuard.h"

#include "Controls.h"
#include "Cp932.h"
#include "Dialogs.h"
#include "PlanFiles.h"
#include "SeenPlans.h"

#include <QDateTime>
#include <QPlainTextEdit>
#include <QRegularExpression>

// The texts of a question about a plan changed elsewhere.
struct TChangeGuard::TQuestion {
    const char *text;
    const char *keepButton;
    const char *goOnButton;
};

namespace {

// %1: the day, as PlanDay names it; the target of a Save may be a pending day the inputs no longer show.
const char SaveText[] = "%1の予定はほかの場所で変更されています。\n"
                        "「両方残す」: 保存せず、ほかの場所の予定を編集欄の末尾に加えます。\n"
                        "「上書き保存」: ほかの場所の変更を消して保存します。";
const char DeleteText[] = "%1の予定はほかの場所で変更されています。\n"
                          "「削除しない」: 削除せず、ほかの場所の予定を編集欄の末尾に加えます。\n"
                          "「削除」: ほかの場所の変更ごと削除します。";

// The day a plan file is for, as a question names it (2003年5月1日), or the file's name in brackets when it
// names no date (the day input allows 32).
QString PlanDay(const QByteArray &name)
{
    static const QRegularExpression form(QStringLiteral("^([0-9]{1,})([0-9]{2})([0-9]{2})\\.txt$"));
    const QString text = cp932::Decode(name);
    const QRegularExpressionMatch match = form.match(text);
    const QDate date = match.hasMatch()
        ? QDate(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt())
        : QDate();
    if (!date.isValid())
        return u'「' + text + u'」';
    return QStringLiteral("%1年%2月%3日").arg(date.year()).arg(date.month()).arg(date.day());
}

// The name a sync tool would give a conflict copy of the plan made at that time, with PLANNER where the
// tool puts its device's id: 20030501.sync-conflict-20030501-120000-PLANNER.txt.
QByteArray ConflictCopyName(const QByteArray &planName, const QDateTime &time)
{
    const QByteArray base = planName.endsWith(".txt") ? planName.chopped(4) : planName;
    return base + ".sync-conflict-" + time.toString(QStringLiteral("yyyyMMdd-HHmmss")).toLatin1() + "-PLANNER.txt";
}

} // namespace

TChangeGuard::TChangeGuard(TSeenPlans &seen, QPlainTextEdit *editor) : seen_(seen), editor_(editor)
{}

TChangeGuard::TAnswer TChangeGuard::BeforeSave(const QByteArray &name, const QList<QByteArray> &ownLines)
{
    static const TQuestion question{SaveText, "両方残す", "上書き保存"};
    return Ask(name, question, &ownLines);
}

TChangeGuard::TAnswer TChangeGuard::BeforeDelete(const QByteArray &name)
{
    static const TQuestion question{DeleteText, "削除しない", "削除"};
    return Ask(name, question, nullptr);
}

// When the file holds something other than what this window last saw of it, the user chooses. Kept: its
// lines are added below the editor's text, as View adds a plan, and this version counts as seen, so that the
// next Save of the merged text goes through. A file that is now missing or empty holds nothing to lose. When
// the other version cannot become text that is saved again, the user's own text (ownLines, for a Save) goes
// to a file of its own beside the plan instead.
TChangeGuard::TAnswer TChangeGuard::Ask(const QByteArray &name, const TQuestion &question,
                                        const QList<QByteArray> *ownLines)
{
    QByteArray asked;
    if (CheckPlan(name, seen_.Expected(name), &asked) != TPlanCheck::Changed)
        return TAnswer::GoOn;
    const ui::TChoice choice = ui::Ask(QString::fromUtf8(question.text).arg(PlanDay(name)),
                                       QString::fromUtf8(question.keepButton), QString::fromUtf8(question.goOnButton));
    if (choice == ui::TChoice::Risky) {
        // The version the question was about may go; any other that arrives meanwhile is asked about again.
        seen_.SawContent(name, asked);
        return TAnswer::GoOn;
    }
    ui::TLineBatch lines;
    const TPlanRead read = ReadPlan(name, lines.Collector());
    seen_.SawRead(name, read);
    if (read.result == TLoadResult::Empty) {
        ui::ShowMessage(ownLines ? "ほかの場所の予定は削除されていました。入力中の予定はまだ保存されていません。"
                                 : "ほかの場所の予定は削除されていました。");
        return TAnswer::Kept;
    }
    QString why;
    if (read.result == TLoadResult::CannotOpen)
        why = QStringLiteral("ほかの場所の予定は開けないため、編集欄に加えられません。");
    else if (!cp932::Encode(lines.Text(read.encoding)))
        why = QStringLiteral("ほかの場所の予定には保存できない文字が含まれているため、編集欄に加えられません。");
    if (why.isEmpty()) {
        lines.AppendTo(editor_, read.encoding);
        return TAnswer::Kept;
    }
    if (ownLines)
        return KeepInCopy(name, *ownLines, why);
    ui::ShowMessage(why + QStringLiteral("\n削除していません。"));
    return TAnswer::Kept;
}

// The user's text goes beside the plan under a name of the form sync tools give their conflict copies, so
// that viewing the day points it out like theirs; the plan itself stays the other version.
TChangeGuard::TAnswer TChangeGuard::KeepInCopy(const QByteArray &name, const QList<QByteArray> &ownLines,
                                               const QString &why)
{
    const QDateTime now = QDateTime::currentDateTime();
    // A copy made in the same second already holds other text: the next second's name is taken.
    for (int second = 0; second < 60; ++second) {
        const QByteArray copy = ConflictCopyName(name, now.addSecs(second));
        switch (StorePlanLines(copy, ownLines, QByteArray())) {
        case TStoreResult::ChangedElsewhere:
            continue;
        case TStoreResult::Stored:
        case TStoreResult::ReplacedNotSynced:
            ui::ShowMessage(why + QStringLiteral("\n入力中の予定は次のファイルに保存しました:\n")
                            + cp932::Decode(copy));
            return TAnswer::KeptInCopy;
        case TStoreResult::CannotOpen:
        case TStoreResult::WriteFailed:
            break;
        }
        break;
    }
    ui::ShowMessage(why + QStringLiteral("\n保存できません"));
    return TAnswer::Kept;
}
