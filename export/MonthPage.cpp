// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#include "MonthPage.h"

#include "Holidays.h"
#include "Replacement.h"

#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>

namespace planexport {

namespace {

// The colours of a Japanese paper calendar.
const QColor Red(0xc8, 0x1f, 0x1f);
const QColor Blue(0x1f, 0x4f, 0xc8);
const QColor Rule(0x80, 0x80, 0x80);

// Indexed by column with Sunday at 0, as box % 7 and leading count below; column 0 is drawn red
// and column 6 blue.
const char16_t *const WeekdayNames[7] = {u"日", u"月", u"火", u"水", u"木", u"金", u"土"};

// Each font on the page starts from PageFont, so every size keeps the same Japanese family list
// and only the size and weight differ.
QFont SizedFont(qreal points, bool bold = false)
{
    QFont font = PageFont();
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

// The plan's lines that fit in the box, each cut with "…" where it is too wide; the last one shown ends with
// "…" when lines of the plan are left out. Blank lines at the end show nothing and are no cut.
QStringList ShownLines(const QString &plan, const QFontMetricsF &metrics, qreal width, int room)
{
    QStringList lines = plan.split(u'\n');
    // Trailing blank lines go before counting, so "a\nb\n\n" with room 2 shows both lines and gets
    // no "…".
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    QStringList shown;
    for (qsizetype i = 0; i < lines.size() && shown.size() < room; ++i)
        shown.append(metrics.elidedText(lines[i], Qt::ElideRight, width));
    // With room > 0 and more lines than room, the loop above filled exactly room entries, so
    // last() has one to take.
    if (room > 0 && lines.size() > room) {
        QString &last = shown.last();
        // The ellipsis takes the place of the line's end, so that it fits as the line did.
        while (!last.isEmpty() && metrics.horizontalAdvance(last + u'…') > width)
            last.chop(1);
        if (!last.endsWith(u'…'))
            last += u'…';
    }
    return shown;
}

} // namespace

// Any date in the month gives the same page, because the range is rebuilt from the 1st; a day
// reported twice by ReadPlans keeps its later text, as QMap::insert replaces.
TMonthPlans ReadMonth(const QString &folder, QDate first, const std::atomic_bool *cancelled)
{
    TMonthPlans month;
    month.first = QDate(first.year(), first.month(), 1);
    // February 2024: addMonths(1) gives 1 March, and one day back gives 29 February.
    const TDayRange range{month.first, month.first.addMonths(1).addDays(-1)};
    month.read = ReadPlans(
        folder, range, [&](const TDayPlan &plan) { month.plans.insert(plan.date.day(), plan.text); }, cancelled);
    return month;
}

QFont PageFont()
{
    QFont font;
    font.setFamilies({QStringLiteral("IPAPGothic"), QStringLiteral("IPAGothic"), QStringLiteral("Noto Sans CJK JP"),
                      QStringLiteral("Yu Gothic"), QStringLiteral("MS PGothic"), QStringLiteral("MS Gothic")});
    font.setStyleHint(QFont::SansSerif);
    return font;
}

void DrawMonthPage(QPainter &painter, const QRectF &page, const TMonthPlans &month)
{
    // The pen, font and brush set below are undone by restore, so the caller's painter comes back
    // as it was.
    painter.save();
    const QDate first = month.first;
    // Sizes follow the page: landscape A4's printable height (190 mm) gets the sizes named here, a printer's
    // other paper the same page in its own size.
    const qreal unit = page.height() / 190.0; // device pixels to a millimetre of landscape A4
    // At 300 dpi on landscape A4, the height is about 2244 px, so unit is about 11.8 px/mm;
    // logicalDpiY/25.4 is also about 11.8, so scale is about 1 and 18 stays 18 points. Smaller
    // paper shrinks every size in step.
    const qreal scale = unit / (painter.device()->logicalDpiY() / 25.4);
    auto points = [scale](qreal size) { return size * scale; };

    const QRectF title(page.left(), page.top(), page.width(), 12 * unit);
    painter.setFont(SizedFont(points(18), true));
    painter.setPen(Qt::black);
    painter.drawText(title, Qt::AlignCenter, QStringLiteral("%1年%2月").arg(first.year()).arg(first.month()));

    // dayOfWeek runs Monday 1 to Sunday 7; % 7 makes Sunday 0, so a month that starts on Saturday
    // has 6 blank boxes.
    const int leading = first.dayOfWeek() % 7; // blank boxes before the 1st: Sunday first
    // Rounds up to whole weeks: 6 blanks + 31 days = 37 gives 6 weeks; 0 + 28 gives 4.
    const int weeks = (leading + first.daysInMonth() + 6) / 7;
    const qreal column = page.width() / 7;
    const QRectF header(page.left(), title.bottom() + 2 * unit, page.width(), 7 * unit);
    // All weeks share the height under the header, so a 4-week month gets taller boxes than a
    // 6-week one.
    const qreal row = (page.bottom() - header.bottom()) / weeks;

    painter.setFont(SizedFont(points(10), true));
    for (int weekday = 0; weekday < 7; ++weekday) {
        painter.setPen(weekday == 0 ? Red : weekday == 6 ? Blue : Qt::black);
        painter.drawText(QRectF(page.left() + weekday * column, header.top(), column, header.height()), Qt::AlignCenter,
                         QString::fromUtf16(WeekdayNames[weekday]));
    }

    const QFont numberFont = SizedFont(points(11), true);
    const QFont holidayFont = SizedFont(points(7));
    const QFont planFont = SizedFont(points(8));
    const QFontMetricsF numberMetrics(numberFont, painter.device());
    const QFontMetricsF planMetrics(planFont, painter.device());
    const qreal margin = 1.2 * unit;

    painter.setBrush(Qt::NoBrush);
    // Boxes outside the month are still framed, so the grid is always complete.
    for (int box = 0; box < weeks * 7; ++box) {
        const QRectF cell(page.left() + (box % 7) * column, header.bottom() + (box / 7) * row, column, row);
        painter.setPen(QPen(Rule, 0.25 * unit));
        painter.drawRect(cell);
        const int dayNumber = box - leading + 1;
        if (dayNumber < 1 || dayNumber > first.daysInMonth())
            continue;
        const QDate day = first.addDays(dayNumber - 1);
        const QString holiday = holidays::HolidayName(day);
        const QRectF inner = cell.adjusted(margin, margin * 0.5, -margin, -margin * 0.5);

        painter.setFont(numberFont);
        // A holiday is red even on a Saturday.
        painter.setPen(box % 7 == 0 || !holiday.isEmpty() ? Red : box % 7 == 6 ? Blue : Qt::black);
        const QString number = QString::number(dayNumber);
        painter.drawText(QPointF(inner.left(), inner.top() + numberMetrics.ascent()), number);
        if (!holiday.isEmpty()) {
            painter.setFont(holidayFont);
            const QFontMetricsF holidayMetrics(holidayFont, painter.device());
            // The holiday's name follows the number on the same baseline and is cut at the box's
            // right edge.
            const qreal left = inner.left() + numberMetrics.horizontalAdvance(number) + margin;
            painter.drawText(QPointF(left, inner.top() + numberMetrics.ascent()),
                             holidayMetrics.elidedText(holiday, Qt::ElideRight, inner.right() - left));
        }

        const QString plan = month.plans.value(dayNumber);
        if (plan.isEmpty())
            continue;
        const qreal top = inner.top() + numberMetrics.height() + 0.5 * unit;
        // A box too short for one line gets room 0, so ShownLines returns nothing and adds no "…".
        const int room = std::max(0, int((inner.bottom() - top) / planMetrics.lineSpacing()));
        painter.setFont(planFont);
        painter.setPen(Qt::black);
        qreal baseline = top + planMetrics.ascent();
        for (const QString &line : ShownLines(plan, planMetrics, inner.width(), room)) {
            painter.drawText(QPointF(inner.left(), baseline), line);
            baseline += planMetrics.lineSpacing();
        }
    }
    painter.restore();
}

TExportResult ExportMonthPdf(const QString &folder, QDate first, const QString &path, const std::atomic_bool *cancelled)
{
    const TMonthPlans month = ReadMonth(folder, first, cancelled);
    // A failed read returns before the replacement is opened, so no file is created or touched.
    if (!month.read.Complete())
        return ReadFailure(month.read, folder);
    TExportResult result;
    result.folder = folder;
    TReplacement file(path);
    if (!file.Open(&result.error))
        return result;
    {
        QPdfWriter writer(&file.File());
        writer.setCreator(QStringLiteral("カレンダー"));
        writer.setTitle(QStringLiteral("%1年%2月").arg(month.first.year()).arg(month.first.month()));
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(10, 10, 10, 10),
                                         QPageLayout::Millimeter));
        // The resolution sets the pixel size that paintRectPixels and DrawMonthPage's unit are
        // based on.
        writer.setResolution(300);
        QPainter painter(&writer);
        // The painter's origin is the printable area's corner.
        const QRect printable = writer.pageLayout().paintRectPixels(writer.resolution());
        DrawMonthPage(painter, QRectF(0, 0, printable.width(), printable.height()), month);
        // Counts days that have a plan, not lines drawn.
        result.events = int(month.plans.size());
    }
    if (cancelled && cancelled->load()) {
        // The uncommitted file is removed when the TReplacement goes out of scope, since its
        // destructor abandons it.
        result.result = TWriteResult::Cancelled;
        return result;
    }
    result.result = file.Commit(&result.error) ? TWriteResult::Written : TWriteResult::CannotWrite;
    return result;
}

} // namespace planexport
