#include "Cp932.h"

#include <QTest>

class TestCp932 : public QObject {
    Q_OBJECT

private slots:
    void mappings_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("circled one") << QStringLiteral("①") << QByteArray("\x87\x40");
        QTest::newRow("full-width tilde U+FF5E") << QString(QChar(0xFF5E)) << QByteArray("\x81\x60");
        QTest::newRow("kanji with 5C second byte") << QStringLiteral("予表ソ") << QByteArray("\x97\x5C\x95\x5C\x83\x5C");
        QTest::newRow("half-width katakana") << QStringLiteral("ｱﾟ") << QByteArray("\xB1\xDF");
        QTest::newRow("ASCII unchanged") << QStringLiteral("a\\~ \t0") << QByteArray("a\\~ \t0");
        QTest::newRow("ASCII controls unchanged") << QString::fromLatin1("\x1a\x1c\x7f") << QByteArray("\x1a\x1c\x7f");
        QTest::newRow("hiragana and kanji") << QStringLiteral("予定は会議") << QByteArray("\x97\x5C\x92\xE8\x82\xCD\x89\xEF\x8B\x63");
        QTest::newRow("NEC and IBM duplicates decode alike") << QStringLiteral("纊") << QByteArray("\xFA\x5C");
        QTest::newRow("empty") << QString() << QByteArray();
    }
    void mappings()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QCOMPARE(cp932::Decode(bytes), text);
        QCOMPARE(cp932::DecodeStrict(bytes), std::optional<QString>(text));
        QCOMPARE(cp932::Encode(text), std::optional<QByteArray>(bytes));
    }

    // What input methods type and other programs paste, stored under CP932's look-alike and read back as
    // CP932's own character; the whole table, so that nothing joins it unnoticed.
    void lookAlikes_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("readBack");
        QTest::newRow("wave dash") << QStringLiteral("\u301C") << QByteArray("\x81\x60") << QStringLiteral("\uFF5E");
        QTest::newRow("double vertical line") << QStringLiteral("\u2016") << QByteArray("\x81\x61") << QStringLiteral("\u2225");
        QTest::newRow("minus sign") << QStringLiteral("\u2212") << QByteArray("\x81\x7C") << QStringLiteral("\uFF0D");
        QTest::newRow("cent sign") << QStringLiteral("\u00A2") << QByteArray("\x81\x91") << QStringLiteral("\uFFE0");
        QTest::newRow("pound sign") << QStringLiteral("\u00A3") << QByteArray("\x81\x92") << QStringLiteral("\uFFE1");
        QTest::newRow("not sign") << QStringLiteral("\u00AC") << QByteArray("\x81\xCA") << QStringLiteral("\uFFE2");
        QTest::newRow("em dash") << QStringLiteral("\u2014") << QByteArray("\x81\x5C") << QStringLiteral("\u2015");
        QTest::newRow("a time span typed with Mozc in full-width mode")
            << QStringLiteral("１０：００\u301C１２：００") << QByteArray("\x82\x50\x82\x4F\x81\x46\x82\x4F\x82\x4F\x81\x60\x82\x50\x82\x51\x81\x46\x82\x4F\x82\x4F")
            << QStringLiteral("１０：００\uFF5E１２：００");
        QTest::newRow("among ASCII and kanji") << QStringLiteral("a\u2212b会議\u2014") << QByteArray("a\x81\x7C" "b\x89\xEF\x8B\x63\x81\x5C")
                                               << QStringLiteral("a\uFF0Db会議\u2015");
        QTest::newRow("decomposed ga") << QStringLiteral("\u304B\u3099") << QByteArray("\x82\xAA") << QStringLiteral("が");
        QTest::newRow("decomposed pa in katakana") << QStringLiteral("\u30CF\u309A\u30FC\u30C6\u30A3")
                                                   << QByteArray("\x83\x70\x81\x5B\x83\x65\x83\x42") << QStringLiteral("パーティ");
        // Characters CP932 holds exactly are never composed into others, though normalising would.
        QTest::newRow("Angstrom sign stays") << QStringLiteral("\u212B\u304B\u3099") << QByteArray("\x81\xF0\x82\xAA")
                                             << QStringLiteral("\u212Bが");
        QTest::newRow("compatibility ideograph stays") << QStringLiteral("\uF929") << QByteArray("\xFA\xE0") << QStringLiteral("\uF929");
    }
    void lookAlikes()
    {
        QFETCH(QString, typed);
        QFETCH(QByteArray, stored);
        QFETCH(QString, readBack);
        QCOMPARE(cp932::Encode(typed), std::optional<QByteArray>(stored));
        QCOMPARE(cp932::EncodeMarkingInvalid(typed), stored);
        QCOMPARE(cp932::DecodeStrict(stored), std::optional<QString>(readBack));
        // What was read back is stored the same way again.
        QCOMPARE(cp932::Encode(readBack), std::optional<QByteArray>(stored));
    }

    void unrepresentableIsAnError_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("emoji") << QStringLiteral("予定😀");
        QTest::newRow("e acute") << QStringLiteral("café");
        QTest::newRow("yen sign has only a look-alike") << QStringLiteral("¥");
        QTest::newRow("replacement character") << QString(QChar(0xFFFD));
        QTest::newRow("lone surrogate") << QString(QChar(0xD800));
        QTest::newRow("a look-alike does not make the rest storable") << QStringLiteral("\u301C😀");
        QTest::newRow("decomposed with no composed form in CP932") << QStringLiteral("e\u0301");
        QTest::newRow("combining mark with nothing before it") << QStringLiteral("\u3099");
        QTest::newRow("half-width kana and a combining mark") << QStringLiteral("\uFF76\u3099");
    }
    void unrepresentableIsAnError()
    {
        QFETCH(QString, text);
        QCOMPARE(cp932::Encode(text), std::nullopt);
    }

    // What the user typed always gives bytes; a character CP932 lacks gives one that no file name accepts.
    void encodeMarkingInvalid()
    {
        QCOMPARE(cp932::EncodeMarkingInvalid(u"2003"), QByteArray("2003"));
        QCOMPARE(cp932::EncodeMarkingInvalid(u"予😀é0"), QByteArray("\x97\x5C\xFF\xFF" "0"));
        QCOMPARE(cp932::DecodeStrict(cp932::EncodeMarkingInvalid(u"😀")), std::nullopt);
        // The look-alikes and composition apply here too, also next to a character marked invalid.
        QCOMPARE(cp932::EncodeMarkingInvalid(u"\u304B\u3099\u301C😀"), QByteArray("\x82\xAA\x81\x60\xFF"));
    }

    // Invalid bytes become U+FFFD, never a control character; ICU would give SUB, which cuts a plan.
    void invalidBytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        const QString r(QChar(0xFFFD));
        QTest::newRow("0x80") << QByteArray("a\x80" "b") << QString("a" + r + "b");
        QTest::newRow("0xA0 and 0xFD-0xFF") << QByteArray("\xA0\xFD\xFE\xFF") << QString(r + r + r + r);
        QTest::newRow("lead byte at the end") << QByteArray("x\x81") << QString("x" + r);
        QTest::newRow("lead byte before ASCII keeps the ASCII") << QByteArray("\x81 z") << QString(r + " z");
        QTest::newRow("lead byte before SUB keeps the SUB") << QByteArray("\x81\x1a") << QString(r + QChar(0x1A));
        QTest::newRow("unassigned pair") << QByteArray("\x85\x40") << r;
        QTest::newRow("ICU's substitute pair") << QByteArray("\xFC\xFC") << r;
    }
    void invalidBytes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(cp932::Decode(bytes), text);
        QCOMPARE(cp932::DecodeStrict(bytes), std::nullopt);
        // Saving the decoded text back is refused rather than done with a substitute byte.
        QCOMPARE(cp932::Encode(text), std::nullopt);
    }

    // Decoding every byte pair and encoding the result back never adds a control byte.
    void noRoundTripAddsAControl()
    {
        int valid = 0;
        for (int a = 0; a < 256; ++a) {
            for (int b = 0; b < 256; ++b) {
                const char raw[2] = {char(a), char(b)};
                const QByteArray bytes(raw, 2);
                const QString text = cp932::Decode(bytes);
                for (const QChar c : text) {
                    if (c.unicode() < 0x20 || c.unicode() == 0x7F)
                        QVERIFY2(bytes.contains(char(c.unicode())), qPrintable(bytes.toHex()));
                }
                if (const auto back = cp932::Encode(text)) {
                    QCOMPARE(cp932::Decode(*back), text);
                    ++valid;
                }
            }
        }
        QVERIFY(valid > 30000); // most pairs of ASCII and kana, and the assigned double-byte codes
    }
};

QTEST_GUILESS_MAIN(TestCp932)
#include "tst_cp932.moc"
