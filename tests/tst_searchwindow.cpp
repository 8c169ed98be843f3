// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#include "FormFixture.h"
#include "ScratchDir.h"

#include "Cp932.h"
#include "PlanFiles.h"
#include "PlanSearch.h"
#include "SearchWindow.h"
#include "Theme.h"

#include <QAction>
#include <QFile>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QSignalSpy>
#include <QTest>

namespace {

// Encodes a test text in CP932. value() is taken without a check, so every text passed here must
// be encodable in CP932.
QByteArray Cp932(QStringView text)
{
    return cp932::Encode(text).value();
}

// Four days of plans, named by date. Three are in CP932 and one is in UTF-8, so a search must read
// both encodings. 20030504.txt is left out, so that day has no plan.
const TFiles Plans = {
    {u"20030501.txt"_qs, Cp932(u"朝会\r\n10時 歯医者へ\r\n")},
    {u"20030502.txt"_qs, Cp932(u"アイス")},
    {u"20030503.txt"_qs, Cp932(u"ＡＢＣ社と会議\r\nﾐｰﾃｨﾝｸﾞ")},
    {u"20030505.txt"_qs, u"歯医者 (UTF-8)"_qs.toUtf8()},
};

// The rows' texts as a screen reader reads them.
QStringList RowTexts(const TSearchWindow &window)
{
    // Each row is read through Qt::AccessibleTextRole. typingShowsTheDaysFound checks that the
    // display text of each row equals this text.
    QStringList rows;
    const QAbstractItemModel *model = window.Results()->model();
    for (int row = 0; row < model->rowCount(); ++row)
        rows.append(model->index(row, 0).data(Qt::AccessibleTextRole).toString());
    return rows;
}

// Types the query over the field's text as an input method hands over Japanese: one character at a time.
void TypeQuery(TSearchWindow &window, const QString &query)
{
    // The field is cleared by selecting all and sending Backspace, so the clearing reaches the
    // window as an edit made by a key, as a user's would.
    window.Query()->selectAll();
    QTest::keyClick(window.Query(), Qt::Key_Backspace);
    // Each character is sent as its own committed QInputMethodEvent. The field therefore changes
    // once per character, which is what typingSearchesOnceThePauseAfterTheLastKey counts on.
    for (const QChar c : query) {
        QInputMethodEvent commit;
        commit.setCommitString(c);
        QApplication::sendEvent(window.Query(), &commit);
    }
}

} // namespace

class TestSearchWindow : public QObject {
    Q_OBJECT

private slots:
    // Runs once, before any test, so every fixture shares one configured application.
    void initTestCase() { SetUpApplication(); }

    void ctrlFOpensAndBringsBackTheWindow()
    {
        TScratchDir dir;
        TFormFixture f(QDate(2003, 5, 1), Plans);
        // The search window is made only on demand: no form has one until it is asked for.
        QVERIFY(!f.form->SearchWindow1);
        QTest::keyClick(f.form.get(), Qt::Key_F, Qt::ControlModifier);
        // The pointer is kept, so the later Ctrl+F can be checked to show this same window again
        // rather than a new one.
        TSearchWindow *window = f.form->SearchWindow1;
        QVERIFY(window);
        QVERIFY(window->isVisible());
        QCOMPARE(window->windowTitle(), u"予定の検索"_qs);
        QVERIFY(window->isWindow());
        // The window is a separate top-level window placed to the right of the form.
        QVERIFY(window->x() > f.form->x());
        // Closing only hides the window. SearchWindow1 still points at it, and the next Ctrl+F
        // reuses it.
        window->close();
        QVERIFY(!window->isVisible());
        // The form is made active again first, because the shortcut must reach the form and not
        // the hidden window.
        f.form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.form.get()));
        QTest::keyClick(f.form.get(), Qt::Key_F, Qt::ControlModifier);
        QVERIFY(window->isVisible());
        QVERIFY(QTest::qWaitForWindowActive(window));
        // QTRY is used because focus reaches the query field only after the window has been
        // activated.
        QTRY_COMPARE(QApplication::focusWidget(), window->Query());
        // Escape in the query field hides the window, just as close did.
        QTest::keyClick(window->Query(), Qt::Key_Escape);
        QVERIFY(!window->isVisible());
    }

    // A mouse user finds it on the strip's and the calendar's context menus.
    void contextMenusOpenTheWindow_data()
    {
        QTest::addColumn<QString>("control");
        // The values are object names, looked up on the form with findChild.
        QTest::newRow("strip") << u"SGToDo"_qs;
        QTest::newRow("calendar") << u"MonthCalendar1"_qs;
    }
    void contextMenusOpenTheWindow()
    {
        QFETCH(QString, control);
        TScratchDir dir;
        TFormFixture f(QDate(2003, 5, 1), Plans);
        auto *widget = f.form->findChild<QWidget *>(control);
        QVERIFY(widget);
        // With Qt::ActionsContextMenu, the widget's actions() list is its context menu. Finding
        // the action there is therefore enough to prove it appears on the menu.
        QCOMPARE(widget->contextMenuPolicy(), Qt::ActionsContextMenu);
        QAction *find = nullptr;
        // The action is matched by its text. If several match, the last one is kept.
        for (QAction *action : widget->actions())
            find = action->text() == u"予定の検索" ? action : find;
        QVERIFY(find);
        // The action is triggered directly instead of popping up the menu.
        find->trigger();
        QVERIFY(f.form->SearchWindow1 && f.form->SearchWindow1->isVisible());
    }

    void typingShowsTheDaysFound_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("count");
        // The word is found in the CP932 plan of 05/01 and in the UTF-8 plan of 05/05. Each row
        // holds the date label, the holiday name where the day has one, a full-width space, and
        // the line that matched. For 05/01 that is the second line, not 朝会.
        QTest::newRow("a word in two encodings")
            << u"歯医者"_qs
            << QStringList{u"2003/05/01(木) 平成15年　10時 歯医者へ"_qs,
                           u"2003/05/05(月) 平成15年 こどもの日　歯医者 (UTF-8)"_qs}
            << u"2日見つかりました"_qs;
        // A half-width, lower-case query matches the full-width, upper-case ＡＢＣ in the plan.
        QTest::newRow("width and case") << u"abc社"_qs
                                        << QStringList{u"2003/05/03(土) 平成15年 憲法記念日　ＡＢＣ社と会議"_qs}
                                        << u"1日見つかりました"_qs;
        // The query holds two words split by a full-width space. Only 05/03 has both; ミーティング must
        // match the half-width ﾐｰﾃｨﾝｸﾞ.
        QTest::newRow("two words, the line with both")
            << u"会議　ミーティング"_qs << QStringList{u"2003/05/03(土) 平成15年 憲法記念日　ＡＢＣ社と会議"_qs}
            << u"1日見つかりました"_qs;
        // The width and case folding must not map the Latin A onto the katakana ア, so アイス on 05/02
        // is not found.
        QTest::newRow("A is not in ア") << u"A"_qs
                                        << QStringList{u"2003/05/03(土) 平成15年 憲法記念日　ＡＢＣ社と会議"_qs}
                                        << u"1日見つかりました"_qs;
        // With nothing found, the list is empty and the count label gives its own message.
        QTest::newRow("nothing found") << u"映画"_qs << QStringList{} << u"見つかりませんでした"_qs;
    }
    void typingShowsTheDaysFound()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, rows);
        QFETCH(QString, count);
        TScratchDir dir;
        TFormFixture f(QDate(2003, 5, 1), Plans);
        // Opens the window without a key, so these tests do not depend on focus.
        f.form->OpenSearch();
        TSearchWindow &window = *f.form->SearchWindow1;
        TypeQuery(window, query);
        // QTRY waits for the search, which runs only once typing pauses.
        QTRY_COMPARE(window.Count()->text(), count);
        QCOMPARE(RowTexts(window), rows);
        // The unreadable-files label stays hidden while every plan could be read.
        QVERIFY(!window.Unreadable()->isVisible());
        for (int row = 0; row < rows.size(); ++row) {
            const QModelIndex index = window.Results()->model()->index(row, 0);
            QCOMPARE(index.data(Qt::DisplayRole).toString(), rows[row]);
        }
    }

    // The rows are drawn in the list's own text colours, emphasis included, so that they are readable under a
    // dark theme as under a light one.
    void rowsAreReadableUnderTheTheme_data()
    {
        QTest::addColumn<QColor>("base");
        QTest::addColumn<QColor>("text");
        QTest::newRow("light") << QColor(0xff, 0xff, 0xff) << QColor(0x10, 0x10, 0x10);
        QTest::newRow("dark") << QColor(0x20, 0x20, 0x20) << QColor(0xf0, 0xf0, 0xf0);
    }
    void rowsAreReadableUnderTheTheme()
    {
        QFETCH(QColor, base);
        QFETCH(QColor, text);
        TScratchDir dir;
        TFormFixture f(QDate(2003, 5, 1), Plans);
        f.form->OpenSearch();
        TSearchWindow &window = *f.form->SearchWindow1;
        // The colours are set on the list itself, so the rows must take them from the list's
        // palette and not from the application's.
        QPalette palette = window.Results()->palette();
        palette.setColor(QPalette::Base, base);
        palette.setColor(QPalette::Text, text);
        window.Results()->setPalette(palette);
        TypeQuery(window, u"歯医者"_qs);
        QTRY_COMPARE(RowTexts(window).size(), 2);
        // Clearing the selection and the current index makes the row draw unselected. Otherwise
        // the highlight colours would be measured instead of the list's Base and Text.
        window.Results()->clearSelection();
        window.Results()->setCurrentIndex({});
        const QRect row = window.Results()->visualRect(window.Results()->model()->index(0, 0));
        const QImage image = window.Results()->viewport()->grab(row).toImage();
        // A contrast of 1 is the value for a colour against itself. A row with no ink at all
        // therefore stays at 1 and fails.
        double best = 1;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x)
                best = std::max(best, ui::ContrastRatio(image.pixelColor(x, y), base));
        }
        QVERIFY2(best >= ui::MinimumContrast, qPrintable(QString::number(best)));
    }

    // The found word, and not the date before it, is underlined where it stands in the row, in a colour of
    // its own that is readable on the list's background: the date's digits cannot stand in for it.
    void theFoundWordIsEmphasisedWhereItIs_data() { rowsAreReadableUnderTheTheme_data(); }
    void theFoundWordIsEmphasisedWhereItIs()
    {
        QFETCH(QColor, base);
        QFETCH(QColor, text);
        TScratchDir dir;
        TFormFixture f(QDate(2003, 5, 1), Plans);
        f.form->OpenSearch();
        TSearchWindow &window = *f.form->SearchWindow1;
        QPalette palette = window.Results()->palette();
        palette.setColor(QPalette::Base, base);
        palette.setColor(QPalette::Text, text);
        window.Results()->setPalette(palette);
        const QString word = u"歯医者"_qs;
        TypeQuery(window, word);
        QTRY_COMPARE(RowTexts(window).size(), 2);
        window.Results()->clearSelection();
        window.Results()->setCurrentIndex({});
        const QModelIndex first = window.Results()->model()->index(0, 0);
        const QString row = first.data(Qt::DisplayRole).toString();
        const QImage image = window.Results()->viewport()->grab(window.Results()->visualRect(first)).toImage();
        // Any pixel that differs from the Base colour at all counts as ink.
        const auto ink = [&](int x, int y) { return image.pixelColor(x, y).rgb() != base.rgb(); };
        // Where each stretch of the row's text lies: from the text's first ink on, by the font's advances.
        const auto columnHasInk = [&](int x) {
            for (int y = 0; y < image.height(); ++y) {
                if (ink(x, y))
                    return true;
            }
            return false;
        };
        // The first column with ink marks where the row's text begins. Every other position is
        // measured from there.
        int textLeft = 0;
        while (textLeft < image.width() && !columnHasInk(textLeft))
            ++textLeft;
        QVERIFY2(textLeft < image.width(), "the row shows no text");
        const QFontMetricsF plain(window.Results()->font());
        QFont boldFont = window.Results()->font();
        boldFont.setBold(true);
        const qsizetype at = row.indexOf(word);
        // The date label for 05/01 gives how many characters of the row are the date.
        const qsizetype dateLength = search::DayLabel(QDate(2003, 5, 1)).size();
        // The word's stretch starts after the plain advance of the text before it. It is drawn
        // bold, so its end adds the bold advance. Both ends are moved 3 pixels inwards so the
        // neighbours' anti-aliased edges stay out. For example, with textLeft 4, 200 before the
        // word and a bold advance of 42, the stretch is 207 to 243.
        const int wordLeft = textLeft + int(plain.horizontalAdvance(row.left(at))) + 3;
        const int wordRight =
            textLeft + int(plain.horizontalAdvance(row.left(at)) + QFontMetricsF(boldFont).horizontalAdvance(word)) - 3;
        const int dateRight = textLeft + int(plain.horizontalAdvance(row.left(dateLength)));
        // Checks that the measured stretches lie in order inside the image before they are tested.
        QVERIFY(textLeft < dateRight && dateRight < wordLeft && wordLeft < wordRight && wordRight < image.width());
        // The longest run of ink along a pixel row of the stretch, as a share of the stretch's width.
        const auto longestRun = [&](int left, int right) {
            int longest = 0;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = left, run = 0; x < right; ++x) {
                    run = ink(x, y) ? run + 1 : 0;
                    longest = std::max(longest, run);
                }
            }
            return double(longest) / (right - left);
        };
        // A share of exactly 1.0 means some pixel row is inked across the whole word.
        QVERIFY2(longestRun(wordLeft, wordRight) == 1.0, "the word is not underlined");
        // Under 0.5 means no line runs along the date, even though its digits carry ink.
        QVERIFY2(longestRun(textLeft, dateRight) < 0.5, "the date is underlined");
        double best = 1;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = wordLeft; x < wordRight; ++x)
                best = std::max(best, ui::ContrastRatio(image.pixelColor(x, y), base));
        }
        QVERIFY2(best >= ui::MinimumContrast, qPrintable(QStringLiteral("the word's contrast: %1").arg(best)));
    }

    // Typing a word searches once, for the whole word, once the keys pause: not once for every key.
    void typingSearchesOnceThePauseAfterTheLastKey()
    {
        TScratchDir dir;
        TFormFixture f(QDate(2003, 5, 1), Plans);
        f.form->OpenSearch();
        TSearchWindow &window = *f.form->SearchWindow1;
        // The search object is found as a child of the window, by its type.
        auto *search = window.findChild<search::TPlanSearch *>();
        QVERIFY(search);
        QSignalSpy started(search, &search::TPlanSearch::Started);
        TypeQuery(window, u"歯医者"_qs); // three keys within the pause
        // Right after the three commits nothing has started: the search waits for the pause.
        QCOMPARE(started.size(), 0);
        QTRY_COMPARE(window.Count()->text(), u"2日見つかりました"_qs);
        QCOMPARE(started.size(), 1);
        // The single search received the whole query, not a prefix of it.
        QCOMPARE(started[0][0].toString(), u"歯医者"_qs);
    }

    // A new query replaces the days shown, and a query of nothing but spaces shows none.
    void anEmptyQueryClearsTheList_data()
    {
        QTest::addColumn<QString>("empty");
        QTest::newRow("nothing") << QString();
        // A single full-width space, which the search must treat as empty, as it does spaces.
        QTest::newRow("full-width space") << u"　"_qs;
    }
    void anEmptyQueryClearsTheList()
    {
        QFETCH(QString, empty);
        TScratchDir dir;
        TFormFixture f(QDate(2003, 5, 1), Plans);
        f.form->OpenSearch();
        TSearchWindow &window = *f.form->SearchWindow1;
        TypeQuery(window, u"歯医者"_qs);
        QTRY_COMPARE(RowTexts(window).size(), 2);
        window.Query()->setText(empty);
        // Return searches at once, so the list is checked without QTRY.
        QTest::keyClick(window.Query(), Qt::Key_Return);
        QCOMPARE(RowTexts(window).size(), 0);
        // The count label is blank rather than the not-found message.
        QCOMPARE(window.Count()->text(), QString());
        // Checked again after a wait, so that no search still pending from the typing can refill
        // the list.
        QTest::qWait(400);
        QCOMPARE(RowTexts(window).size(), 0);
    }

    // Return or a double click on a row opens its day as a pick on the strip does: the inputs and the editor,
    // nothing written.
    void choosingARowOpensTheDay_data()
    {
        QTest::addColumn<bool>("doubleClick");
        QTest::newRow("Return") << false;
        QTest::newRow("double click") << true;
    }
    void choosingARowOpensTheDay()
    {
        QFETCH(bool, doubleClick);
        TScratchDir dir;
        // Today is 05/10, so opening a found day must change the year, month and date inputs.
        TFormFixture f(QDate(2003, 5, 10), Plans);
        f.form->OpenSearch();
        TSearchWindow &window = *f.form->SearchWindow1;
        // Unsaved text in the editor. Opening a day must replace it without writing it to any
        // file.
        f.form->RichEdit1->setPlainText(u"書きかけ"_qs);
        TypeQuery(window, u"歯医者"_qs);
        QTRY_COMPARE(RowTexts(window).size(), 2);
        const QStringList before = dir.Entries();
        if (doubleClick) {
            // Row 1 is the 05/05 day, the same row the Return path reaches.
            const QRect row = window.Results()->visualRect(window.Results()->model()->index(1, 0));
            // As the system sends it: a click, then the second press as a double click.
            QTest::mouseClick(window.Results()->viewport(), Qt::LeftButton, {}, row.center());
            QTest::mouseDClick(window.Results()->viewport(), Qt::LeftButton, {}, row.center());
        } else {
            // Down in the query field moves focus to the list. The next Down moves to row 1.
            QTest::keyClick(window.Query(), Qt::Key_Down);
            QCOMPARE(QApplication::focusWidget(), window.Results());
            QTest::keyClick(window.Results(), Qt::Key_Down);
            QTest::keyClick(window.Results(), Qt::Key_Return);
        }
        QCOMPARE(f.form->EditYear->text(), u"2003"_qs);
        QCOMPARE(f.form->ComboMonth->currentText(), u"05"_qs);
        QCOMPARE(f.form->EditDate->text(), u"05"_qs);
        QCOMPARE(f.form->RichEdit1->toPlainText(), u"歯医者 (UTF-8)"_qs);
        // The files on disk are the same set as before, and 05/05 keeps its bytes, so nothing was
        // saved.
        QCOMPARE(dir.Entries(), before);
        QCOMPARE(TScratchDir::Read(u"20030505.txt"_qs), u"歯医者 (UTF-8)"_qs.toUtf8());
        QCOMPARE(f.TakeMessages(), QStringList());
        // Opening a day leaves the window open for the next pick.
        QVERIFY(window.isVisible());
    }

    void unreadablePlansAreCountedUnderTheList()
    {
        TScratchDir dir;
        TFormFixture f(QDate(2003, 5, 1), Plans);
        QFile huge(u"20030507.txt"_qs);
        // resize makes a file one byte over PlanSizeLimit without writing any content into it.
        QVERIFY(huge.open(QIODevice::WriteOnly) && huge.resize(PlanSizeLimit + 1));
        huge.close();
        f.form->OpenSearch();
        TSearchWindow &window = *f.form->SearchWindow1;
        TypeQuery(window, u"歯医者"_qs);
        // The file that is too large does not stop the other days from being found.
        QTRY_COMPARE(window.Count()->text(), u"2日見つかりました"_qs);
        QVERIFY(window.Unreadable()->isVisible());
        QCOMPARE(window.Unreadable()->text(), u"読めなかったファイル: 1件"_qs);
    }

    // A plan changed while the window is open is found, or dropped, by the next search.
    void theNextSearchSeesChangedPlans()
    {
        TScratchDir dir;
        TFormFixture f(QDate(2003, 5, 1), Plans);
        f.form->OpenSearch();
        TSearchWindow &window = *f.form->SearchWindow1;
        TypeQuery(window, u"歯医者"_qs);
        QTRY_COMPARE(RowTexts(window).size(), 2);
        // The plan for 05/01 loses the word, and a new plan for 05/06 gains it.
        TScratchDir::Write(u"20030501.txt"_qs, Cp932(u"朝会"));
        TScratchDir::Write(u"20030506.txt"_qs, Cp932(u"歯医者の予約"));
        // Return repeats the same query without retyping it. It must read the files again, not
        // reuse the earlier results.
        QTest::keyClick(window.Query(), Qt::Key_Return);
        // The rows come in date order. 05/06 has no holiday name, so its label runs straight into
        // the full-width space.
        QTRY_COMPARE(RowTexts(window),
                     QStringList({u"2003/05/05(月) 平成15年 こどもの日　歯医者 (UTF-8)"_qs,
                                  u"2003/05/06(火) 平成15年　歯医者の予約"_qs}));
    }
};

// QTEST_MAIN supplies main(). The moc include is needed because the test class is declared in this
// .cpp file.
QTEST_MAIN(TestSearchWindow)
#include "tst_searchwindow.moc"
