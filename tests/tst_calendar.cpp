// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#include "FormFixture.h"
#include "MonthCalendar.h"
#include "PlanDays.h"
#include "TrayIcon.h"
#include "WeekStrip.h"

#include <QAccessible>
#include <QIcon>
#include <QImage>
#include <QInputMethodEvent>
#include <QPixmap>
#include <QStyle>
#include <QTableView>
#include <QTemporaryDir>

#include <private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

namespace {

// The cell of the calendar's view that shows the day on the page shown, or an invalid index.
QModelIndex CellOf(const TMonthCalendar *calendar, QDate day)
{
    const QAbstractItemModel *model = calendar->DayView()->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        for (int column = 0; column < model->columnCount(); ++column) {
            if (calendar->DayAt(row, column) == day)
                return model->index(row, column);
        }
    }
    return {};
}

// What a screen reader is told of the cell: its accessible name.
QString SpokenCell(const TMonthCalendar *calendar, int row, int column)
{
    QAccessibleInterface *table = QAccessible::queryAccessibleInterface(calendar->DayView());
    if (!table || !table->tableInterface())
        return QStringLiteral("<no accessible table>");
    QAccessibleInterface *cell = table->tableInterface()->cellAt(row, column);
    return cell ? cell->text(QAccessible::Name) : QStringLiteral("<no cell>");
}

QString SpokenDay(const TMonthCalendar *calendar, QDate day)
{
    const QModelIndex cell = CellOf(calendar, day);
    return cell.isValid() ? SpokenCell(calendar, cell.row(), cell.column()) : QStringLiteral("<not on the page>");
}

QPoint CellCentre(const TMonthCalendar *calendar, QDate day)
{
    return calendar->DayView()->visualRect(CellOf(calendar, day)).center();
}

// The date the three inputs name, as text, or "" while the month has no choice.
QString Inputs(const TForm1 &w)
{
    if (w.ComboMonth->currentIndex() < 0)
        return {};
    return w.EditYear->text() + u'-' + w.ComboMonth->currentText() + u'-' + w.EditDate->text();
}

// An input method starts composing in the widget (a preedit, as Mozc sends one while the user types kana),
// or, with an empty text, commits nothing and ends it.
void Preedit(QWidget *widget, const QString &text)
{
    QInputMethodEvent event(text, {});
    QCoreApplication::sendEvent(widget, &event);
}

const QByteArray Cp932Plan = "\x89\xEF\x8B\x63\r\n"; // 会議

// The files of the current directory that hold a plan (at least one byte). Opening a day writes no plan;
// whether it leaves an empty file behind is the plan files' own rule.
TFiles WithoutEmpty(TFiles files)
{
    files.removeIf([](const auto &file) { return file.value().isEmpty(); });
    return files;
}

TFiles Plans()
{
    return WithoutEmpty(TFormFixture::Files());
}

// Whether a pixel row of the cell's lower quarter holds a run of the colour a third of the cell wide: a bar.
bool HasBar(const QImage &image, const QRect &cell, const QColor &colour)
{
    for (int y = cell.bottom() - cell.height() / 4; y <= cell.bottom(); ++y) {
        for (int x = cell.left(), run = 0; x <= cell.right(); ++x) {
            run = image.pixelColor(x, y).rgb() == colour.rgb() ? run + 1 : 0;
            if (run >= cell.width() / 3)
                return true;
        }
    }
    return false;
}

// The share of the cell's top and left edges drawn in the colour: all of them for a frame.
double EdgeShare(const QImage &image, const QRect &cell, const QColor &colour)
{
    int in = 0;
    for (int x = cell.left(); x < cell.right(); ++x)
        in += image.pixelColor(x, cell.top()).rgb() == colour.rgb();
    for (int y = cell.top(); y < cell.bottom(); ++y)
        in += image.pixelColor(cell.left(), y).rgb() == colour.rgb();
    return double(in) / (cell.width() + cell.height() - 2);
}

// The share of a small triangle at the cell's top right corner (off its edges, where today's frame runs)
// drawn in the colour: all of it for a corner folded down.
double CornerShare(const QImage &image, const QRect &cell, const QColor &colour)
{
    const int leg = std::min(cell.width(), cell.height()) / 4;
    int in = 0, all = 0;
    for (int dx = 3; dx <= leg; ++dx) {
        for (int dy = 3; dx + dy <= leg; ++dy) {
            ++all;
            in += image.pixelColor(cell.right() - dx, cell.top() + dy).rgb() == colour.rgb();
        }
    }
    return all > 0 ? double(in) / all : 0;
}

// Counts the paints of a widget.
class TPaints : public QObject {
public:
    explicit TPaints(QWidget *widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        count += event->type() == QEvent::Paint;
        return false;
    }
};

// The names of the accessible objects told to have changed their names, while an instance lives, and for
// table cells which cell each was ("row,column").
class TNameChanges {
public:
    TNameChanges()
    {
        seen_ = this;
        // As a screen reader's bridge does; without it no change is told at all.
        QGuiApplicationPrivate::platformIntegration()->accessibility()->setActive(true);
        previous_ = QAccessible::installUpdateHandler([](QAccessibleEvent *event) {
            if (event->type() != QAccessible::NameChanged || !seen_)
                return;
            QAccessibleInterface *changed = event->accessibleInterface();
            seen_->names.append(changed ? changed->text(QAccessible::Name) : QStringLiteral("<no interface>"));
            if (const QAccessibleTableCellInterface *cell = changed ? changed->tableCellInterface() : nullptr)
                seen_->cells.append(QString::number(cell->rowIndex()) + u',' + QString::number(cell->columnIndex()));
        });
    }
    ~TNameChanges()
    {
        QAccessible::installUpdateHandler(previous_);
        QGuiApplicationPrivate::platformIntegration()->accessibility()->setActive(false);
        seen_ = nullptr;
    }
    QStringList names;
    QStringList cells;

private:
    static inline TNameChanges *seen_ = nullptr;
    QAccessible::UpdateHandler previous_ = nullptr;
};

} // namespace

class TestCalendar : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { SetUpApplication(); }

    // The month arrows are the icon theme's where it has them, else Qt's own, and draw in every size, scale
    // and state exactly as an icon of the theme or of Qt's three files would, although they are made before
    // the theme has been looked into and read Qt's files only as sizes are drawn.
    void monthArrowsDrawAsTheThemeOrQtHasThem_data()
    {
        QTest::addColumn<QStringList>("themeHas");
        QTest::newRow("no arrows in the theme") << QStringList{};
        QTest::newRow("both in the theme") << QStringList{"go-previous", "go-next"};
        QTest::newRow("only the next one") << QStringList{"go-next"};
    }
    void monthArrowsDrawAsTheThemeOrQtHasThem()
    {
        QFETCH(QStringList, themeHas);
        QTemporaryDir themes;
        QVERIFY(themes.isValid());
        QDir theme(themes.filePath(QStringLiteral("arrows")));
        QVERIFY(theme.mkpath(QStringLiteral("16x16/actions")) && theme.mkpath(QStringLiteral("32x32/actions")));
        QFile index(theme.filePath(QStringLiteral("index.theme")));
        QVERIFY(index.open(QIODevice::WriteOnly));
        index.write("[Icon Theme]\nName=arrows\nDirectories=16x16/actions,32x32/actions\n"
                    "[16x16/actions]\nSize=16\nType=Fixed\n[32x32/actions]\nSize=32\nType=Fixed\n");
        index.close();
        for (const QString &name : themeHas) {
            for (const int side : {16, 32}) {
                QImage arrow(side, side, QImage::Format_ARGB32);
                arrow.fill(side == 16 ? Qt::darkRed : Qt::darkBlue);
                QVERIFY(arrow.save(theme.filePath(QStringLiteral("%1x%1/actions/%2.png").arg(side).arg(name))));
            }
        }
        const QStringList searchPaths = QIcon::themeSearchPaths();
        const QString wasTheme = QIcon::themeName();
        QIcon::setThemeSearchPaths({themes.path()});
        QIcon::setThemeName(QStringLiteral("arrows"));
        SetUpApplication(); // a new style, which looks into the new theme
        const auto restore = qScopeGuard([&] {
            QIcon::setThemeSearchPaths(searchPaths);
            QIcon::setThemeName(wasTheme);
            SetUpApplication();
        });

        const QList<std::tuple<QStyle::StandardPixmap, QString, QString>> arrows = {
            {QStyle::SP_ArrowLeft, "go-previous", "left"}, {QStyle::SP_ArrowRight, "go-next", "right"}};
        for (const auto &[pixmap, themeName, qtName] : arrows) {
            const QIcon arrow = QApplication::style()->standardIcon(pixmap);
            QVERIFY(!arrow.isNull());
            arrow.availableSizes(); // waits for the style's look-up: only then may this thread read the theme
            QIcon expected = QIcon::fromTheme(themeName);
            if (!themeHas.contains(themeName)) {
                QVERIFY(expected.isNull());
                for (const int side : {16, 32, 128})
                    expected.addPixmap(QPixmap(
                        QStringLiteral(":/qt-project.org/styles/commonstyle/images/%1-%2.png").arg(qtName).arg(side)));
            }
            for (const int side : {8, 16, 20, 32, 64, 128, 200}) {
                for (const qreal ratio : {1.0, 2.0}) {
                    for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled}) {
                        const QSize size(side, side);
                        const QString what = QStringLiteral("%1 at %2 px, scale %3, mode %4")
                                                 .arg(themeName)
                                                 .arg(side)
                                                 .arg(ratio)
                                                 .arg(mode);
                        QVERIFY2(arrow.pixmap(size, ratio, mode).toImage()
                                     == expected.pixmap(size, ratio, mode).toImage(),
                                 qPrintable(what));
                        QVERIFY2(arrow.actualSize(size, mode) == expected.actualSize(size, mode), qPrintable(what));
                    }
                }
            }
        }
    }

    // The cells of Qt's view and the days this calendar says they show agree for every kind of month: one
    // that starts on the first column (the page then starts a week earlier), on the last, and February of a
    // leap year.
    void pageLayout_data()
    {
        QTest::addColumn<QDate>("month");
        QTest::newRow("starts on a Sunday (June 2003)") << QDate(2003, 6, 1);
        QTest::newRow("starts on a Saturday (March 2003)") << QDate(2003, 3, 1);
        QTest::newRow("leap February (2004)") << QDate(2004, 2, 1);
        QTest::newRow("a year's first month (2027)") << QDate(2027, 1, 1);
    }
    void pageLayout()
    {
        QFETCH(QDate, month);
        TFormFixture f(QDate(2003, 4, 28));
        TMonthCalendar *calendar = f.form->MonthCalendar1;
        calendar->setCurrentPage(month.year(), month.month());
        const QAbstractItemModel *model = calendar->DayView()->model();
        QCOMPARE(model->rowCount(), 7); // the weekday names, then six weeks
        QCOMPARE(model->columnCount(), 7);
        for (int column = 0; column < 7; ++column)
            QVERIFY(!calendar->DayAt(0, column).isValid());
        QCOMPARE(calendar->DayAt(1, 0), calendar->FirstDayOfPage());
        QVERIFY(calendar->FirstDayOfPage() < month);
        QVERIFY(calendar->FirstDayOfPage() >= month.addDays(-7));
        for (int row = 1; row < 7; ++row) {
            for (int column = 0; column < 7; ++column) {
                const QDate day = calendar->DayAt(row, column);
                QCOMPARE(model->data(model->index(row, column), Qt::DisplayRole).toString(),
                         QString::number(day.day()));
                QCOMPARE(day.dayOfWeek() % 7, column); // Sunday first, as Japanese calendars have it
            }
        }
    }

    // Each day says its date, weekday, holiday and whether it has a plan, by the strip's rule: a file of at
    // least one byte, CP932 or UTF-8. Days of the months before and after on the page too.
    void spokenDays_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<TFiles>("files");
        QTest::addColumn<QString>("spoken");
        QTest::newRow("a plain day") << QDate(2003, 4, 15) << TFiles{} << "平成15年4月15日 火曜日";
        QTest::newRow("with a plan") << QDate(2003, 4, 15) << TFiles{{"20030415.txt", Cp932Plan}}
                                     << "平成15年4月15日 火曜日 予定あり";
        QTest::newRow("with a UTF-8 plan")
            << QDate(2003, 4, 15) << TFiles{{"20030415.txt", "会議\n"}} << "平成15年4月15日 火曜日 予定あり";
        QTest::newRow("an empty file is no plan")
            << QDate(2003, 4, 15) << TFiles{{"20030415.txt", ""}} << "平成15年4月15日 火曜日";
        QTest::newRow("a line break alone is a plan")
            << QDate(2003, 4, 15) << TFiles{{"20030415.txt", "\r\n"}} << "平成15年4月15日 火曜日 予定あり";
        QTest::newRow("a holiday") << QDate(2003, 4, 29) << TFiles{} << "平成15年4月29日 火曜日 みどりの日";
        QTest::newRow("a holiday with a plan")
            << QDate(2003, 4, 29) << TFiles{{"20030429.txt", "x"}} << "平成15年4月29日 火曜日 みどりの日 予定あり";
        QTest::newRow("a Sunday") << QDate(2003, 4, 13) << TFiles{} << "平成15年4月13日 日曜日";
        QTest::newRow("the month before")
            << QDate(2003, 3, 30) << TFiles{{"20030330.txt", "x"}} << "平成15年3月30日 日曜日 予定あり";
        QTest::newRow("the month after") << QDate(2003, 5, 3) << TFiles{{"20030503.txt", "x"}}
                                         << "平成15年5月3日 土曜日 憲法記念日 予定あり";
    }
    void spokenDays()
    {
        QFETCH(QDate, day);
        QFETCH(TFiles, files);
        QFETCH(QString, spoken);
        TFormFixture f(QDate(2003, 4, 28), files);
        TMonthCalendar *calendar = f.form->MonthCalendar1;
        QCOMPARE(SpokenDay(calendar, day), spoken);
        QCOMPARE(calendar->HasMark(day), spoken.endsWith(QStringLiteral("予定あり")));
        // The weekday names above the days say themselves, as Qt's view shows them.
        QCOMPARE(SpokenCell(calendar, 0, 0), QStringLiteral("日"));
        // Looking created no file.
        QCOMPARE(TFormFixture::Files().keys(), files.keys());
    }

    // The accessible table is the view's: a screen reader follows the focus from Qt's own events, which name
    // a cell by its index, and finds the cell under the pointer.
    void accessibleTableFollowsTheView()
    {
        TFormFixture f(QDate(2003, 4, 28), {{"20030428.txt", "x"}});
        TMonthCalendar *calendar = f.form->MonthCalendar1;
        QAccessibleInterface *table = QAccessible::queryAccessibleInterface(calendar->DayView());
        QVERIFY(table);
        QCOMPARE(table->role(), QAccessible::Table);
        QCOMPARE(table->childCount(), 49);
        const QModelIndex today = CellOf(calendar, QDate(2003, 4, 28));
        QAccessibleInterface *cell = table->child(today.row() * 7 + today.column());
        QVERIFY(cell);
        QCOMPARE(cell->text(QAccessible::Name), QStringLiteral("平成15年4月28日 月曜日 予定あり"));
        QCOMPARE(table->indexOfChild(cell), today.row() * 7 + today.column());
        QCOMPARE(cell->parent(), table);
        QCOMPARE(cell->role(), QAccessible::Cell);
        QVERIFY(cell->state().selected);
        const QRect rect = cell->rect();
        QCOMPARE(table->childAt(rect.center().x(), rect.center().y()), cell);
        calendar->DayView()->setFocus();
        QCOMPARE(table->focusChild(), cell);
    }

    // The marks follow files written and removed elsewhere, through the folder's notifications, and the
    // page shown; today's frame follows the clock.
    void marksFollowTheFolderAndTheDate()
    {
        QDate today(2003, 4, 28);
        TFormFixture f([&today] { return today; });
        TMonthCalendar *calendar = f.form->MonthCalendar1;
        QCOMPARE(calendar->Today(), today);
        const QDate offStrip(2003, 4, 10);
        QVERIFY(!calendar->HasMark(offStrip));
        TScratchDir::Write("20030410.txt", Cp932Plan);
        QTRY_VERIFY_WITH_TIMEOUT(calendar->HasMark(offStrip), 2000);
        QCOMPARE(SpokenDay(calendar, offStrip), QStringLiteral("平成15年4月10日 木曜日 予定あり"));
        QVERIFY(QFile::remove("20030410.txt"));
        QTRY_VERIFY_WITH_TIMEOUT(!calendar->HasMark(offStrip), 2000);

        TScratchDir::Write("20030610.txt", "x");
        calendar->setCurrentPage(2003, 6);
        QVERIFY(calendar->HasMark(QDate(2003, 6, 10)));
        QVERIFY(!calendar->HasMark(QDate(2003, 6, 11)));

        today = QDate(2003, 4, 29);
        f.form->FollowTheDate();
        QCOMPARE(calendar->Today(), today);
    }

    // A month's marks ask each day of the page once, and a check that finds nothing new repaints nothing.
    void marksAskEachDayOnce()
    {
        TScratchDir dir;
        TMonthCalendar calendar;
        calendar.setFirstDayOfWeek(Qt::Sunday);
        calendar.setCurrentPage(2003, 4);
        QList<QDate> asked;
        QList<std::pair<QDate, QDate>> pages;
        connect(&calendar, &TMonthCalendar::PageDays, this, [&pages](QDate first, QDate last) {
            pages.append({first, last});
        });
        calendar.SetPlanQuestion([&asked](QDate day) {
            asked.append(day);
            return day.day() == 15;
        });
        QCOMPARE(asked.size(), 42);
        QCOMPARE(QSet<QDate>(asked.begin(), asked.end()).size(), 42);
        QCOMPARE(asked.first(), QDate(2003, 3, 30));
        QCOMPARE(pages, (QList<std::pair<QDate, QDate>>{{QDate(2003, 3, 30), QDate(2003, 5, 10)}}));
        QVERIFY(calendar.HasMark(QDate(2003, 4, 15)));
        QVERIFY(calendar.HasMark(QDate(2003, 5, 15)) == false); // not on the page
        asked.clear();
        calendar.setCurrentPage(2003, 5);
        QCOMPARE(asked.size(), 42);
        QCOMPARE(pages.size(), 2);
        QVERIFY(calendar.HasMark(QDate(2003, 5, 15)));
    }

    // The marks and today's frame as drawn: a bar at the foot of every marked day and of no other, in its own
    // colour on the selected day too (where the selection's colour hid it), a corner folded down on every day
    // with a draft and on no other, in its own colour on the selected day too, and a frame around today alone,
    // inside the selection's fill when today is selected.
    void marksAndTodayAreDrawnOnTheirDaysOnly()
    {
        const QList<QDate> marked{QDate(2003, 3, 30), QDate(2003, 4, 15), QDate(2003, 4, 28), QDate(2003, 5, 10)};
        const QList<QDate> drafted{QDate(2003, 3, 31), QDate(2003, 4, 15), QDate(2003, 4, 16), QDate(2003, 4, 28)};
        const QDate today(2003, 4, 28);
        TMonthCalendar calendar;
        calendar.setFirstDayOfWeek(Qt::Sunday);
        calendar.setCurrentPage(2003, 4);
        calendar.SetPlanQuestion([&marked](QDate day) { return marked.contains(day); });
        calendar.SetDraftQuestion([&drafted](QDate day) { return drafted.contains(day); });
        calendar.SetToday(today);
        calendar.resize(420, 320);
        calendar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&calendar));
        // A marked day with a draft, a day with a draft alone, a plain one and today (marked, with a draft)
        // each selected in turn.
        for (const QDate selected : {QDate(2003, 4, 15), QDate(2003, 4, 16), QDate(2003, 4, 17), today}) {
            calendar.setSelectedDate(selected);
            const QImage image = calendar.DayView()->viewport()->grab().toImage();
            QCOMPARE(image.devicePixelRatio(), 1.0);
            for (int k = 0; k < 42; ++k) {
                const QDate day = calendar.FirstDayOfPage().addDays(k);
                const QRect cell = calendar.DayView()->visualRect(CellOf(&calendar, day));
                const QString what =
                    day.toString(Qt::ISODate) + QStringLiteral(", selected ") + selected.toString(Qt::ISODate);
                QVERIFY2(HasBar(image, cell, calendar.MarkColour()) == marked.contains(day),
                         qPrintable(what + QStringLiteral(": bar")));
                // Today selected has its frame's foot in that colour.
                QVERIFY2((day == today && day == selected) || !HasBar(image, cell, calendar.SelectedMarkColour()),
                         qPrintable(what + QStringLiteral(": a bar in the selection's colour")));
                const double corner = CornerShare(image, cell, calendar.DraftColour());
                QVERIFY2(drafted.contains(day) ? corner > 0.9 : corner < 0.1,
                         qPrintable(what + QStringLiteral(": folded corner ") + QString::number(corner)));
                const QColor frame = day == selected ? calendar.SelectedMarkColour() : calendar.TodayColour();
                const double share = EdgeShare(image, day == selected ? cell.adjusted(1, 1, -1, -1) : cell, frame);
                QVERIFY2(day == today ? share > 0.9 : share < 0.5,
                         qPrintable(what + QStringLiteral(": frame ") + QString::number(share)));
            }
        }
    }

    // A check that changes a day's mark, of a plan or of a draft, repaints the page and tells a screen reader
    // that day's new name, once; a check that finds nothing new repaints nothing and says nothing. A draft
    // begins and ends with no plan written (typing, 下書きを破棄), so its mark changes on its own.
    void aChangedMarkIsToldForItsDayAlone_data()
    {
        QTest::addColumn<QList<QDate>>("before");
        QTest::addColumn<QList<QDate>>("after");
        QTest::addColumn<QList<QDate>>("draftsBefore");
        QTest::addColumn<QList<QDate>>("draftsAfter");
        QTest::addColumn<QStringList>("told");
        const QDate fifteenth(2003, 4, 15), sixteenth(2003, 4, 16);
        const QList<QDate> none;
        QTest::newRow("nothing new") << QList{fifteenth} << QList{fifteenth} << QList{sixteenth} << QList{sixteenth}
                                     << QStringList{};
        QTest::newRow("a day gains a plan") << QList{fifteenth} << QList{fifteenth, sixteenth} << none << none
                                            << QStringList{u"平成15年4月16日 水曜日 予定あり"_qs};
        QTest::newRow("a day loses its plan") << QList{fifteenth, sixteenth} << QList{sixteenth} << none << none
                                              << QStringList{u"平成15年4月15日 火曜日"_qs};
        QTest::newRow("a day of the next month")
            << none << QList{QDate(2003, 5, 2)} << none << none << QStringList{u"平成15年5月2日 金曜日 予定あり"_qs};
        QTest::newRow("a draft begins on a day without a plan")
            << QList{fifteenth} << QList{fifteenth} << none << QList{sixteenth}
            << QStringList{u"平成15年4月16日 水曜日 下書きあり"_qs};
        QTest::newRow("a draft begins on a day whose plan stays")
            << QList{fifteenth} << QList{fifteenth} << none << QList{fifteenth}
            << QStringList{u"平成15年4月15日 火曜日 予定あり 下書きあり"_qs};
        QTest::newRow("a draft ends") << QList{fifteenth} << QList{fifteenth} << QList{fifteenth, sixteenth}
                                      << QList{fifteenth} << QStringList{u"平成15年4月16日 水曜日"_qs};
        QTest::newRow("a plan saved from its draft") << none << QList{sixteenth} << QList{sixteenth} << none
                                                     << QStringList{u"平成15年4月16日 水曜日 予定あり"_qs};
    }
    void aChangedMarkIsToldForItsDayAlone()
    {
        QFETCH(QList<QDate>, before);
        QFETCH(QList<QDate>, after);
        QFETCH(QList<QDate>, draftsBefore);
        QFETCH(QList<QDate>, draftsAfter);
        QFETCH(QStringList, told);
        QList<QDate> plans = before;
        QList<QDate> drafts = draftsBefore;
        TMonthCalendar calendar;
        calendar.setFirstDayOfWeek(Qt::Sunday);
        calendar.setCurrentPage(2003, 4);
        calendar.SetPlanQuestion([&plans](QDate day) { return plans.contains(day); });
        calendar.SetDraftQuestion([&drafts](QDate day) { return drafts.contains(day); });
        calendar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&calendar));
        TPaints paints(calendar.DayView()->viewport());
        QTest::qWait(50);
        paints.count = 0;
        QVERIFY2(QGuiApplicationPrivate::platformIntegration()->accessibility(), "no accessibility on this platform");
        TNameChanges changes;
        plans = after;
        drafts = draftsAfter;
        calendar.RefreshMarks();
        QTest::qWait(100);
        QCOMPARE(changes.names, told);
        QCOMPARE(paints.count > 0, !told.isEmpty());
    }

    // The strip's marks alike: a cell whose mark changed, and it alone, is told to a screen reader with its
    // new name; the meaning follows in its description.
    void aChangedStripMarkIsToldForItsDayAlone_data()
    {
        QTest::addColumn<QList<QDate>>("before");
        QTest::addColumn<QList<QDate>>("after");
        QTest::addColumn<QList<QDate>>("draftsBefore");
        QTest::addColumn<QList<QDate>>("draftsAfter");
        QTest::addColumn<QStringList>("told");
        const QDate fifteenth(2003, 4, 15), sixteenth(2003, 4, 16);
        const QList<QDate> none;
        QTest::newRow("nothing new") << QList{fifteenth} << QList{fifteenth} << QList{sixteenth} << QList{sixteenth}
                                     << QStringList{};
        QTest::newRow("a day gains a plan")
            << none << QList{sixteenth} << none << none << QStringList{u"0,3 ○ 予定あり"_qs};
        QTest::newRow("a draft begins on a day without a plan")
            << QList{fifteenth} << QList{fifteenth} << none << QList{sixteenth} << QStringList{u"0,3 ＊ 下書きあり"_qs};
        QTest::newRow("a draft begins on a day whose plan stays")
            << QList{fifteenth} << QList{fifteenth} << none << QList{fifteenth}
            << QStringList{u"0,2 ○＊ 予定あり 下書きあり"_qs};
        QTest::newRow("a draft ends") << QList{fifteenth} << QList{fifteenth} << QList{fifteenth, sixteenth}
                                      << QList{fifteenth} << QStringList{u"0,3  "_qs};
    }
    void aChangedStripMarkIsToldForItsDayAlone()
    {
        QFETCH(QList<QDate>, before);
        QFETCH(QList<QDate>, after);
        QFETCH(QList<QDate>, draftsBefore);
        QFETCH(QList<QDate>, draftsAfter);
        QFETCH(QStringList, told);
        QList<QDate> plans = before;
        QList<QDate> drafts = draftsBefore;
        TWeekStrip strip;
        strip.setColumnCount(8);
        strip.setRowCount(1);
        strip.SetPlanQuestion([&plans](QDate day) { return plans.contains(day); });
        strip.SetDraftQuestion([&drafts](QDate day) { return drafts.contains(day); });
        strip.ShowWeek(QDate(2003, 4, 14));
        strip.show();
        QVERIFY(QTest::qWaitForWindowExposed(&strip));
        QVERIFY2(QGuiApplicationPrivate::platformIntegration()->accessibility(), "no accessibility on this platform");
        QAccessibleInterface *grid = QAccessible::queryAccessibleInterface(&strip);
        QVERIFY(grid && grid->tableInterface());
        TNameChanges changes;
        plans = after;
        drafts = draftsAfter;
        strip.RefreshMarks();
        QStringList heard;
        for (int k = 0; k < changes.names.size(); ++k) {
            const QStringList cell = changes.cells.value(k).split(u',');
            QAccessibleInterface *now = grid->tableInterface()->cellAt(cell.value(0).toInt(), cell.value(1).toInt());
            heard.append(changes.cells.value(k) + u' ' + changes.names[k] + u' '
                         + (now ? now->text(QAccessible::Description) : u"<no cell>"_qs));
        }
        QCOMPARE(heard, told);
    }

    // Return, Enter and a double click open the selected day as a pick does; a single click and the arrow
    // keys only move the selection, and nothing is loaded, said or written.
    void openingFromTheCalendar_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("opens");
        QTest::newRow("Return") << "return" << true;
        QTest::newRow("Enter") << "enter" << true;
        QTest::newRow("double click") << "double click" << true;
        QTest::newRow("single click") << "click" << false;
        QTest::newRow("arrow key") << "arrow" << false;
    }
    void openingFromTheCalendar()
    {
        QFETCH(QString, input);
        QFETCH(bool, opens);
        const TFiles files{{"20030430.txt", Cp932Plan}};
        TFormFixture f(QDate(2003, 4, 28), files);
        TMonthCalendar *calendar = f.form->MonthCalendar1;
        QWidget *viewport = calendar->DayView()->viewport();
        const QDate target(2003, 4, 30);
        calendar->DayView()->setFocus();
        if (input == "return" || input == "enter") {
            calendar->setSelectedDate(target);
            QTest::keyClick(calendar->DayView(), input == "return" ? Qt::Key_Return : Qt::Key_Enter);
        } else if (input == "double click") {
            // As the window system delivers it: the first click, then the second press as a double click.
            QTest::mouseClick(viewport, Qt::LeftButton, {}, CellCentre(calendar, target));
            QTest::mouseDClick(viewport, Qt::LeftButton, {}, CellCentre(calendar, target));
        } else if (input == "click") {
            QTest::mouseClick(viewport, Qt::LeftButton, {}, CellCentre(calendar, target));
        } else {
            QTest::keyClick(calendar->DayView(), Qt::Key_Right);
            QTest::keyClick(calendar->DayView(), Qt::Key_Right);
        }
        QCOMPARE(calendar->selectedDate(), target);
        QCOMPARE(Inputs(*f.form), opens ? QStringLiteral("2003-04-30") : QString());
        QCOMPARE(f.form->RichEdit1->toPlainText(), opens ? QStringLiteral("会議") : QString());
        QCOMPARE(f.TakeMessages(), QStringList());
        QCOMPARE(TFormFixture::Files(), files);
    }

    // A day without a plan opens as a pick opens it: the same message, nothing written.
    void openingADayWithoutAPlan()
    {
        TFormFixture f(QDate(2003, 4, 28));
        f.form->MonthCalendar1->setSelectedDate(QDate(2003, 5, 2));
        QTest::keyClick(f.form->MonthCalendar1->DayView(), Qt::Key_Return);
        QCOMPARE(Inputs(*f.form), QStringLiteral("2003-05-02"));
        QCOMPARE(f.TakeMessages(), QStringList({"予定が登録されていません"}));
        QCOMPARE(Plans(), TFiles());
    }

    // View, a pick and the other ways into a day show the day's month and select the day.
    void openingShowsTheDayOnTheCalendar()
    {
        TFormFixture f(QDate(2003, 4, 28), {{"20030502.txt", "x"}});
        TMonthCalendar *calendar = f.form->MonthCalendar1;
        f.PickColumn(5);
        QCOMPARE(calendar->selectedDate(), QDate(2003, 5, 2));
        QCOMPARE(calendar->monthShown(), 5);
        f.SetInputs("2004", 1, "29");
        f.Click(f.form->ButtonView);
        QCOMPARE(calendar->selectedDate(), QDate(2004, 2, 29));
        QCOMPARE(calendar->yearShown(), 2004);
        QCOMPARE(calendar->monthShown(), 2);
        // A View refused names no day: the calendar stays.
        f.SetInputs("2004", 2, "7");
        f.Click(f.form->ButtonView);
        QCOMPARE(calendar->selectedDate(), QDate(2004, 2, 29));
        f.TakeMessages();
    }

    // Window-wide keys move through the days from the calendar's selected day; each opens its day as a pick
    // does. The plan keys find the nearest day with a plan by the folder's names, however far, and skip an
    // empty file; without one, nothing happens.
    void dayKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<TFiles>("files");
        QTest::addColumn<QString>("opened"); // "" : nothing opened

        const int alt = Qt::AltModifier;
        const int ctrl = Qt::ControlModifier;
        const TFiles plans{{"20010101.txt", "x"}, {"20030420.txt", ""},  // empty: no plan
                           {"20030501.txt", "x"}, {"20030503.TXT", "x"}, // 3 May's plan on Windows alone
                           {"notes.txt", "x"},    {"20120229.txt", "x"}};
#ifdef Q_OS_WIN
        const char *before10May = "2003-05-03"; // Windows' file names are the same whatever their case
#else
        const char *before10May = "2003-05-01";
#endif
        QTest::newRow("Alt+Left") << int(Qt::Key_Left) << alt << TFiles{} << "2003-05-09";
        QTest::newRow("Alt+Right") << int(Qt::Key_Right) << alt << TFiles{} << "2003-05-11";
        QTest::newRow("Alt+Home") << int(Qt::Key_Home) << alt << TFiles{} << "2003-04-28";
        QTest::newRow("Ctrl+PageUp") << int(Qt::Key_PageUp) << ctrl << plans << before10May;
        QTest::newRow("Ctrl+PageDown") << int(Qt::Key_PageDown) << ctrl << plans << "2012-02-29";
        QTest::newRow("Ctrl+PageUp, years back")
            << int(Qt::Key_PageUp) << ctrl << TFiles{{"20010101.txt", "x"}, {"20030420.txt", ""}} << "2001-01-01";
        QTest::newRow("Ctrl+PageDown, none after")
            << int(Qt::Key_PageDown) << ctrl << TFiles{{"20030501.txt", "x"}, {"20030512.txt", ""}} << "";
        QTest::newRow("Ctrl+PageUp, none before") << int(Qt::Key_PageUp) << ctrl << TFiles{} << "";
    }
    void dayKeys()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(TFiles, files);
        QFETCH(QString, opened);
        const auto press = [&](TFormFixture &f) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
            return Inputs(*f.form);
        };
        for (const char *focus : {"RichEdit1", "MonthCalendar1", "EditYear"}) {
            TFormFixture f(QDate(2003, 4, 28), files);
            f.form->MonthCalendar1->setSelectedDate(QDate(2003, 5, 10));
            f.form->findChild<QWidget *>(QLatin1String(focus))->setFocus();
            QCOMPARE(press(f), opened);
            if (!opened.isEmpty())
                QCOMPARE(f.form->MonthCalendar1->selectedDate(), QDate::fromString(opened, Qt::ISODate));
            f.TakeMessages();
            QCOMPARE(Plans(), WithoutEmpty(files));
        }
    }

    // While an input method composes, the keys belong to it: none of them acts, and each acts again once
    // the text is committed.
    void noDayKeyWhileComposing_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Alt+Left") << int(Qt::Key_Left) << int(Qt::AltModifier);
        QTest::newRow("Alt+Right") << int(Qt::Key_Right) << int(Qt::AltModifier);
        QTest::newRow("Alt+Home") << int(Qt::Key_Home) << int(Qt::AltModifier);
        QTest::newRow("Ctrl+PageUp") << int(Qt::Key_PageUp) << int(Qt::ControlModifier);
        QTest::newRow("Ctrl+PageDown") << int(Qt::Key_PageDown) << int(Qt::ControlModifier);
    }
    void noDayKeyWhileComposing()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        TFormFixture f(QDate(2003, 4, 28), {{"20030401.txt", "x"}, {"20030601.txt", "x"}});
        f.form->MonthCalendar1->setSelectedDate(QDate(2003, 5, 10));
        f.form->RichEdit1->setFocus();
        Preedit(f.form->RichEdit1, QStringLiteral("かいぎ"));
        QTest::keyClick(f.form->RichEdit1, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(Inputs(*f.form), QString());
        QCOMPARE(f.form->MonthCalendar1->selectedDate(), QDate(2003, 5, 10));
        QCOMPARE(f.TakeMessages(), QStringList());
        Preedit(f.form->RichEdit1, QString());
        QTest::keyClick(f.form->RichEdit1, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QVERIFY(!Inputs(*f.form).isEmpty());
    }

    // The strip's marked cells say what their sign means beside it, after a holiday's name; the mark follows
    // a save and a delete.
    void stripSaysItsMarks()
    {
        TFormFixture f(QDate(2003, 4, 28), {{"20030429.txt", "x"}, {"20030430.txt", "x"}});
        QAccessibleInterface *grid = QAccessible::queryAccessibleInterface(f.form->SGToDo);
        QVERIFY(grid && grid->tableInterface());
        const auto said = [grid](int column) {
            QAccessibleInterface *cell = grid->tableInterface()->cellAt(0, column);
            return cell ? cell->text(QAccessible::Name) + u'|' + cell->text(QAccessible::Description)
                        : QStringLiteral("<no cell>");
        };
        QCOMPARE(said(2), QStringLiteral("○|みどりの日 予定あり"));
        QCOMPARE(said(3), QStringLiteral("○|予定あり"));
        QCOMPARE(said(4), QStringLiteral("|"));
        QCOMPARE(said(1), QStringLiteral("|"));
        f.SetInputs("2003", 3, "30");
        f.Click(f.form->ButtonDel);
        QCOMPARE(said(3), QStringLiteral("|"));
        QCOMPARE(f.Marks(), QStringLiteral(".○....."));
    }

    // The tray icon's tooltip: the title, today written out with its holiday, then today's plan, its first
    // lines that say something, each kept short.
    void todayToolTip_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<TFiles>("files");
        QTest::addColumn<QString>("tip");
        const QString none = QStringLiteral("今日の予定はありません");
        QTest::newRow("no plan") << QDate(2003, 4, 28) << TFiles{} << "カレンダー\n平成15年4月28日 月曜日\n" + none;
        QTest::newRow("an empty file") << QDate(2003, 4, 28) << TFiles{{"20030428.txt", ""}}
                                       << "カレンダー\n平成15年4月28日 月曜日\n" + none;
        QTest::newRow("blank lines only") << QDate(2003, 4, 28) << TFiles{{"20030428.txt", "\r\n  \r\n"}}
                                          << "カレンダー\n平成15年4月28日 月曜日\n" + none;
        QTest::newRow("a holiday, CP932") << QDate(2003, 4, 29) << TFiles{{"20030429.txt", Cp932Plan + "\r\nabc\r\n"}}
                                          << "カレンダー\n平成15年4月29日 火曜日 みどりの日\n会議\nabc";
        QTest::newRow("UTF-8") << QDate(2003, 4, 28) << TFiles{{"20030428.txt", "朝会\n昼食\n"}}
                               << "カレンダー\n平成15年4月28日 月曜日\n朝会\n昼食";
        QTest::newRow("more lines than fit") << QDate(2003, 4, 28) << TFiles{{"20030428.txt", "1\r\n2\r\n3\r\n4\r\n"}}
                                             << "カレンダー\n平成15年4月28日 月曜日\n1\n2\n3\n…";
        QTest::newRow("a long line") << QDate(2003, 4, 28) << TFiles{{"20030428.txt", QByteArray(60, 'a')}}
                                     << "カレンダー\n平成15年4月28日 月曜日\n" + QString(39, u'a') + u'…';
    }
    void todayToolTip()
    {
        QFETCH(QDate, today);
        QFETCH(TFiles, files);
        QFETCH(QString, tip);
        TFormFixture f(today, files);
        // Shown with the icon, right after the window's first frame.
        QTRY_COMPARE(f.form->TrayIcon1->ToolTip(), tip);
        QCOMPARE(TFormFixture::Files(), files); // nothing created
    }

    // The tooltip follows the folder and the date.
    void toolTipFollowsTheFolderAndTheDate()
    {
        QDate today(2003, 4, 28);
        TFormFixture f([&today] { return today; });
        TTrayIcon *tray = f.form->TrayIcon1;
        QTRY_VERIFY(tray->ToolTip().endsWith(QStringLiteral("今日の予定はありません")));
        TScratchDir::Write("20030428.txt", Cp932Plan);
        QTRY_VERIFY_WITH_TIMEOUT(tray->ToolTip().endsWith(QStringLiteral("\n会議")), 2000);
        today = QDate(2003, 4, 29);
        f.form->FollowTheDate();
        // Read by the folder's check, off the window's thread.
        QTRY_COMPARE_WITH_TIMEOUT(
            tray->ToolTip(), QStringLiteral("カレンダー\n平成15年4月29日 火曜日 みどりの日\n今日の予定はありません"),
            2000);
        // A save for today from the window shows too.
        f.SetInputs("2003", 3, "29");
        f.form->RichEdit1->setPlainText(QStringLiteral("散歩"));
        f.Click(f.form->ButtonRefresh);
        QTRY_VERIFY(tray->ToolTip().endsWith(QStringLiteral("\n散歩")));
    }

    // The nearest day with a plan, by the folder's listing, in both directions.
    void nearestPlanDay_data()
    {
        QTest::addColumn<TFiles>("files");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<int>("step");
        QTest::addColumn<QDate>("found");
        const TFiles files{{"20030101.txt", "x"}, {"20030105.txt", ""}, {"20030110.txt", "x"}, {"2003011.txt", "x"}};
        QTest::newRow("after") << files << QDate(2003, 1, 1) << 1 << QDate(2003, 1, 10);
        QTest::newRow("before") << files << QDate(2003, 1, 10) << -1 << QDate(2003, 1, 1);
        QTest::newRow("the day itself is not counted") << files << QDate(2003, 1, 10) << 1 << QDate();
        QTest::newRow("an empty folder") << TFiles{} << QDate(2003, 1, 10) << -1 << QDate();
    }
    void nearestPlanDay()
    {
        QFETCH(TFiles, files);
        QFETCH(QDate, from);
        QFETCH(int, step);
        QFETCH(QDate, found);
        TScratchDir dir;
        for (auto it = files.begin(); it != files.end(); ++it)
            TScratchDir::Write(it.key(), it.value());
        QCOMPARE(NearestPlanDay(from, step).value_or(QDate()), found);
    }
};

QTEST_MAIN(TestCalendar)
#include "tst_calendar.moc"
