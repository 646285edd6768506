#include "core_services/key_utils.h"

#include "qvcommon/encoding.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

// BIP-32 test vector 1, chain m.
const QString xpub = QStringLiteral("xpub661MyMwAqRbcFtXgS5sYJABqqG9YLmC4Q1Rdap9gSE8NqtwybGhePY2gZ29ESFjqJoC"
                                    "u1Rupje8YtGqsefD265TMg7usUDFdp6W1EGMcet8");

QString withVersion(const QString& key, std::array<std::uint8_t, 4> version) {
    qvcommon::Bytes bytes = qvcommon::base58CheckDecode(key.toStdString());
    std::copy(version.begin(), version.end(), bytes.begin());
    return QString::fromStdString(qvcommon::base58CheckEncode(bytes));
}

TEST(KeyUtils, ConvertsOtherVersionsToXpub) {
    const QString zpub = withVersion(xpub, {0x04, 0xB2, 0x47, 0x46});
    const QString vpub = withVersion(xpub, {0x04, 0x5F, 0x1C, 0xF6});
    const QString ltub = withVersion(xpub, {0x01, 0x9D, 0xA4, 0x62});
    const QString tpub = withVersion(xpub, {0x04, 0x35, 0x87, 0xCF});
    ASSERT_TRUE(zpub.startsWith("zpub"));
    ASSERT_TRUE(vpub.startsWith("vpub"));
    ASSERT_TRUE(ltub.startsWith("Ltub"));

    struct Case {
        const char* name;
        QString (*convert)(const QString&);
        QString in;
        QString out;
    };
    const Case cases[] = {
        {"zpub", convertZpubToXpub, zpub, xpub},
        {"vpub", convertZpubToXpub, vpub, tpub},
        {"xpub unchanged", convertZpubToXpub, xpub, xpub},
        {"ltub", convertLtubToXpub, ltub, xpub},
        {"zpub via ltub", convertLtubToXpub, zpub, zpub},
        {"any zpub", convertAnyToXpub, zpub, xpub},
        {"any ltub", convertAnyToXpub, ltub, xpub},
        // vpub is converted only when asked for directly
        {"any vpub", convertAnyToXpub, vpub, vpub},
        {"any xpub", convertAnyToXpub, xpub, xpub},
        {"any other text", convertAnyToXpub, QStringLiteral("hello"), QStringLiteral("hello")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.convert(c.in), c.out) << c.name;

    // Converting the result again changes nothing.
    EXPECT_EQ(convertZpubToXpub(convertZpubToXpub(zpub)), xpub);
}

TEST(KeyUtils, RoutesZpubInAnyCase) {
    // "ZPUB…" is routed to the zpub conversion; its text is not valid Base58Check, so it fails there.
    try {
        convertAnyToXpub(
            QStringLiteral("ZPUB6rFR7y4Q2AijBEqTUquhVz398htDFrtymD9xYYfG1m4wAcvPhXNfE3EfH1r1ADqt"));
        FAIL() << "expected an error";
    } catch (const InvalidArgumentError& e) {
        EXPECT_TRUE(e.message().startsWith("Failed to convert zpub to xpub: ")) << e.what();
    }
}

TEST(KeyUtils, BadKeysGiveTheWrappedError) {
    const QString zpub = withVersion(xpub, {0x04, 0xB2, 0x47, 0x46});
    QString altered = zpub;
    altered[20] = altered[20] == 'a' ? 'b' : 'a';
    const QString tooShort = QString::fromStdString(qvcommon::base58CheckEncode(qvcommon::Bytes{1, 2, 3}));

    struct Case {
        const char* name;
        QString (*convert)(const QString&);
        QString key;
        QString prefix;
    };
    const Case cases[] = {
        {"altered zpub", convertZpubToXpub, altered, "Failed to convert zpub to xpub: "},
        {"altered ltub", convertLtubToXpub, altered, "Failed to convert ltub to xpub: "},
        {"bad character", convertZpubToXpub, "zpub0OIl", "Failed to convert zpub to xpub: "},
        {"short payload", convertZpubToXpub, tooShort,
         "Failed to convert zpub to xpub: Invalid extended public key length"},
    };
    for (const auto& c : cases) {
        try {
            c.convert(c.key);
            ADD_FAILURE() << c.name << ": expected an error";
        } catch (const InvalidArgumentError& e) {
            EXPECT_TRUE(e.message().startsWith(c.prefix)) << c.name << ": " << e.what();
            // the decoder's own reason follows the prefix
            EXPECT_FALSE(e.message().endsWith(": ")) << c.name;
        }
    }
}

TEST(KeyUtils, PsbtMagic) {
    EXPECT_EQ(psbtMagicBytes(), QByteArray::fromHex("70736274ff"));
}

TEST(KeyUtils, SeedFromMnemonic) {
    const QString phrase =
        QStringLiteral("abandon abandon abandon abandon abandon abandon abandon abandon abandon "
                       "abandon abandon about");
    // BIP-39 English vector 1 with the passphrase "TREZOR".
    EXPECT_EQ(
        MnemonicBip39::toSeed(phrase, QStringLiteral("TREZOR")).toHex(),
        "c55257c360c07c72029aebc1b53c05ed0362ada38ead3e3e9efa3708e53495531f09a6987599d18264c1e1c92f2cf14163"
        "0c7a3c4ab7c81b2f001698e7463b04");
    EXPECT_EQ(MnemonicBip39::toSeed(phrase), MnemonicBip39::toSeed(phrase, QString()));
    // Composed and decomposed forms of a passphrase give one seed.
    EXPECT_EQ(MnemonicBip39::toSeed(phrase, QStringLiteral("caf\u00e9")),
              MnemonicBip39::toSeed(phrase, QStringLiteral("cafe\u0301")));
}

} // namespace
} // namespace qv
