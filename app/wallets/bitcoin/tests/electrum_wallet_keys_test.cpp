// The engine's key material: account keys by coin and path, extended-key versions, per-account chain
// keys, the signing key of a record and the keys shown to the user.

#include "electrum_wallet_test_support.h"

#include <qvcommon/encoding.h>

namespace qv::test {
namespace {

struct Inputs {
    const btc::Network* network = &btc::bitcoinMainnet();
    WalletType type = WalletType::bitcoin;
    DerivationType derivationType = DerivationType::bip39;
    std::optional<QString> path{};
    bool seeded = true;
    std::optional<QString> xpub{};
    std::optional<HardwareWalletType> hardware{};
    CryptoCurrency::Ptr currency{};
    int account = 0;
};

class EngineKeysTest : public EngineFixture {
protected:
    // An engine without an address book: enough for everything about keys.
    std::unique_ptr<TestElectrumWallet> engine(const Inputs& in) {
        auto info = WalletInfo::external(QStringLiteral("keys"), QStringLiteral("keys"), in.type, false, 0,
                                         QDateTime::currentDateTime(), QString(), QString(), false,
                                         std::nullopt, in.hardware);
        info->currentAccountIndex = in.account;
        ElectrumWalletParams p;
        p.walletInfo = info;
        p.derivationInfo = std::make_shared<DerivationInfo>();
        p.derivationInfo->derivationType = in.derivationType;
        p.derivationInfo->derivationPath = in.path;
        p.currency = in.currency;
        p.password = QStringLiteral("pw");
        p.network = in.network;
        if (in.seeded)
            p.seedBytes = qvcommon::bip39::toSeed(kTestMnemonic);
        p.xpub = in.xpub;
        p.encryptionFileUtils = files;
        p.unspentCoinsInfo = coins;
        return std::make_unique<TestElectrumWallet>(std::move(p));
    }
    static QString xpubAt(const char* path) {
        return QString::fromStdString(testRoot().derivePath(path).neutered().toXpub());
    }
    static AddressRecordPtr record(BitcoinAddressType type, int account, bool change, bool legacy = false) {
        BitcoinAddressRecord::Options o;
        o.accountIndex = account;
        o.isHidden = change;
        o.isLegacyDerivation = legacy;
        return std::make_shared<BitcoinAddressRecord>(QStringLiteral("x"), 3, nullptr, type, o);
    }
};

TEST_F(EngineKeysTest, AccountKeyFollowsTheStoredPathForBitcoinAndLitecoinOnly) {
    struct Case {
        const char* name;
        Inputs in;
        const char* expected;
    };
    const Case cases[] = {
        {"full path cut at its last hardened step",
         {.path = QStringLiteral("m/84'/0'/0'/0/5")},
         "m/84'/0'/0'"},
        {"no stored path", {}, "m/0'"},
        {"litecoin",
         {.network = &btc::litecoinMainnet(),
          .type = WalletType::litecoin,
          .path = QStringLiteral("m/84'/2'/0'")},
         "m/84'/2'/0'"},
        {"bitcoin cash ignores the path",
         {.network = &btc::bitcoinCashMainnet(),
          .type = WalletType::bitcoinCash,
          .path = QStringLiteral("m/84'/0'/0'")},
         "m/44'/145'/0'"},
        {"dogecoin ignores the path",
         {.network = &btc::dogecoinMainnet(), .type = WalletType::dogecoin, .path = QStringLiteral("m/0'")},
         "m/44'/3'/0'"},
    };
    for (const auto& c : cases) {
        const auto w = engine(c.in);
        EXPECT_EQ(w->xpub(), xpubAt(c.expected)) << c.name;
        EXPECT_EQ(w->masterHd()->fingerprint(), testRoot().fingerprint()) << c.name;
    }
}

TEST_F(EngineKeysTest, WithoutKeysOrWithAForeignCurrencyConstructionFails) {
    try {
        engine({.seeded = false});
        FAIL() << "an engine without keys was made";
    } catch (const ArgumentException& e) {
        EXPECT_STREQ(e.what(),
                     "To create a Wallet you need either a seed or an xpub. This should not happen");
    }
    EXPECT_THROW(engine({.currency = CryptoCurrency::deserialize(currency_raw::eth)}), BadCurrencyException);
    EXPECT_THROW(engine({.seeded = false, .xpub = QStringLiteral("xpub-not-a-key")}), ArgumentException);
}

TEST_F(EngineKeysTest, LitecoinDevicesUseTheirOwnExtendedKeyVersion) {
    const auto& ltc = btc::litecoinMainnet();
    const HdNode account = testRoot().derivePath("m/84'/2'/0'").neutered();
    const QString ltub = QString::fromStdString(account.toXpub(0x019DA462u));
    ASSERT_TRUE(ltub.startsWith(QStringLiteral("Ltub")));
    for (const auto device : {HardwareWalletType::ledger, HardwareWalletType::trezor}) {
        const auto w = engine({.network = &ltc,
                               .type = WalletType::litecoin,
                               .seeded = false,
                               .xpub = ltub,
                               .hardware = device});
        EXPECT_EQ(w->xpub(), ltub);
        EXPECT_EQ(w->accountHD().publicKey(), account.publicKey());
    }
    // Software Litecoin wallets and every other coin keep the BIP-32 default.
    EXPECT_FALSE(ElectrumWalletBase::getKeyNetVersion(ltc, std::nullopt));
    EXPECT_FALSE(ElectrumWalletBase::getKeyNetVersion(btc::bitcoinMainnet(), HardwareWalletType::ledger));
    EXPECT_FALSE(ElectrumWalletBase::getKeyNetVersion(btc::litecoinTestnet(), HardwareWalletType::ledger));
    const auto software =
        engine({.network = &ltc, .type = WalletType::litecoin, .path = QStringLiteral("m/84'/2'/0'")});
    EXPECT_TRUE(software->xpub().startsWith(QStringLiteral("xpub")));
    // A Ledger key read with the default version would be refused.
    EXPECT_THROW(engine({.network = &ltc, .type = WalletType::litecoin, .seeded = false, .xpub = ltub}),
                 ArgumentException);
}

TEST_F(EngineKeysTest, AccountsGetPurposeCoinAndAccountPaths) {
    // Account 2 of a BIP-84 wallet, prepared on demand: receive and change keys of P2WPKH alone.
    auto w = engine({.path = QStringLiteral("m/84'/0'/0'")});
    w->prepareHdForAccount(2, w->currency());
    ASSERT_EQ(w->receiveHdByAccount.at(2).size(), 1u);
    EXPECT_EQ(w->receiveHdByAccount.at(2).at(BitcoinAddressType::p2wpkh).publicKey(),
              testRoot().derivePath("m/84'/0'/2'/0").publicKey());
    EXPECT_EQ(w->changeHdByAccount.at(2).at(BitcoinAddressType::p2wpkh).publicKey(),
              testRoot().derivePath("m/84'/0'/2'/1").publicKey());
    EXPECT_EQ(w->receiveHdByAccount.at(0).size(), 5u);
    EXPECT_EQ(w->accountDerivationPathForRecord(*record(BitcoinAddressType::p2shP2wpkh, 0, false)),
              QStringLiteral("m/49'/0'/0'"));
    // An address type outside the purpose table derives under 84.
    EXPECT_EQ(w->accountDerivationPathForRecord(*record(BitcoinAddressType::p2wsh, 1, false)),
              QStringLiteral("m/84'/0'/1'"));
    EXPECT_EQ(w->accountDerivationPathForRecord(*record(BitcoinAddressType::p2pkh, 0, false, true)),
              QStringLiteral("m/84'/0'/0'"));

    // Every coin type is 1 on the test network.
    auto t = engine({.network = &btc::bitcoinTestnet()});
    EXPECT_EQ(t->accountDerivationPathForRecord(*record(BitcoinAddressType::p2tr, 2, false)),
              QStringLiteral("m/86'/1'/2'"));
    EXPECT_EQ(t->currency()->raw(), currency_raw::tbtc);

    // An Electrum-derivation wallet keeps every type on the account key's own chains.
    auto e = engine({.derivationType = DerivationType::electrum});
    EXPECT_EQ(e->accountDerivationPathForRecord(*record(BitcoinAddressType::p2wpkh, 0, true)),
              QStringLiteral("m/0'"));
    for (const auto& [type, key] : e->receiveHdByAccount.at(0))
        EXPECT_EQ(key.publicKey(), testRoot().derivePath("m/0'/0").publicKey())
            << addressTypeText(type).toStdString();
    EXPECT_FALSE(e->hasAccountsSupport());
    EXPECT_TRUE(w->hasAccountsSupport());
    EXPECT_FALSE(
        engine({.network = &btc::litecoinMainnet(), .type = WalletType::litecoin})->hasAccountsSupport());
}

TEST_F(EngineKeysTest, AWatchOnlyRecordIsNamedUnderTheStoredAccountPathItsKeyComesFrom) {
    // A device account other than 0: the path a signer is asked for must lead to the record's key.
    struct Case {
        const char* name;
        Inputs in;
        BitcoinAddressType type;
        const char* expected;
    };
    const Case cases[] = {
        {"bitcoin device account 6",
         {.path = QStringLiteral("m/84'/0'/6'"),
          .seeded = false,
          .xpub = xpubAt("m/84'/0'/6'"),
          .hardware = HardwareWalletType::ledger},
         BitcoinAddressType::p2wpkh,
         "m/84'/0'/6'"},
        {"litecoin device account 3, full stored path",
         {.network = &btc::litecoinMainnet(),
          .type = WalletType::litecoin,
          .path = QStringLiteral("m/84'/2'/3'/0/0"),
          .seeded = false,
          .xpub = QString::fromStdString(testRoot().derivePath("m/84'/2'/3'").neutered().toXpub(0x019DA462u)),
          .hardware = HardwareWalletType::trezor},
         BitcoinAddressType::p2wpkh,
         "m/84'/2'/3'"},
        {"another type on the same account key",
         {.path = QStringLiteral("m/84'/0'/2'"), .seeded = false, .xpub = xpubAt("m/84'/0'/2'")},
         BitcoinAddressType::p2tr,
         "m/84'/0'/2'"},
    };
    for (const auto& c : cases) {
        const auto w = engine(c.in);
        const auto r = record(c.type, 0, true);
        const QString path = w->accountDerivationPathForRecord(*r);
        EXPECT_EQ(path, QLatin1String(c.expected)) << c.name;
        EXPECT_EQ(w->hdForAddressRecord(*r).derive(std::uint32_t(r->index)).publicKey(),
                  testRoot().derivePath((path + QStringLiteral("/1/3")).toStdString()).publicKey())
            << c.name;
    }
    // A seeded wallet keeps naming each account by purpose, coin and index whatever its stored path.
    const auto seeded = engine({.path = QStringLiteral("m/84'/0'/6'")});
    EXPECT_EQ(seeded->accountDerivationPathForRecord(*record(BitcoinAddressType::p2wpkh, 1, false)),
              QStringLiteral("m/84'/0'/1'"));
    // A watch-only wallet filed without a path keeps the form it had.
    const auto unfiled = engine({.seeded = false, .xpub = xpubAt("m/84'/0'/0'")});
    EXPECT_EQ(unfiled->accountDerivationPathForRecord(*record(BitcoinAddressType::p2wpkh, 0, false)),
              QStringLiteral("m/84'/0'/0'"));
}

TEST_F(EngineKeysTest, ARecordSignsWithItsAccountChainOrTheAccountKeysOwn) {
    auto w = engine({.path = QStringLiteral("m/84'/0'/0'")});
    const auto childOf = [&](const AddressRecordPtr& r) {
        return w->hdForAddressRecord(*r).derive(std::uint32_t(r->index)).publicKey();
    };
    EXPECT_EQ(childOf(record(BitcoinAddressType::p2tr, 0, true)),
              testRoot().derivePath("m/86'/0'/0'/1/3").publicKey());
    EXPECT_EQ(childOf(record(BitcoinAddressType::p2pkh, 0, false)),
              testRoot().derivePath("m/44'/0'/0'/0/3").publicKey());
    // A legacy record, and a record of an account not prepared, use children 0/1 of the account key.
    EXPECT_EQ(childOf(record(BitcoinAddressType::p2tr, 0, true, true)),
              testRoot().derivePath("m/84'/0'/0'/1/3").publicKey());
    EXPECT_EQ(childOf(record(BitcoinAddressType::p2wpkh, 7, false)),
              testRoot().derivePath("m/84'/0'/0'/0/3").publicKey());
}

TEST_F(EngineKeysTest, KeysOfSeededAndWatchOnlyWallets) {
    // The published BIP-86 account key of the test seed.
    const QString bip86 =
        QStringLiteral("xpub6BgBgsespWvERF3LHQu6CnqdvfEvtMcQjYrcRzx53QJjSxarj2afYWcLteoGVky7D3U"
                       "KDP9QyrLprQ3VCECoY49yfdDEHGCtMMj92pReUsQ");
    const HdNode root =
        HdNode::parse("xpub661MyMwAqRbcFkPHucMnrGNzDwb6teAX1RbKQmqtEF8kK3Z7LZ59qafCjB9eCRLiTVG3u"
                      "xBxgKvRgbubRhqSKXnGGb1aoaqLrpMBDrVxga8");
    const auto seeded = engine({.network = &btc::litecoinMainnet(),
                                .type = WalletType::litecoin,
                                .path = QStringLiteral("m/86'/0'/0'")});
    const BitcoinWalletKeys k = seeded->keys();
    EXPECT_EQ(k.xpub, bip86);
    EXPECT_EQ(k.masterFingerprint,
              QString::number(root.fingerprint(), 16).rightJustified(8, QLatin1Char('0')));
    // The chain key is account 0's P2WPKH receive chain (m/84'/2'/0'/0 on Litecoin).
    const HdNode chain = testRoot().derivePath("m/84'/2'/0'/0");
    EXPECT_EQ(k.publicKey, QString::fromStdString(qvcommon::toHex(chain.publicKey())));
    EXPECT_EQ(k.privateKey, QString::fromStdString(qvcommon::toHex(chain.privateKey())));
    const auto wif = qvcommon::base58CheckDecode(k.wif.toStdString());
    ASSERT_EQ(wif.size(), 34u);
    EXPECT_EQ(wif.front(), btc::litecoinMainnet().wifVersion);
    EXPECT_EQ(wif.back(), 0x01);
    EXPECT_EQ(qvcommon::toHex({wif.data() + 1, 32}), k.privateKey.toStdString());
    EXPECT_EQ(k.toJson().keys(),
              (QStringList{"masterFingerprint", "privateKey", "publicKey", "wif", "xpub"}));

    const auto watch = engine({.seeded = false, .xpub = bip86});
    const BitcoinWalletKeys w = watch->keys();
    EXPECT_TRUE(w.wif.isEmpty());
    EXPECT_TRUE(w.privateKey.isEmpty());
    EXPECT_TRUE(w.masterFingerprint.isEmpty());
    EXPECT_EQ(w.xpub, bip86);
    EXPECT_EQ(w.publicKey,
              QString::fromStdString(qvcommon::toHex(testRoot().derivePath("m/86'/0'/0'/0").publicKey())));
    EXPECT_FALSE(watch->hasAccountsSupport());
    const WalletKeysData data = watch->walletKeysData();
    EXPECT_EQ(data.xPub, bip86);
    EXPECT_FALSE(data.mnemonic);
}

TEST_F(EngineKeysTest, OwnAddressesLeaveMwebOut) {
    makeWallet(btc::litecoinMainnet(), WalletType::litecoin);
    const auto own = receive(BitcoinAddressType::p2wpkh);
    ASSERT_TRUE(own);
    BitcoinAddressRecord::Options o;
    o.accountIndex = 0;
    const QString mwebText =
        QStringLiteral("ltcmweb1qq0yq03ewm830ugmkkvrvjmyyeslcpwk8ayd7k27qx63sryy6kx3ksqm3k6"
                       "jd24ld3r5dp5lzx7rm7uyxfujf8sn7v4nlxeqwrcq6k6xxwqdc6tl3");
    book->addAddresses(
        {std::make_shared<BitcoinAddressRecord>(mwebText, 0, nullptr, BitcoinAddressType::mweb, o)});
    ASSERT_TRUE(
        std::ranges::any_of(book->allAddresses(), [&](const auto& r) { return r->address == mwebText; }));
    const auto set = wallet->addressesSet();
    EXPECT_TRUE(set.contains(own->address));
    EXPECT_FALSE(set.contains(mwebText));
    EXPECT_FALSE(wallet->addressesSetByAccount().at(0).contains(mwebText));
    const auto script = btc::outputScriptOfAddress(own->address.toStdString(), btc::litecoinMainnet());
    EXPECT_TRUE(
        wallet->isMine(QByteArray(reinterpret_cast<const char*>(script.data()), qsizetype(script.size()))));
    EXPECT_FALSE(wallet->isMine(QByteArray::fromHex("6a0568656c6c6f")));
    EXPECT_EQ(wallet->networkDustAmount(), BigInt(546));
}

// The engine keeps its own-address set between checks; addresses that discovery adds afterwards
// still count.
TEST_F(EngineKeysTest, AnAddressFoundByDiscoveryCountsAsMine) {
    makeWallet();
    const auto scriptOf = [](const QString& address) {
        const auto script = btc::outputScriptOfAddress(address.toStdString(), btc::bitcoinMainnet());
        return QByteArray(reinterpret_cast<const char*>(script.data()), qsizetype(script.size()));
    };
    std::vector<AddressRecordPtr> branch;
    for (const auto& r : book->addressRecords.values())
        if (r->type == BitcoinAddressType::p2wpkh && !r->isHidden && r->accountIndex == 0)
            branch.push_back(r);
    ASSERT_FALSE(branch.empty());
    const int last = branch.back()->index;
    EXPECT_TRUE(wallet->isMine(scriptOf(branch.back()->address)));

    // History on the branch's last address asks for one more run.
    runTask(book->discoverAddresses(
        branch, false,
        [last](AddressRecordPtr r) -> QCoro::Task<std::optional<QString>> {
            co_return r->index == last ? std::optional<QString>(r->address) : std::nullopt;
        },
        0, false, BitcoinAddressType::p2wpkh));
    ASSERT_GT(branch.back()->index, last);
    for (const auto& r : branch)
        EXPECT_TRUE(wallet->isMine(scriptOf(r->address))) << r->index;
}

} // namespace
} // namespace qv::test
