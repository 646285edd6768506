// The Litecoin wallet and its service on a temporary application directory: the MWEB switch and keys,
// MWEB addresses and change, fees, sends to MWEB recipients, signed messages, and create, restore,
// open, rename and remove with the MWEB box and the daemon's files.

#include "core/mweb_utxo.h"
#include "core/transaction_exceptions.h"
#include "core/unspent_coins_info.h"
#include "core/wallet_directories.h"
#include "core/wallet_info.h"
#include "core/wallet_keys_file.h"
#include "core_services/native_utils.h"
#include "core_services/xchacha20_file_utils.h"
#include "wallets/bitcoin/addresses/bitcoin_receive_page_option.h"
#include "wallets/bitcoin/engine/electrum_wallet_credentials.h"
#include "wallets/bitcoin/hardware/bitcoin_hardware_wallet_service.h"
#include "wallets/bitcoin/litecoin/litecoin_wallet_service.h"
#include "wallets/bitcoin/spend/bitcoin_spend_exceptions.h"
#include "wallets/bitcoin/tx/address_script.h"

#include "address_book_test_support.h"
#include "run_task.h"
#include "test_electrum_wallet.h"

#include <boxstore/box.h>
#include <qvcommon/bip32.h>
#include <qvcommon/bip39.h>
#include <qvcommon/encoding.h>
#include <qvcommon/mweb_address.h>
#include <qvcommon/mweb_store_files.h>
#include <qvcommon/random.h>
#include <qvcommon/secp256k1.h>

#include <QDir>
#include <QFile>

namespace qv {
namespace {

using test::runTask;

const char* const kAbandon =
    "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about";
const QString kScanHex = QStringLiteral("4f8c2e1d0a9b7c6e5d4c3b2a19080706f5e4d3c2b1a09f8e7d6c5b4a39281716");
const QString kSpendSecretHex =
    QStringLiteral("1b2c3d4e5f60718293a4b5c6d7e8f90112233445566778899aabbccddeeff001");

QString spendPubHex() {
    return QString::fromStdString(qvcommon::toHex(
        qvcommon::secp256k1::publicKeyFromPrivate(qvcommon::fromHex(kSpendSecretHex.toStdString()))));
}

// The BIP-84 Litecoin account key of the "abandon" phrase, public only.
QString abandonAccountXpub() {
    return QString::fromStdString(
        HdNode::fromSeed(qvcommon::bip39::toSeed(kAbandon)).derivePath("m/84'/2'/0'").neutered().toXpub());
}

class LitecoinWalletTest : public test::AddressBookTest {
protected:
    void SetUp() override {
        AddressBookTest::SetUp();
        qvbox::BoxStore::setWarningHandler([](const std::string&) {});
        boxes = std::make_shared<qvbox::BoxStore>(m_dir.filePath(QStringLiteral("boxes")).toStdString());
        boxes->registerAdapter(std::make_shared<UnspentCoinsInfoAdapter>());
        boxes->registerAdapter(std::make_shared<MwebUtxoAdapter>());
        unspent = boxes->openBox("Unspent");
        coins = std::make_shared<UnspentCoinsStore>(unspent);
        daemonDir = m_dir.filePath(QStringLiteral("support"));
        service = std::make_unique<LitecoinWalletService>(unspent, false, boxes, daemonDir);
        // The shell's side of the random source that new Electrum seeds are drawn from.
        setAppMessenger(&messenger);
        shell.setMethodCallHandler([](const channels::MethodCall& call, channels::MethodResult result) {
            const auto bytes =
                qvcommon::secureRandom(std::size_t(call.arguments.toMap().value("count").toInt()));
            result.success(QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())));
        });
    }
    void TearDown() override {
        for (auto& w : wallets)
            runTask(w->close(false));
        wallets.clear();
        service.reset();
        coins.reset();
        unspent.reset();
        boxes.reset();
        setAppMessenger(nullptr);
        AddressBookTest::TearDown();
    }

    std::shared_ptr<WalletInfo> infoFor(const QString& name, bool hardware = false) {
        auto info =
            WalletInfo::external(WalletBase::idFor(name, WalletType::litecoin), name, WalletType::litecoin,
                                 false, 0, QDateTime::currentDateTime(), QString(), QString(), false);
        if (hardware)
            info->hardwareWalletType = HardwareWalletType::ledger;
        return info;
    }
    std::shared_ptr<LitecoinWallet> keep(std::shared_ptr<WalletBase> w) {
        auto wallet = std::dynamic_pointer_cast<LitecoinWallet>(w);
        EXPECT_TRUE(wallet);
        if (wallet)
            wallets.push_back(wallet);
        return wallet;
    }
    std::shared_ptr<LitecoinWallet> create(const QString& name,
                                           std::optional<QString> mnemonic = std::nullopt,
                                           DerivationType type = DerivationType::bip39,
                                           std::optional<int> words = std::nullopt) {
        auto c =
            std::make_shared<BitcoinNewWalletCredentials>(name, mnemonic, QStringLiteral("pw"), std::nullopt);
        c->walletInfo = infoFor(name);
        c->seedPhraseLength = words;
        c->derivationInfo->derivationType = type;
        c->derivationInfo->derivationPath =
            type == DerivationType::bip39 ? QStringLiteral("m/84'/2'/0'") : QStringLiteral("m/0'");
        return keep(runTask(service->create(c, false)));
    }
    std::shared_ptr<LitecoinWallet> fromKeys(const QString& name, QString scan, QString spend, bool testnet) {
        auto c = std::make_shared<LitecoinWalletFromKeysCredentials>(
            name, QStringLiteral("pw"), abandonAccountXpub(), std::move(scan), std::move(spend));
        c->walletInfo = infoFor(name);
        return keep(runTask(service->restoreFromKeys(c, testnet)));
    }
    // A wallet built directly, not saved: what the switch and key rules are read from.
    std::shared_ptr<LitecoinWallet> built(LitecoinWalletParams p, const QString& name) {
        p.engine.walletInfo = infoFor(name);
        p.engine.derivationInfo = p.engine.walletInfo->getDerivationInfo();
        p.engine.derivationInfo->derivationType = DerivationType::bip39;
        p.engine.derivationInfo->derivationPath = QStringLiteral("m/84'/2'/0'");
        p.engine.encryptionFileUtils = files;
        p.engine.unspentCoinsInfo = coins;
        p.boxStore = boxes;
        auto wallet = std::make_shared<LitecoinWallet>(std::move(p));
        wallets.push_back(wallet);
        return wallet;
    }
    static LitecoinWalletParams seeded(std::optional<bool> alwaysScan) {
        LitecoinWalletParams p;
        p.engine.seedBytes = qvcommon::bip39::toSeed(kAbandon);
        p.engine.mnemonic = QString::fromLatin1(kAbandon);
        p.engine.alwaysScan = alwaysScan;
        return p;
    }
    static LitecoinWalletParams watchOnly(std::optional<QString> scan, std::optional<QString> spend,
                                          std::optional<bool> alwaysScan) {
        LitecoinWalletParams p;
        p.engine.xpub = abandonAccountXpub();
        p.scanSecretOverride = std::move(scan);
        p.spendPubkeyOverride = std::move(spend);
        p.engine.alwaysScan = alwaysScan;
        return p;
    }
    static std::vector<QString> mwebTexts(LitecoinWallet& w) {
        std::vector<QString> out;
        for (const auto& r : w.walletAddresses().mwebAddressRecords.values())
            out.push_back(r->address);
        return out;
    }
    static std::shared_ptr<const TransactionCredentials>
    payTo(const QString& address, qint64 amount, std::optional<QString> extracted = std::nullopt) {
        auto c = std::make_shared<BitcoinTransactionCredentials>();
        const bool parsed = extracted.has_value();
        c->outputs.push_back(OutputInfo{Money(amount, walletTypeToCryptoCurrency(WalletType::litecoin)),
                                        address,
                                        std::move(extracted),
                                        false,
                                        parsed,
                                        {},
                                        {}});
        c->priority = &LitecoinTransactionPriority::slow();
        return c;
    }

    std::shared_ptr<qvbox::BoxStore> boxes;
    std::shared_ptr<qvbox::Box> unspent;
    std::shared_ptr<UnspentCoinsStore> coins;
    std::shared_ptr<test::MemoryFiles> files = std::make_shared<test::MemoryFiles>();
    QString daemonDir;
    std::unique_ptr<LitecoinWalletService> service;
    std::vector<std::shared_ptr<LitecoinWallet>> wallets;
    channels::LocalMessenger messenger;
    channels::MethodChannel shell{nativeUtilsChannelName, &messenger};
};

TEST_F(LitecoinWalletTest, MwebIsOnOnlyWhenAskedAndTheKeysAreThere) {
    struct Case {
        const char* name;
        LitecoinWalletParams params;
        bool on;
    };
    Case cases[] = {
        {"seed, not asked", seeded(std::nullopt), false},
        {"seed, asked", seeded(true), true},
        {"seed, asked off", seeded(false), false},
        {"keys, both overrides, asked", watchOnly(kScanHex, spendPubHex(), true), true},
        {"keys, both overrides, not asked", watchOnly(kScanHex, spendPubHex(), std::nullopt), false},
        {"keys, scan secret only, asked", watchOnly(kScanHex, std::nullopt, true), false},
        {"keys, spend key only, asked", watchOnly(std::nullopt, spendPubHex(), true), false},
    };
    int n = 0;
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto w = built(std::move(c.params), QStringLiteral("switch%1").arg(n++));
        EXPECT_EQ(w->mwebEnabled(), c.on);
        EXPECT_EQ(w->litecoinAddresses().mwebEnabled, c.on);
    }
}

TEST_F(LitecoinWalletTest, MwebKeysComeFromTheSeedOrTheOverridesAndOnlyOverridesAreKept) {
    const HdNode mwebRoot = HdNode::fromSeed(qvcommon::bip39::toSeed(kAbandon)).derivePath("m/1000'");
    auto seededWallet = built(seeded(std::nullopt), QStringLiteral("seeded"));
    EXPECT_EQ(qvcommon::toHex(seededWallet->scanSecret()),
              qvcommon::toHex(mwebRoot.derivePath("m/0'").privateKey()));
    EXPECT_EQ(qvcommon::toHex(seededWallet->spendSecret()),
              qvcommon::toHex(mwebRoot.derivePath("m/1'").privateKey()));
    const WalletKeysData keys = seededWallet->walletKeysData();
    EXPECT_EQ(keys.mnemonic, QString::fromLatin1(kAbandon));
    EXPECT_FALSE(keys.privateKey);
    EXPECT_FALSE(keys.altMnemonic);
    EXPECT_FALSE(keys.scanSecret);
    EXPECT_FALSE(keys.spendPubkey);

    // A wallet of keys: the scan secret is the override's, the spend secret is none (zeros).
    auto keyed = built(watchOnly(kScanHex, spendPubHex(), std::nullopt), QStringLiteral("keyed"));
    EXPECT_EQ(QString::fromStdString(qvcommon::toHex(keyed->scanSecret())), kScanHex);
    EXPECT_EQ(keyed->spendSecret(), qvcommon::SecureBytes(32, 0));
    EXPECT_EQ(keyed->walletKeysData().scanSecret, kScanHex);
    EXPECT_EQ(keyed->walletKeysData().spendPubkey, spendPubHex());

    auto bare = built(watchOnly(std::nullopt, std::nullopt, std::nullopt), QStringLiteral("bare"));
    EXPECT_EQ(bare->scanSecret(), qvcommon::SecureBytes(32, 0));
}

TEST_F(LitecoinWalletTest, FeeRatesAreFixedPerLitecoinPriority) {
    auto w = built(seeded(std::nullopt), QStringLiteral("fees"));
    const std::pair<const TransactionPriority*, int> cases[] = {
        {&LitecoinTransactionPriority::slow(), 1},  {&LitecoinTransactionPriority::medium(), 2},
        {&LitecoinTransactionPriority::fast(), 3},  {&BitcoinTransactionPriority::fast(), 0},
        {&BitcoinTransactionPriority::custom(), 0},
    };
    for (const auto& [priority, rate] : cases) {
        SCOPED_TRACE(priority->title().toStdString());
        EXPECT_EQ(w->priorityFeeRate(*priority), rate);
    }
}

TEST_F(LitecoinWalletTest, MwebAddressesFollowTheIndexConventionAndAreDerivedOnce) {
    auto w = built(watchOnly(kScanHex, spendPubHex(), true), QStringLiteral("indexes"));
    runTask(w->init());
    auto& book = w->litecoinAddresses();
    // Up to and including index 20 at start.
    const auto texts = mwebTexts(*w);
    ASSERT_EQ(texts.size(), 21u);
    const qvcommon::Bytes scan = qvcommon::fromHex(kScanHex.toStdString());
    const qvcommon::Bytes spend = qvcommon::fromHex(spendPubHex().toStdString());
    for (std::uint32_t i : {0u, 1u, 20u})
        EXPECT_EQ(texts[i].toStdString(),
                  qvcommon::mweb::encodeStealthAddress(
                      "ltcmweb", qvcommon::mweb::stealthAddressPayload(scan, spend, i)));
    for (const auto& r : book.mwebAddressRecords.values()) {
        EXPECT_EQ(r->type, BitcoinAddressType::mweb);
        EXPECT_EQ(r->isHidden, r->index == 0);
    }

    // Element 0 is the change address; receive index i is element i + 1; regular types are P2WPKH.
    const HdNode& receive = book.mainHdByAccount.at(0).at(BitcoinAddressType::p2wpkh);
    const HdNode account = HdNode::fromSeed(qvcommon::bip39::toSeed(kAbandon)).derivePath("m/84'/2'/0'");
    EXPECT_EQ(book.getAddress(BitcoinAddressType::mweb, account.derive(1).neutered(), 7), texts[0]);
    EXPECT_EQ(book.getAddress(BitcoinAddressType::mweb, receive, 4), texts[5]);
    EXPECT_EQ(book.getAddress(BitcoinAddressType::mweb, receive, 400), QString());
    EXPECT_EQ(book.getAddress(BitcoinAddressType::p2pkh, receive, 3),
              book.getAddress(BitcoinAddressType::p2wpkh, receive, 3));
    EXPECT_TRUE(book.getAddress(BitcoinAddressType::p2tr, receive, 3).startsWith(QLatin1String("ltc1q")));
    EXPECT_EQ(runTask(book.getAddressAsync(BitcoinAddressType::mweb, receive, 30)),
              QString::fromStdString(qvcommon::mweb::encodeStealthAddress(
                  "ltcmweb", qvcommon::mweb::stealthAddressPayload(scan, spend, 31))));

    // Two callers at once derive each index once.
    auto first = book.ensureMwebAddressUpToIndexExists(60);
    auto second = book.ensureMwebAddressUpToIndexExists(50);
    runTask(std::move(second));
    runTask(std::move(first));
    const auto all = mwebTexts(*w);
    ASSERT_EQ(all.size(), 61u);
    EXPECT_EQ(QSet<QString>(all.begin(), all.end()).size(), 61);
    EXPECT_EQ(book.mwebAddrs(), all);
    EXPECT_EQ(book.receivePageOptions(), QList<ReceivePageOption>{BitcoinReceivePageOption::standard});
}

TEST_F(LitecoinWalletTest, NoMwebAddressWithoutBothKeysOrOnADevice) {
    auto oneKey = built(watchOnly(kScanHex, std::nullopt, std::nullopt), QStringLiteral("one"));
    runTask(oneKey->init());
    EXPECT_TRUE(mwebTexts(*oneKey).empty());
    EXPECT_EQ(
        oneKey->litecoinAddresses().getAddress(
            BitcoinAddressType::mweb, oneKey->litecoinAddresses().mainHdByAccount.at(0).begin()->second, 0),
        QString());

    LitecoinWalletParams device = watchOnly(kScanHex, spendPubHex(), std::nullopt);
    // A device hands over its account key in Litecoin's own version.
    device.engine.xpub = QString::fromStdString(HdNode::fromSeed(qvcommon::bip39::toSeed(kAbandon))
                                                    .derivePath("m/84'/2'/0'")
                                                    .neutered()
                                                    .toXpub(btc::kLitecoinXpubVersion));
    device.engine.walletInfo = infoFor(QStringLiteral("device"), true);
    device.engine.derivationInfo = device.engine.walletInfo->getDerivationInfo();
    device.engine.encryptionFileUtils = files;
    device.engine.unspentCoinsInfo = coins;
    auto onDevice = std::make_shared<LitecoinWallet>(std::move(device));
    wallets.push_back(onDevice);
    runTask(onDevice->init());
    EXPECT_TRUE(mwebTexts(*onDevice).empty());
}

TEST_F(LitecoinWalletTest, ChangeIsMwebOnlyWhenMwebCoinsMayBeSpent) {
    auto w = built(seeded(true), QStringLiteral("change"));
    runTask(w->init());
    auto& book = w->litecoinAddresses();
    const QString mwebChange = book.mwebAddrs().front();
    auto regularCoin =
        std::make_shared<BitcoinUnspent>(book.receiveAddressRecords.at(0), QString(64, 'a'), 5000, 0);
    auto mwebCoin =
        std::make_shared<BitcoinUnspent>(book.mwebAddressRecords.at(3), QString(64, 'b'), 5000, 3);
    auto frozenMweb =
        std::make_shared<BitcoinUnspent>(book.mwebAddressRecords.at(4), QString(64, 'c'), 5000, 4);
    frozenMweb->setIsFrozen(true);
    const std::vector<std::shared_ptr<BitcoinUnspent>> regular{regularCoin};
    const std::vector<std::shared_ptr<BitcoinUnspent>> withMweb{regularCoin, mwebCoin};
    const std::vector<std::shared_ptr<BitcoinUnspent>> frozenOnly{regularCoin, frozenMweb};
    struct Case {
        const char* name;
        bool mwebOn;
        const std::vector<std::shared_ptr<BitcoinUnspent>>* inputs;
        bool outputs;
        UnspentCoinType type;
        bool mweb;
    };
    const Case cases[] = {
        {"MWEB input", true, &withMweb, true, UnspentCoinType::any, true},
        {"regular inputs", true, &regular, true, UnspentCoinType::any, false},
        {"frozen MWEB input", true, &frozenOnly, true, UnspentCoinType::any, false},
        {"nothing given", true, nullptr, false, UnspentCoinType::any, true},
        {"inputs without outputs", true, &regular, false, UnspentCoinType::any, true},
        {"non-MWEB coins", true, &withMweb, true, UnspentCoinType::nonMweb, false},
        {"MWEB off", false, &withMweb, true, UnspentCoinType::any, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        book.mwebEnabled = c.mwebOn;
        const AddressRecordPtr change = runTask(book.getChangeAddress(c.inputs, c.outputs, c.type));
        ASSERT_TRUE(change);
        if (c.mweb) {
            EXPECT_EQ(change->address, mwebChange);
            EXPECT_EQ(change->type, BitcoinAddressType::mweb);
            EXPECT_EQ(change->index, 0);
        } else {
            EXPECT_EQ(change->type, BitcoinAddressType::p2wpkh);
            EXPECT_TRUE(change->isHidden);
        }
    }

    // Without MWEB addresses the change falls back to a regular one.
    auto bare = built(watchOnly(std::nullopt, std::nullopt, std::nullopt), QStringLiteral("bare"));
    runTask(bare->init());
    bare->litecoinAddresses().mwebEnabled = true;
    const auto fallback =
        runTask(bare->litecoinAddresses().getChangeAddress(nullptr, false, UnspentCoinType::any));
    EXPECT_EQ(fallback->type, BitcoinAddressType::p2wpkh);
}

TEST_F(LitecoinWalletTest, PayingAnMwebAddressFailsBeforeAnyCoinIsChosen) {
    const QString mweb = QStringLiteral("ltcmweb1qqfake");
    struct Case {
        const char* name;
        bool mwebOn;
        QString address;
        std::optional<QString> extracted;
        const char* text;
    };
    const Case cases[] = {
        {"MWEB off", false, mweb, std::nullopt, kMwebNotEnabledText},
        {"MWEB on", true, mweb, std::nullopt, kMwebUnavailableText},
        {"capitals", true, QStringLiteral("LTCMWEB1QQFAKE"), std::nullopt, kMwebUnavailableText},
        {"extracted from a name", true, QStringLiteral("alice@example.com"), mweb, kMwebUnavailableText},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto w = built(seeded(c.mwebOn), QStringLiteral("pay%1").arg(n++));
        try {
            runTask(w->createTransaction(payTo(c.address, 10000, c.extracted)));
            ADD_FAILURE() << "built";
        } catch (const QovaException& e) {
            EXPECT_EQ(e.message(), QLatin1String(c.text));
        }
    }
}

TEST_F(LitecoinWalletTest, SignedMessagesUseTheLitecoinPrefixAndVerifyInBothForms) {
    auto w = built(seeded(std::nullopt), QStringLiteral("signer"));
    runTask(w->init());
    const auto& book = w->walletAddresses();
    AddressRecordPtr receive, change;
    for (const auto& r : book.allAddresses()) {
        if (r->type != BitcoinAddressType::p2wpkh)
            continue;
        if (!r->isHidden && !receive)
            receive = r;
        if (r->isHidden && r->index == 2)
            change = r;
    }
    ASSERT_TRUE(receive && change);
    const QString message = QStringLiteral("Litecoin says hello");
    const QString sig = runTask(w->signMessage(message, receive->address));
    EXPECT_EQ(runTask(w->signMessage(message, receive->address)), sig);
    EXPECT_TRUE(runTask(w->verifyMessage(message, sig, receive->address)));
    const QByteArray raw = QByteArray::fromBase64(sig.toLatin1());
    ASSERT_EQ(raw.size(), 65);
    EXPECT_GE(std::uint8_t(raw[0]), 31);
    EXPECT_LE(std::uint8_t(raw[0]), 34);
    EXPECT_TRUE(runTask(w->verifyMessage(message, QString::fromLatin1(raw.toHex()), receive->address)));
    // The Bitcoin prefix gives another digest.
    const auto key = w->accountHD().derive(0).derive(std::uint32_t(receive->index));
    const qvcommon::Bytes bitcoinSig =
        btc::signMessage(message.toStdString(), key.privateKey(), btc::OutputKind::p2wpkh);
    EXPECT_FALSE(runTask(w->verifyMessage(
        message,
        QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(bitcoinSig.data()), 65).toBase64()),
        receive->address)));
    // A change address signs with the change chain.
    const QString changeSig = runTask(w->signMessage(message, change->address));
    EXPECT_TRUE(runTask(w->verifyMessage(message, changeSig, change->address)));
    EXPECT_FALSE(runTask(w->verifyMessage(message, changeSig, receive->address)));
    // The signature names no address: another key's P2PKH address does not verify it.
    const QString otherP2pkh = QString::fromStdString(btc::encodeAddress(
        btc::p2pkhOfKey(w->accountHD().derive(0).derive(9).publicKey()), btc::litecoinMainnet()));
    EXPECT_FALSE(runTask(w->verifyMessage(message, sig, otherP2pkh)));

    try {
        runTask(w->verifyMessage(message, QStringLiteral("00ff"), receive->address));
        ADD_FAILURE() << "verified";
    } catch (const ArgumentException& e) {
        EXPECT_EQ(e.message(),
                  "litecoin signature must be 64 bytes without recover-id or 65 bytes with recover-id");
    }
    EXPECT_THROW(runTask(w->signMessage(message, QStringLiteral("ltc1qnotmine"))), ArgumentException);

    auto watch = built(watchOnly(kScanHex, spendPubHex(), std::nullopt), QStringLiteral("watch"));
    try {
        runTask(watch->signMessage(message, std::nullopt));
        ADD_FAILURE() << "signed";
    } catch (const QovaException& e) {
        EXPECT_EQ(e.message(), "Public-only deterministic keys have no private half");
    }
}

TEST_F(LitecoinWalletTest, NewWalletsStartWithMwebOffAndReopenWithTheirAddresses) {
    struct Case {
        const char* name;
        DerivationType type;
        std::optional<int> words;
        int expectedWords;
    };
    const Case cases[] = {
        {"twelve", DerivationType::bip39, 12, 12},
        {"twentyfour", DerivationType::bip39, 24, 24},
        {"electrum", DerivationType::electrum, std::nullopt, 24},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromLatin1(c.name);
        auto w = create(name, std::nullopt, c.type, c.words);
        ASSERT_TRUE(w);
        EXPECT_EQ(w->seed().split(' ').size(), c.expectedWords);
        EXPECT_FALSE(w->mwebEnabled());
        EXPECT_EQ(w->walletInfo()->network, QStringLiteral("litecoinMainnet"));
        EXPECT_TRUE(WalletKeysFile::hasKeysFile(name, WalletType::litecoin));
        EXPECT_TRUE(boxes->boxExists(mwebUtxoBoxName(name).toStdString()));
        const auto mweb = mwebTexts(*w);
        ASSERT_EQ(mweb.size(), 21u);
        EXPECT_TRUE(mweb.front().startsWith(QLatin1String("ltcmweb1")));
        EXPECT_TRUE(w->walletAddresses().address().startsWith(QLatin1String("ltc1q")));
        const QString seed = w->seed();
        runTask(w->close(false));
        wallets.clear();

        auto reopened = keep(runTask(service->openWallet(name, QStringLiteral("pw"))));
        EXPECT_EQ(reopened->seed(), seed);
        EXPECT_EQ(mwebTexts(*reopened), mweb);
    }
}

TEST_F(LitecoinWalletTest, RestoresFromSeedsAndKeysAndRefusesAnythingElse) {
    auto c = std::make_shared<BitcoinRestoreWalletFromSeedCredentials>(
        QStringLiteral("restored"), QString::fromLatin1(kAbandon), QStringLiteral("pw"),
        DerivationType::bip39, QStringLiteral("m/84'/2'/0'"), std::nullopt);
    c->walletInfo = infoFor(c->name);
    auto restored = keep(runTask(service->restoreFromSeed(c, false)));
    EXPECT_EQ(restored->xpub(), abandonAccountXpub());

    auto bad = std::make_shared<BitcoinRestoreWalletFromSeedCredentials>(
        QStringLiteral("bad"), QStringLiteral("not a seed at all"), QStringLiteral("pw"),
        DerivationType::bip39, QStringLiteral("m/84'/2'/0'"), std::nullopt);
    bad->walletInfo = infoFor(bad->name);
    try {
        runTask(service->restoreFromSeed(bad, false));
        ADD_FAILURE() << "restored";
    } catch (const LitecoinMnemonicIsIncorrectException& e) {
        EXPECT_EQ(
            e.message(),
            "Litecoin mnemonic has incorrect format. Mnemonic should contain 24 words separated by space.");
    }

    // From keys on the test network: watch-only, MWEB off, its MWEB addresses in the test form.
    auto keyed = fromKeys(QStringLiteral("keyed"), kScanHex, spendPubHex(), true);
    EXPECT_EQ(keyed->walletInfo()->network, QStringLiteral("litecoinTestnet"));
    EXPECT_FALSE(keyed->hasPrivateKeys());
    EXPECT_FALSE(keyed->mwebEnabled());
    ASSERT_FALSE(mwebTexts(*keyed).empty());
    EXPECT_TRUE(mwebTexts(*keyed).front().startsWith(QLatin1String("tmweb1")));
    const WalletKeysData stored = runTask(WalletKeysFile::readKeysFile(
        QStringLiteral("keyed"), WalletType::litecoin, QStringLiteral("pw"), encryptionFileUtilsFor(false)));
    EXPECT_EQ(stored.scanSecret, kScanHex);
    EXPECT_EQ(stored.spendPubkey, spendPubHex());
}

TEST_F(LitecoinWalletTest, AnUnknownDerivationWithoutAnElectrumPathOpensAsBip84) {
    auto w = create(QStringLiteral("repair"), QString::fromLatin1(kAbandon), DerivationType::bip39);
    runTask(w->close(false));
    wallets.clear();
    auto info = WalletInfo::get(QStringLiteral("repair"), WalletType::litecoin);
    ASSERT_TRUE(info);
    info->getDerivationInfo()->derivationType = DerivationType::unknown;
    info->getDerivationInfo()->save();
    auto reopened = keep(runTask(service->openWallet(QStringLiteral("repair"), QStringLiteral("pw"))));
    const auto derivation =
        WalletInfo::get(QStringLiteral("repair"), WalletType::litecoin)->getDerivationInfo();
    EXPECT_EQ(derivation->derivationType, DerivationType::bip39);
    EXPECT_EQ(derivation->derivationPath, QStringLiteral("m/84'/0'/0'"));
}

TEST_F(LitecoinWalletTest, RenameMovesTheMwebOutputsAndRemoveLeavesNoneBehind) {
    const auto utxo = [](const QString& id) {
        MwebUtxo u;
        u.height = 7;
        u.value = 12345;
        u.address = QStringLiteral("ltcmweb1qq");
        u.outputId = id;
        u.blockTime = 1700000000;
        return u;
    };
    auto w = create(QStringLiteral("a b c"));
    EXPECT_TRUE(w->mwebUtxosBox());
    w->mwebUtxosBox()->put(std::string("out1"), qvbox::Value::object(utxo(QStringLiteral("out1"))));
    runTask(w->close(false));
    wallets.clear();

    runTask(service->rename(QStringLiteral("a b c"), QStringLiteral("pw"), QStringLiteral("x y")));
    EXPECT_FALSE(boxes->boxExists("a_b_c_MwebUtxo"));
    ASSERT_TRUE(boxes->boxExists("x_y_MwebUtxo"));
    EXPECT_EQ(boxes->openBox("x_y_MwebUtxo")->keys(), std::vector<qvbox::Key>{std::string("out1")});
    // The same name changes nothing.
    runTask(service->rename(QStringLiteral("x y"), QStringLiteral("pw"), QStringLiteral("x y")));
    EXPECT_TRUE(boxes->boxExists("x_y_MwebUtxo"));

    // The daemon's store and log, and a file of someone else beside them.
    QDir().mkpath(daemonDir + QStringLiteral("/logs"));
    const QStringList daemonFiles{daemonDir + QStringLiteral("/store.lock"),
                                  daemonDir + QStringLiteral("/logs/debug.log")};
    const QString foreign = daemonDir + QStringLiteral("/logs/other.txt");
    for (const QString& path : daemonFiles + QStringList{foreign}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    keep(runTask(service->openWallet(QStringLiteral("x y"), QStringLiteral("pw"))));
    auto other = create(QStringLiteral("other"));
    for (auto& open : wallets)
        runTask(open->close(false));
    wallets.clear();

    // One of two: the daemon's files stay; the wallet's outputs go with it.
    runTask(service->remove(QStringLiteral("x y")));
    EXPECT_FALSE(boxes->boxExists("x_y_MwebUtxo"));
    for (const QString& path : daemonFiles)
        EXPECT_TRUE(QFile::exists(path)) << path.toStdString();
    auto again = create(QStringLiteral("x y"));
    EXPECT_EQ(again->mwebUtxosBox()->size(), 0u);
    runTask(again->close(false));
    wallets.clear();

    // The last ones: the daemon's files go, its folder and what is not its own stay.
    runTask(service->remove(QStringLiteral("x y")));
    runTask(service->remove(QStringLiteral("other")));
    for (const QString& path : daemonFiles)
        EXPECT_FALSE(QFile::exists(path)) << path.toStdString();
    EXPECT_TRUE(QFile::exists(foreign));
    EXPECT_TRUE(QDir(daemonDir).exists());

    EXPECT_THROW(runTask(service->remove(QStringLiteral("x y"))), WalletNotFoundException);
    EXPECT_THROW(LitecoinWalletService::deleteDaemonFiles(QStringLiteral("relative/dir")), ArgumentException);
    EXPECT_THROW(LitecoinWalletService::deleteDaemonFiles(QString()), ArgumentException);
}

} // namespace
} // namespace qv
