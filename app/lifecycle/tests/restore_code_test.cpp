#include "lifecycle/restore_from_qr_code_scan.h"

#include "core_services/key_utils.h"

#include "run_task.h"

#include <qvcommon/bip39.h>

#include <gtest/gtest.h>

namespace qv {
namespace {

QString repeatWords(const QString& word, int count, const QString& last) {
    QStringList words;
    for (int i = 0; i + 1 < count; ++i)
        words.append(word);
    words.append(last);
    return words.join(QLatin1Char(' '));
}

QString plus(QString phrase) {
    return phrase.replace(QLatin1Char(' '), QLatin1Char('+'));
}

const QString kPhrase12 = repeatWords(QStringLiteral("abandon"), 12, QStringLiteral("about"));
const QString kPhrase24 = repeatWords(QStringLiteral("abandon"), 24, QStringLiteral("art"));
// Not a BIP-39 checksum: "abandon" twelve times.
const QString kBadChecksum12 = repeatWords(QStringLiteral("abandon"), 12, QStringLiteral("abandon"));
const QString kMonero25 = repeatWords(QStringLiteral("tavern"), 25, QStringLiteral("hubcaps"));
const QString kZpub =
    QStringLiteral("zpub6rFR7y4Q2AijBEqTUquhVz398htDFrtymD9xYYfG1m4wAcvPhXNfE3EfH1r1ADqtfSdVC"
                   "ToUG868RvUUkgDKf31mGDtKsAYz2oz2AGutZYs");
const QString kXpubOfZpub =
    QStringLiteral("xpub6CatWdiZiodmUeTDp8LT5or8nmbKNcuyvz7WyksVFkKB4RHwCD3XyuvPEbvqAQY3rAPs"
                   "hWcMLoP2fMFMKHPJ4ZeZXYVUhLv1VMrjPC7PW6V");

// Every type checks against the BIP-39 English list; no address is found in any text.
RestoreCodeLookups lookups(int* addressLookups = nullptr) {
    RestoreCodeLookups l;
    l.englishWordList = [](WalletType) {
        QStringList words;
        for (std::string_view word : qvcommon::wordlists::english)
            words.append(QString::fromLatin1(word.data(), qsizetype(word.size())));
        return words;
    };
    l.addressOf = [addressLookups](const QString&, WalletType) -> std::optional<QString> {
        if (addressLookups)
            ++*addressLookups;
        return std::nullopt;
    };
    return l;
}

struct Expected {
    WalletType type;
    WalletRestoreMode mode;
    std::optional<QString> seed;
    int height = 0;
    std::optional<QString> viewKey = std::nullopt;
    std::optional<QString> passphrase = std::nullopt;
};

struct Case {
    const char* what;
    QString text;
    std::optional<WalletType> chosen;
    std::optional<Expected> expected; // none: fails with `error`
    QString error = {};
};

std::vector<Case> cases() {
    const QString viewOnly = QStringLiteral(R"({"version":0,"primaryAddress":"4Aaddr","privateViewKey":"vk",)"
                                            R"("restoreHeight":3100000,"label":"Spare"})");
    return {
        {"bracketed key origin before a zpub", QStringLiteral("[73c5da0a/84'/0'/0']") + kZpub, std::nullopt,
         Expected{WalletType::bitcoin, WalletRestoreMode::keys, std::nullopt, 0, kXpubOfZpub}},
        {"bitcoincash is the longer key", QStringLiteral("bitcoincash:?seed=") + plus(kPhrase12),
         std::nullopt, Expected{WalletType::bitcoinCash, WalletRestoreMode::seed, kPhrase12}},
        {"monero URI with an address-named parameter, seed and height",
         QStringLiteral("monero_wallet:4Address?seed=") + plus(kMonero25) + QStringLiteral("&height=2800000"),
         std::nullopt, Expected{WalletType::monero, WalletRestoreMode::seed, kMonero25, 2800000}},
        {"view-only document without a scheme", viewOnly, std::nullopt,
         Expected{WalletType::monero, WalletRestoreMode::keys, std::nullopt, 3100000, QStringLiteral("vk")}},
        {"bare phrase holding 'strong' is no Tron code",
         repeatWords(QStringLiteral("strong"), 12, QStringLiteral("strong")), std::nullopt, std::nullopt,
         QStringLiteral("Failed to determine wallet type.")},
        {"bare phrase, chosen as Bitcoin", kPhrase12, WalletType::bitcoin,
         Expected{WalletType::bitcoin, WalletRestoreMode::seed, kPhrase12}},
        {"24 words are read whole", kPhrase24, WalletType::bitcoin,
         Expected{WalletType::bitcoin, WalletRestoreMode::seed, kPhrase24}},
        {"25 words are read whole", kMonero25, WalletType::monero,
         Expected{WalletType::monero, WalletRestoreMode::seed, kMonero25}},
        {"plain ethereum scheme names no type", QStringLiteral("ethereum:?seed=") + kPhrase12, std::nullopt,
         std::nullopt, QStringLiteral("Failed to determine wallet type.")},
        {"bare phrase chosen as Ethereum with a bad checksum", kBadChecksum12, WalletType::ethereum,
         std::nullopt,
         QStringLiteral("EVM mnemonic has an invalid checksum. Please check the seed phrase for typos.")},
        {"word outside the list",
         QStringLiteral("bitcoin-wallet:?seed=") +
             repeatWords(QStringLiteral("abandon"), 12, QStringLiteral("qqqq")),
         std::nullopt, std::nullopt,
         QStringLiteral("Unexpected restore mode: mnemonic_seed is invalid or doesn't match wallet type")},
        {"tron with an empty private key", QStringLiteral("tron:?private_key="), std::nullopt, std::nullopt,
         QStringLiteral("Unexpected restore mode: private_key")},
        {"ethereum wallet with an empty private key", QStringLiteral("ethereum-wallet:?private_key"),
         std::nullopt, std::nullopt, QStringLiteral("Unexpected restore mode: private_key")},
        {"zcash private key alone", QStringLiteral("zcash-wallet:?private_key=abc"), std::nullopt,
         std::nullopt, QStringLiteral("Unexpected restore mode: restore params are invalid")},
        {"empty payment id", QStringLiteral("monero-wallet:?tx_payment_id="), std::nullopt, std::nullopt,
         QStringLiteral("Unexpected restore mode: tx_payment_id is invalid")},
        {"empty spend and view keys", QStringLiteral("monero-wallet:?spend_key=&view_key="), std::nullopt,
         std::nullopt, QStringLiteral("Unexpected restore mode: spend_key or view_key is invalid")},
        {"nano with an empty hex seed", QStringLiteral("nano-wallet:?hexSeed="), std::nullopt, std::nullopt,
         QStringLiteral("Unexpected restore mode: hexSeed")},
        {"monero document of another version", QStringLiteral(R"({"version":1,"monero":1})"), std::nullopt,
         std::nullopt, QStringLiteral("Found view-only restore with unsupported version")},
        {"monero document missing its height",
         QStringLiteral(R"({"version":0,"monero":1,"primaryAddress":"a","privateViewKey":"b"})"),
         std::nullopt, std::nullopt, QStringLiteral("Missing one or more attributes in the JSON")},
        {"nothing to restore in a chosen type", QStringLiteral("hello"), WalletType::bitcoin, std::nullopt,
         QStringLiteral("Failed to determine valid seed phrase")},
        {"bad height in a seed record",
         QStringLiteral("bitcoin-wallet:?seed=") + plus(kPhrase12) + QStringLiteral("&height=x1"),
         std::nullopt, std::nullopt, QStringLiteral("Invalid restore height")},
        {"bad zpub", QStringLiteral("zpubnonsense"), std::nullopt, std::nullopt,
         QStringLiteral("Failed to convert zpub to xpub: ")},
        {"passphrase and percent-escapes",
         QStringLiteral("dogecoin-wallet:?seed=") + plus(kPhrase12) +
             QStringLiteral("&passphrase=p%C3%A4ss+word"),
         std::nullopt,
         Expected{WalletType::dogecoin, WalletRestoreMode::seed, kPhrase12, 0, std::nullopt,
                  QString::fromUtf8("päss word")}},
    };
}

TEST(RestoreCodeTest, TableOfCodes) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.what);
        try {
            const RestoredWallet wallet = readRestoreCode(c.text, c.chosen, lookups());
            ASSERT_TRUE(c.expected.has_value()) << "no failure";
            EXPECT_EQ(wallet.type, c.expected->type);
            EXPECT_EQ(wallet.restoreMode, c.expected->mode);
            EXPECT_EQ(wallet.mnemonicSeed, c.expected->seed);
            EXPECT_EQ(wallet.height, c.expected->height);
            EXPECT_EQ(wallet.viewKey, c.expected->viewKey);
            EXPECT_EQ(wallet.passphrase, c.expected->passphrase);
        } catch (const std::exception& e) {
            ASSERT_FALSE(c.expected.has_value()) << e.what();
            EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(c.error)) << e.what();
        }
    }
}

TEST(RestoreCodeTest, ViewOnlyDocumentFillsTheKeyRecord) {
    const RestoredWallet wallet = readRestoreCode(
        QStringLiteral(
            R"({"version":0,"primaryAddress":"4Aaddr","privateViewKey":"vk","restoreHeight":7,"label":"L"})"),
        std::nullopt, lookups());
    EXPECT_EQ(wallet.address, QStringLiteral("4Aaddr"));
    EXPECT_EQ(wallet.label, QStringLiteral("L"));
    EXPECT_EQ(wallet.height, 7);
}

TEST(RestoreCodeTest, PhraseSearchPrefersTheLongestStandaloneRun) {
    EXPECT_EQ(extractSeedPhrase(QStringLiteral("note: ") + kPhrase24 + QStringLiteral(".")), kPhrase24);
    EXPECT_EQ(extractSeedPhrase(repeatWords(QStringLiteral("a"), 11, QStringLiteral("b"))), std::nullopt);
    // A 13-word run is not a 12-word phrase plus one.
    EXPECT_EQ(extractSeedPhrase(repeatWords(QStringLiteral("w"), 13, QStringLiteral("z"))),
              repeatWords(QStringLiteral("w"), 13, QStringLiteral("z")));
}

TEST(RestoreCodeTest, TypeKeysNeedNoLetterOrDigitAround) {
    EXPECT_EQ(extractWalletType(QStringLiteral("TRON:abc")), WalletType::tron);
    EXPECT_EQ(extractWalletType(QStringLiteral("electron wallet")), std::nullopt);
    EXPECT_EQ(extractWalletType(QStringLiteral("bitcoin2 x")), std::nullopt);
    EXPECT_EQ(extractWalletType(QStringLiteral("my zcash_wallet")), WalletType::zcash);
    EXPECT_EQ(extractWalletType(QStringLiteral("xpubmonero")), WalletType::bitcoin);
}

TEST(RestoreCodeTest, QueryEncodingRoundTrips) {
    const QList<QPair<QString, QString>> parameters = {
        {QStringLiteral("seed"), QStringLiteral("one two three")},
        {QStringLiteral("passphrase"), QString()},
        {QStringLiteral("odd&=+"), QString::fromUtf8("ü %")}};
    const QString query = encodeQueryParameters(parameters);
    EXPECT_EQ(query, QStringLiteral("seed=one+two+three&passphrase&odd%26%3D%2B=%C3%BC+%25"));
    const auto back = parseQueryParameters(query);
    ASSERT_EQ(back.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(back[i].first, parameters[i].first);
        EXPECT_EQ(back[i].second, parameters[i].second);
    }
}

TEST(RestoreCodeTest, ScanFailuresAndManualChoice) {
    const auto environment = [](std::optional<QString> scanned, std::optional<WalletType> choice,
                                int* alerts) {
        RestoreScanEnvironment e;
        e.presentScanner = [scanned]() -> QCoro::Task<std::optional<QString>> { co_return scanned; };
        e.showAlert = [alerts](QString title, QString text) -> QCoro::Task<void> {
            EXPECT_EQ(title, QStringLiteral("Error"));
            EXPECT_EQ(text, QStringLiteral("Can't determine wallet type, please pick it manually"));
            ++*alerts;
            co_return;
        };
        e.chooseWalletType = [choice]() -> QCoro::Task<std::optional<WalletType>> { co_return choice; };
        return e;
    };
    const auto failure = [](RestoreScanEnvironment e) {
        try {
            test::runTask(WalletRestoreFromQRCode::scanQRCodeForRestoring(std::move(e)));
        } catch (const ScanValueException& error) {
            return error.message();
        }
        return QString();
    };
    int alerts = 0;
    EXPECT_EQ(failure(environment(std::nullopt, std::nullopt, &alerts)),
              QStringLiteral("QR scan is cancelled"));
    EXPECT_EQ(failure(environment(QString(), std::nullopt, &alerts)),
              QStringLiteral("Unexpected scan QR code value: value is empty"));
    EXPECT_EQ(alerts, 0);
    EXPECT_EQ(failure(environment(kPhrase12, std::nullopt, &alerts)),
              QStringLiteral("Failed to determine wallet type."));
    EXPECT_EQ(alerts, 1);
}

} // namespace
} // namespace qv
