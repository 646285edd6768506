#include "core/qova_exception.h"
#include "wallets/bitcoin/addresses/bitcoin_mnemonic.h"
#include "wallets/bitcoin/addresses/electrum_derivations.h"

#include "run_task.h"

#include <qvcommon/random.h>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::runTask;

// A segwit phrase of the other wallet software's own documentation.
const QString kSegwitPhrase =
    QStringLiteral("wild father tree among universe such mobile favorite target dynamic credit identify");

QString hex(const QByteArray& b) {
    return QString::fromLatin1(b.toHex());
}

TEST(ElectrumSeed, GeneratedPhrasesAreSegwitPhrasesOfTheEnglishList) {
    for (int i = 0; i < 3; ++i) {
        const QString phrase = runTask(generateElectrumMnemonic());
        const QStringList words = phrase.split(QLatin1Char(' '));
        EXPECT_EQ(words.size(), 24);
        for (const auto& w : words)
            EXPECT_TRUE(englishWordlist().contains(w)) << w.toStdString();
        EXPECT_TRUE(runTask(checkIfMnemonicIsElectrum2(phrase)));
        EXPECT_TRUE(validateMnemonic(phrase));
    }
    // The phrase spells the last draw of the source it is given.
    QByteArray last;
    const SecureBytesSource recorded = [&last](std::size_t count) {
        qvcommon::SecureBytes bytes = qvcommon::secureRandom(count);
        last = QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
        return bytes;
    };
    const QString phrase = runTask(generateElectrumMnemonic(recorded));
    EXPECT_EQ(phrase, encode(last));
}

TEST(ElectrumSeed, EncodeUsesEveryBitOfThirtyThreeBytes) {
    QByteArray zeros(33, '\0');
    EXPECT_EQ(encode(zeros), QStringList(24, QStringLiteral("abandon")).join(' '));
    QByteArray ones(33, char(0xff));
    EXPECT_EQ(encode(ones), QStringList(24, QStringLiteral("zoo")).join(' '));
    EXPECT_EQ(englishWordlist().size(), 2048);

    // 16 bytes give 11 words from the lowest 121 bits; the caller's first byte loses its 7 high bits.
    QByteArray sixteen(16, char(0xff));
    const QString words = encode(sixteen);
    EXPECT_EQ(words.split(' ').size(), 11);
    EXPECT_EQ(sixteen.at(0), char(0x01));
    EXPECT_EQ(sixteen.at(1), char(0xff));
    EXPECT_EQ(words, QStringList(11, QStringLiteral("zoo")).join(' '));
    EXPECT_EQ(bufferToBin(QByteArray::fromHex("a501")), QStringLiteral("1010010100000001"));
}

TEST(ElectrumSeed, VersionDigestAndSeedIgnoreCaseAndSpacing) {
    EXPECT_TRUE(runTask(checkIfMnemonicIsElectrum2(kSegwitPhrase)));
    const QString messy =
        QStringLiteral("  WILD father   Tree among universe such mobile favorite target dynamic "
                       "credit\tidentify ");
    EXPECT_EQ(prefixMatches(messy, {"100", "eb", "1001BC7D"}), (QList<bool>{true, false, true}));
    EXPECT_TRUE(runTask(checkIfMnemonicIsElectrum2(messy)));
    const QString expected =
        QStringLiteral("aac2a6302e48577ab4b46f23dbae0774e2e62c796f797d0a1b5faeb528301e30"
                       "64342dafb79069e7c4c6b8c38ae11d7a973bec0d4f70626f8cc5184a8d0b0756");
    EXPECT_EQ(hex(runTask(mnemonicToSeedBytes(kSegwitPhrase))), expected);
    EXPECT_EQ(hex(runTask(mnemonicToSeedBytes(messy))), expected);
}

TEST(ElectrumSeed, PassphraseChangesTheSeedButNotTheDigest) {
    EXPECT_EQ(hex(runTask(mnemonicToSeedBytes(kSegwitPhrase, QStringLiteral("TREZOR")))),
              QStringLiteral("c6baa85360a62962b37d1bbf5f2aaf3dad8bac657530063ffccea14473e4bf5d"
                             "883e84e39bd1e41b02d4b609688a97d687b43c4f57c3c7c9b86f8b62dae31302"));
    EXPECT_TRUE(validateMnemonic(kSegwitPhrase));
}

TEST(ElectrumSeed, PasswordIsOneBytePerUnitUpToU00FFAndUtf8Above) {
    EXPECT_EQ(hex(runTask(mnemonicToSeedBytes(QString::fromUtf8("ß ф")))),
              QStringLiteral("976e5dc3dbce29240c46592de2ac5c15d2de3ba01f6ba34c75a39729f9fb4c06"
                             "cef2ca3ac8fb9df7a1a3092ccbb1c6ff5743247c89dd41e58de854dbf31eec35"));
}

TEST(ElectrumSeed, NonElectrumPhrasesAreRefused) {
    EXPECT_EQ(prefixMatches(QString(), {"d71e"}), QList<bool>{true});
    EXPECT_FALSE(validateMnemonic(QString()));
    EXPECT_FALSE(runTask(checkIfMnemonicIsElectrum2(QString())));
    EXPECT_FALSE(validateMnemonic(QStringLiteral(
        "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about")));
}

TEST(ElectrumSeed, AFailingRandomSourceEndsInAnErrorInsteadOfALoop) {
    const SecureBytesSource empty = [](std::size_t) { return qvcommon::SecureBytes(); };
    EXPECT_THROW(runTask(generateElectrumMnemonic(empty)), QovaException);
    const SecureBytesSource shortAnswer = [](std::size_t count) {
        return qvcommon::SecureBytes(count - 1, 'x');
    };
    EXPECT_THROW(runTask(generateElectrumMnemonic(shortAnswer)), QovaException);
    const SecureBytesSource throwing = [](std::size_t) -> qvcommon::SecureBytes {
        throw QovaException(QStringLiteral("no entropy"));
    };
    EXPECT_THROW(runTask(generateElectrumMnemonic(throwing)), QovaException);
    // A stuck source that repeats one non-segwit answer forever.
    const SecureBytesSource stuck = [](std::size_t count) { return qvcommon::SecureBytes(count, 0); };
    EXPECT_THROW(runTask(generateElectrumMnemonic(stuck)), QovaException);
}

TEST(ElectrumDerivations, TableOrderAndElectrumPath) {
    const auto& table = electrum_derivations();
    ASSERT_EQ(table.size(), 2);
    EXPECT_EQ(table[0].first, DerivationType::electrum);
    EXPECT_EQ(table[1].first, DerivationType::bip39);
    ASSERT_EQ(table[0].second.size(), 1);
    EXPECT_EQ(electrum_path(), QStringLiteral("m/0'"));
    EXPECT_EQ(table[0].second[0].derivationPath, electrum_path());
    EXPECT_EQ(table[0].second[0].scriptType, QStringLiteral("p2wpkh"));

    const auto& rows = table[1].second;
    ASSERT_EQ(rows.size(), 16);
    EXPECT_EQ(rows.front().description, QStringLiteral("Standard BIP44"));
    EXPECT_EQ(rows[3].scriptType, QStringLiteral("p2tr"));
    EXPECT_EQ(rows[9].derivationPath, QStringLiteral("m/84'/0'/2147483644'"));
    EXPECT_EQ(rows.back().derivationPath, QStringLiteral("m/84'/2'/0'"));
    int sharedPath = 0;
    int deposits = 0;
    for (const auto& row : rows) {
        EXPECT_EQ(row.derivationType, DerivationType::bip39);
        EXPECT_TRUE(row.address.isEmpty());
        EXPECT_EQ(row.transactionsCount, 0);
        sharedPath += row.derivationPath == QStringLiteral("m/0'");
        deposits += row.description == QStringLiteral("Samourai Deposit");
    }
    EXPECT_EQ(sharedPath, 3);
    EXPECT_EQ(deposits, 2);
}

} // namespace
} // namespace qv
