// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#include "AutoExport.h"

#include "Ics.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace planexport {

TAutoExport::TAutoExport(QObject *parent, QString notes) : QObject(parent), notes_(std::move(notes))
{}

TAutoExport::~TAutoExport()
{
    if (cancel_)
        *cancel_ = true;
}

QString TAutoExport::DefaultNotesFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/day-planner/pending-exports");
}

void TAutoExport::Update(const TRequest &request)
{
    // The folder's export is off: nothing of it is left to do.
    if (request.path.isEmpty()) {
        Forget(request.folder);
        return;
    }
    Note(request.folder);
    if (running_)
        waiting_ = request;
    else
        Start(request);
}

bool TAutoExport::Pending(const QString &folder) const
{
    return QFile::exists(NotePath(folder));
}

void TAutoExport::Start(const TRequest &request)
{
    running_ = request;
    cancel_ = background::NewCancel();
    background::Run(
        this,
        [request, cancel = cancel_] {
            return FailureText(ExportIcs(request.folder, request.path, {}, request.calendarName, cancel.get()),
                               request.path);
        },
        [this](const QString &failure) { RunFinished(failure); });
}

void TAutoExport::RunFinished(const QString &failure)
{
    const TRequest done = *running_;
    running_.reset();
    if (waiting_) {
        const TRequest next = *waiting_;
        waiting_.reset();
        Start(next);
    }
    // A failure was told; the next 保存 tries again, as a start would.
    if (!running_ || running_->folder != done.folder)
        Forget(done.folder);
    emit Finished(done.path, failure);
}

// One small file per folder, named by a hash of its path as the drafts' folders are.
QString TAutoExport::NotePath(const QString &folder) const
{
    const QByteArray hash = QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Sha256);
    return notes_ + u'/' + QString::fromLatin1(hash.left(16).toHex());
}

void TAutoExport::Note(const QString &folder)
{
    const QString path = NotePath(folder);
    if (QFile::exists(path) || !QDir().mkpath(notes_))
        return;
    // The note names a plans folder: the user's alone, as the drafts beside it are.
    QFile::setPermissions(notes_, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QFile note(path);
    if (note.open(QIODevice::WriteOnly))
        note.write(folder.toUtf8());
}

void TAutoExport::Forget(const QString &folder)
{
    QFile::remove(NotePath(folder));
}

} // namespace planexport
