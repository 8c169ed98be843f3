// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#pragma once

// 以前の版…: a day's kept versions (each plan 保存 replaced or 削除 removed, each draft that ended unsaved) and
// the drafts without a date, in a window beside the form. The one chosen is handed to the form, which puts it
// into the editor as the day's draft; nothing is written into the plans folder until 保存.

#include <QDate>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QWidget;
class TEditorDrafts;
class TPlanHistory;
class TVersionsWindow;

class TPlanVersions : public QObject {
    Q_OBJECT

public:
    TPlanVersions(QWidget *form, TPlanHistory &history, TEditorDrafts &drafts);

    // Lists the day's versions, newest first, made when first opened.
    void Open(QDate day);

    TVersionsWindow *Window() const { return window_; }

signals:
    void Chosen(QDate day, const QString &text);

private:
    void Choose(int index);

    QWidget *form_;
    TPlanHistory &history_;
    TEditorDrafts &drafts_;
    TVersionsWindow *window_ = nullptr;
    QDate day_;
    // What each row of the window holds, in the order given to it.
    QList<std::function<std::optional<QString>()>> texts_;
};
