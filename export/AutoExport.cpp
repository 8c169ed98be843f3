// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#include "AutoExport.h"

#include "Ics.h"

#include <QDir>
#include <QtConcurrent/QtConcurrentRun>

namespace planexport {

namespace {

QString Export(const QString &folder, const QString &path)
{
    return FailureText(ExportIcs(folder, path), path);
}

} // namespace

TAutoExport::TAutoExport(QObject *parent) : QObject(parent)
{
    connect(&watcher_, &QFutureWatcher<QString>::finished, this, &TAutoExport::RunFinished);
}

TAutoExport::~TAutoExport()
{
    watcher_.disconnect(this);
    watcher_.waitForFinished();
    if (waiting_)
        Export(waiting_->folder, waiting_->path);
}

void TAutoExport::Update(const QString &icsPath)
{
    if (icsPath.isEmpty())
        return;
    // The plans folder is the current directory now, when the plan was saved.
    const TRequest request{QDir::currentPath(), icsPath};
    if (running_)
        waiting_ = request;
    else
        Start(request);
}

void TAutoExport::Start(const TRequest &request)
{
    running_ = true;
    runningPath_ = request.path;
    watcher_.setFuture(QtConcurrent::run(Export, request.folder, request.path));
}

void TAutoExport::RunFinished()
{
    running_ = false;
    const QString path = runningPath_;
    const QString failure = watcher_.result();
    if (waiting_) {
        const TRequest next = *waiting_;
        waiting_.reset();
        Start(next);
    }
    emit Finished(path, failure);
}

} // namespace planexport
