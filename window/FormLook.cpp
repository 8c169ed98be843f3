// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#include "FormLook.h"

#include "Dialogs.h"
#include "Fonts.h"
#include "Theme.h"
#include "ui_Unit1.h"

#include <QApplication>
#include <QHeaderView>
#include <QTableView>

#include <algorithm>

namespace {

// The weekend colours of Japanese calendars, before the theme's background has a say.
const QColor SundayRed(0xc8, 0x1f, 0x1f);
const QColor SaturdayBlue(0x1f, 0x4f, 0xc8);
// Unsaved text, as the calendar marks a day with a draft.
const QColor UnsavedAmber(0xc0, 0x6a, 0x00);

// What the strip's labels are drawn on. Qt's Fusion style, which the GTK theme uses too, draws a header in a
// gradient around the button colour lightened the more the darker it is; a red readable on the button colour
// alone was not on the lighter labels of a dark theme.
QList<QColor> LabelBackgrounds(const QColor &button)
{
    const QColor drawn = button.lighter(100 + std::max(1, (180 - qGray(button.rgb())) / 6));
    return {button, drawn.lighter(104), drawn.darker(103)};
}

} // namespace

QFont TFormLook::FormFont()
{
    return ui::JapaneseFont({QStringLiteral("ＭＳ Ｐゴシック")}, 12);
}

TFormLook::TFormLook(QWidget *form, Ui::TForm1 &controls) : form_(form), controls_(controls)
{
    form->setWindowTitle(ui::Title());
    const QFont labelFont = ui::JapaneseFont({QStringLiteral("ＭＳ ゴシック")}, 13);
    for (QLabel *label : {controls.Label1, controls.Label2, controls.Label3})
        label->setFont(labelFont);
    controls.MonthCalendar1->setAttribute(Qt::WA_InputMethodEnabled, false);
    // The calendar shares its fixed size out among its rows and columns, but never below the style's minimum
    // section size: the Windows style's (and Windows' fonts') rows and columns are larger, and the calendar
    // then scrolls the chosen day into view and cuts off the weekday names, the last week or a column.
    if (auto *days = controls.MonthCalendar1->findChild<QTableView *>()) {
        days->horizontalHeader()->setMinimumSectionSize(0);
        days->verticalHeader()->setMinimumSectionSize(0);
    }
    // Four digits of the Linux Japanese fonts are wider than the 33 pixels of the year input leave for text.
    // Qt then scrolls the text to keep the cursor after it in view, and the first digit touches the frame.
    // A pixel less of font, and the cursor's room taken from the inner margin on the right, where the
    // frame already keeps the text apart, show the four digits whole and where they start.
    QFont yearFont = form->font();
    yearFont.setPixelSize(11);
    controls.EditYear->setFont(yearFont);
    controls.EditYear->setTextMargins(0, 0, -2, 0);

    QHeaderView *header = controls.SGToDo->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Fixed);
    header->setSectionsClickable(false);
    header->setFixedHeight(25);
    // Day labels such as "水 12/31" need the whole 50 pixels of their column (the style leaves a string grid's
    // labels no margin), and a pixel less of font than the Windows font's: the Linux Japanese fonts have wider
    // digits.
    QFont headerFont = header->font();
    headerFont.setPixelSize(11);
    header->setFont(headerFont);
    controls.SGToDo->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    controls.LabelUnsaved->setVisible(false);

    FollowTheme();
}

void TFormLook::FollowTheme()
{
    const QPalette theme = QApplication::palette(form_);

    // Selections, the strip's current day and the calendar's month bar are drawn in the highlight colour
    // with highlighted text on it, and some themes pair the two too weakly for small text.
    QPalette form;
    form.setColor(QPalette::Highlight,
                  ui::Readable(theme.color(QPalette::Highlight), {theme.color(QPalette::HighlightedText)}));
    form_->setPalette(form);

    // The strip's day row is a view's content like the calendar's days: the theme's base colour, dark under a
    // dark theme, with the theme's text colour for the marks where it is readable there.
    const QColor stripBackground = theme.color(QPalette::Base);
    const QColor stripText = ui::Readable(theme.color(QPalette::Text), {stripBackground});
    QPalette strip;
    strip.setColor(QPalette::Base, stripBackground);
    strip.setColor(QPalette::Text, stripText);
    controls_.SGToDo->setPalette(strip);

    // The calendar draws the days of the months before and after in the disabled text colour, the weekday
    // names on the alternate base colour.
    const QList<QColor> calendarBackgrounds = {theme.color(QPalette::Base), theme.color(QPalette::AlternateBase)};
    QPalette calendar;
    calendar.setColor(QPalette::Disabled, QPalette::Text,
                      ui::Readable(theme.color(QPalette::Disabled, QPalette::Text), calendarBackgrounds));
    controls_.MonthCalendar1->setPalette(calendar);
    // Sundays and holidays are one red on the calendar and on the strip's labels.
    const QColor holiday =
        ui::Readable(SundayRed, calendarBackgrounds + LabelBackgrounds(theme.color(QPalette::Button)));
    controls_.MonthCalendar1->SetWeekendColours(holiday, ui::Readable(SaturdayBlue, calendarBackgrounds));
    controls_.SGToDo->SetHolidayColour(holiday);

    ColourUnsaved();
}

void TFormLook::ShowUnsavedWarning(bool warning)
{
    unsavedWarning_ = warning;
    ColourUnsaved();
}

void TFormLook::ColourUnsaved()
{
    const QPalette theme = QApplication::palette(form_);
    QPalette unsaved;
    unsaved.setColor(QPalette::WindowText,
                     ui::Readable(unsavedWarning_ ? SundayRed : UnsavedAmber, {theme.color(QPalette::Window)}));
    controls_.LabelUnsaved->setPalette(unsaved);
    QFont font = controls_.LabelUnsaved->font();
    font.setBold(unsavedWarning_);
    controls_.LabelUnsaved->setFont(font);
}
