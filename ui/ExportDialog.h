// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#pragma once

// The window's ways to take plans elsewhere: 予定を書き出す… (an iCalendar file of every day or of a range),
// PDF に書き出す… and 印刷… (the month the calendar shows). Each opens without blocking (QDialog::open), so
// that tests drive the dialogs as a user would, and tells its outcome through ui::ShowMessage. The exports
// read and write off the window's thread (background/): the window answers while a share hangs.

#include "Background.h"
#include "Ics.h"

#include <QAction>
#include <QDate>
#include <QDialog>
#include <QList>

#include <functional>

namespace planexport {
class TAutoExport;
}
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace ui {

// Where the file goes (accessible name 書き出し先, with 参照… beside it), for iCalendar also which days
// (すべての日, or 期間 from 開始日 to 終了日); 書き出す writes the file from the plans of the current
// directory, as the folder's calendar (its name in 設定…). While it writes, 書き出しています… shows and 書き出す
// waits; closing the dialog stops the export, and nothing is written then. A failure is told and the dialog
// stays open for another path; a success is told and closes it.
class TExportDialog : public QDialog {
    Q_OBJECT
public:
    enum class TKind { Ics, Pdf };

    // month: the month the calendar shows, the PDF's month and the range's default.
    TExportDialog(TKind kind, QDate month, QWidget *parent);
    ~TExportDialog() override;

    void accept() override;
    void reject() override;

    QString Path() const;
    void SetPath(const QString &path);
    planexport::TDayRange Range() const;
    bool Exporting() const { return cancel_ != nullptr; }

private:
    void Browse();
    void Export(const QString &path);
    void Exported(const QString &path, const planexport::TExportResult &result);
    void ShowExporting(bool exporting);

    TKind kind_;
    QDate month_;
    QLineEdit *path_;
    QRadioButton *allDays_ = nullptr;
    QDateEdit *from_ = nullptr;
    QDateEdit *to_ = nullptr;
    QPushButton *export_ = nullptr;
    QLabel *exporting_ = nullptr;
    background::TCancel cancel_; // the export under way
};

// Whether this build can print: with Qt PrintSupport, in a module loaded when first used or, with a static
// Qt, linked in (see MonthPrint.h).
bool CanPrint();

// The print dialog for the month, landscape A4 by default; the month is printed once it is accepted.
// Tells the user when the module cannot be loaded or Windows has no printer; nothing where the build cannot
// print.
void PrintMonth(QWidget *parent, QDate month);

// Loads the print module from this path instead of beside the program or where it is installed. For tests,
// whose programs live elsewhere; nothing where the printing is linked in.
void SetPrintModule(const QString &path);

// The window's export commands, each one action for every menu that offers it. shownMonth: any day of the
// month the calendar shows, asked for when a command is chosen.
class TExportActions : public QObject {
    Q_OBJECT
public:
    TExportActions(QWidget *window, std::function<QDate()> shownMonth);

    QAction *Ics() const { return ics_; }
    // 予定を書き出す…, PDF に書き出す…, and 印刷… where the build can print.
    QList<QAction *> All() const;

    // The plans changed (a 保存 or a 削除): the .ics file the user chose for the folder (settings) is exported
    // again, beside the window; nothing when there is none. A failure is told in a message. Made at the
    // window's start, it finishes an export the last run of the folder's planner left undone.
    void PlansChanged();

private:
    planexport::TAutoExport *AutoExport();

    QWidget *window_;
    std::function<QDate()> shownMonth_;
    QAction *ics_;
    QAction *pdf_;
    QAction *print_ = nullptr;
    planexport::TAutoExport *autoExport_ = nullptr;
};

} // namespace ui
