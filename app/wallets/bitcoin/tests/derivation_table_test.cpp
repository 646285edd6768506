// One table of derivations: seed, passphrase, coin, address type, account, chain and index give the
// path and the address the engine's keys produce. Published vectors where they exist (BIP-39, -49,
// -84, -86); every row without Taproot is also checked against litecoind's descriptor code.

#include "electrum_wallet_test_support.h"

#include "litecoind_suite.h"

#include "wallets/bitcoin/addresses/bitcoin_mnemonic.h"

#include <qvcommon/encoding.h>

#include <QJsonArray>
#include <QJsonObject>

namespace qv::test {
namespace {

enum class Seed { bip39, electrum, xpub };

struct Row {
    const char* name;
    Seed kind;
    const char* seed; // the phrase, or the account's extended public key for a watch-only row
    const char* passphrase;
    const char* storedPath;
    const btc::Network* network;
    WalletType walletType;
    BitcoinAddressType type;
    int account;
    int chain;
    int index;
    const char* path;
    const char* address;
    // litecoind's descriptor around the key ("wpkh(%1)"), none for Taproot.
    const char* descriptor;
    std::optional<HardwareWalletType> hardware;
};

const char* const kAbandon =
    "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about";
// BIP-39's vector with the passphrase "TREZOR".
const char* const kLegal = "legal winner thank year wave sausage worth useful legal winner thank yellow";
// An Electrum "segwit" seed phrase.
const char* const kElectrum =
    "wild father tree among universe such mobile favorite target dynamic credit identify";

// Root keys: BIP-86's for the "abandon" phrase and BIP-39's for "legal winner" with "TREZOR".
const char* const kAbandonRoot =
    "xprv9s21ZrQH143K3GJpoapnV8SFfukcVBSfeCficPSGfubmSFDxo1kuHnLisriDvSnRRuL2Qrg5g"
    "gqHKNVpxR86QEC8w35uxmGoggxtQTPvfUu";
const char* const kLegalRoot =
    "xprv9s21ZrQH143K2gA81bYFHqU68xz1cX2APaSq5tt6MFSLeXnCKV1RVUJt9FWNTbrrryem4ZckN8k"
    "4Ls1H6nwdvDTvnV7zEXs2HgPezuVccsq";

const char* const kWpkh = "wpkh(%1)";
const char* const kShWpkh = "sh(wpkh(%1))";
const char* const kPkh = "pkh(%1)";
const char* const kWshMulti = "wsh(multi(1,%1))";

using T = BitcoinAddressType;
const auto& btcMain = btc::bitcoinMainnet;

// clang-format off
const Row kRows[] = {
    // Published: BIP-84, BIP-86, BIP-49 (test network).
    {"bip84 receive 0", Seed::bip39, kAbandon, "", "m/84'/0'/0'", &btcMain(), WalletType::bitcoin, T::p2wpkh, 0, 0, 0,
     "m/84'/0'/0'/0/0", "bc1qcr8te4kr609gcawutmrza0j4xv80jy8z306fyu", kWpkh, {}},
    {"bip84 receive 1", Seed::bip39, kAbandon, "", "m/84'/0'/0'", &btcMain(), WalletType::bitcoin, T::p2wpkh, 0, 0, 1,
     "m/84'/0'/0'/0/1", "bc1qnjg0jd8228aq7egyzacy8cys3knf9xvrerkf9g", kWpkh, {}},
    {"bip84 change 0", Seed::bip39, kAbandon, "", "m/84'/0'/0'", &btcMain(), WalletType::bitcoin, T::p2wpkh, 0, 1, 0,
     "m/84'/0'/0'/1/0", "bc1q8c6fshw2dlwun7ekn9qwf37cu2rn755upcp6el", kWpkh, {}},
    {"bip86 receive 0", Seed::bip39, kAbandon, "", "m/84'/0'/0'", &btcMain(), WalletType::bitcoin, T::p2tr, 0, 0, 0,
     "m/86'/0'/0'/0/0", "bc1p5cyxnuxmeuwuvkwfem96lqzszd02n6xdcjrs20cac6yqjjwudpxqkedrcr", nullptr, {}},
    {"bip86 change 0", Seed::bip39, kAbandon, "", "m/84'/0'/0'", &btcMain(), WalletType::bitcoin, T::p2tr, 0, 1, 0,
     "m/86'/0'/0'/1/0", "bc1p3qkhfews2uk44qtvauqyr2ttdsw7svhkl9nkm9s9c3x4ax5h60wqwruhk7", nullptr, {}},
    {"bip49 test network", Seed::bip39, kAbandon, "", "m/49'/1'/0'", &btc::bitcoinTestnet(), WalletType::bitcoin,
     T::p2shP2wpkh, 0, 0, 0, "m/49'/1'/0'/0/0", "2Mww8dCYPUpKHofjgcXcBCEGmniw9CoaiD2", kShWpkh, {}},
    // Checked against litecoind only.
    {"bip44 legacy", Seed::bip39, kAbandon, "", "m/84'/0'/0'", &btcMain(), WalletType::bitcoin, T::p2pkh, 0, 0, 0,
     "m/44'/0'/0'/0/0", "1LqBGSKuX5yYUonjxT5qGfpUsXKYYWeabA", kPkh, {}},
    {"p2wsh one-of-one", Seed::bip39, kAbandon, "", "m/84'/0'/0'", &btcMain(), WalletType::bitcoin, T::p2wsh, 0, 0, 2,
     "m/84'/0'/0'/0/2", "bc1qhnay4j3qe3etpnpvcvpz4dvaw0c05gwaerzp7w9nwj6n4j0azu0q38rpe7", kWshMulti, {}},
    {"account 2", Seed::bip39, kAbandon, "", "m/84'/0'/0'", &btcMain(), WalletType::bitcoin, T::p2wpkh, 2, 0, 0,
     "m/84'/0'/2'/0/0", "bc1qkljqd65ax6mdpyzm9c2r8scg8euymkfqauukae", kWpkh, {}},
    {"account 2 change", Seed::bip39, kAbandon, "", "m/84'/0'/0'", &btcMain(), WalletType::bitcoin, T::p2wpkh, 2, 1, 4,
     "m/84'/0'/2'/1/4", "bc1qcq2nud3ke6y5yfmg4qr9az0g2jtj87qc4krq64", kWpkh, {}},
    {"passphrase", Seed::bip39, kLegal, "TREZOR", "m/84'/0'/0'", &btcMain(), WalletType::bitcoin, T::p2wpkh, 0, 0, 0,
     "m/84'/0'/0'/0/0", "bc1qcgphwddfcv5pax0agdw697rd8ewde8r02nwrex", kWpkh, {}},
    {"electrum receive 0", Seed::electrum, kElectrum, "", "m/0'", &btcMain(), WalletType::bitcoin, T::p2wpkh, 0, 0, 0,
     "m/0'/0/0", "bc1q4794m2uuw9jmjszmplfj4wvvr5j272fpnx2cse", kWpkh, {}},
    {"electrum receive 5", Seed::electrum, kElectrum, "", "m/0'", &btcMain(), WalletType::bitcoin, T::p2wpkh, 0, 0, 5,
     "m/0'/0/5", "bc1qgvaxpysa2rak27hcux6srwg2744p8x65egf6v6", kWpkh, {}},
    {"electrum change 0", Seed::electrum, kElectrum, "", "m/0'", &btcMain(), WalletType::bitcoin, T::p2wpkh, 0, 1, 0,
     "m/0'/1/0", "bc1qdv80tpukzcz05aqj8jj3g9v3gct32an090sjmd", kWpkh, {}},
    {"electrum with passphrase", Seed::electrum, kElectrum, "TREZOR", "m/0'", &btcMain(), WalletType::bitcoin,
     T::p2wpkh, 0, 0, 0, "m/0'/0/0", "bc1qze78e7flzwj62zhchnwsd77gt57qlpjccfnng8", kWpkh, {}},
    {"litecoin", Seed::bip39, kAbandon, "", "m/84'/2'/0'", &btc::litecoinMainnet(), WalletType::litecoin, T::p2wpkh,
     0, 0, 0, "m/84'/2'/0'/0/0", "ltc1qjmxnz78nmc8nq77wuxh25n2es7rzm5c2rkk4wh", kWpkh, {}},
    {"bitcoin cash", Seed::bip39, kAbandon, "", "m/84'/0'/0'", &btc::bitcoinCashMainnet(), WalletType::bitcoinCash,
     T::p2pkh, 0, 0, 0, "m/44'/145'/0'/0/0", "bitcoincash:qqyx49mu0kkn9ftfj6hje6g2wfer34yfnq5tahq3q6", kPkh, {}},
    {"dogecoin", Seed::bip39, kAbandon, "", "m/84'/0'/0'", &btc::dogecoinMainnet(), WalletType::dogecoin, T::p2pkh,
     0, 1, 3, "m/44'/3'/0'/1/3", "DH5hDAaUmwFaD6jsN4U7qt2KGR2dEGqUcT", kPkh, {}},
    // A Litecoin Ledger's account key in its own version ("Ltub"), the same key as the Litecoin row.
    {"litecoin ledger", Seed::xpub, "", "", "m/84'/2'/0'", &btc::litecoinMainnet(), WalletType::litecoin, T::p2wpkh,
     0, 0, 0, "m/84'/2'/0'/0/0", "ltc1qjmxnz78nmc8nq77wuxh25n2es7rzm5c2rkk4wh", kWpkh,
     HardwareWalletType::ledger},
};
// clang-format on

class DerivationTableTest : public EngineFixture {
protected:
    static void SetUpTestSuite() { test::startSuiteNode(node, test::walletlessNode()); }
    static void TearDownTestSuite() { test::stopSuiteNode(node); }

    std::unique_ptr<TestElectrumWallet> engine(const Row& row) {
        auto info = WalletInfo::external(QStringLiteral("table"), QStringLiteral("table"), row.walletType,
                                         false, 0, QDateTime::currentDateTime(), QString(), QString(), false,
                                         std::nullopt, row.hardware);
        ElectrumWalletParams p;
        p.walletInfo = info;
        p.derivationInfo = std::make_shared<DerivationInfo>();
        p.derivationInfo->derivationType =
            row.kind == Seed::electrum ? DerivationType::electrum : DerivationType::bip39;
        p.derivationInfo->derivationPath = QString::fromLatin1(row.storedPath);
        p.password = QStringLiteral("pw");
        p.network = row.network;
        const QString phrase = QString::fromLatin1(row.seed);
        const QString passphrase = QString::fromLatin1(row.passphrase);
        if (row.kind == Seed::bip39)
            p.seedBytes = qvcommon::bip39::toSeed(row.seed, row.passphrase);
        else if (row.kind == Seed::electrum)
            p.seedBytes = qvcommon::toSecure(bytesOf(runTask(mnemonicToSeedBytes(phrase, passphrase))));
        else
            p.xpub = ledgerKey();
        p.encryptionFileUtils = files;
        p.unspentCoinsInfo = coins;
        return std::make_unique<TestElectrumWallet>(std::move(p));
    }
    static qvcommon::ByteView bytesOf(const QByteArray& b) {
        return {reinterpret_cast<const std::uint8_t*>(b.constData()), std::size_t(b.size())};
    }
    // The account key m/84'/2'/0' of the "abandon" root in a Litecoin Ledger's version.
    static QString ledgerKey() {
        return QString::fromStdString(
            HdNode::parse(kAbandonRoot).derivePath("m/84'/2'/0'").neutered().toXpub(0x019DA462u));
    }
    // litecoind's address for the row's key, given by the root (or account) key and the path below it.
    static QString nodeAddress(const Row& row, const QString& key) {
        const QString descriptor = QString::fromLatin1(row.descriptor).arg(key);
        const auto info = node->rpc(QStringLiteral("getdescriptorinfo"), {descriptor}).toObject();
        const QString checked =
            descriptor + QLatin1Char('#') + info.value(QStringLiteral("checksum")).toString();
        return node->rpc(QStringLiteral("deriveaddresses"), {checked}).toArray().at(0).toString();
    }
    static std::string scriptOf(const QString& address, const btc::Network& network) {
        return qvcommon::toHex(btc::outputScriptOfAddress(address.toStdString(), network));
    }

    static LitecoindRegtest* node;
};

LitecoindRegtest* DerivationTableTest::node = nullptr;

constexpr std::uint32_t kTestPrivate = 0x04358394u;
constexpr std::uint32_t kTestPublic = 0x043587CFu;

TEST_F(DerivationTableTest, SeedPathCoinTypeAccountChainAndIndexGiveTheAddress) {
    ASSERT_TRUE(node->started()) << node->error().toStdString();
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.name);
        auto w = engine(row);
        if (row.account > 0)
            w->prepareHdForAccount(row.account, w->currency());
        BitcoinAddressRecord::Options o;
        o.accountIndex = row.account;
        o.isHidden = row.chain == 1;
        const BitcoinAddressRecord record(QStringLiteral("x"), row.index, nullptr, row.type, o);
        const QString path = w->accountDerivationPathForRecord(record) +
                             QStringLiteral("/%1/%2").arg(row.chain).arg(row.index);
        EXPECT_EQ(path, QString::fromLatin1(row.path));
        const QString address =
            generateAddressOfType(row.type, w->hdForAddressRecord(record), row.index, *row.network);
        EXPECT_EQ(address, QString::fromLatin1(row.address)) << "derived " << address.toStdString();

        // The published roots: the seed of the phrase (and passphrase) is the vectors' own.
        if (row.seed == kAbandon && row.kind == Seed::bip39) {
            EXPECT_EQ(w->masterHd()->toXprv(), std::string_view(kAbandonRoot));
        }
        if (row.seed == kLegal) {
            EXPECT_EQ(w->masterHd()->toXprv(), std::string_view(kLegalRoot));
        }
        if (!row.descriptor)
            continue;
        // litecoind derives the same key from the root (the account key for a watch-only row) and
        // pays the same script.
        QString key;
        if (row.kind == Seed::xpub) {
            const HdNode account = HdNode::parse(ledgerKey().toStdString(), 0x019D9CFEu, 0x019DA462u);
            key = QString::fromStdString(account.toXpub(kTestPublic)) + QString::fromLatin1(row.path).mid(11);
        } else {
            const HdNode root = row.seed == kAbandon ? HdNode::parse(kAbandonRoot)
                                : row.seed == kLegal ? HdNode::parse(kLegalRoot)
                                                     : *w->masterHd();
            const auto tprv = root.toXprv(kTestPrivate);
            key = QString::fromLatin1(tprv.data(), qsizetype(tprv.size())) +
                  QString::fromLatin1(row.path).mid(1);
        }
        const QString expected = nodeAddress(row, key);
        EXPECT_EQ(scriptOf(expected, btc::litecoinRegtest()), scriptOf(address, *row.network))
            << expected.toStdString();
    }
}

} // namespace
} // namespace qv::test
