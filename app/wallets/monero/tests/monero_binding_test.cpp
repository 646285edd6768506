#include "monero_engine_fixture.h"

#include "wallets/monero/monero_exceptions.h"

#include <gtest/gtest.h>

using namespace qv;
using namespace qv::monero;

using MoneroBinding = monero_engine_test::MoneroEngineTest;

TEST_F(MoneroBinding, OpensTheLibraryByItsNameAndFindsTheChecksumsOfThisBuild) {
    EXPECT_TRUE(Drazmel::library().fileName().endsWith(QStringLiteral("libdrazmel.so")));
    EXPECT_NO_THROW(Drazmel::checkChecksums());
}

TEST_F(MoneroBinding, EveryCallThroughTheBindingsIsTimedUnderItsExportsName) {
    DrazmelTimings::clear();
    Drazmel::checkChecksums();
    Drazmel::checkChecksums();
    const QMap<QString, QList<qint64>> table = DrazmelTimings::table();
    EXPECT_EQ(table.value(QStringLiteral("MONERO_checksum_wallet2_api_c_h")).size(), 2);
    EXPECT_EQ(table.value(QStringLiteral("MONERO_checksum_wallet2_api_c_exp")).size(), 2);
    for (qint64 micros : table.value(QStringLiteral("MONERO_checksum_wallet2_api_c_h")))
        EXPECT_GE(micros, 0);
    DrazmelTimings::clear();
    EXPECT_TRUE(DrazmelTimings::table().isEmpty());
}

TEST(DrazmelTimingTable, PastAMillionCallsEveryListLongerThanThatIsSummedIntoItsRollUp) {
    DrazmelTimings::clear();
    // At the million-and-first call the list holds more than a million durations: it is rolled up.
    for (qint64 i = 0; i <= DrazmelTimings::kRollUpCalls; ++i)
        DrazmelTimings::record("long", 2);
    QMap<QString, QList<qint64>> table = DrazmelTimings::table();
    EXPECT_TRUE(table.value(QStringLiteral("long")).isEmpty());
    EXPECT_EQ(table.value(QStringLiteral("long_1M")), QList<qint64>{2 * (DrazmelTimings::kRollUpCalls + 1)});
    // A million calls spread over two functions roll up neither.
    DrazmelTimings::record("short", 5);
    for (qint64 i = 1; i < DrazmelTimings::kRollUpCalls; ++i)
        DrazmelTimings::record("long", 7);
    DrazmelTimings::record("long", 7);
    table = DrazmelTimings::table();
    EXPECT_EQ(table.value(QStringLiteral("short")), QList<qint64>{5});
    EXPECT_EQ(table.value(QStringLiteral("long")).size(), DrazmelTimings::kRollUpCalls);
    EXPECT_EQ(table.value(QStringLiteral("long_1M")).size(), 1);
    DrazmelTimings::clear();
}

TEST_F(MoneroBinding, ALibraryInAFolderWithoutItIsAClearError) {
    EXPECT_THROW(NativeLibrary::open(QString::fromLatin1(Drazmel::kLibraryName), m_dir.path()),
                 NativeLibraryError);
}

TEST(MoneroLibraryTexts, ATextReadsAsTheLibrarysExactlyWhenItsUtf8DecodesToIt) {
    const QString hash = QStringLiteral("0123456789abcdef").repeated(4);
    const QByteArray bytes = hash.toLatin1();
    struct Case {
        const char* what;
        QString text;
        QByteArray library;
        bool same;
    };
    const auto changedText = [](const QString& text, qsizetype at) {
        QString changed = text;
        changed[at] = changed[at] == QLatin1Char('x') ? QLatin1Char('y') : QLatin1Char('x');
        return changed;
    };
    const QString address = QString::fromLatin1(monero_engine_test::kAddress);
    const QString accented = hash.left(20) + QStringLiteral("\u00e9") + hash.left(30);
    const auto changedAt = [&bytes](qsizetype at) {
        QByteArray changed = bytes;
        changed[at] = changed[at] == 'x' ? 'y' : 'x';
        return changed;
    };
    const Case cases[] = {
        {"the same hash", hash, bytes, true},
        {"the first byte differs", hash, changedAt(0), false},
        // Either side of a step of sixteen bytes, and the last.
        {"the eighth byte differs", hash, changedAt(7), false},
        {"the sixteenth byte differs", hash, changedAt(15), false},
        {"the seventeenth byte differs", hash, changedAt(16), false},
        {"the last byte differs", hash, changedAt(63), false},
        {"one byte short", hash, bytes.left(63), false},
        {"one byte more", hash, bytes + "0", false},
        // An address: five steps of sixteen and fifteen left over, each part able to differ.
        {"the same address", address, address.toLatin1(), true},
        {"an address differing in its last step", address, changedText(address, 80).toLatin1(), false},
        {"an address differing in what is left over", address, changedText(address, 94).toLatin1(), false},
        // Past ASCII in the middle of a long text, and one of the same length that cannot be the same.
        {"UTF-8 in a long text", accented, accented.toUtf8(), true},
        {"UTF-8 in a long text of another", accented, changedText(accented, 40).toUtf8(), false},
        {"a byte past ASCII where the text has another unit", QStringLiteral("abc"),
         QByteArray("a\xc3\xa9"), false},
        {"bytes past ASCII in a step, as long as the text", hash,
         bytes.left(20) + "\xc3\xa9" + bytes.mid(22), false},
        {"both empty", QString(), QByteArray(""), true},
        {"an empty text and a byte", QString(), QByteArray("a"), false},
        {"a short text", QStringLiteral("ab"), QByteArray("ab"), true},
        {"a short text of other case", QStringLiteral("ab"), QByteArray("aB"), false},
        // The library's UTF-8 of "é" makes one unit; the same bytes read one by one make two others.
        {"UTF-8 against the text it makes", QStringLiteral("caf\u00e9"), QByteArray("caf\xc3\xa9"), true},
        {"UTF-8 against its bytes as units", QString::fromLatin1("caf\xc3\xa9"), QByteArray("caf\xc3\xa9"), false},
        {"UTF-8 against another text", QStringLiteral("caf\u00e8"), QByteArray("caf\xc3\xa9"), false},
        // A unit whose low byte is the library's byte.
        {"a unit past ASCII against ASCII", QStringLiteral("\u0660a"), QByteArray("`a"), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sameText(c.text, c.library.constData()), c.same) << c.what;
    EXPECT_TRUE(sameText(QString(), nullptr)) << "no text reads as empty";
    EXPECT_FALSE(sameText(hash, nullptr));
}
