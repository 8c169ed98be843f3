// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#include "Fonts.h"
#include "FormFixture.h"
#include "Theme.h"
#include "TrayIcon.h"

#include <QAccessible>
#include <QApplication>
#include <QFontInfo>
#include <QHeaderView>
#include <QMenu>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QTableView>
#include <QTimer>
#include <QToolButton>

#include <cmath>

namespace {

// The control of the form that holds the keyboard focus, known by its designer name; a control made of
// several widgets (the calendar) counts as one.
QString FocusedControl(const TForm1 &w)
{
    for (QWidget *focus = QApplication::focusWidget(); focus; focus = focus->parentWidget()) {
        if (focus->parentWidget() == &w)
            return focus->objectName();
    }
    return QStringLiteral("<none>");
}

// A palette as GNOME's dark theme gives it to Qt (read under Xvfb with QT_QPA_PLATFORMTHEME=gtk3 and
// GTK_THEME=Adwaita:dark).
QPalette AdwaitaDark()
{
    QPalette p(QColor(0x32, 0x32, 0x32));
    for (auto [role, colour] : {std::pair{QPalette::Window, 0x323232},
                                {QPalette::WindowText, 0xf0f0f0},
                                {QPalette::Base, 0x242424},
                                {QPalette::AlternateBase, 0x2b2b2b},
                                {QPalette::Text, 0xf0f0f0},
                                {QPalette::Button, 0x323232},
                                {QPalette::ButtonText, 0xf0f0f0},
                                {QPalette::Highlight, 0x308cc6},
                                {QPalette::HighlightedText, 0xf0f0f0}})
        p.setColor(role, QColor::fromRgb(static_cast<QRgb>(colour)));
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(0x82, 0x82, 0x82));
    return p;
}

// The same with white as the highlighted text and the text colour: marks drawn in it on the strip were white
// on white.
QPalette WhiteOnDark()
{
    QPalette p = AdwaitaDark();
    p.setColor(QPalette::Text, Qt::white);
    p.setColor(QPalette::HighlightedText, Qt::white);
    return p;
}

struct TTextOnBackground {
    QString what;
    QColor text;
    QColor background;
};

// Every kind of text the window shows, with the colour it is drawn in and the colour behind it, as the
// widgets' palettes and the calendar's formats give them.
QList<TTextOnBackground> TextsOf(const TForm1 &w)
{
    QList<TTextOnBackground> all;
    auto add = [&all](const QString &what, const QPalette &p, QPalette::ColorRole text, QPalette::ColorRole back) {
        all.append({what, p.color(QPalette::Active, text), p.color(QPalette::Active, back)});
        all.append({what + " (inactive window)", p.color(QPalette::Inactive, text), p.color(QPalette::Inactive, back)});
    };
    add("strip marks", w.SGToDo->palette(), QPalette::Text, QPalette::Base);
    add("strip's picked cell", w.SGToDo->palette(), QPalette::HighlightedText, QPalette::Highlight);
    add("strip labels", w.SGToDo->horizontalHeader()->palette(), QPalette::ButtonText, QPalette::Button);
    const QPalette calendar = w.MonthCalendar1->palette();
    add("calendar days", calendar, QPalette::Text, QPalette::Base);
    add("calendar weekday names", calendar, QPalette::Text, QPalette::AlternateBase);
    add("calendar's selected day and month bar", calendar, QPalette::HighlightedText, QPalette::Highlight);
    all.append({"calendar's marks", w.MonthCalendar1->MarkColour(), calendar.color(QPalette::Base)});
    all.append({"calendar's frame of today", w.MonthCalendar1->TodayColour(), calendar.color(QPalette::Base)});
    all.append({"calendar's mark and frame on the selected day", w.MonthCalendar1->SelectedMarkColour(),
                calendar.color(QPalette::Highlight)});
    for (QPalette::ColorRole back : {QPalette::Base, QPalette::AlternateBase}) {
        all.append({"calendar's days of other months", calendar.color(QPalette::Disabled, QPalette::Text),
                    calendar.color(back)});
        for (Qt::DayOfWeek day : {Qt::Saturday, Qt::Sunday})
            all.append({QStringLiteral("calendar weekend day %1").arg(day),
                        w.MonthCalendar1->weekdayTextFormat(day).foreground().color(), calendar.color(back)});
    }
    // Sundays and holidays: the strip's red labels, the calendar's red numbers.
    for (int k = 1; k <= 7; ++k) {
        const QVariant red = w.SGToDo->horizontalHeaderItem(k)->data(Qt::ForegroundRole);
        if (red.isValid())
            all.append({QStringLiteral("strip label %1").arg(k), red.value<QColor>(),
                        w.SGToDo->horizontalHeader()->palette().color(QPalette::Button)});
    }
    const QMap<QDate, QTextCharFormat> dayFormats = w.MonthCalendar1->dateTextFormat();
    for (auto it = dayFormats.begin(); it != dayFormats.end(); ++it) {
        for (QPalette::ColorRole back : {QPalette::Base, QPalette::AlternateBase})
            all.append({"calendar holiday " + it.key().toString(Qt::ISODate), it.value().foreground().color(),
                        calendar.color(back)});
    }
    for (const QWidget *input : std::initializer_list<const QWidget *>{w.EditYear, w.EditDate, w.RichEdit1}) {
        add(input->objectName(), input->palette(), QPalette::Text, QPalette::Base);
        add(input->objectName() + " selection", input->palette(), QPalette::HighlightedText, QPalette::Highlight);
    }
    add("month choice", w.ComboMonth->palette(), QPalette::ButtonText, QPalette::Button);
    add("month list", w.ComboMonth->palette(), QPalette::Text, QPalette::Base);
    for (const QWidget *button :
         std::initializer_list<const QWidget *>{w.ButtonView, w.ButtonDel, w.ButtonRefresh, w.Button5})
        add(button->objectName(), button->palette(), QPalette::ButtonText, QPalette::Button);
    for (const QWidget *label : std::initializer_list<const QWidget *>{w.Label1, w.Label2, w.Label3})
        add(label->objectName(), label->palette(), QPalette::WindowText, QPalette::Window);
    return all;
}

void VerifyReadable(const TForm1 &w)
{
    for (const TTextOnBackground &t : TextsOf(w)) {
        const double ratio = ui::ContrastRatio(t.text, t.background);
        QVERIFY2(ratio >= 4.5,
                 qPrintable(QStringLiteral("%1: %2 on %3, %4:1")
                                .arg(t.what, t.text.name(), t.background.name())
                                .arg(ratio, 0, 'f', 2)));
    }
}

// Sets the application's palette for one test; the next test gets the one before.
class TPaletteScope {
public:
    explicit TPaletteScope(const QPalette &palette) : previous_(QApplication::palette())
    {
        QApplication::setPalette(palette);
    }
    ~TPaletteScope() { QApplication::setPalette(previous_); }
    TPaletteScope(const TPaletteScope &) = delete;
    TPaletteScope &operator=(const TPaletteScope &) = delete;

private:
    QPalette previous_;
};

// What a screen reader hears of the strip's label that reads label, besides the label: its description.
QString StripLabelDescription(const TForm1 &w, const QString &label)
{
    QAccessibleInterface *table = QAccessible::queryAccessibleInterface(w.SGToDo);
    for (int i = 0; i < table->childCount(); ++i) {
        QAccessibleInterface *cell = table->child(i);
        if (cell && cell->role() == QAccessible::ColumnHeader && cell->text(QAccessible::Name) == label)
            return cell->text(QAccessible::Description);
    }
    return QStringLiteral("<no label '%1'>").arg(label);
}

// Sets the application's style for one test; the next test gets the one before.
class TStyleScope {
public:
    explicit TStyleScope(const QString &name) : previous_(QApplication::style()->name())
    {
        RequireForFixture(QApplication::setStyle(name) != nullptr, "no such style");
    }
    ~TStyleScope() { QApplication::setStyle(previous_); }
    TStyleScope(const TStyleScope &) = delete;
    TStyleScope &operator=(const TStyleScope &) = delete;

private:
    QString previous_;
};

// Where the part of a control lies that a user must see whole, in the control's own coordinates; empty
// when all of it lies inside the control.
QString CutOff(const QWidget *control, const QWidget *part, const QRect &partRect, const QString &what)
{
    const QRect inControl(part->mapTo(control, partRect.topLeft()), partRect.size());
    if (control->rect().contains(inControl) && (part == control || part->rect().contains(partRect)))
        return {};
    return QStringLiteral("%1: %2,%3 %4x%5 outside %6x%7")
        .arg(what)
        .arg(inControl.x())
        .arg(inControl.y())
        .arg(inControl.width())
        .arg(inControl.height())
        .arg(control->width())
        .arg(control->height());
}

// The tooltips the calendar's page offers, from its own model, as "day:tooltip".
QStringList CalendarTooltips(const TForm1 &w)
{
    const QAbstractItemModel *days = w.MonthCalendar1->findChild<QTableView *>()->model();
    QStringList tips;
    for (int row = 0; row < days->rowCount(); ++row) {
        for (int column = 0; column < days->columnCount(); ++column) {
            const QModelIndex index = days->index(row, column);
            const QString tip = index.data(Qt::ToolTipRole).toString();
            if (!tip.isEmpty())
                tips << index.data().toString() + u':' + tip;
        }
    }
    return tips;
}

} // namespace

class TestForm : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        SetUpApplication();
        // The icon is read by the image reader built into Qt: asking the plugins whether they can read it would
        // load every one of them (and the libraries behind them) into each start.
        QCOMPARE(QApplication::windowIcon().availableSizes(), QList<QSize>{QSize(32, 32)});
    }

    // The icons a start shows (the window's, the calendar's month arrows) are read by the image reader built
    // into Qt: asking the plugins whether they can read them would load every one of them, and the libraries
    // behind them, into each start. First among the cases, before any other loads what it may need.
    void startLoadsNoImagePlugin()
    {
        TFormFixture f(QDate(2003, 4, 28));
        QTest::qWait(50); // what comes right after the first frame
        QVERIFY(!f.form->MonthCalendar1->findChild<QToolButton *>(QStringLiteral("qt_calendar_prevmonth"))
                     ->icon()
                     .isNull());
#ifdef Q_OS_LINUX
        QFile maps(QStringLiteral("/proc/self/maps"));
        QVERIFY(maps.open(QIODevice::ReadOnly));
        QVERIFY2(!maps.readAll().contains("/imageformats/"), "an image plugin was loaded at start");
#endif
    }

    void startState()
    {
        TFormFixture f(QDate(2003, 4, 28));
        TForm1 &w = *f.form;
        QCOMPARE(w.windowTitle(), QStringLiteral("カレンダー"));
        QCOMPARE(w.EditYear->text(), QStringLiteral("2003"));
        QCOMPARE(w.ComboMonth->currentIndex(), -1);
        QCOMPARE(w.ComboMonth->currentText(), QString());
        QCOMPARE(w.EditDate->text(), QStringLiteral("00"));
        QCOMPARE(w.RichEdit1->toPlainText(), QString());
        QCOMPARE(w.StartDate, QDate(2003, 4, 28));
        QCOMPARE(w.FileName, QByteArray());
        QCOMPARE(w.MonthCalendar1->selectedDate(), QDate(2003, 4, 28));
        QStringList items;
        for (int i = 0; i < w.ComboMonth->count(); ++i)
            items << w.ComboMonth->itemText(i);
        QCOMPARE(items, QStringList({"01", "02", "03", "04", "05", "06", "07", "08", "09", "10", "11", "12"}));
        QCOMPARE(f.dialogs.size(), 0);
    }

    void stripLabels_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QStringList>("labels");
        QTest::newRow("week from Monday 28 April 2003")
            << QDate(2003, 4, 28)
            << QStringList{"ToDo", "月 4/28", "火 4/29", "水 4/30", "木 5/1", "金 5/2", "土 5/3", "日 5/4"};
        QTest::newRow("across a year end")
            << QDate(2003, 12, 29)
            << QStringList{"ToDo", "月 12/29", "火 12/30", "水 12/31", "木 1/1", "金 1/2", "土 1/3", "日 1/4"};
        QTest::newRow("across a leap day")
            << QDate(2004, 2, 27)
            << QStringList{"ToDo", "金 2/27", "土 2/28", "日 2/29", "月 3/1", "火 3/2", "水 3/3", "木 3/4"};
    }
    void stripLabels()
    {
        QFETCH(QDate, today);
        QFETCH(QStringList, labels);
        TFormFixture f(today);
        QStringList got;
        QStringList cut;
        QHeaderView *header = f.form->SGToDo->horizontalHeader();
        for (int k = 0; k <= 7; ++k) {
            const QString text = f.form->SGToDo->horizontalHeaderItem(k)->text();
            got << text;
            // Each label shows whole in the room the style leaves it in its column.
            QStyleOptionHeader option;
            option.initFrom(header);
            option.rect = QRect(0, 0, header->sectionSize(k), header->height());
            const QRect room = header->style()->subElementRect(QStyle::SE_HeaderLabel, &option, header);
            if (header->fontMetrics().horizontalAdvance(text) > room.width())
                cut << QStringLiteral("'%1' in %2 pixels").arg(text).arg(room.width());
        }
        QCOMPARE(got, labels);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u"; ")));
    }

    // The strip's header is as high as its rows and each label as wide as its column, whatever the label
    // says: a header that measured its labels grew with a long one, and loaded a bold font to measure them in.
    void stripSizesAreTheGrids_data()
    {
        QTest::addColumn<QString>("label");
        QTest::newRow("a day's label") << "水 12/31";
        QTest::newRow("wider than its column") << "土曜日 12月31日 大晦日";
        QTest::newRow("two lines") << "月\n12/29";
    }
    void stripSizesAreTheGrids()
    {
        QFETCH(QString, label);
        TFormFixture f(QDate(2003, 12, 29));
        TStringGrid *grid = f.form->SGToDo;
        grid->horizontalHeaderItem(3)->setText(label);
        QHeaderView *header = grid->horizontalHeader();
        QCOMPARE(header->sizeHint().height(), grid->verticalHeader()->defaultSectionSize());
        QCOMPARE(header->sectionSize(3), header->defaultSectionSize());
        QCOMPARE(header->height(), grid->verticalHeader()->defaultSectionSize());
    }

    // The window asks for its fonts from the first family the system has: for a family it lacks, Qt would
    // first go through fontconfig's whole fallback order, once for each script, for an answer it would take
    // only after the list's own families. Where the system has none of them, fontconfig chooses as before.
    void fontsAreAskedFromTheFirstInstalled_data()
    {
        QTest::addColumn<QStringList>("families");
        QTest::addColumn<QStringList>("asked");
        const QStringList none{"No Such Family", "Nor This One"};
        QTest::newRow("one missing, then one installed")
            << QStringList{"No Such Family", "IPAGothic", "Nor This One"} << QStringList{"IPAGothic", "Nor This One"};
        QTest::newRow("the first installed")
            << QStringList{"IPAGothic", "No Such Family"} << QStringList{"IPAGothic", "No Such Family"};
        QTest::newRow("none installed") << none << none;
    }
    void fontsAreAskedFromTheFirstInstalled()
    {
        QFETCH(QStringList, families);
        QFETCH(QStringList, asked);
#ifndef Q_OS_LINUX
        asked = families; // no fontconfig to ask: every family stays
#endif
        QCOMPARE(ui::InstalledFrom(families), asked);
    }

    // ... so that Qt chooses the font it chose from the whole list, and draws Japanese text pixel for pixel
    // as it did, in each of the window's fonts.
    void fontsDrawAsTheWholeListDid_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("pixelSize");
        QTest::addColumn<bool>("bold");
        QTest::newRow("the window's") << "ＭＳ Ｐゴシック" << 12 << false;
        QTest::newRow("the calendar's month, bold") << "ＭＳ Ｐゴシック" << 12 << true;
        QTest::newRow("the strip's labels") << "ＭＳ Ｐゴシック" << 11 << false;
        QTest::newRow("the date inputs' labels") << "ＭＳ ゴシック" << 13 << false;
    }
    void fontsDrawAsTheWholeListDid()
    {
        QFETCH(QString, family);
        QFETCH(int, pixelSize);
        QFETCH(bool, bold);
        QFont asked = ui::JapaneseFont({family}, pixelSize);
        QFont whole;
        whole.setFamilies({family, "IPAPGothic", "IPAGothic", "Noto Sans CJK JP"});
        whole.setPixelSize(pixelSize);
        asked.setBold(bold);
        whole.setBold(bold);
        const auto drawn = [](const QFont &font) {
            QImage image(320, 24, QImage::Format_ARGB32);
            image.fill(Qt::white);
            QPainter painter(&image);
            painter.setFont(font);
            painter.drawText(image.rect(), Qt::AlignLeft | Qt::AlignVCenter,
                             QStringLiteral("ToDo 水 12/31 年月日 予定"));
            return image;
        };
        QCOMPARE(QFontInfo(asked).family(), QFontInfo(whole).family());
        QCOMPARE(drawn(asked), drawn(whole));
    }

    // A holiday's label and a Sunday's are red; a holiday's is named in the tooltip and the accessible
    // description of the label and of the mark's cell. The labels' texts stay as they are.
    void stripShowsHolidays_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("red");
        QTest::newRow("Golden Week 2019, its start")
            << QDate(2019, 4, 27)
            << QStringList{"土 4/27", "日 4/28", "月 4/29", "火 4/30", "水 5/1", "木 5/2", "金 5/3"}
            << QStringList{"", "", "昭和の日", "国民の休日", "天皇の即位の日", "国民の休日", "憲法記念日"} << "0111111";
        QTest::newRow("Golden Week 2019, its end")
            << QDate(2019, 5, 1) << QStringList{"水 5/1", "木 5/2", "金 5/3", "土 5/4", "日 5/5", "月 5/6", "火 5/7"}
            << QStringList{"天皇の即位の日", "国民の休日", "憲法記念日", "みどりの日", "こどもの日", "振替休日", ""}
            << "1111110";
        QTest::newRow("a week without holidays")
            << QDate(2003, 6, 2) << QStringList{"月 6/2", "火 6/3", "水 6/4", "木 6/5", "金 6/6", "土 6/7", "日 6/8"}
            << QStringList{"", "", "", "", "", "", ""} << "0000001";
    }
    void stripShowsHolidays()
    {
        QFETCH(QDate, today);
        QFETCH(QStringList, labels);
        QFETCH(QStringList, names);
        QFETCH(QString, red);
        TFormFixture f(today);
        const TForm1 &w = *f.form;
        const QColor sundayRed = w.MonthCalendar1->weekdayTextFormat(Qt::Sunday).foreground().color();
        for (int k = 1; k <= 7; ++k) {
            const QTableWidgetItem *label = w.SGToDo->horizontalHeaderItem(k);
            const QTableWidgetItem *mark = w.SGToDo->item(0, k);
            const QString where = labels[k - 1];
            QCOMPARE(label->text(), where);
            const QVariant colour = label->data(Qt::ForegroundRole);
            QVERIFY2(red[k - 1] == u'1' ? colour.value<QColor>() == sundayRed : !colour.isValid(), qPrintable(where));
            QCOMPARE(label->toolTip(), names[k - 1]);
            QCOMPARE(mark->toolTip(), names[k - 1]);
            QCOMPARE(StripLabelDescription(w, where), names[k - 1]);
            QAccessibleInterface *table = QAccessible::queryAccessibleInterface(w.SGToDo);
            QCOMPARE(table->tableInterface()->cellAt(0, k)->text(QAccessible::Description), names[k - 1]);
        }
    }

    // The calendar names the holidays of whatever page it shows, with those of its neighbours' days on it,
    // in the Sunday red; a page left keeps nothing of its marks.
    void calendarShowsHolidays()
    {
        TFormFixture f(QDate(2019, 4, 27));
        QCalendarWidget *calendar = f.form->MonthCalendar1;
        const QColor sundayRed = calendar->weekdayTextFormat(Qt::Sunday).foreground().color();
        QCOMPARE(CalendarTooltips(*f.form),
                 QStringList({"29:昭和の日", "30:国民の休日", "1:天皇の即位の日", "2:国民の休日", "3:憲法記念日",
                              "4:みどりの日", "5:こどもの日", "6:振替休日"}));
        QCOMPARE(calendar->dateTextFormat(QDate(2019, 4, 29)).foreground().color(), sundayRed);
        QCOMPARE(calendar->dateTextFormat(QDate(2019, 4, 26)), QTextCharFormat());

        calendar->setCurrentPage(2019, 10);
        QCOMPARE(CalendarTooltips(*f.form),
                 QStringList({"14:体育の日", "22:即位礼正殿の儀", "3:文化の日", "4:振替休日"}));
        QCOMPARE(calendar->dateTextFormat(QDate(2019, 10, 22)).foreground().color(), sundayRed);
        QCOMPARE(calendar->dateTextFormat(QDate(2019, 5, 6)), QTextCharFormat());

        // No emperor's birthday on 12/23 that year; the new year's day of the next shares the last week.
        calendar->setCurrentPage(2019, 12);
        QCOMPARE(CalendarTooltips(*f.form), QStringList({"1:元日"}));
    }

    // A day is marked when its own file, with its own year, holds at least one byte.
    void stripMarks()
    {
        TFormFixture f(QDate(2003, 12, 29),
                       {{"20031231.txt", "a"},
                        {"20040101.txt", "\r\n"},
                        {"20040102.txt", ""},   // empty: no plan
                        {"20030101.txt", "x"},  // the same day a year before
                        {"20041229.txt", "x"},  // and a year after
                        {"2003122.txt", "x"}}); // a name View cannot make
        QCOMPARE(f.Marks(), QStringLiteral("..○○..."));
        QCOMPARE(f.form->SGToDo->item(0, 0)->text(), QString());
        // The probe created nothing.
        QCOMPARE(TFormFixture::Files().size(), 6);
    }

    void windowAndControls()
    {
        TFormFixture f(QDate(2003, 4, 28));
        TForm1 &w = *f.form;
        QCOMPARE(w.size(), QSize(518, 297));
        QCOMPARE(w.minimumSize(), QSize(518, 297));
        QCOMPARE(w.maximumSize(), QSize(518, 297));
        QVERIFY(!(w.windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(w.windowFlags() & Qt::WindowMinimizeButtonHint);

        struct TControl {
            QWidget *widget;
            QRect geometry;
            QString text;
        };
        const QList<TControl> controls = {
            {w.Label1, {289, 92, 13, 13}, "年"},        {w.Label2, {400, 92, 13, 13}, "月"},
            {w.Label3, {464, 92, 13, 13}, "日"},        {w.MonthCalendar1, {24, 88, 162, 145}, {}},
            {w.SGToDo, {48, 0, 408, 49}, {}},           {w.EditYear, {248, 88, 33, 20}, {}},
            {w.ComboMonth, {324, 88, 65, 20}, {}},      {w.EditDate, {432, 88, 25, 20}, {}},
            {w.ButtonView, {324, 120, 65, 25}, "表示"}, {w.ButtonDel, {432, 120, 65, 25}, "削除"},
            {w.RichEdit1, {224, 152, 273, 81}, {}},     {w.ButtonRefresh, {324, 256, 65, 25}, "保存"},
            {w.Button5, {432, 256, 65, 25}, "終了"},
        };
        for (const TControl &c : controls) {
            QCOMPARE(c.widget->geometry(), c.geometry);
            if (auto *button = qobject_cast<QAbstractButton *>(c.widget))
                QCOMPARE(button->text(), c.text);
            if (auto *label = qobject_cast<QLabel *>(c.widget))
                QCOMPARE(label->text(), c.text);
        }
        QCOMPARE(w.ButtonView->toolTip(), QStringLiteral("選択した日付の予定を表示します"));
        QCOMPARE(w.ButtonRefresh->toolTip(), QStringLiteral("予定の新規、上書き保存をします"));
        for (QWidget *noHint : {static_cast<QWidget *>(w.ButtonDel), static_cast<QWidget *>(w.Button5)})
            QCOMPARE(noHint->toolTip(), QString());
        QCOMPARE(w.EditYear->maxLength(), 4);
        QCOMPARE(w.EditDate->maxLength(), 2);

        // Tab order, and each input named by its label for screen readers.
        const QList<QWidget *> order = {w.MonthCalendar1, w.SGToDo,    w.EditYear,  w.ComboMonth,    w.EditDate,
                                        w.ButtonView,     w.ButtonDel, w.RichEdit1, w.ButtonRefresh, w.Button5};
        for (qsizetype i = 0; i + 1 < order.size(); ++i) {
            QWidget *next = order[i]->nextInFocusChain();
            while (next->focusPolicy() == Qt::NoFocus || !order.contains(next))
                next = next->nextInFocusChain();
            QCOMPARE(next->objectName(), order[i + 1]->objectName());
        }
        QCOMPARE(w.Label1->buddy(), w.EditYear);
        QCOMPARE(w.Label2->buddy(), w.ComboMonth);
        QCOMPARE(w.Label3->buddy(), w.EditDate);

        // The strip: a fixed header row and one row of marks, 50 px columns, 25 px rows, no editing.
        QCOMPARE(w.SGToDo->columnCount(), 8);
        QCOMPARE(w.SGToDo->rowCount(), 1);
        QCOMPARE(w.SGToDo->horizontalHeader()->height(), 25);
        for (int k = 0; k < 8; ++k)
            QCOMPARE(w.SGToDo->columnWidth(k), 50);
        QCOMPARE(w.SGToDo->rowHeight(0), 25);
        QCOMPARE(w.SGToDo->editTriggers(), QAbstractItemView::NoEditTriggers);
        QCOMPARE(w.SGToDo->selectionMode(), QAbstractItemView::SingleSelection);
        QVERIFY(w.SGToDo->showGrid());
        QCOMPARE(w.SGToDo->frameShape(), QFrame::NoFrame);

        QCOMPARE(w.TrayIcon1->Hide(), true);
        QTRY_VERIFY(w.TrayIcon1->Visible());
    }

    // The first frame shows the window without waiting for the notification area; the icon comes right after.
    void trayIconComesRightAfterTheFirstFrame()
    {
        TForm1 form(QDate(2003, 4, 28));
        QTest::qWait(50);
        QVERIFY(!form.TrayIcon1->Visible()); // no frame yet
        // Not even made: the platform's icon asks the desktop over the bus whether it has a notification area.
        QVERIFY(!form.TrayIcon1->findChild<QSystemTrayIcon *>());

        // What the icon was when the first paint began, and whether anything but the first paint saw it hidden.
        struct TFirstPaint : QObject {
            TTrayIcon *icon;
            std::optional<bool> visible;
            explicit TFirstPaint(TTrayIcon *tray) : icon(tray) {}
            bool eventFilter(QObject *, QEvent *event) override
            {
                if (event->type() == QEvent::Paint && !visible)
                    visible = icon->Visible();
                return false;
            }
        } firstPaint(form.TrayIcon1);
        form.installEventFilter(&firstPaint);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTRY_VERIFY(firstPaint.visible.has_value());
        QCOMPARE(*firstPaint.visible, false);
        QTRY_VERIFY(form.TrayIcon1->Visible());
    }

    // Under each style the planner may meet (its own on Linux, Windows' on Windows) every control keeps its
    // place and shows whole: the calendar's weekday names and all six weeks with every day, its month bar,
    // and the texts of the buttons and labels.
    void controlsWholeUnderEachStyle_data()
    {
        QTest::addColumn<QString>("style");
        QTest::newRow("Fusion") << QStringLiteral("Fusion");
        QTest::newRow("Windows") << QStringLiteral("Windows");
    }
    void controlsWholeUnderEachStyle()
    {
        QFETCH(QString, style);
        TStyleScope scope(style);
        TFormFixture f(QDate(2003, 4, 28));
        TForm1 &w = *f.form;
        QCOMPARE(w.style()->name(), style.toLower());
        QCOMPARE(w.size(), QSize(518, 297));
        QCOMPARE(w.MonthCalendar1->geometry(), QRect(24, 88, 162, 145));

        QStringList cut;
        const auto *days = w.MonthCalendar1->findChild<QTableView *>();
        QVERIFY(days);
        QCOMPARE(days->model()->rowCount(), 7); // the weekday names and six weeks
        QCOMPARE(days->model()->columnCount(), 7);
        for (int row = 0; row < 7; ++row) {
            for (int column = 0; column < 7; ++column) {
                const QModelIndex index = days->model()->index(row, column);
                const QString text = index.data().toString();
                const QRect cell = days->visualRect(index);
                cut << CutOff(w.MonthCalendar1, days->viewport(), cell, QStringLiteral("day cell '%1'").arg(text));
                // The text needs its own width within the cell.
                if (days->fontMetrics().horizontalAdvance(text) > cell.width())
                    cut << QStringLiteral("'%1' wider than its cell of %2").arg(text).arg(cell.width());
            }
        }
        for (const QWidget *bar : w.MonthCalendar1->findChildren<QToolButton *>()) {
            if (bar->isVisible())
                cut << CutOff(w.MonthCalendar1, bar, bar->rect(), "month bar " + bar->objectName());
        }
        for (const QWidget *c : w.findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            QString text;
            if (auto *button = qobject_cast<const QAbstractButton *>(c))
                text = button->text();
            if (auto *label = qobject_cast<const QLabel *>(c))
                text = label->text();
            if (!text.isEmpty() && c->fontMetrics().horizontalAdvance(text) > c->contentsRect().width())
                cut << QStringLiteral("%1's text '%2' wider than the control").arg(c->objectName(), text);
        }
        cut.removeAll(QString());
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u"; ")));
    }

    // Tab and Shift+Tab go round the controls in the tab order, in and out of the strip and the editor, and
    // neither loads a day, creates a file nor types a tab character.
    void tabGoesRoundTheControls()
    {
        TFormFixture f(QDate(2003, 4, 28));
        TForm1 &w = *f.form;
        w.RichEdit1->setPlainText(QStringLiteral("予定"));
        const QStringList order = {"MonthCalendar1", "SGToDo",    "EditYear",  "ComboMonth",    "EditDate",
                                   "ButtonView",     "ButtonDel", "RichEdit1", "ButtonRefresh", "Button5"};
        w.MonthCalendar1->setFocus(Qt::TabFocusReason);
        QCOMPARE(FocusedControl(w), order.first());
        for (int round = 0; round < 2; ++round) {
            for (qsizetype i = 1; i <= order.size(); ++i) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                QCOMPARE(FocusedControl(w), order[i % order.size()]);
            }
        }
        for (qsizetype i = order.size() - 1; i >= 0; --i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
            QCOMPARE(FocusedControl(w), order[i]);
        }
        QCOMPARE(w.RichEdit1->toPlainText(), QStringLiteral("予定"));
        QCOMPARE(w.EditDate->text(), QStringLiteral("00"));
        QCOMPARE(f.dialogs.size(), 0);
        QCOMPARE(TFormFixture::Files(), TFiles{});
    }

    // Screen readers, and the end-to-end tests, know each control by its accessible name.
    void everyControlHasAnAccessibleName()
    {
        TFormFixture f(QDate(2003, 4, 28));
        const QList<QWidget *> controls = f.form->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
        QCOMPARE(controls.size(), 14);
        QStringList names;
        for (QWidget *control : controls) {
            const QString name = QAccessible::queryAccessibleInterface(control)->text(QAccessible::Name);
            QVERIFY2(!name.isEmpty(), qPrintable(control->objectName()));
            names << name;
        }
        names.sort();
        QCOMPARE(names,
                 QStringList({"予定", "保存", "削除", "年", "年", "日", "日", "日付", "月", "月", "未保存", "終了",
                              "表示", "週の予定"}));
    }

    // Four digits of the year stand clear of the input's frame: the pixels just inside it hold nothing of the
    // text. Run at QT_SCALE_FACTOR=2 as well (see CMakeLists.txt).
    void yearInputShowsFourDigitsWhole()
    {
        TFormFixture f(QDate(2003, 4, 28));
        for (const QString year : {"2003", "8888", "0000"}) {
            f.form->EditYear->setText(year);
            const QImage image = f.form->EditYear->grab().toImage();
            const int frame = qRound(image.devicePixelRatio()); // one pixel of the form's
            const QColor base = f.form->EditYear->palette().color(QPalette::Base);
            for (const int x : {frame, image.width() - 1 - frame}) {
                for (int y = image.height() / 4; y < image.height() * 3 / 4; ++y)
                    QVERIFY2(
                        image.pixelColor(x, y) == base,
                        qPrintable(QStringLiteral("%1 at (%2, %3) of %4").arg(year).arg(x).arg(y).arg(image.width())));
            }
        }
    }

    void contrastReachesAA_data()
    {
        QTest::addColumn<QPalette>("palette");
        QTest::newRow("light") << QApplication::style()->standardPalette();
        QTest::newRow("GNOME dark") << AdwaitaDark();
        QTest::newRow("white text on a dark base") << WhiteOnDark();
    }
    void contrastReachesAA()
    {
        QFETCH(QPalette, palette);
        TPaletteScope theme(palette);
        TFormFixture f(QDate(2003, 4, 28));
        VerifyReadable(*f.form);
        // The strip's cells follow the theme: under a dark one they are dark too.
        QCOMPARE(f.form->SGToDo->palette().color(QPalette::Base), palette.color(QPalette::Base));
    }

    // The red of a Sunday's and a holiday's label on the pixels the style draws behind the labels, which
    // are not the plain button colour: the label "ToDo" leaves its section's left part bare.
    void stripLabelsReadableAsDrawn_data()
    {
        contrastReachesAA_data();
    }
    void stripLabelsReadableAsDrawn()
    {
        QFETCH(QPalette, palette);
        TPaletteScope theme(palette);
        TFormFixture f(QDate(2003, 4, 27)); // a Sunday, then みどりの日 on the 29th
        QHeaderView *labels = f.form->SGToDo->horizontalHeader();
        const QImage drawn = labels->grab().toImage();
        QList<QColor> backgrounds;
        for (int y = 2; y < drawn.height() - 2; ++y)
            backgrounds.append(drawn.pixelColor(labels->sectionViewportPosition(0) + 3, y));
        for (int column : {1, 3}) {
            const QColor red = f.form->SGToDo->horizontalHeaderItem(column)->data(Qt::ForegroundRole).value<QColor>();
            QVERIFY(red.isValid());
            for (const QColor &background : std::as_const(backgrounds)) {
                QVERIFY2(ui::ContrastRatio(red, background) >= ui::MinimumContrast,
                         qPrintable(QStringLiteral("%1 on %2: %3:1")
                                        .arg(red.name(), background.name())
                                        .arg(ui::ContrastRatio(red, background), 0, 'f', 2)));
            }
        }
    }

    // A switch between light and dark while the planner runs leaves every text readable, and back.
    void contrastFollowsAThemeChange()
    {
        TPaletteScope theme(QApplication::style()->standardPalette());
        TFormFixture f(QDate(2003, 4, 28));
        const QColor lightSaturday = f.form->MonthCalendar1->weekdayTextFormat(Qt::Saturday).foreground().color();
        // The holiday's red (2003-04-29, みどりの日) is the Sunday red, on the calendar and on the strip.
        auto holidayReds = [&f] {
            return QList<QColor>{f.form->MonthCalendar1->weekdayTextFormat(Qt::Sunday).foreground().color(),
                                 f.form->MonthCalendar1->dateTextFormat(QDate(2003, 4, 29)).foreground().color(),
                                 f.form->SGToDo->horizontalHeaderItem(2)->data(Qt::ForegroundRole).value<QColor>()};
        };
        const QList<QColor> lightReds = holidayReds();
        QCOMPARE(lightReds, QList<QColor>(3, lightReds.first()));
        QApplication::setPalette(WhiteOnDark());
        QCoreApplication::processEvents(); // the change reaches the window as a posted event
        // The labels' background follows too: the red is made for it.
        QCOMPARE(f.form->SGToDo->horizontalHeader()->palette().color(QPalette::Button),
                 WhiteOnDark().color(QPalette::Button));
        VerifyReadable(*f.form);
        QVERIFY(f.form->MonthCalendar1->weekdayTextFormat(Qt::Saturday).foreground().color() != lightSaturday);
        const QList<QColor> darkReds = holidayReds();
        QVERIFY(darkReds.first() != lightReds.first());
        QCOMPARE(darkReds, QList<QColor>(3, darkReds.first()));
        QApplication::setPalette(QApplication::style()->standardPalette());
        QCoreApplication::processEvents();
        VerifyReadable(*f.form);
        QCOMPARE(f.form->MonthCalendar1->weekdayTextFormat(Qt::Saturday).foreground().color(), lightSaturday);
        QCOMPARE(holidayReds(), lightReds);
    }

    // The colours a theme picks for a meaning are kept where they are readable, and moved no further than
    // readable where they are not.
    // The contrast ratio is the WCAG one: every grey level against a few backgrounds, against the formula
    // worked out with the library's pow.
    void contrastRatioFollowsTheFormula()
    {
        const auto channel = [](float v) { return v <= 0.03928f ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        const auto luminance = [&](const QColor &c) {
            return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
        };
        for (const QColor background : {QColor(Qt::white), QColor(Qt::black), QColor(0xc8, 0x1f, 0x1f)}) {
            for (int level = 0; level < 256; ++level) {
                const QColor grey(level, level, level);
                const double a = luminance(grey), b = luminance(background);
                const double expected = (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
                const double got = ui::ContrastRatio(grey, background);
                QVERIFY2(std::abs(got - expected) <= 1e-12 * expected,
                         qPrintable(QStringLiteral("grey %1 on %2: %3, not %4")
                                        .arg(level)
                                        .arg(background.name())
                                        .arg(got, 0, 'g', 17)
                                        .arg(expected, 0, 'g', 17)));
            }
        }
        QCOMPARE(ui::ContrastRatio(Qt::black, Qt::white), 21.0);
    }

    void readableColours_data()
    {
        QTest::addColumn<QColor>("wanted");
        QTest::addColumn<QColor>("background");
        QTest::addColumn<bool>("kept");
        QTest::newRow("black on white") << QColor(Qt::black) << QColor(Qt::white) << true;
        QTest::newRow("white on white") << QColor(Qt::white) << QColor(Qt::white) << false;
        QTest::newRow("dark blue on a dark base") << QColor(0x1f, 0x4f, 0xc8) << QColor(0x24, 0x24, 0x24) << false;
        QTest::newRow("pure red on white") << QColor(Qt::red) << QColor(Qt::white) << false;
        QTest::newRow("mid grey") << QColor(0x77, 0x77, 0x77) << QColor(0x77, 0x77, 0x77) << false;
    }
    void readableColours()
    {
        QFETCH(QColor, wanted);
        QFETCH(QColor, background);
        QFETCH(bool, kept);
        const QColor got = ui::Readable(wanted, {background});
        QVERIFY(ui::ContrastRatio(got, background) >= ui::MinimumContrast);
        QCOMPARE(got == wanted, kept);
        QVERIFY(ui::ContrastRatio(got, background) < ui::MinimumContrast + 0.5 || kept
                || ui::ContrastRatio(got, background) > 20);
    }

    // With no notification area to restore it from, minimizing must not hide the window.
    void minimizeWithoutTrayKeepsWindow()
    {
        if (QSystemTrayIcon::isSystemTrayAvailable())
            QSKIP("this desktop has a notification area");
        TFormFixture f(QDate(2003, 4, 28));
        QVERIFY(!f.form->TrayIcon1->CanHideForm());
        f.form->showMinimized();
        QTest::qWait(50); // a hide may come queued or on a zero timer
        QVERIFY(f.form->isVisible());
    }

    // Only a double click on the icon brings the window back; a right click opens its menu (予定を書き出す…,
    // 設定…).
    void trayIconRestoresOnDoubleClickOnly()
    {
        TFormFixture f(QDate(2003, 4, 28));
        QTRY_VERIFY(f.form->TrayIcon1->Visible()); // made and shown right after the first frame
        auto *icon = f.form->TrayIcon1->findChild<QSystemTrayIcon *>();
        QVERIFY(icon);
        f.form->showMinimized();
        QTRY_VERIFY(f.form->isMinimized());
        for (const auto reason : {QSystemTrayIcon::Trigger, QSystemTrayIcon::MiddleClick, QSystemTrayIcon::Context}) {
            emit icon->activated(reason);
            // A restore may come queued or on a zero timer: let the event loop run before looking.
            QTest::qWait(50);
            QVERIFY2(f.form->isMinimized(), qPrintable(QString::number(reason)));
        }
        QVERIFY(icon->contextMenu());
        QStringList commands;
        for (const QAction *action : icon->contextMenu()->actions())
            commands << action->text();
        QVERIFY2(commands.contains(QStringLiteral("予定を書き出す…")) && commands.contains(QStringLiteral("設定…")),
                 qPrintable(commands.join(u' ')));
        emit icon->activated(QSystemTrayIcon::DoubleClick);
        QTRY_VERIFY(!f.form->isMinimized());
        QVERIFY(f.form->isVisible());
    }

    void quitEndsTheEventLoop()
    {
        TFormFixture f(QDate(2003, 4, 28));
        f.form->RichEdit1->setPlainText("unsaved"); // no question is asked
        QTimer::singleShot(0, f.form.get(), [&f] { f.Click(f.form->Button5); });
        QTimer::singleShot(10000, qApp, [] { QCoreApplication::exit(1); });
        QCOMPARE(QApplication::exec(), 0);
        QCOMPARE(f.dialogs.size(), 0);
        QCOMPARE(TFormFixture::Files(), TFiles{});
    }

    // An exception escaping a handler is shown with its text; the program goes on.
    void exceptionBoundary()
    {
        TDialogs shown;
        ui::SetDialogSink([&shown](const ui::TShownDialog &d) { shown.append(d); });
        bool after = false;
        // Our own messages are UTF-8; the C++ library's come in the system's code page (not UTF-8 on Windows).
        const QByteArray systemText("\x93\xfa");
        ui::Guard([] { throw std::runtime_error("変換できません"); });
        ui::Guard([&systemText] { throw std::runtime_error(systemText.toStdString()); });
        ui::Guard([] { throw 42; });
        ui::Guard([&after] { after = true; });
        ui::SetDialogSink(nullptr);
        QVERIFY(after);
        QCOMPARE(shown.size(), 3);
        QCOMPARE(shown[0].kind, ui::TShownDialog::TKind::Error);
        QCOMPARE(shown[0].text, QStringLiteral("変換できません"));
        QCOMPARE(shown[0].caption, QStringLiteral("カレンダー"));
        QCOMPARE(shown[1].text, QString::fromLocal8Bit(systemText));
        QCOMPARE(shown[2].kind, ui::TShownDialog::TKind::Error);
        QVERIFY(!shown[2].text.isEmpty());
    }
};

QTEST_MAIN(TestForm)
#include "tst_form.moc"
