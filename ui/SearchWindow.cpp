// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#include "SearchWindow.h"

#include "PlanSearch.h"

#include "Widgets.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QScreen>
#include <QShortcut>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// After the last key, long enough not to search for every letter of a word typed at speed.
constexpr int TypingPauseMs = 150;

// Between a row's date and its line.
const QString Gap = QStringLiteral("　");

// MarksRole holds a list of QPoint, x the start and y the length of each emphasised stretch in the
// displayed text; DateRole holds the row's date.
enum TRole { MarksRole = Qt::UserRole, DateRole };

// How emphasised words are drawn: bold and underlined, in the row's own text colour, so that they stay
// readable under any theme and on a selected row.
QTextCharFormat Emphasis(const QFont &font)
{
    QTextCharFormat format;
    QFont bold = font;
    bold.setBold(true);
    format.setFont(bold);
    format.setFontUnderline(true);
    return format;
}

// Draws a row's text with its marks emphasised.
class TFoundDayDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The style draws the background, selection and focus with the text emptied, so the text
        // is not drawn twice; the text is then laid out here so that the marks can carry their own
        // format.
        QStyleOptionViewItem row = option;
        initStyleOption(&row, index);
        const QString text = row.text;
        row.text.clear();
        QStyle *style = row.widget ? row.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &row, painter, row.widget);

        QList<QTextLayout::FormatRange> formats;
        const QTextCharFormat emphasis = Emphasis(row.font);
        for (const QVariant &mark : index.data(MarksRole).toList()) {
            const QPoint stretch = mark.toPoint();
            // Each QPoint becomes a format range: x its start, y its length.
            formats.append({stretch.x(), stretch.y(), emphasis});
        }
        QTextLayout layout(text, row.font);
        layout.setFormats(formats);
        QTextOption wrap;
        // One unwrapped line: a long line runs past the text area and is cut off by the clip rect
        // below.
        wrap.setWrapMode(QTextOption::NoWrap);
        layout.setTextOption(wrap);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();

        const QRect area = style->subElementRect(QStyle::SE_ItemViewItemText, &row, row.widget);
        const bool selected = row.state & QStyle::State_Selected;
        const QPalette::ColorGroup group = row.state & QStyle::State_Active ? QPalette::Active : QPalette::Inactive;
        painter->save();
        painter->setClipRect(area);
        painter->setPen(row.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
        const qreal top = area.top() + (area.height() - layout.boundingRect().height()) / 2;
        layout.draw(painter, QPointF(area.left() + 2, top));
        painter->restore();
    }
};

} // namespace

// The days found, one row each: the date (with its holiday) and the matched line.
class TFoundDaysModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    void SetDays(QList<search::TFoundDay> days)
    {
        // The whole list is replaced, so views are told with a reset rather than with row inserts
        // and removes.
        beginResetModel();
        days_ = std::move(days);
        endResetModel();
    }

    void SetEra(bool era)
    {
        if (era == era_)
            return;
        era_ = era;
        // Only the dates' text changes and the row count stays the same, so one dataChanged over
        // all rows repaints them. An empty list is skipped because index(-1) would be invalid.
        if (!days_.isEmpty())
            emit dataChanged(index(0), index(int(days_.size()) - 1));
    }

    // A flat list: only the invisible root has rows.
    int rowCount(const QModelIndex &parent) const override { return parent.isValid() ? 0 : int(days_.size()); }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= days_.size())
            return {};
        const search::TFoundDay &day = days_[index.row()];
        switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return search::DayLabel(day.date, era_) + Gap + day.line;
        case MarksRole: {
            // The marks are positions within the matched line, so each is shifted past the date
            // label and the gap. For example, a 10-character label plus a 1-character gap moves a
            // mark at 3 to 14.
            const qsizetype offset = search::DayLabel(day.date, era_).size() + Gap.size();
            QVariantList marks;
            for (const search::TMark &mark : day.marks)
                marks.append(QPoint(int(offset + mark.start), int(mark.length)));
            return marks;
        }
        case DateRole:
            return day.date;
        default:
            return {};
        }
    }

private:
    QList<search::TFoundDay> days_;
    bool era_ = true;
};

TSearchWindow::TSearchWindow(QWidget *parent)
    : QWidget(parent, Qt::Window),
      query_(new QLineEdit(this)),
      results_(new QListView(this)),
      count_(new QLabel(this)),
      unreadable_(new QLabel(this)),
      pause_(new QTimer(this)),
      model_(new TFoundDaysModel(this)),
      search_(new search::TPlanSearch(this))
{
    setWindowTitle(QStringLiteral("予定の検索"));
    setObjectName(QStringLiteral("SearchWindow"));
    resize(480, 420);

    query_->setObjectName(QStringLiteral("SearchQuery"));
    query_->setAccessibleName(QStringLiteral("検索する言葉"));
    query_->setClearButtonEnabled(true);
    // Filtered so that Down in the field can move to the results; see eventFilter.
    query_->installEventFilter(this);

    results_->setObjectName(QStringLiteral("SearchResults"));
    results_->setAccessibleName(QStringLiteral("見つかった日"));
    results_->setModel(model_);
    results_->setItemDelegate(new TFoundDayDelegate(results_));
    results_->setUniformItemSizes(true); // a hundred years of days are laid out without measuring each
    results_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    results_->setSelectionMode(QAbstractItemView::SingleSelection);

    count_->setObjectName(QStringLiteral("SearchCount"));
    unreadable_->setObjectName(QStringLiteral("SearchUnreadable"));
    unreadable_->hide();

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(query_);
    layout->addWidget(results_, 1);
    layout->addWidget(count_);
    layout->addWidget(unreadable_);

    pause_->setSingleShot(true);
    pause_->setInterval(TypingPauseMs);
    connect(pause_, &QTimer::timeout, this, &TSearchWindow::SearchNow);
    // textEdited fires only for the user's typing, not for setText. Each key restarts the
    // single-shot timer, so a search starts TypingPauseMs after the last key.
    connect(query_, &QLineEdit::textEdited, pause_, qOverload<>(&QTimer::start));
    connect(query_, &QLineEdit::returnPressed, this, &TSearchWindow::SearchNow);
    // Results come back through TPlanSearch's Finished signal and replace the rows whole.
    connect(search_, &search::TPlanSearch::Finished, this,
            [this](const search::TSearchResult &result) { ShowResult(result); });
    // Activated: Return on a row, or a double click (a single click where the desktop opens items so).
    connect(results_, &QListView::activated, this,
            [this](const QModelIndex &index) { emit DayChosen(index.data(DateRole).toDate()); });
    connect(new QShortcut(QKeySequence::Cancel, this), &QShortcut::activated, this, &QWidget::close);
}

TSearchWindow::~TSearchWindow() = default;

void TSearchWindow::Open()
{
    ui::ShowBesideParent(this, placed_);
    query_->setFocus();
    // With the old query selected, the first key typed replaces it.
    query_->selectAll();
}

void TSearchWindow::SetEra(bool era)
{
    model_->SetEra(era);
}

void TSearchWindow::SearchNow()
{
    // Stopping the pause keeps a search started by Return from being run a second time when the
    // timer fires.
    pause_->stop();
    if (search::QueryWords(query_->text()).isEmpty()) {
        // A query with no words searches nothing: any search still running is cancelled and the
        // rows, the count and the unreadable line are cleared.
        search_->Cancel();
        model_->SetDays({});
        count_->clear();
        unreadable_->hide();
        return;
    }
    // The count reads 検索中… until ShowResult replaces it.
    count_->setText(QStringLiteral("検索中…"));
    search_->Start(QDir::currentPath(), query_->text());
}

void TSearchWindow::ShowResult(const search::TSearchResult &result)
{
    model_->SetDays(result.days);
    count_->setText(result.days.isEmpty() ? QStringLiteral("見つかりませんでした")
                                          : QStringLiteral("%1日見つかりました").arg(result.days.size()));
    unreadable_->setText(QStringLiteral("読めなかったファイル: %1件").arg(result.unreadable));
    // The unreadable line is set on every result but shown only when at least one file could not
    // be read.
    unreadable_->setVisible(result.unreadable > 0);
}

// Down in the field goes on to the days found, as in a list that the field filters.
bool TSearchWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Down is taken only when there are rows; otherwise it reaches the field as usual.
    if (watched == query_ && event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Down
        && model_->rowCount({}) > 0) {
        results_->setFocus();
        // A row already current is kept; with none, the first row becomes current so the arrows
        // start from the top.
        if (!results_->currentIndex().isValid())
            results_->setCurrentIndex(model_->index(0));
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
