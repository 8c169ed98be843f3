// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 the カレンダー authors
#include "Cp932.h"

#include <QStringList>
#include <QTest>

#include <algorithm>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <iconv.h>
#endif

namespace {

// The system's own CP932 converter, which our table must agree with: Windows' code page 932, or glibc's
// iconv elsewhere. Encode gives only exact conversions: nullopt where the system would write a substitute
// or a look-alike that reads back as another character.
class TSystemCp932 {
public:
#ifdef Q_OS_WIN
    std::optional<QString> Decode(QByteArrayView bytes) const
    {
        if (bytes.isEmpty())
            return QString();
        const int n = MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, bytes.data(), int(bytes.size()), nullptr, 0);
        if (n <= 0)
            return std::nullopt;
        QString text(n, Qt::Uninitialized);
        MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, bytes.data(), int(bytes.size()),
                            reinterpret_cast<wchar_t *>(text.data()), n);
        return text;
    }
    std::optional<QByteArray> Encode(QStringView text) const
    {
        const auto *wide = reinterpret_cast<const wchar_t *>(text.utf16());
        BOOL usedDefault = FALSE;
        const int n =
            WideCharToMultiByte(932, WC_NO_BEST_FIT_CHARS, wide, int(text.size()), nullptr, 0, nullptr, &usedDefault);
        if (n <= 0 || usedDefault)
            return std::nullopt;
        QByteArray bytes(n, Qt::Uninitialized);
        WideCharToMultiByte(932, WC_NO_BEST_FIT_CHARS, wide, int(text.size()), bytes.data(), n, nullptr, nullptr);
        return Exact(text, bytes);
    }
#else
    std::optional<QString> Decode(QByteArrayView bytes) const
    {
        const std::optional<QByteArray> utf16 = decoder_.Run(bytes);
        if (!utf16)
            return std::nullopt;
        return QString::fromUtf16(reinterpret_cast<const char16_t *>(utf16->constData()), utf16->size() / 2);
    }
    std::optional<QByteArray> Encode(QStringView text) const
    {
        const std::optional<QByteArray> bytes =
            encoder_.Run(QByteArrayView(reinterpret_cast<const char *>(text.utf16()), text.size() * 2));
        return bytes ? Exact(text, *bytes) : std::nullopt;
    }

private:
    class TIconv {
    public:
        TIconv(const char *to, const char *from) : cd_(iconv_open(to, from)) {}
        ~TIconv()
        {
            if (cd_ != iconv_t(-1))
                iconv_close(cd_);
        }
        TIconv(const TIconv &) = delete;
        TIconv &operator=(const TIconv &) = delete;
        bool IsOpen() const { return cd_ != iconv_t(-1); }
        // nullopt when iconv refuses any of the input, or converts any of it irreversibly.
        std::optional<QByteArray> Run(QByteArrayView in) const
        {
            iconv(cd_, nullptr, nullptr, nullptr, nullptr);
            QByteArray out(in.size() * 4 + 8, Qt::Uninitialized);
            char *inPtr = const_cast<char *>(in.data());
            std::size_t inLeft = std::size_t(in.size());
            char *outPtr = out.data();
            std::size_t outLeft = std::size_t(out.size());
            const std::size_t irreversible = iconv(cd_, &inPtr, &inLeft, &outPtr, &outLeft);
            if (irreversible != 0 || inLeft != 0 || iconv(cd_, nullptr, nullptr, &outPtr, &outLeft) == std::size_t(-1))
                return std::nullopt;
            out.truncate(out.size() - qsizetype(outLeft));
            return out;
        }

    private:
        iconv_t cd_;
    };
    TIconv decoder_{"UTF-16LE", "CP932"};
    TIconv encoder_{"CP932", "UTF-16LE"};

public:
    bool IsAvailable() const
    {
        return decoder_.IsOpen() && encoder_.IsOpen();
    }
#endif

private:
    std::optional<QByteArray> Exact(QStringView text, const QByteArray &bytes) const
    {
        const std::optional<QString> back = Decode(bytes);
        if (!back || *back != text)
            return std::nullopt;
        return bytes;
    }
};

// Where the system's converter and ours disagree on purpose. Windows' code page gives the bytes 0x80, 0xA0
// and 0xFD..0xFF characters of their own (U+0080 and private-use U+F8F0..U+F8F3); no plan means them, and
// text holding them would not survive a copy to any other program, so we refuse them as glibc does.
bool IsSystemOnlyCharacter(QChar c)
{
#ifdef Q_OS_WIN
    return c.unicode() == 0x80 || (c.unicode() >= 0xF8F0 && c.unicode() <= 0xF8F3);
#else
    Q_UNUSED(c);
    return false;
#endif
}

bool HoldsSystemOnlyCharacter(const std::optional<QString> &text)
{
    return text && std::any_of(text->begin(), text->end(), IsSystemOnlyCharacter);
}

// Up to a few mismatches, named by their bytes or characters, for a failure message.
class TMismatches {
public:
    void Add(const QString &what)
    {
        if (count_++ < 8)
            first_.append(what);
    }
    bool IsEmpty() const { return count_ == 0; }
    QByteArray Message() const
    {
        return QStringLiteral("%1 mismatches, first: %2").arg(count_).arg(first_.join(u"; ")).toUtf8();
    }

private:
    int count_ = 0;
    QStringList first_;
};

QString Show(const std::optional<QString> &text)
{
    if (!text)
        return QStringLiteral("refused");
    QStringList units;
    for (const QChar c : *text)
        units.append(QStringLiteral("U+%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper());
    return units.join(u' ');
}

QString Show(const std::optional<QByteArray> &bytes)
{
    return bytes ? QString::fromLatin1(bytes->toHex(' ')) : QStringLiteral("refused");
}

} // namespace

class TestCp932 : public QObject {
    Q_OBJECT

    TSystemCp932 system_;

private slots:
    void initTestCase()
    {
#ifndef Q_OS_WIN
        QVERIFY2(system_.IsAvailable(), "iconv has no CP932");
#endif
    }

    // Every byte, and every byte followed by every byte, decodes as the system's converter decodes it,
    // and is refused where it refuses; by first byte, so that a failure names the kind of code.
    void decodingAgreesWithSystem_data()
    {
        QTest::addColumn<int>("firstFrom");
        QTest::addColumn<int>("firstTo");
        QTest::newRow("ASCII first") << 0x00 << 0x7F;
        QTest::newRow("0x80, which stands for nothing") << 0x80 << 0x80;
        QTest::newRow("lead bytes of JIS X 0208") << 0x81 << 0x9F;
        QTest::newRow("0xA0 and the half-width kana") << 0xA0 << 0xDF;
        QTest::newRow("lead bytes of kanji level 2 and NEC's IBM rows") << 0xE0 << 0xEF;
        QTest::newRow("lead bytes of the user-defined area") << 0xF0 << 0xF9;
        QTest::newRow("lead bytes of IBM's extensions") << 0xFA << 0xFC;
        QTest::newRow("0xFD to 0xFF") << 0xFD << 0xFF;
    }
    void decodingAgreesWithSystem()
    {
        QFETCH(int, firstFrom);
        QFETCH(int, firstTo);
        TMismatches mismatches;
        auto check = [&](QByteArrayView bytes) {
            const std::optional<QString> ours = cp932::DecodeStrict(bytes);
            const std::optional<QString> system = system_.Decode(bytes);
            if (ours != system && !(!ours && HoldsSystemOnlyCharacter(system)))
                mismatches.Add(QStringLiteral("%1: %2, system %3")
                                   .arg(QString::fromLatin1(bytes.toByteArray().toHex(' ')), Show(ours), Show(system)));
        };
        for (int first = firstFrom; first <= firstTo; ++first) {
            const char alone = char(first);
            check(QByteArrayView(&alone, 1));
            for (int second = 0; second <= 0xFF; ++second) {
                const char pair[2] = {char(first), char(second)};
                check(QByteArrayView(pair, 2));
            }
        }
        QVERIFY2(mismatches.IsEmpty(), mismatches.Message().constData());
    }

    // Every character of the BMP is written as the system writes it exactly, and refused where the system
    // has no exact code; the look-alikes, which the system refuses or writes otherwise, are checked on
    // their own in lookAlikes.
    void encodingAgreesWithSystem()
    {
        const QString lookAlikes = QStringLiteral("\u301C\u2016\u2212\u00A2\u00A3\u00AC\u2014");
        TMismatches mismatches;
        int written = 0;
        for (int u = 0; u <= 0xFFFF; ++u) {
            const QChar c{char16_t(u)};
            if (lookAlikes.contains(c))
                continue;
            const std::optional<QByteArray> ours = cp932::Encode(QStringView(&c, 1));
            const std::optional<QByteArray> system = system_.Encode(QStringView(&c, 1));
            written += ours ? 1 : 0;
            if (ours != system && !(!ours && IsSystemOnlyCharacter(c)))
                mismatches.Add(QStringLiteral("U+%1: %2, system %3")
                                   .arg(QString::number(u, 16).toUpper(), Show(ours), Show(system)));
        }
        QVERIFY2(mismatches.IsEmpty(), mismatches.Message().constData());
        // ASCII, the half-width kana and the distinct characters of the pairs.
        QCOMPARE(written, 128 + 63 + 9604 - 398);
    }

    void mappings_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("circled one") << QStringLiteral("①") << QByteArray("\x87\x40");
        QTest::newRow("full-width tilde U+FF5E") << QString(QChar(0xFF5E)) << QByteArray("\x81\x60");
        QTest::newRow("kanji with 5C second byte")
            << QStringLiteral("予表ソ") << QByteArray("\x97\x5C\x95\x5C\x83\x5C");
        QTest::newRow("half-width katakana") << QStringLiteral("ｱﾟ") << QByteArray("\xB1\xDF");
        QTest::newRow("ASCII unchanged") << QStringLiteral("a\\~ \t0") << QByteArray("a\\~ \t0");
        QTest::newRow("ASCII controls unchanged") << QString::fromLatin1("\x1a\x1c\x7f") << QByteArray("\x1a\x1c\x7f");
        QTest::newRow("hiragana and kanji")
            << QStringLiteral("予定は会議") << QByteArray("\x97\x5C\x92\xE8\x82\xCD\x89\xEF\x8B\x63");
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
        // clang-format off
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
        // clang-format on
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
        QCOMPARE(cp932::EncodeMarkingInvalid(u"予😀é0"),
                 QByteArray("\x97\x5C\xFF\xFF"
                            "0"));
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
        // clang-format off
        QTest::newRow("0x80") << QByteArray("a\x80" "b") << QString("a" + r + "b");
        QTest::newRow("0xA0 and 0xFD-0xFF") << QByteArray("\xA0\xFD\xFE\xFF") << QString(r + r + r + r);
        QTest::newRow("lead byte at the end") << QByteArray("x\x81") << QString("x" + r);
        QTest::newRow("lead byte before ASCII keeps the ASCII") << QByteArray("\x81 z") << QString(r + " z");
        QTest::newRow("lead byte before SUB keeps the SUB") << QByteArray("\x81\x1a") << QString(r + QChar(0x1A));
        QTest::newRow("unassigned pair") << QByteArray("\x85\x40") << r;
        QTest::newRow("ICU's substitute pair") << QByteArray("\xFC\xFC") << r;
        // clang-format on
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

    // Spellings are every way the decoder reads a character: each one decodes to it alone, and every byte or
    // pair that decodes to one character is among that character's spellings.
    void spellingsAreEveryWayToReadACharacter()
    {
        for (int a = 0; a < 256; ++a) {
            for (int b = -1; b < 256; ++b) {
                const char raw[2] = {char(a), char(b)};
                const QByteArray bytes(raw, b < 0 ? 1 : 2);
                const std::optional<QString> text = cp932::DecodeStrict(bytes);
                if (!text || text->size() != 1)
                    continue;
                QVERIFY2(cp932::Spellings(text->at(0).unicode()).contains(bytes), qPrintable(bytes.toHex()));
            }
        }
        for (char32_t c = 0; c <= 0xFFFF; ++c) {
            for (const QByteArray &spelling : cp932::Spellings(c))
                QCOMPARE(cp932::DecodeStrict(spelling), std::optional<QString>(QString(QChar(char16_t(c)))));
        }
        QCOMPARE(cp932::Spellings(U'\uFFFD'), QList<QByteArray>());
        QCOMPARE(cp932::Spellings(U'😀'), QList<QByteArray>());
        QCOMPARE(cp932::Spellings(U'\u2235').size(), 3); // ∵: in JIS's row, NEC's and IBM's
    }
};

QTEST_GUILESS_MAIN(TestCp932)
#include "tst_cp932.moc"
