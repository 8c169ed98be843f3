// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#include "VersionsWindow.h"

#include "Widgets.h"

#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <numeric>

namespace {

// Between a row's parts, as in the other lists of days.
const QString Gap = QStringLiteral("　");

QString KindText(TVersionRow::TKind kind)
{
    switch (kind) {
    case TVersionRow::TKind::Saved:
        return QStringLiteral("保存");
    case TVersionRow::TKind::Deleted:
        return QStringLiteral("削除");
    case TVersionRow::TKind::Draft:
        return QStringLiteral("下書き");
    case TVersionRow::TKind::LooseDraft:
        break;
    }
    return QStringLiteral("日付のない下書き");
}

} // namespace

TVersionsWindow::TVersionsWindow(QWidget *parent)
    : QDialog(parent),
      heading_(new QLabel(this)),
      rows_(new QListWidget(this)),
      empty_(new QLabel(QStringLiteral("以前の版はありません"), this))
{
    setWindowTitle(QStringLiteral("以前の版"));
    setObjectName(QStringLiteral("VersionsWindow"));
    setModal(false);
    resize(520, 320);

    heading_->setObjectName(QStringLiteral("VersionsHeading"));
    rows_->setObjectName(QStringLiteral("VersionsRows"));
    rows_->setUniformItemSizes(true);
    rows_->setSelectionMode(QAbstractItemView::SingleSelection);
    empty_->setObjectName(QStringLiteral("VersionsEmpty"));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(heading_);
    layout->addWidget(rows_, 1);
    layout->addWidget(empty_, 1, Qt::AlignCenter);

    // Activated: Return on a row, or a double click (a single click where the desktop opens items so). The
    // window closes, as the version chosen is in the editor now. Escape closes it as any dialog.
    connect(rows_, &QListWidget::itemActivated, this, [this](const QListWidgetItem *item) {
        emit Chosen(item->data(Qt::UserRole).toInt());
        accept();
    });
}

TVersionsWindow::~TVersionsWindow() = default;

void TVersionsWindow::Open(const QString &day, const QList<TVersionRow> &rows)
{
    // Newest first, rows of the same time in the order given: the caller may join lists of its own.
    QList<int> order(rows.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&rows](int a, int b) { return rows[a].when > rows[b].when; });

    const QString title = day + QStringLiteral("の以前の版");
    heading_->setText(title);
    rows_->setAccessibleName(title);
    rows_->clear();
    for (const int index : std::as_const(order)) {
        const QString text = RowText(rows[index]);
        auto *item = new QListWidgetItem(text, rows_);
        item->setData(Qt::UserRole, index);
        // The row is cut on screen where it is too wide; read out, and in its tip, it is whole.
        item->setData(Qt::AccessibleTextRole, text);
        item->setToolTip(text);
    }
    rows_->setVisible(!rows.isEmpty());
    empty_->setVisible(rows.isEmpty());

    ui::ShowBesideParent(this, placed_);
    if (rows.isEmpty()) {
        setFocus();
        return;
    }
    rows_->setFocus();
    rows_->setCurrentRow(0);
}

QString TVersionsWindow::RowText(const TVersionRow &row)
{
    return row.when.toLocalTime().toString(QStringLiteral("yyyy/MM/dd HH:mm")) + Gap + KindText(row.kind) + Gap
        + row.firstLine;
}
