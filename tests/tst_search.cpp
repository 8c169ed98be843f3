// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#include "ChildProcess.h"
#include "ScratchDir.h"

#include "Cp932.h"
#include "LiteralFilter.h"
#include "PlanFiles.h"
#include "PlanSearch.h"
#include "PlanText.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <chrono>
#include <future>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace search;

namespace {

constexpr uid_t Nobody = 65534;
constexpr gid_t NoGroup = 65534;

bool BecomeNobody()
{
    return geteuid() != 0 || (setgroups(0, nullptr) == 0 && setgid(NoGroup) == 0 && setuid(Nobody) == 0);
}

// The oracle's output for its arguments, or a failure naming what went wrong.
QStringList RunOracle(const QStringList &arguments)
{
    QProcess oracle;
    oracle.start(QStringLiteral(PYTHON3), QStringList{QStringLiteral(SEARCH_ORACLE)} + arguments);
    if (!oracle.waitForFinished(60000) || oracle.exitStatus() != QProcess::NormalExit || oracle.exitCode() != 0) {
        oracle.kill();
        qFatal("the search oracle failed: %s", oracle.readAllStandardError().constData());
    }
    return QString::fromUtf8(oracle.readAllStandardOutput()).split(u'\n');
}

QString Days(const TSearchResult &result)
{
    QStringList days;
    for (const TFoundDay &day : result.days)
        days.append(QString::fromLatin1(PlanFileName(day.date).chopped(4)));
    return days.join(u' ');
}

TSearchResult Search(const QString &folder, const QString &query)
{
    const std::atomic_bool running = false;
    return SearchFolder(folder, query, running);
}

void WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    RequireForFixture(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size(),
                      "cannot write " + path);
}

} // namespace

class TestSearch : public QObject {
    Q_OBJECT

private:
    QTemporaryDir generated_; // plans of a year and a bit, with traps and files that are no plans

private slots:
    void initTestCase()
    {
        QVERIFY(generated_.isValid());
        RunOracle({QStringLiteral("generate"), generated_.path(), QStringLiteral("21"), QStringLiteral("400")});
    }

    // Every query finds what Python's NFKC and case folding find over Python's decoding of the same files;
    // the must-find and must-not-find days keep each row from passing by finding nothing (or everything).
    void findsWhatTheOracleFinds_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("mustFind");
        QTest::addColumn<QString>("mustNotFind");
        QTest::newRow("A is not the second byte of ア") << u"A"_qs << u""_qs << u"20020101 20020106"_qs;
        QTest::newRow("ア finds only ア") << u"ア"_qs << u"20020101 20020106"_qs << u""_qs;
        QTest::newRow("\\ is not the second byte of 表") << u"\\"_qs << u""_qs << u"20020102"_qs;
        QTest::newRow("表 itself") << u"表"_qs << u"20020102"_qs << u""_qs;
        QTest::newRow("half-width katakana") << u"ミーティング"_qs << u"20020103"_qs << u""_qs;
        QTest::newRow("full-width from half-width") << u"ﾐｰﾃｨﾝｸﾞ"_qs << u"20020103"_qs << u""_qs;
        QTest::newRow("width and case") << u"abc"_qs << u"20020103"_qs << u""_qs;
        QTest::newRow("full-width digits") << u"10時"_qs << u""_qs << u""_qs;
        QTest::newRow("half-width digits from full") << u"１０"_qs << u""_qs << u""_qs;
        QTest::newRow("circled one as 1") << u"1"_qs << u""_qs << u""_qs;
        QTest::newRow("era square") << u"平成"_qs << u""_qs << u""_qs;
        QTest::newRow("sharp s folds to ss") << u"strasse"_qs << u""_qs << u""_qs;
        QTest::newRow("capital sharp s") << u"ẞ"_qs << u""_qs << u""_qs;
        QTest::newRow("dotted capital I") << u"İSTANBUL"_qs << u""_qs << u""_qs;
        // Only full folding makes the plans' İ the i and combining dot typed here.
        QTest::newRow("dotted capital I, as i and a combining dot") << u"i\u0307stanbul"_qs << u""_qs << u""_qs;
        QTest::newRow("j with caron") << u"J\u030C"_qs << u""_qs << u""_qs;
        QTest::newRow("iota subscript") << u"ΑΙ"_qs << u""_qs << u""_qs;
        QTest::newRow("ligature fi") << u"file"_qs << u""_qs << u""_qs;
        QTest::newRow("accent in UTF-8") << u"CAFÉ"_qs << u""_qs << u""_qs;
        QTest::newRow("emoji") << u"😀"_qs << u""_qs << u""_qs;
        QTest::newRow("two words, half-width space") << u"ABC社 歯医者"_qs << u""_qs << u""_qs;
        QTest::newRow("two words, full-width space") << u"ｍｅｅｔｉｎｇ　会議"_qs << u""_qs << u""_qs;
        QTest::newRow("three words and spaces around") << u"  会議 出張\t昼食 "_qs << u""_qs << u""_qs;
        QTest::newRow("a word and itself") << u"会議 会議"_qs << u""_qs << u""_qs;
        QTest::newRow("text after a NUL is not shown") << u"見えない"_qs << u""_qs << u"20020104"_qs;
        QTest::newRow("text after a SUB is not shown") << u"後ろ"_qs << u""_qs << u"20020104"_qs;
        QTest::newRow("the line after a NUL is") << u"次の行"_qs << u"20020104"_qs << u""_qs;
        QTest::newRow("a CR inside a line is dropped") << u"行の途中"_qs << u"20020105"_qs << u""_qs;
        QTest::newRow("conflict copies and temporary files") << u"衝突だけ"_qs << u""_qs << u""_qs;
        QTest::newRow("sync tools' temporary files") << u"一時だけ"_qs << u""_qs << u""_qs;
        QTest::newRow("names that are no plan's") << u"名前だけ"_qs << u""_qs << u""_qs;
        QTest::newRow("wave dash") << u"～"_qs << u""_qs << u""_qs;
        // What an input method types for CP932's own characters finds them as Save stored them, and back.
        QTest::newRow("typed wave dash, saved tilde") << u"10時〜12時"_qs << u"20020107"_qs << u""_qs;
        QTest::newRow("saved tilde, typed wave dash") << u"15時～16時"_qs << u"20020108"_qs << u""_qs;
        QTest::newRow("minus sign") << u"−5"_qs << u"20020107"_qs << u""_qs;
        QTest::newRow("em dash") << u"——線"_qs << u"20020107 20020108"_qs << u""_qs;
        QTest::newRow("horizontal bar") << u"――線"_qs << u"20020107 20020108"_qs << u""_qs;
        QTest::newRow("double vertical line") << u"‖"_qs << u"20020107 20020108"_qs << u""_qs;
        QTest::newRow("cent, pound and not signs") << u"¢ £ ¬"_qs << u"20020107 20020108"_qs << u""_qs;
        QTest::newRow("full-width cent, pound and not signs") << u"￠ ￡ ￢"_qs << u"20020107 20020108"_qs << u""_qs;
        QTest::newRow("nothing") << u"見つからない"_qs << u""_qs << u""_qs;
    }
    void findsWhatTheOracleFinds()
    {
        QFETCH(QString, query);
        QFETCH(QString, mustFind);
        QFETCH(QString, mustNotFind);
        const QString expected = RunOracle({QStringLiteral("find"), generated_.path(), query}).value(0);
        const TSearchResult result = Search(generated_.path(), query);
        QCOMPARE(Days(result), expected);
        QCOMPARE(result.unreadable, 0);
        const QStringList found = expected.split(u' ', Qt::SkipEmptyParts);
        for (const QString &day : mustFind.split(u' ', Qt::SkipEmptyParts))
            QVERIFY2(found.contains(day), qPrintable(day));
        for (const QString &day : mustNotFind.split(u' ', Qt::SkipEmptyParts))
            QVERIFY2(!found.contains(day), qPrintable(day));
        if (mustFind.isEmpty() && mustNotFind.isEmpty() && !query.contains(u"だけ") && query != u"見つからない")
            QVERIFY2(!found.isEmpty(), "the row finds nothing and so checks nothing");
    }

    void emptyQueriesFindNothing_data()
    {
        QTest::addColumn<QString>("query");
        QTest::newRow("empty") << QString();
        QTest::newRow("half-width spaces") << u"   "_qs;
        QTest::newRow("full-width spaces") << u"　　"_qs;
        QTest::newRow("tab and line break") << u"\t\n"_qs;
    }
    void emptyQueriesFindNothing()
    {
        QFETCH(QString, query);
        QVERIFY(QueryWords(query).isEmpty());
        QVERIFY(Search(generated_.path(), query).days.isEmpty());
    }

    void queryWords_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("words");
        QTest::newRow("one") << u"会議"_qs << QStringList{u"会議"_qs};
        QTest::newRow("full-width space") << u"会議　出張"_qs << QStringList{u"会議"_qs, u"出張"_qs};
        QTest::newRow("folded") << u"ＡＢＣ ﾐｰﾃｨﾝｸﾞ"_qs << QStringList{u"abc"_qs, u"ミーティング"_qs};
        QTest::newRow("runs of spaces") << u" a  　b "_qs << QStringList{u"a"_qs, u"b"_qs};
    }
    void queryWords()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, words);
        QCOMPARE(QueryWords(query), words);
    }

    // The search reads plans itself: it must see the text that loading a plan shows.
    void planTextIsWhatLoadingShows_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("CR LF") << QByteArray("a\r\nb\r\n");
        QTest::newRow("no break at the end") << QByteArray("a\r\nb");
        QTest::newRow("empty lines at the end") << QByteArray("a\n\n\n");
        QTest::newRow("a lone CR") << QByteArray("a\rb\r\r\n");
        QTest::newRow("NUL cuts its line") << QByteArray("ab\0cd\r\nef", 10);
        QTest::newRow("SUB ends the content") << QByteArray("ab\r\ncd\x1a"
                                                            "ef\r\n");
        QTest::newRow("CP932") << cp932::Encode(u"表計算\r\nｱｲｽ").value();
        QTest::newRow("UTF-8 with BOM") << QByteArray("\xef\xbb\xbf"
                                                      "caf\xc3\xa9\r\n");
        QTest::newRow("UTF-8 Japanese") << u"会議\r\n"_qs.toUtf8();
        QTest::newRow("half-width kana valid as UTF-8") << QByteArray("\xc3\xbd");
        QTest::newRow("only CRs") << QByteArray("\r\r");
        QTest::newRow("empty") << QByteArray();
    }
    void planTextIsWhatLoadingShows()
    {
        QFETCH(QByteArray, bytes);
        TScratchDir dir;
        TScratchDir::Write(u"20030501.txt"_qs, bytes);
        QList<QByteArray> lines;
        const TPlanRead read =
            ReadPlan("20030501.txt", [&lines](QByteArrayView line) { lines.append(line.toByteArray()); });
        QCOMPARE(PlanText(bytes), DecodePlanText(lines.join('\n'), read.encoding));
        const TPlanContent content = ReadPlanContent(dir.Path() + u"/20030501.txt"_qs);
        QCOMPARE(content.result, TPlanContentResult::Read);
        QCOMPARE(content.bytes, bytes);
    }

    void matchedLineAndMarks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("marked");
        QTest::newRow("first line holding the word")
            << u"朝\n10時 歯医者\n歯医者の予約"_qs << u"歯医者"_qs << u"10時 歯医者"_qs << QStringList{u"歯医者"_qs};
        QTest::newRow("the line holding most words") << u"会議\n出張\n会議と出張"_qs << u"出張 会議"_qs
                                                     << u"会議と出張"_qs << QStringList{u"会議"_qs, u"出張"_qs};
        QTest::newRow("every occurrence in the line") << u"abc ABC ａｂｃ"_qs << u"abc"_qs << u"abc ABC ａｂｃ"_qs
                                                      << QStringList{u"abc"_qs, u"ABC"_qs, u"ａｂｃ"_qs};
        QTest::newRow("half-width kana marked whole")
            << u"午後ﾐｰﾃｨﾝｸﾞです"_qs << u"ミーティング"_qs << u"午後ﾐｰﾃｨﾝｸﾞです"_qs << QStringList{u"ﾐｰﾃｨﾝｸﾞ"_qs};
        QTest::newRow("a word inside an expansion")
            << u"㍻15年"_qs << u"成"_qs << u"㍻15年"_qs << QStringList{u"㍻"_qs};
        QTest::newRow("words that touch make one mark")
            << u"会議室"_qs << u"会議 室"_qs << u"会議室"_qs << QStringList{u"会議室"_qs};
        QTest::newRow("sharp s") << u"Straße 5"_qs << u"STRASSE"_qs << u"Straße 5"_qs << QStringList{u"Straße"_qs};
    }
    void matchedLineAndMarks()
    {
        QFETCH(QString, text);
        QFETCH(QString, query);
        QFETCH(QString, line);
        QFETCH(QStringList, marked);
        const std::optional<TFoundDay> day = MatchPlan(QDate(2003, 5, 1), text, QueryWords(query));
        QVERIFY(day);
        QCOMPARE(day->line, line);
        QStringList pieces;
        for (const TMark &mark : day->marks)
            pieces.append(day->line.mid(mark.start, mark.length));
        QCOMPARE(pieces, marked);
    }

    // A row shows one line: a very long one is cut around its first match, never inside a character.
    void aLongLineIsCutAroundTheMatch_data()
    {
        QTest::addColumn<QString>("filler");
        QTest::newRow("kana") << u"あ"_qs;
        QTest::newRow("emoji, two UTF-16 units each") << u"😀"_qs;
    }
    void aLongLineIsCutAroundTheMatch()
    {
        QFETCH(QString, filler);
        const QString text = filler.repeated(5001) + u"歯医者"_qs + filler.repeated(5001);
        const std::optional<TFoundDay> day = MatchPlan(QDate(2003, 5, 1), text, QueryWords(u"歯医者"_qs));
        QVERIFY(day);
        QVERIFY(day->line.size() <= 300);
        QVERIFY(!day->line.front().isLowSurrogate());
        QVERIFY(!day->line.back().isHighSurrogate());
        QCOMPARE(day->marks.size(), 1);
        QCOMPARE(day->line.mid(day->marks[0].start, day->marks[0].length), u"歯医者"_qs);
    }

    // A plan is read and folded a piece at a time: a line far longer than a piece is found as a short one
    // is, whatever falls on the pieces' ends (a word, a character of two bytes, a half-width kana and its
    // voiced mark), and the row shows the 300 characters from 40 before the first word, marked.
    void aLongLineIsSearchedInPieces_data()
    {
        QTest::addColumn<QByteArray>("plan");
        QTest::addColumn<QString>("query");
        QTest::addColumn<qsizetype>("at");     // where the word begins in its line
        QTest::addColumn<qsizetype>("marked"); // how many of the text's characters it takes

        // Kanji alone: no byte of the plan says where a character begins, so the pieces end where they fall.
        const QString kanji = u"会議室予定"_qs;
        const auto line = [](const QString &filler, qsizetype before, const QString &word, qsizetype after) {
            return filler.repeated(before / filler.size() + 1).left(before) + word
                + filler.repeated(after / filler.size() + 1).left(after);
        };
        const QString across = line(kanji, 65533, u"歯医者"_qs, 5000);
        QTest::newRow("a word across the first stretch's end")
            << cp932::Encode(across).value() << u"歯医者"_qs << qsizetype(65533) << qsizetype(3);
        const QString voiced = line(kanji, 65534, u"ｶﾞｲﾄﾞ"_qs, 5000);
        QTest::newRow("a voiced mark across a piece's end")
            << cp932::Encode(voiced).value() << u"ガイド"_qs << qsizetype(65534) << qsizetype(5);
        const QString mixed = line(u"10時 会議、"_qs, 400000, u"〜歯医者"_qs, 3000);
        QTest::newRow("a megabyte of text with spaces, the word near its end")
            << cp932::Encode(mixed).value() << u"～歯医者"_qs << qsizetype(400000) << qsizetype(4);
        const QString utf8 = line(u"朝会 café "_qs, 300000, u"ＡＢＣ社"_qs, 100);
        QTest::newRow("UTF-8") << utf8.toUtf8() << u"abc社"_qs << qsizetype(300000) << qsizetype(4);
        const QString second = u"朝会\r\n"_qs + line(kanji, 200000, u"歯医者"_qs, 10) + u"\r\n"_qs;
        QTest::newRow("the second line") << cp932::Encode(second).value() << u"歯医者"_qs << qsizetype(200000)
                                         << qsizetype(3);
    }
    void aLongLineIsSearchedInPieces()
    {
        QFETCH(QByteArray, plan);
        QFETCH(QString, query);
        QFETCH(qsizetype, at);
        QFETCH(qsizetype, marked);
        TScratchDir dir;
        TScratchDir::Write(u"20030501.txt"_qs, plan);
        const TSearchResult result = Search(dir.Path(), query);
        QCOMPARE(Days(result), u"20030501"_qs);
        const QString line = PlanText(plan).split(u'\n').constLast();
        QCOMPARE(result.days[0].line, line.mid(at - 40, 300));
        const QList<TMark> marks{{40, marked}};
        QCOMPARE(result.days[0].marks, marks);
    }

    // A new word stops the search of the old one within the plan it is reading, not after it: a plan of one
    // line tens of megabytes long took seconds. Every piece of this one holds the word's characters, though
    // not the word, so that each is decoded and folded.
    void aSearchStopsInsideAHugePlan()
    {
        TScratchDir dir;
        const QByteArray filler = cp932::Encode(u"10時 会議、歯科の資料作成 医者と患者 ｶﾀｶﾅ "_qs).value();
        QByteArray plan = filler.repeated(32 * 1024 * 1024 / filler.size());
        plan += cp932::Encode(u"歯医者"_qs).value();
        TScratchDir::Write(u"20030501.txt"_qs, plan);
        std::atomic_bool cancelled = false;
        QThreadPool pool;
        auto search =
            std::async(std::launch::async, [&] { return SearchFolder(dir.Path(), u"歯医者"_qs, cancelled, &pool); });
        QTest::qWait(300);
        cancelled = true;
        QElapsedTimer stopping;
        stopping.start();
        const bool stopped = search.wait_for(std::chrono::seconds(2)) == std::future_status::ready;
        qInfo("the search stopped %lld ms after it was cancelled", static_cast<long long>(stopping.elapsed()));
        QVERIFY2(stopped, "the search read on to the plan's end");
        QVERIFY(search.get().cancelled);
    }

    // Whatever a text folds into, each of its characters comes from one of that character's origins in the
    // text: for every code point, alone and decomposed, as the search relies on to skip plans by their bytes.
    void foldOriginsHoldWhatFoldsIn()
    {
        QHash<char32_t, std::optional<QList<char32_t>>> origins;
        qsizetype checked = 0;
        for (char32_t x = 0; x <= 0x10FFFF; ++x) {
            if (x >= 0xD800 && x <= 0xDFFF)
                continue;
            const QString alone = QString::fromUcs4(&x, 1);
            QStringList texts{alone};
            for (const auto form : {QString::NormalizationForm_D, QString::NormalizationForm_KD}) {
                if (const QString decomposed = alone.normalized(form); !texts.contains(decomposed))
                    texts.append(decomposed);
            }
            for (const QString &text : texts) {
                const QList<uint> held = text.toUcs4();
                for (const uint c : Fold(text).toUcs4()) {
                    auto found = origins.find(c);
                    if (found == origins.end())
                        found = origins.insert(c, FoldOrigins(c));
                    if (!*found)
                        continue;
                    ++checked;
                    if (std::none_of(held.begin(), held.end(), [&](uint h) { return (*found)->contains(h); }))
                        QFAIL(qPrintable(u"U+%1 (\"%2\") folds into U+%3, whose origins it holds none of"_qs
                                             .arg(x, 4, 16, QLatin1Char('0'))
                                             .arg(text)
                                             .arg(c, 4, 16, QLatin1Char('0'))));
                }
            }
        }
        QVERIFY(checked > 1000000);
    }

    // A plan is skipped, or a piece of a long line passed over, by its bytes alone: never one that holds the
    // words as folded text, whatever form they take there. Each row's plan holds its query: the search finds
    // it, with the row and marks that MatchPlan finds in the plan's text.
    void literalsNeverHideAMatch_data()
    {
        QTest::addColumn<QByteArray>("plan");
        QTest::addColumn<QString>("query");
        const auto cp932 = [](const QString &text) { return cp932::Encode(text).value(); };
        QTest::newRow("full-width letters, typed half-width") << cp932(u"10時 ＡＢＣ社"_qs) << u"abc社"_qs;
        QTest::newRow("half-width letters, typed full-width") << cp932(u"10時 abc社"_qs) << u"ＡＢＣ社"_qs;
        QTest::newRow("upper case, typed lower") << cp932(u"MEETING 会議"_qs) << u"meeting"_qs;
        QTest::newRow("full-width upper case, typed mixed") << cp932(u"ＭＥＥＴＩＮＧ"_qs) << u"Meeting"_qs;
        QTest::newRow("half-width katakana and voiced marks") << cp932(u"ｶﾞｲﾄﾞ"_qs) << u"ガイド"_qs;
        QTest::newRow("half-width semi-voiced marks") << cp932(u"ﾊﾟｰﾃｨｰ"_qs) << u"パーティー"_qs;
        QTest::newRow("full-width katakana, typed half-width") << cp932(u"ガイド"_qs) << u"ｶﾞｲﾄﾞ"_qs;
        QTest::newRow("stored tilde, typed wave dash") << cp932(u"10時～12時"_qs) << u"10時〜12時"_qs;
        QTest::newRow("stored tilde, typed ASCII") << cp932(u"10時～12時"_qs) << u"10時~12時"_qs;
        QTest::newRow("stored full-width minus, typed minus sign") << cp932(u"－5度"_qs) << u"−5度"_qs;
        QTest::newRow("era square") << cp932(u"㍻15年"_qs) << u"平成15"_qs;
        QTest::newRow("circled digit") << cp932(u"①会議"_qs) << u"1会議"_qs;
        QTest::newRow("a character's second spelling (IBM row)") << QByteArray("\x87\x9A") << u"∵"_qs;
        QTest::newRow("compatibility ideograph (NEC's IBM row)") << QByteArray("\xed\x80") << u"\u585A"_qs;
        QTest::newRow("a CR between a character's two bytes")
            << QByteArray("\x8e\r\x95\x88\xe3\x8e\xd2") << u"歯医者"_qs;
        QTest::newRow("words on different lines") << cp932(u"歯医者\r\n10時 ＡＢＣ社\r\n"_qs) << u"abc社 歯医者"_qs;
        QTest::newRow("UTF-8 full-width letters") << u"朝会 ＡＢＣ社"_qs.toUtf8() << u"abc社"_qs;
        QTest::newRow("UTF-8 with a byte order mark")
            << QByteArray("\xef\xbb\xbf") + u"歯医者"_qs.toUtf8() << u"歯医者"_qs;
        QTest::newRow("UTF-8 kana and a combining voiced mark") << u"朝会 か\u3099いぎ"_qs.toUtf8() << u"がいぎ"_qs;
        QTest::newRow("UTF-8 e and a combining accent") << u"朝会 cafe\u0301"_qs.toUtf8() << u"CAFÉ"_qs;
        QTest::newRow("UTF-8 wave dash, typed tilde") << u"朝会 10時〜12時"_qs.toUtf8() << u"10時～12時"_qs;
        QTest::newRow("UTF-8 ligature") << u"朝会 ﬁle"_qs.toUtf8() << u"FILE"_qs;
        QTest::newRow("UTF-8 sharp s") << u"朝会 Straße"_qs.toUtf8() << u"STRASSE"_qs;
        QTest::newRow("UTF-8 Kelvin sign") << u"朝会 5\u212A"_qs.toUtf8() << u"5k"_qs;
        QTest::newRow("UTF-8 mathematical bold") << u"朝会 𝐀𝐁𝐂"_qs.toUtf8() << u"abc"_qs;
        QTest::newRow("UTF-8 Hangul, not looked for") << u"朝会 회의"_qs.toUtf8() << u"회의"_qs;

        // Long lines, searched a piece at a time. A piece ends before the last character among its last
        // 4,096 bytes that is a byte of its own, below 0x40 in CP932 (the second 0 of 10時30分), below 0x80 in
        // UTF-8 (the C of ABC社), so that the word spans two pieces, each with some of its rarest characters
        // (時 and 分; A and 社); the pieces before hold none of them.
        const auto kanji = [](qsizetype count) { return u"会議室予定"_qs.repeated(count / 5 + 1).left(count); };
        QTest::newRow("CP932, a word across two pieces")
            << cp932(kanji(32497 + 3 * 32768) + u"10時30分"_qs + kanji(5000)) << u"10時30分"_qs;
        QTest::newRow("UTF-8, a word across two pieces")
            << (kanji(21666 + 3 * 21845) + u"ABC社"_qs + kanji(5000)).toUtf8() << u"abc社"_qs;
        QTest::newRow("CP932, full-width in a line of pieces")
            << cp932(kanji(200000) + u" 10時 ＡＢＣ社 "_qs + kanji(100000)) << u"abc社"_qs;
        QTest::newRow("UTF-8, decomposed in a line of pieces")
            << (kanji(100000) + u" か\u3099いぎ "_qs + kanji(100000)).toUtf8() << u"がいぎ"_qs;
        QTest::newRow("CP932, half-width katakana in a line of pieces")
            << cp932(kanji(100000) + u" 10時ｶﾞｲﾄﾞ"_qs + kanji(100000)) << u"ガイド"_qs;
        QTest::newRow("CP932, the word at the very start and end of a long line")
            << cp932(u"歯医者"_qs + kanji(100000) + u" 会議"_qs) << u"会議 歯医者"_qs;
    }
    void literalsNeverHideAMatch()
    {
        QFETCH(QByteArray, plan);
        QFETCH(QString, query);
        const std::optional<TFoundDay> expected = MatchPlan(QDate(2003, 5, 1), PlanText(plan), QueryWords(query));
        QVERIFY2(expected, "the row's plan does not hold its query");
        TScratchDir dir;
        TScratchDir::Write(u"20030501.txt"_qs, plan);
        const TSearchResult result = Search(dir.Path(), query);
        QCOMPARE(Days(result), u"20030501"_qs);
        QCOMPARE(result.days[0].line, expected->line);
        QCOMPARE(result.days[0].marks, expected->marks);
    }

    // The filter does skip: plans that lack a word, as far as their bytes tell.
    void literalsTellWhatAPlanLacks_data()
    {
        QTest::addColumn<QByteArray>("plan");
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("mayHold");
        const auto cp932 = [](const QString &text) { return cp932::Encode(text).value(); };
        QTest::newRow("CP932, not there") << cp932(u"10時 会議\r\n昼食\r\n"_qs) << u"歯医者"_qs << false;
        QTest::newRow("CP932, there") << cp932(u"10時 会議\r\n15時 歯医者\r\n"_qs) << u"歯医者"_qs << true;
        QTest::newRow("CP932, one word of two missing") << cp932(u"15時 歯医者\r\n"_qs) << u"歯医者 会議"_qs << false;
        QTest::newRow("an emoji is never in CP932") << cp932(u"10時 会議"_qs) << u"会議 😀"_qs << false;
        QTest::newRow("half-width katakana for full-width") << cp932(u"ｶﾞｲﾄﾞ"_qs) << u"ガイド"_qs << true;
        QTest::newRow("UTF-8, not there") << u"10時 会議\r\n"_qs.toUtf8() << u"歯医者"_qs << false;
        QTest::newRow("UTF-8, there") << u"10時 歯医者\r\n"_qs.toUtf8() << u"歯医者"_qs << true;
        QTest::newRow("UTF-8, Hangul not looked for") << u"10時 会議\r\n"_qs.toUtf8() << u"회의"_qs << true;
        QTest::newRow("a CR inside a line: no judging") << cp932(u"10時\r会議"_qs) << u"歯医者"_qs << true;
    }
    void literalsTellWhatAPlanLacks()
    {
        QFETCH(QByteArray, plan);
        QFETCH(QString, query);
        QFETCH(bool, mayHold);
        const TLiteralFilter literals(QueryWords(query));
        QCOMPARE(TLiteralFilter::CanJudge(plan) && !literals.MayHoldAll(plan, PlanEncoding(plan)), !mayHold);
    }

    void dayLabel_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("withEra");
        QTest::newRow("weekday") << QDate(2003, 5, 1) << u"2003/05/01(木)"_qs << u"2003/05/01(木) 平成15年"_qs;
        QTest::newRow("holiday") << QDate(2003, 5, 3) << u"2003/05/03(土) 憲法記念日"_qs
                                 << u"2003/05/03(土) 平成15年 憲法記念日"_qs;
        QTest::newRow("substitute") << QDate(2003, 11, 24) << u"2003/11/24(月) 振替休日"_qs
                                    << u"2003/11/24(月) 平成15年 振替休日"_qs;
        QTest::newRow("Sunday") << QDate(2026, 12, 13) << u"2026/12/13(日)"_qs << u"2026/12/13(日) 令和8年"_qs;
        QTest::newRow("an era's first day")
            << QDate(2019, 5, 1) << u"2019/05/01(水) 天皇の即位の日"_qs << u"2019/05/01(水) 令和元年 天皇の即位の日"_qs;
        QTest::newRow("before the era years") << QDate(1900, 1, 2) << u"1900/01/02(火)"_qs << u"1900/01/02(火)"_qs;
    }
    void dayLabel()
    {
        QFETCH(QDate, date);
        QFETCH(QString, label);
        QCOMPARE(DayLabel(date), label);
        QTEST(DayLabel(date, true), "withEra");
    }

    void planDate_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QDate>("date");
        QTest::newRow("plan") << u"20030501.txt"_qs << QDate(2003, 5, 1);
        QTest::newRow("short year") << u"9991231.txt"_qs << QDate(999, 12, 31);
        QTest::newRow("leading zero") << u"020030501.txt"_qs << QDate();
        QTest::newRow("no day") << u"20030230.txt"_qs << QDate();
        QTest::newRow("conflict copy") << u"20030501.sync-conflict-20261212-152312-ZADSZNJ.txt"_qs << QDate();
        QTest::newRow("other extension") << u"20030501.TXT"_qs << QDate();
        QTest::newRow("full-width digits") << u"２００３0501.txt"_qs << QDate();
    }
    void planDate()
    {
        QFETCH(QString, name);
        QFETCH(QDate, date);
        QCOMPARE(PlanDate(name).value_or(QDate()), date);
    }

    // A plan this user may not read is skipped and counted; so is one over the size limit, which is never
    // read. Root reads anything, so the search runs as nobody.
    void unreadablePlansAreCounted()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QVERIFY(QFile::setPermissions(folder.path(),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
                                          | QFile::ExeOther));
        const QString path = folder.path() + u'/';
        WriteFile(path + u"20030501.txt"_qs, cp932::Encode(u"歯医者").value());
        WriteFile(path + u"20030502.txt"_qs, cp932::Encode(u"歯医者").value());
        WriteFile(path + u"20030503.txt"_qs, cp932::Encode(u"歯医者").value());
        for (const QString &name : {u"20030501.txt"_qs, u"20030502.txt"_qs, u"20030503.txt"_qs})
            QVERIFY(QFile::setPermissions(path + name, QFile::ReadOwner | QFile::ReadOther));
        QVERIFY(QFile::setPermissions(path + u"20030502.txt"_qs, QFile::ReadOwner));
        QFile huge(path + u"20030504.txt"_qs);
        QVERIFY(huge.open(QIODevice::WriteOnly) && huge.resize(PlanSizeLimit + 1));
        huge.close();
        QVERIFY(QFile::setPermissions(huge.fileName(), QFile::ReadOwner | QFile::ReadOther));

        const QString folderPath = folder.path();
        const int code = InChild("search as nobody", [folderPath] {
            if (!BecomeNobody())
                return 100;
            // The child has none of the parent's threads, though the global pool it copied counts them as
            // idle: the search gets a pool of its own.
            QThreadPool pool;
            const std::atomic_bool running = false;
            const TSearchResult result = SearchFolder(folderPath, u"歯医者"_qs, running, &pool);
            if (Days(result) != u"20030501 20030503")
                return 101;
            return result.unreadable == 2 ? 0 : 102;
        });
        QCOMPARE(code, 0);
    }

    // A FIFO, a folder and a dangling link named like plans are no plans: skipped without waiting, not
    // counted.
    void thingsThatAreNoPlansAreSkipped()
    {
        TScratchDir dir;
        TScratchDir::Write(u"20030501.txt"_qs, cp932::Encode(u"歯医者").value());
        QVERIFY(QDir().mkdir(u"20030502.txt"_qs));
        QCOMPARE(mkfifo("20030503.txt", 0644), 0);
        QVERIFY(QFile::link(u"20030599.txt"_qs, u"20030504.txt"_qs));
        QVERIFY(QFile::link(u"20030501.txt"_qs, u"20030505.txt"_qs));
        const TSearchResult result = Search(dir.Path(), u"歯医者"_qs);
        QCOMPARE(Days(result), u"20030501 20030505"_qs);
        QCOMPARE(result.unreadable, 0);
    }

    // Nothing is kept between searches: a plan changed elsewhere is found, or no longer found, by the next.
    void everySearchReadsThePlansAnew()
    {
        TScratchDir dir;
        TScratchDir::Write(u"20030501.txt"_qs, cp932::Encode(u"歯医者").value());
        QCOMPARE(Days(Search(dir.Path(), u"歯医者"_qs)), u"20030501"_qs);
        TScratchDir::Write(u"20030501.txt"_qs, cp932::Encode(u"買い物").value());
        TScratchDir::Write(u"20030502.txt"_qs, u"歯医者"_qs.toUtf8());
        QCOMPARE(Days(Search(dir.Path(), u"歯医者"_qs)), u"20030502"_qs);
    }

    void aCancelledSearchStops()
    {
        const std::atomic_bool cancelled = true;
        const TSearchResult result = SearchFolder(generated_.path(), u"会議"_qs, cancelled);
        QVERIFY(result.cancelled);
        QVERIFY(result.days.isEmpty());
        QCOMPARE(result.read, 0);
    }

    // Cancel stops the reading, not only the result: a search cancelled before its turn in the pool reads no
    // plan, where the same search left to run reads every one.
    void aCancelledSearchReadsNoPlan()
    {
        QThreadPool *pool = QThreadPool::globalInstance();
        const int threads = pool->maxThreadCount();
        const auto restore = qScopeGuard([&] { pool->setMaxThreadCount(threads); });
        pool->setMaxThreadCount(1);
        QSemaphore hold;
        pool->start([&hold] { hold.tryAcquire(1, 20000); }); // the pool's only thread, until released
        TPlanSearch search;
        QSignalSpy finished(&search, &TPlanSearch::Finished);
        search.Start(generated_.path(), u"会議"_qs);
        search.Cancel();
        hold.release();
        QVERIFY(pool->waitForDone(20000));
        QCOMPARE(search.FilesRead(), 0);
        QCOMPARE(finished.size(), 0);

        qsizetype plans = 0;
        for (const QString &name :
             QDir(generated_.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
            plans += PlanDate(name).has_value();
        search.Start(generated_.path(), u"会議"_qs);
        QVERIFY(finished.wait(20000));
        QCOMPARE(finished[0][0].value<TSearchResult>().read, plans);
        QCOMPARE(search.FilesRead(), plans);
    }

    // Typing on: each new query cancels the running search, and only the last one's result arrives.
    void aNewQueryCancelsTheRunningOne()
    {
        TPlanSearch search;
        QSignalSpy finished(&search, &TPlanSearch::Finished);
        for (const QString &query : {u"会"_qs, u"会議"_qs, u"会議 出"_qs, u"会議 出張"_qs})
            search.Start(generated_.path(), query);
        QVERIFY(search.IsRunning());
        QVERIFY(finished.wait(20000));
        // Any cancelled search that still runs has had time to finish, and must say nothing.
        QTest::qWait(300);
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished[0][1].toString(), u"会議 出張"_qs);
        const auto result = finished[0][0].value<TSearchResult>();
        QCOMPARE(Days(result), Days(Search(generated_.path(), u"会議 出張"_qs)));
        QVERIFY(!result.days.isEmpty());
        QVERIFY(!search.IsRunning());
    }

    void aCancelledSearchSaysNothing()
    {
        TPlanSearch search;
        QSignalSpy finished(&search, &TPlanSearch::Finished);
        search.Start(generated_.path(), u"会議"_qs);
        search.Cancel();
        QVERIFY(!search.IsRunning());
        QTest::qWait(500);
        QCOMPARE(finished.size(), 0);
    }

    // The window may close while a search runs: the search stops and nothing arrives afterwards.
    void aSearchMayOutliveNoOwner()
    {
        auto search = std::make_unique<TPlanSearch>();
        search->Start(generated_.path(), u"会議"_qs);
        search->Start(generated_.path(), u"出張"_qs);
        search.reset();
        QTest::qWait(100);
    }
};

QTEST_GUILESS_MAIN(TestSearch)
#include "tst_search.moc"
