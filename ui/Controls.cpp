// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#include "Controls.h"

#include "Cp932.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableWidget>

namespace ui {

QByteArray TextOf(const QLineEdit *edit)
{
    // This never fails: a character CP932 lacks still yields bytes, which are marked rather than
    // dropped.
    return cp932::EncodeMarkingInvalid(edit->text());
}

QByteArray ItemText(const QComboBox *combo, int index)
{
    // An index of -1 (no selection), or any other index out of range, gives empty bytes instead of
    // a Qt lookup.
    if (index < 0 || index >= combo->count())
        return {};
    return cp932::EncodeMarkingInvalid(combo->itemText(index));
}

int LineCount(const QPlainTextEdit *editor)
{
    // An empty document still holds one block, so without this check an empty editor would count
    // as one line.
    return editor->document()->isEmpty() ? 0 : editor->document()->blockCount();
}

std::optional<QList<QByteArray>> LinesOf(const QPlainTextEdit *editor)
{
    QList<QByteArray> lines;
    // An empty editor gives an empty list, not a list with one empty line.
    if (editor->document()->isEmpty())
        return lines;
    // toPlainText turns paragraph and line separators into "\n" and no-break spaces into spaces.
    const QString text = editor->toPlainText();
    // Splitting keeps empty parts, so a text "a\n" gives the two lines "a" and "".
    for (const QStringView line : QStringView(text).split(u'\n')) {
        // One bad line fails the whole call; no partial list is returned.
        if (line.contains(u'\0') || line.contains(u'\r') || line.contains(u'\x1A'))
            return std::nullopt;
        std::optional<QByteArray> bytes = cp932::Encode(line);
        if (!bytes)
            return std::nullopt;
        lines.append(std::move(*bytes));
    }
    return lines;
}

std::function<void(QByteArrayView)> TLineBatch::Collector()
{
    // The lambda holds this, so the batch must outlive the collector. A separator comes before
    // every line except the first: "a" then "b" gives "a\nb".
    return [this](QByteArrayView line) {
        if (any_)
            bytes_.append('\n');
        bytes_.append(line);
        any_ = true;
    };
}

void TLineBatch::AppendTo(QPlainTextEdit *editor, TPlanEncoding encoding) const
{
    // When nothing was collected the editor is left alone; a single empty line does count, as any_
    // is set.
    if (!any_)
        return;
    const QString text = Text(encoding);
    // On an empty editor the text replaces the document, so the first line does not land below an
    // empty block.
    if (editor->document()->isEmpty())
        editor->setPlainText(text);
    else
        editor->appendPlainText(text);
}

QString TLineBatch::Text(TPlanEncoding encoding) const
{
    return DecodePlanText(bytes_, encoding);
}

// Row 0 is the grid's fixed header row: Qt's horizontal header plays it, so it can be neither selected
// nor edited. Row 1 is the table's only row.
void SetCell(QTableWidget *grid, int column, int row, const QString &text)
{
    if (row == 0) {
        QTableWidgetItem *item = grid->horizontalHeaderItem(column);
        if (!item) {
            item = new QTableWidgetItem;
            grid->setHorizontalHeaderItem(column, item);
        }
        item->setText(text);
        return;
    }
    // Row 1 of the grid is item row 0.
    QTableWidgetItem *item = grid->item(row - 1, column);
    if (!item) {
        item = grid->itemPrototype()->clone();
        item->setTextAlignment(Qt::AlignCenter);
        // Cells made here are centred, and without ItemIsEditable they cannot be edited.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        grid->setItem(row - 1, column, item);
    }
    item->setText(text);
}

QString Cell(const QTableWidget *grid, int column, int row)
{
    const QTableWidgetItem *item = row == 0 ? grid->horizontalHeaderItem(column) : grid->item(row - 1, column);
    // A cell never set reads as the empty string.
    return item ? item->text() : QString();
}

} // namespace ui
