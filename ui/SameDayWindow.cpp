// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#include "SameDayWindow.h"

#include "Background.h"
#include "PlanListing.h"
#include "PlanSearch.h"
#include "SameDay.h"

#include "Widgets.h"

#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

// Between a row's date and its line, as in the search window.
const QString Gap = QStringLiteral("　");

} // namespace

// Builds a heading above a list that takes all spare height. Each row keeps its date under
// Qt::UserRole, which the activation handler reads back for DayChosen. Escape, Qt's Cancel key
// sequence, closes the window.
TSameDayWindow::TSameDayWindow(QWidget *parent)
    : QWidget(parent, Qt::Window), heading_(new QLabel(this)), rows_(new QListWidget(this))
{
    setWindowTitle(QStringLiteral("過去の同じ日"));
    setObjectName(QStringLiteral("SameDayWindow"));
    resize(480, 360);

    heading_->setObjectName(QStringLiteral("SameDayHeading"));
    rows_->setObjectName(QStringLiteral("SameDayRows"));
    rows_->setAccessibleName(QStringLiteral("ほかの年の同じ日"));
    // Every row is one line of the same font, so the view can lay out many years without measuring
    // each row.
    rows_->setUniformItemSizes(true);
    rows_->setSelectionMode(QAbstractItemView::SingleSelection);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(heading_);
    layout->addWidget(rows_, 1);

    // Activated: Return on a row, or a double click (a single click where the desktop opens items so).
    connect(rows_, &QListWidget::itemActivated, this,
            [this](const QListWidgetItem *item) { emit DayChosen(item->data(Qt::UserRole).toDate()); });
    connect(new QShortcut(QKeySequence::Cancel, this), &QShortcut::activated, this, &QWidget::close);
}

TSameDayWindow::~TSameDayWindow() = default;

void TSameDayWindow::Open(QDate date)
{
    // The old rows and error go before the read starts, so ShowRows puts up only the "searching"
    // heading rather than another day's rows.
    date_ = date;
    days_.clear();
    folderError_.clear();
    looking_ = true;
    ShowRows();
    ui::ShowBesideParent(this, placed_);
    rows_->setFocus();
    // Only the last Open's answer is shown: one that comes late for another day is dropped.
    const quint64 asked = ++asked_;
    background::Run(
        this,
        [folder = search::CurrentFolder(), date] {
            QString error;
            QList<search::TSameDay> days = search::SameDayInOtherYears(folder, date, &error);
            return std::pair(std::move(days), std::move(error));
        },
        [this, asked](const std::pair<QList<search::TSameDay>, QString> &found) {
            // For example, Open for April 1 sets asked_ to 1 and Open for April 2 sets it to 2;
            // when April 1's answer arrives, 1 differs from 2 and it returns without touching the
            // rows.
            if (asked != asked_)
                return;
            looking_ = false;
            days_ = found.first;
            folderError_ = found.second;
            ShowRows();
            // The first row becomes current so Return works at once; with no rows, nothing is
            // selected.
            if (rows_->count() > 0)
                rows_->setCurrentRow(0);
            emit Listed();
        });
}

void TSameDayWindow::SetEra(bool era)
{
    if (era == era_)
        return;
    era_ = era;
    // ShowRows clears the list and loses the selection; the row count does not change with the
    // era, so the same index is put back.
    const int current = rows_->currentRow();
    ShowRows();
    if (current >= 0 && current < rows_->count())
        rows_->setCurrentRow(current);
}

void TSameDayWindow::ShowRows()
{
    // Rebuilds every row from days_. An unreadable day still gets its date and stays choosable.
    // The heading is picked in order: searching, folder error, none found, then the count.
    rows_->clear();
    for (const search::TSameDay &day : std::as_const(days_)) {
        const QString line = day.unreadable ? QStringLiteral("（開けません）") : day.firstLine;
        auto *item = new QListWidgetItem(search::DayLabel(day.date, era_) + Gap + line, rows_);
        item->setData(Qt::UserRole, day.date);
    }
    const QString monthDay = QStringLiteral("%1月%2日").arg(date_.month()).arg(date_.day());
    if (looking_)
        heading_->setText(QStringLiteral("ほかの年の%1の予定を探しています…").arg(monthDay));
    else if (!folderError_.isEmpty())
        heading_->setText(QStringLiteral("予定のフォルダーを読めません: %1").arg(folderError_));
    else if (days_.isEmpty())
        heading_->setText(QStringLiteral("ほかの年の%1の予定はありません").arg(monthDay));
    else
        heading_->setText(QStringLiteral("ほかの年の%1の予定: %2件").arg(monthDay).arg(days_.size()));
}
