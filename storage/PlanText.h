// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#pragma once

// A plan's text as the planner shows it, read from anywhere without changing anything: for readers that
// look at many plans at once (a search), where LoadPlanLines would create a missing plan and asks for a
// bare name in the current directory.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

enum class TPlanContentResult {
    Read,
    NoPlan,     // nothing under the name, or no regular file (a folder, FIFO, socket, device, dangling link)
    Unreadable, // a plan that could not be read: no permission, an error while reading, over PlanSizeLimit
};

struct TPlanContent {
    TPlanContentResult result = TPlanContentResult::NoPlan;
    QByteArray bytes; // every byte of the file; empty unless Read
    // When the file's content last changed (its modification time, which sync tools carry from machine to
    // machine), in seconds since 1970 UTC; 0 unless Read.
    qint64 modified = 0;
};

// Reads the whole file at path (a link is followed). Opens only a regular file, never waits on anything else
// and never creates a file.
TPlanContent ReadPlanContent(const QString &path);

// Reads the plans of one folder by their names, as ReadPlanContent reads their paths, from any thread. On Unix
// the folder is opened once and each plan by its name there: the system looks the folder's path up once,
// not once for every plan of a search.
class TPlanFolderReader {
public:
    explicit TPlanFolderReader(const QString &folder);
    ~TPlanFolderReader();
    TPlanFolderReader(const TPlanFolderReader &) = delete;
    TPlanFolderReader &operator=(const TPlanFolderReader &) = delete;

    TPlanContent Read(QByteArrayView name) const;

private:
    QString folder_;
    [[maybe_unused]] int fd_ = -1; // the folder, open, where the system has descriptors for folders
};

// The text the planner shows for these bytes: the reading rules of LoadPlanLines (CRs dropped, a SUB ends
// the content, a NUL cuts its line short), decoded by PlanEncoding, lines joined by LF.
QString PlanText(QByteArrayView content);

// The first line of text that holds more than spaces, trimmed; empty when no line does. How a plan is named
// in one row of a list.
QString PlanFirstLine(const QString &text);
