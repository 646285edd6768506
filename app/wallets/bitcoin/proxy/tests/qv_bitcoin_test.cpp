// The Bitcoin family's proxies over the Electrum engine: the guards, fee and address rules, the
// silent-payment and Lightning forwarding, the height look-up and derivation discovery against a
// litecoind-backed Electrum server.

#include "electrum/litecoind_chain_source.h"
#include "electrum_wallet_test_support.h"
#include "lightning/fake_lightning_sdk.h"
#include "litecoind_regtest.h"
#include "loopback_node.h"
#include "settings_test_support.h"
#include "stub_wallet.h"

#include "core/payjoin_session.h"
#include "core/unspent_coins_info.h"
#include "core_services/block_heights.h"
#include "core_services/payment_uri.h"
#include "proxies/proxy_globals.h"
#include "proxies/proxy_guards.h"
#include "proxies/wallet_service_table.h"
#include "send/lightning_username/lightning_username_bloc.h"
#include "settings/privacy_settings_view_model.h"
#include "settings/proxy_coins.h"
#include "wallets/bitcoin/addresses/bitcoin_receive_page_option.h"
#include "wallets/bitcoin/bitcoin/bitcoin_wallet.h"
#include "wallets/bitcoin/bitcoin/bitcoin_wallet_service.h"
#include "wallets/bitcoin/bitcoin_cash/bitcoin_cash_wallet_service.h"
#include "wallets/bitcoin/dogecoin/dogecoin_wallet_service.h"
#include "wallets/bitcoin/engine/electrum_transaction_info.h"
#include "wallets/bitcoin/hardware/bitcoin_hardware_wallet_service.h"
#include "wallets/bitcoin/lightning/lightning_wallet.h"
#include "wallets/bitcoin/litecoin/litecoin_wallet_service.h"
#include "wallets/bitcoin/proxy/bitcoin_proxy_registration.h"
#include "wallets/bitcoin/proxy/qv_bitcoin.h"
#include "wallets/bitcoin/proxy/qv_bitcoin_cash.h"
#include "wallets/bitcoin/proxy/qv_dogecoin.h"
#include "wallets/bitcoin/spend/bitcoin_transaction_credentials.h"
#include "wallets/bitcoin/tx/address_script.h"

#include <qvcommon/encoding.h>

#include <QTcpServer>
#include <QTcpSocket>

namespace qv {
namespace {

using test::runTask;

const QString kElectrumSegwitPhrase =
    QStringLiteral("wild father tree among universe such mobile favorite target dynamic credit identify");

class BitcoinProxyTest : public test::EngineFixture {
protected:
    QVBitcoin proxy;
    test::StubWallet foreign{test::walletInfoFor(QStringLiteral("other"), WalletType::monero), nullptr,
                             WalletType::monero, std::nullopt};
};

ElectrumTransactionInfo transactionWith(std::optional<QStringList> inputs, std::optional<QStringList> outputs,
                                        QJsonArray unspents = {}) {
    ElectrumTransactionInfo::Options options;
    options.inputAddresses = std::move(inputs);
    options.outputAddresses = std::move(outputs);
    options.unspents = std::move(unspents);
    return ElectrumTransactionInfo(WalletType::bitcoin, QStringLiteral("ab"),
                                   Money::zero(CryptoCurrency::deserialize(currency_raw::btc)), std::nullopt,
                                   TransactionDirection::incoming, false, QDateTime::currentDateTimeUtc(), 0,
                                   options);
}

TEST(BitcoinProxyGlobals, RegisteredOnceAndTheSameOnEveryRead) {
    registerBitcoinFamilyProxies();
    registerBitcoinFamilyProxies(); // a second start-up call changes nothing
    ASSERT_NE(bitcoin(), nullptr);
    EXPECT_NE(dynamic_cast<QVBitcoin*>(bitcoin()), nullptr);
    EXPECT_EQ(bitcoin(), bitcoin());
    EXPECT_NE(dogecoin(), nullptr);
    EXPECT_NE(bitcoinCash(), nullptr);
    EXPECT_EQ(monero(), nullptr);
    EXPECT_EQ(evm(), nullptr);
}

// The wallet-service table reaches the real services through the proxies; a type without one says so.
TEST(BitcoinFamilyServices, TheTableMakesEachFamilysService) {
    registerBitcoinFamilyProxies();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto boxes = test::openEngineBoxes(dir.filePath(QStringLiteral("boxes")));
    const WalletServiceInputs in{boxes->openBox("Unspent"), boxes->openBox("PayjoinSessions")};
    const auto btc = requireWalletServiceFor(WalletType::bitcoin, in);
    EXPECT_NE(dynamic_cast<BitcoinWalletService*>(btc.get()), nullptr);
    const auto doge = requireWalletServiceFor(WalletType::dogecoin, in);
    EXPECT_NE(dynamic_cast<DogeCoinWalletService*>(doge.get()), nullptr);
    const auto bch = requireWalletServiceFor(WalletType::bitcoinCash, in);
    EXPECT_NE(dynamic_cast<BitcoinCashWalletService*>(bch.get()), nullptr);
    EXPECT_NE(requireWalletServiceFor(WalletType::bitcoin, in), btc) << "a new service per request";
    try {
        requireWalletServiceFor(WalletType::monero, in);
        ADD_FAILURE() << "monero has no service here";
    } catch (const BadWalletTypeException& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("monero"))) << e.message().toStdString();
    }
    const auto ltc = requireWalletServiceFor(WalletType::litecoin, in);
    EXPECT_NE(dynamic_cast<LitecoinWalletService*>(ltc.get()), nullptr);
}

// The records carry what they are given and validate nothing; only Bitcoin's carry a derivation.
TEST(BitcoinFamilyCredentials, EachRecordCarriesItsInputs) {
    QVBitcoin btc;
    const auto fresh = std::dynamic_pointer_cast<BitcoinNewWalletCredentials>(
        btc.createBitcoinNewWalletCredentials(std::nullopt, "n", QStringLiteral("pp"), "pw"));
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->name, QStringLiteral("n"));
    EXPECT_EQ(fresh->password, QStringLiteral("pw"));
    EXPECT_EQ(fresh->passphrase, QStringLiteral("pp"));
    EXPECT_EQ(fresh->mnemonic, std::nullopt) << "the engine makes one";
    ASSERT_NE(fresh->derivationInfo, nullptr);
    EXPECT_EQ(fresh->derivationInfo->derivationType, std::nullopt);
    EXPECT_EQ(fresh->derivationInfo->derivationPath, std::nullopt);

    const auto seed = std::dynamic_pointer_cast<BitcoinRestoreWalletFromSeedCredentials>(
        btc.createBitcoinRestoreWalletFromSeedCredentials("m/84'/0'/0'/0", DerivationType::bip39,
                                                          "not checked", "r", std::nullopt, "pw"));
    ASSERT_NE(seed, nullptr);
    EXPECT_EQ(seed->mnemonic, QStringLiteral("not checked"));
    EXPECT_EQ(seed->passphrase, std::nullopt);
    EXPECT_EQ(seed->derivationInfo->derivationType, DerivationType::bip39);
    EXPECT_EQ(seed->derivationInfo->derivationPath, QStringLiteral("m/84'/0'/0'/0"));
    EXPECT_EQ(seed->derivationInfo->walletInfoDerivationInfoId, 0);
    EXPECT_EQ(seed->derivationInfo->address, QString());
    EXPECT_EQ(seed->derivationInfo->transactionsCount, 0);

    const auto keys = std::dynamic_pointer_cast<BitcoinWalletFromKeysCredentials>(
        btc.createBitcoinWalletFromKeys(HardwareWalletType::ledger, "k", "pw", "zpub-text"));
    ASSERT_NE(keys, nullptr);
    EXPECT_EQ(keys->xpub, QStringLiteral("zpub-text"));
    EXPECT_EQ(keys->hardwareWalletType, HardwareWalletType::ledger);
    EXPECT_EQ(keys->derivationInfo, nullptr);

    const HardwareAccountData account{"bc1qfirst", 2, "m/84'/0'/2'", "xpub-text"};
    const auto device = std::dynamic_pointer_cast<BitcoinRestoreWalletFromHardware>(
        btc.createBitcoinHardwareWalletCredentials(account, "h"));
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->hwAccountData, account);
    EXPECT_EQ(device->hardwareWalletType, std::nullopt) << "the caller sets it";
    const auto litecoinKeys =
        std::dynamic_pointer_cast<LitecoinWalletFromKeysCredentials>(btc.createLitecoinWalletFromKeys(
            HardwareWalletType::trezor, "l", "pw", "scan", "spend", "xpub-text"));
    ASSERT_NE(litecoinKeys, nullptr);
    EXPECT_EQ(litecoinKeys->name, QStringLiteral("l"));
    EXPECT_EQ(litecoinKeys->password, QStringLiteral("pw"));
    EXPECT_EQ(litecoinKeys->viewKey, QStringLiteral("xpub-text"));
    EXPECT_EQ(litecoinKeys->scanSecret, QStringLiteral("scan"));
    EXPECT_EQ(litecoinKeys->spendPubkey, QStringLiteral("spend"));
    EXPECT_EQ(litecoinKeys->hardwareWalletType, HardwareWalletType::trezor);

    QVDogeCoin doge;
    const auto dogeNew = std::dynamic_pointer_cast<DogeCoinNewWalletCredentials>(
        doge.createDogeCoinNewWalletCredentials(QStringLiteral("words"), "d", std::nullopt, "pw"));
    ASSERT_NE(dogeNew, nullptr);
    EXPECT_EQ(dogeNew->mnemonic, QStringLiteral("words"));
    EXPECT_EQ(dogeNew->derivationInfo, nullptr);
    const auto dogeSeed = std::dynamic_pointer_cast<DogeCoinRestoreWalletFromSeedCredentials>(
        doge.createDogeCoinRestoreWalletFromSeedCredentials("words", "d2", QStringLiteral("pp"), "pw"));
    ASSERT_NE(dogeSeed, nullptr);
    EXPECT_EQ(dogeSeed->name, QStringLiteral("d2"));
    EXPECT_EQ(dogeSeed->passphrase, QStringLiteral("pp"));

    QVBitcoinCash bch;
    const auto bchNew = std::dynamic_pointer_cast<BitcoinCashNewWalletCredentials>(
        bch.createBitcoinCashNewWalletCredentials(std::nullopt, "c", std::nullopt, "pw"));
    ASSERT_NE(bchNew, nullptr);
    EXPECT_EQ(bchNew->password, QStringLiteral("pw"));
    const auto bchSeed = std::dynamic_pointer_cast<BitcoinCashRestoreWalletFromSeedCredentials>(
        bch.createBitcoinCashRestoreWalletFromSeedCredentials("words", "c2", std::nullopt, "pw"));
    ASSERT_NE(bchSeed, nullptr);
    EXPECT_EQ(bchSeed->mnemonic, QStringLiteral("words"));
    EXPECT_EQ(bchSeed->derivationInfo, nullptr);
}

// Hard guards fail with a type error before the wallet is touched; soft ones give their neutral answer.
TEST_F(BitcoinProxyTest, GuardsByOperation) {
    const auto before = foreign.syncStatus.get();
    const std::vector<std::pair<const char*, std::function<void()>>> hard = {
        {"getFeeRate", [&] { proxy.getFeeRate(foreign, BitcoinTransactionPriority::fast()); }},
        {"getMaxCustomFeeRate", [&] { proxy.getMaxCustomFeeRate(foreign); }},
        {"feeAmountWithFeeRate", [&] { proxy.feeAmountWithFeeRate(foreign, 5, 1, 2); }},
        {"getEstimatedFeeWithFeeRate", [&] { proxy.getEstimatedFeeWithFeeRate(foreign, 5, 1000); }},
        {"updateFeeRates", [&] { runTask(proxy.updateFeeRates(foreign)); }},
        {"replaceByFee", [&] { runTask(proxy.replaceByFee(foreign, "ab", "10")); }},
        {"getSelectedAddressType", [&] { proxy.getSelectedAddressType(foreign); }},
        {"generateNewAddress", [&] { runTask(proxy.generateNewAddress(foreign, "x")); }},
        {"getSubAddresses", [&] { proxy.getSubAddresses(foreign); }},
        {"balanceForAccount", [&] { proxy.balanceForAccount(foreign, 0); }},
        {"getUnspents", [&] { proxy.getUnspents(foreign, UnspentCoinType::any); }},
        {"getSilentPaymentKeys", [&] { proxy.getSilentPaymentKeys(foreign); }},
        {"stopPayjoinSessions", [&] { proxy.stopPayjoinSessions(foreign); }},
        {"useLightning", [&] { proxy.useLightning(foreign); }},
        {"checkIfMempoolAPIIsEnabled", [&] { proxy.checkIfMempoolAPIIsEnabled(foreign); }},
    };
    for (const auto& [name, call] : hard) {
        SCOPED_TRACE(name);
        EXPECT_THROW(call(), ProxyTypeError);
    }
    EXPECT_EQ(foreign.syncStatus.get(), before);

    EXPECT_FALSE(proxy.isPayjoinAvailable(foreign));
    EXPECT_EQ(proxy.getPayjoinEndpoint(foreign), QString());
    EXPECT_EQ(proxy.getUnusedSegwitAddress(foreign), std::nullopt);
    EXPECT_EQ(proxy.getUnusedMwebAddress(foreign), std::nullopt);
    EXPECT_EQ(runTask(proxy.getUnusedSpakDepositAddress(foreign)), std::nullopt);

    // A priority of another family fails the same way.
    auto& wallet = makeWallet();
    EXPECT_THROW(proxy.getFeeAmountForPriority(wallet, MoneroTransactionPriority::fast(), 1, 2),
                 ProxyTypeError);
    EXPECT_THROW(
        proxy.bitcoinTransactionPriorityWithLabel(MoneroTransactionPriority::slow(), 3, std::nullopt),
        ProxyTypeError);
    // And a transaction of another family.
    TransactionInfo otherTx;
    EXPECT_THROW(proxy.txIsMweb(otherTx), ProxyTypeError);
}

TEST_F(BitcoinProxyTest, FeesFollowTheEnginesRates) {
    auto& wallet = makeWallet();
    wallet.feeRates = {3, 7, 12};
    EXPECT_EQ(proxy.getFeeRate(wallet, BitcoinTransactionPriority::medium()), 7);
    EXPECT_EQ(proxy.getFeeRate(wallet, BitcoinTransactionPriority::custom()), 0);
    EXPECT_EQ(proxy.getMaxCustomFeeRate(wallet), 120);
    // 12 × (2 × 68 + 3 × 34 + 10)
    EXPECT_EQ(proxy.getFeeAmountForPriority(wallet, BitcoinTransactionPriority::fast(), 2, 3), 12 * 248);
    EXPECT_EQ(proxy.feeAmountWithFeeRate(wallet, 10, 1, 2), 1460);
    // No coins cover anything.
    EXPECT_EQ(proxy.getEstimatedFeeWithFeeRate(wallet, 5, 1000), 0);
    // A Litecoin priority passes as a Bitcoin-family one.
    EXPECT_EQ(
        proxy.bitcoinTransactionPriorityWithLabel(LitecoinTransactionPriority::medium(), 4, std::nullopt),
        LitecoinTransactionPriority::medium().labelWithRate(4));
    EXPECT_EQ(proxy.bitcoinTransactionPriorityWithLabel(BitcoinTransactionPriority::custom(), 4, 25),
              BitcoinTransactionPriority::custom().labelWithRate(4, 25));
}

// One send output of the form with the fields the request reads.
class FormOutput : public SendOutput {
public:
    QString address() const override { return addressText; }
    QString extractedAddress() const override { return {}; }
    bool sendAll() const override { return false; }
    std::optional<QString> memo() const override { return memoText; }
    std::optional<QString> note() const override { return QStringLiteral("rent"); }
    std::optional<QString> stealthAddress() const override { return stealth; }
    void setStealthAddress(std::optional<QString> value) override { stealth = std::move(value); }
    Money cryptoAmountMoney() const override {
        return Money(1000, CryptoCurrency::deserialize(currency_raw::btc));
    }
    bool isParsedAddress() const override { return false; }
    QMap<QString, QString> extra() const override { return {}; }

    QString addressText = QStringLiteral("bc1qdest");
    std::optional<QString> memoText;
    std::optional<QString> stealth;
};

TEST(BitcoinProxyRequest, TheCustomRateCountsOnlyForCustom) {
    QVBitcoin proxy;
    auto withMemo = std::make_shared<FormOutput>();
    withMemo->memoText = QStringLiteral("");
    const SendOutputs outputs{withMemo};
    const auto fast =
        std::dynamic_pointer_cast<BitcoinTransactionCredentials>(proxy.createBitcoinTransactionCredentials(
            outputs, UnspentCoinType::nonMweb, 25, BitcoinTransactionPriority::fast(), std::nullopt));
    ASSERT_NE(fast, nullptr);
    EXPECT_EQ(fast->feeRate, std::nullopt);
    EXPECT_EQ(fast->priority, &BitcoinTransactionPriority::fast());
    EXPECT_EQ(fast->coinTypeToSpendFrom, UnspentCoinType::nonMweb);
    ASSERT_EQ(fast->outputs.size(), 1u);
    EXPECT_EQ(fast->outputs[0].memo, std::nullopt) << "an empty memo is dropped";
    EXPECT_EQ(fast->outputs[0].address, QStringLiteral("bc1qdest"));

    const auto custom =
        std::dynamic_pointer_cast<BitcoinTransactionCredentials>(proxy.createBitcoinTransactionCredentials(
            outputs, UnspentCoinType::any, 25, BitcoinTransactionPriority::custom(), QStringLiteral("pj")));
    EXPECT_EQ(custom->feeRate, 25);
    EXPECT_EQ(custom->payjoinUri, QStringLiteral("pj"));
    EXPECT_THROW(proxy.createBitcoinTransactionCredentials(outputs, UnspentCoinType::any, 25,
                                                           MoneroTransactionPriority::fast(), std::nullopt),
                 ProxyTypeError);
}

class OtherPending : public PendingTransaction {
public:
    QString id() const override { return {}; }
    Money amount() const override { return Money::zero(CryptoCurrency::deserialize(currency_raw::btc)); }
    Money fee() const override { return amount(); }
    QString amountFormatted() const override { return {}; }
    QString hex() const override { return {}; }
    QCoro::Task<void> commit() override { co_return; }
    bool shouldCommitUR() const override { return false; }
    QCoro::Task<QMap<QString, QString>> commitUR() override { co_return QMap<QString, QString>(); }
};

TEST_F(BitcoinProxyTest, OutputsOfAnotherPendingKindStayAsTheyWere) {
    auto output = std::make_shared<FormOutput>();
    output->stealth = QStringLiteral("kept");
    const SendOutputs outputs{output};
    OtherPending pending;
    EXPECT_EQ(&proxy.updateOutputs(pending, outputs), &outputs);
    EXPECT_EQ(output->stealth, QStringLiteral("kept"));
    // An Electrum wallet that is no Bitcoin wallet class has no payjoin.
    auto& wallet = makeWallet();
    EXPECT_FALSE(proxy.isPayjoinAvailable(wallet));
    EXPECT_EQ(proxy.getPayjoinEndpoint(wallet), QString());
}

TEST_F(BitcoinProxyTest, AFeeTextThatIsNoIntegerFailsBeforeTheEngine) {
    auto& wallet = makeWallet();
    for (const char* text : {"1.5", "", "12a", "0x10"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(runTask(proxy.replaceByFee(wallet, "ab", text)), FormatException);
        EXPECT_THROW(runTask(proxy.isChangeSufficientForFee(wallet, "ab", text)), FormatException);
    }
}

TEST(BitcoinProxyAddressTypes, ReceiveOptionsMapToAddressTypes) {
    QVBitcoin proxy;
    const std::vector<std::pair<ReceivePageOption, const char*>> table = {
        {BitcoinReceivePageOption::legacy, "P2PKH"},
        {BitcoinReceivePageOption::segwitCompatible, "P2SH/P2WPKH"},
        {BitcoinReceivePageOption::taproot, "P2TR"},
        {BitcoinReceivePageOption::segwit, "P2WSH"},
        {BitcoinReceivePageOption::mweb, "MWEB"},
        {BitcoinReceivePageOption::standard, "P2WPKH"},
        {BitcoinReceivePageOption::silentPayments, "P2WPKH"},
        {BitcoinReceivePageOption::lightning, "P2WPKH"},
    };
    for (const auto& [option, type] : table) {
        SCOPED_TRACE(option.value.toStdString());
        EXPECT_EQ(proxy.getBitcoinAddressType(option), QLatin1String(type));
    }
}

TEST_F(BitcoinProxyTest, AddressTypeSelectionAndLists) {
    auto& wallet = makeWallet();
    EXPECT_EQ(proxy.getSelectedAddressType(wallet),
              BitcoinReceivePageOption::fromType(book->addressPageType()));
    runTask(proxy.setAddressType(wallet, QStringLiteral("P2TR")));
    EXPECT_EQ(book->addressPageType(), BitcoinAddressType::p2tr);
    EXPECT_EQ(proxy.getSelectedAddressType(wallet), BitcoinReceivePageOption::taproot);
    EXPECT_FALSE(proxy.hasSelectedSilentPayments(wallet));
    EXPECT_THROW(runTask(proxy.setAddressType(wallet, QStringLiteral("XRP"))), ProxyTypeError);
    EXPECT_EQ(book->addressPageType(), BitcoinAddressType::p2tr);

    const auto subs = proxy.getSubAddresses(wallet);
    ASSERT_FALSE(subs.isEmpty());
    const auto& first = book->selectedTypeAddresses.at(0);
    EXPECT_EQ(subs.front().address, first->address);
    EXPECT_EQ(subs.front().derivationPath, QStringLiteral("m/86'/0'/0'/0/0"));

    // The first unused P2WPKH record of all addresses.
    const auto segwit = proxy.getUnusedSegwitAddress(wallet);
    ASSERT_TRUE(segwit);
    receive(BitcoinAddressType::p2wpkh, 0)->setAsUsed();
    EXPECT_EQ(segwit, receive(BitcoinAddressType::p2wpkh, 0)->address);
    EXPECT_EQ(proxy.getUnusedSegwitAddress(wallet), receive(BitcoinAddressType::p2wpkh, 1)->address);

    runTask(proxy.updateAddress(wallet, segwit.value(), QStringLiteral("rent")));
    EXPECT_EQ(wallet.saves, 1);
    EXPECT_EQ(proxy.getNetworkName(wallet), QStringLiteral("bitcoinMainnet"));
}

TEST_F(BitcoinProxyTest, SilentPaymentKeysInTheirOrder) {
    auto& wallet = makeWallet();
    EXPECT_TRUE(proxy.getSilentPaymentKeys(wallet).isEmpty());
    const auto owner = std::make_shared<SilentPaymentOwner>(
        SilentPaymentOwner::fromRoot(test::testRoot(), btc::bitcoinMainnet()));
    book->silentAddress.set(owner);
    const auto keys = proxy.getSilentPaymentKeys(wallet);
    ASSERT_EQ(keys.size(), 4);
    EXPECT_EQ(keys[0].first, QStringLiteral("privateSpendKey"));
    EXPECT_EQ(keys[1].first, QStringLiteral("publicSpendKey"));
    EXPECT_EQ(keys[2].first, QStringLiteral("privateViewKey"));
    EXPECT_EQ(keys[3].first, QStringLiteral("publicViewKey"));
    EXPECT_EQ(keys[0].second.size(), 64);
    EXPECT_EQ(keys[1].second.size(), 66);
    EXPECT_EQ(keys[1].second, QString::fromStdString(qvcommon::toHex(owner->keys().spendPublicKey)));
    EXPECT_EQ(keys[3].second, QString::fromStdString(qvcommon::toHex(owner->keys().scanPublicKey)));
}

TEST_F(BitcoinProxyTest, WalletKeysInTheirOrder) {
    auto& wallet = makeWallet();
    const auto keys = proxy.getWalletKeys(wallet);
    QStringList names;
    for (const auto& [name, value] : keys)
        names << name;
    EXPECT_EQ(names, (QStringList{"wif", "privateKey", "publicKey", "xpub", "masterFingerprint"}));
    const QJsonObject engine = wallet.keys().toJson();
    for (const auto& [name, value] : keys)
        EXPECT_EQ(value, engine.value(name).toString()) << name.toStdString();
}

TEST_F(BitcoinProxyTest, LightningFlagIsBitcoinsOnly) {
    auto& btcWallet = makeWallet();
    proxy.updateUseLightning(btcWallet, false);
    EXPECT_FALSE(proxy.useLightning(btcWallet));
    EXPECT_FALSE(btcWallet.useLightning());
    proxy.updateUseLightning(btcWallet, true);
    EXPECT_TRUE(proxy.useLightning(btcWallet));

    // Another Electrum wallet keeps its flag and always reads false.
    auto& ltcWallet = makeWallet(btc::litecoinMainnet(), WalletType::litecoin);
    const bool before = ltcWallet.useLightning();
    proxy.updateUseLightning(ltcWallet, !before);
    EXPECT_EQ(ltcWallet.useLightning(), before);
    EXPECT_FALSE(proxy.useLightning(ltcWallet));
}

// A device that signs messages with a fixed answer and remembers the path asked.
class MessageSigningDevice : public HardwareWalletService, public btc::BitcoinHardwareWalletService {
public:
    QCoro::Task<std::vector<HardwareAccountData>> getAvailableAccounts(int) override { co_return {}; }
    QCoro::Task<qvcommon::Bytes> signTransaction(QString) override { co_return qvcommon::Bytes{}; }
    QCoro::Task<qvcommon::Bytes> signMessage(qvcommon::Bytes, std::optional<std::string> path) override {
        paths.push_back(path.value_or(std::string()));
        co_return qvcommon::Bytes{1, 2, 3};
    }
    std::vector<std::string> paths;
};

// A device of another family: it can list accounts but not sign for Bitcoin.
class AccountsOnlyDevice : public HardwareWalletService {
public:
    QCoro::Task<std::vector<HardwareAccountData>> getAvailableAccounts(int) override { co_return {}; }
};

class BitcoinWalletProxyTest : public BitcoinProxyTest {
protected:
    // A Bitcoin wallet of the test seed, or one watching its BIP-84 account (on a device when given).
    std::shared_ptr<BitcoinWallet> bitcoinWallet(bool watchOnly,
                                                 std::optional<HardwareWalletType> device = std::nullopt) {
        const QString name = QStringLiteral("btc%1").arg(++m_count);
        auto info = WalletInfo::external(WalletBase::idFor(name, WalletType::bitcoin), name,
                                         WalletType::bitcoin, false, 0, QDateTime::currentDateTime(),
                                         QString(), QString(), false, std::nullopt, device);
        BitcoinWalletParams p;
        p.engine.walletInfo = info;
        p.engine.derivationInfo = std::make_shared<DerivationInfo>();
        p.engine.derivationInfo->derivationType = DerivationType::bip39;
        p.engine.derivationInfo->derivationPath = QStringLiteral("m/84'/0'/0'");
        p.engine.password = QStringLiteral("pw");
        p.engine.network = &btc::bitcoinMainnet();
        if (watchOnly) {
            p.engine.xpub =
                QString::fromStdString(test::testRoot().derivePath("m/84'/0'/0'").neutered().toXpub());
        } else {
            p.engine.mnemonic = QString::fromLatin1(test::kTestMnemonic);
            p.engine.seedBytes = qvcommon::bip39::toSeed(test::kTestMnemonic);
        }
        p.engine.encryptionFileUtils = files;
        p.engine.unspentCoinsInfo = coins;
        return std::make_shared<BitcoinWallet>(std::move(p));
    }

private:
    int m_count = 0;
};

// Asked through the base class, as the settings pages ask: a phrase allows Lightning, private keys payjoin.
TEST_F(BitcoinWalletProxyTest, LightningAndPayjoinSupportAreTheWalletsOwn) {
    const std::shared_ptr<WalletBase> withPhrase = bitcoinWallet(false);
    EXPECT_TRUE(withPhrase->hasLightningSupport());
    EXPECT_TRUE(withPhrase->hasPayjoinSupport());
    const std::shared_ptr<WalletBase> watching = bitcoinWallet(true);
    EXPECT_FALSE(watching->hasLightningSupport());
    EXPECT_FALSE(watching->hasPayjoinSupport());
    const std::shared_ptr<WalletBase> device = bitcoinWallet(true, HardwareWalletType::ledger);
    EXPECT_FALSE(device->hasPayjoinSupport());
    // Another Electrum wallet answers as every other wallet does.
    const WalletBase& plain = makeWallet();
    EXPECT_FALSE(plain.hasLightningSupport());
    EXPECT_FALSE(plain.hasPayjoinSupport());
}

// A device wallet signs through the service the proxy hands it; a later call replaces it.
TEST_F(BitcoinWalletProxyTest, TheHardwareServiceSignsForItsWallet) {
    const auto wallet = bitcoinWallet(true, HardwareWalletType::ledger);
    EXPECT_THROW(runTask(wallet->signMessage(QStringLiteral("hi"), std::nullopt)), QovaException)
        << "no device yet";

    const auto first = std::make_shared<MessageSigningDevice>();
    proxy.setHardwareWalletService(*wallet, first);
    EXPECT_EQ(runTask(wallet->signMessage(QStringLiteral("hi"), std::nullopt)), QStringLiteral("AQID"));
    EXPECT_EQ(first->paths, std::vector<std::string>{"m/84'/0'/0'/0/0"});

    const auto second = std::make_shared<MessageSigningDevice>();
    proxy.setHardwareWalletService(*wallet, second);
    runTask(wallet->signMessage(QStringLiteral("again"), std::nullopt));
    EXPECT_EQ(first->paths.size(), 1u);
    EXPECT_EQ(second->paths.size(), 1u);

    // A service that cannot sign for Bitcoin, or a wallet of another family, is a type error and
    // leaves the wallet's service as it was.
    EXPECT_THROW(proxy.setHardwareWalletService(*wallet, std::make_shared<AccountsOnlyDevice>()),
                 ProxyTypeError);
    EXPECT_EQ(wallet->hardwareWalletService, second);
    EXPECT_THROW(proxy.setHardwareWalletService(foreign, first), ProxyTypeError);
    EXPECT_THROW(proxy.setHardwareWalletService(makeWallet(), first), ProxyTypeError);
    // An engine of the Litecoin type that is no Litecoin wallet.
    EXPECT_THROW(
        proxy.setHardwareWalletService(makeWallet(btc::litecoinMainnet(), WalletType::litecoin), first),
        ProxyTypeError);

    proxy.setHardwareWalletService(*wallet, nullptr);
    EXPECT_EQ(wallet->hardwareWalletService, nullptr);
}

TEST_F(BitcoinProxyTest, AlwaysScanIsFalseUntilSetAndSaved) {
    auto& wallet = makeWallet();
    EXPECT_FALSE(proxy.getIsAlwaysScanningSP(wallet));
    runTask(proxy.setIsAlwaysScanningSP(wallet, true));
    EXPECT_TRUE(proxy.getIsAlwaysScanningSP(wallet));
    EXPECT_EQ(wallet.alwaysScan.get(), true);
    EXPECT_TRUE(test::waitUntil([&] { return wallet.saves == 1; }));
}

TEST_F(BitcoinProxyTest, CurrentAccountShowsTheConfirmedAmountOnly) {
    auto& wallet = makeWallet();
    wallet.walletInfo()->save();
    wallet.walletInfo()->getAccounts(); // a stored wallet has its primary account
    const auto btc = wallet.currency();
    wallet.accountBalances.set(0, ElectrumBalance(Money(1000, btc), Money(250, btc), Money::zero(btc)));

    const Account account = runTask(proxy.getCurrentAccount(wallet));
    EXPECT_EQ(account.id, 0);
    EXPECT_EQ(account.balance, Money(1000, btc).toString());
    EXPECT_EQ(proxy.balanceForAccount(wallet, 0), Money(1250, btc));
    EXPECT_EQ(proxy.balanceForAccount(wallet, 7), Money::zero(btc));
    const auto snapshot = proxy.accountBalancesSnapshot(wallet);
    ASSERT_EQ(snapshot.size(), 1u);
    EXPECT_EQ(snapshot.at(0).available(), Money(1000, btc));
}

// The privacy page reaches the wallet through the global: switching payjoin off ends the wallet's
// receiver, so no endpoint is offered any more.
TEST_F(BitcoinProxyTest, PrivacySettingsSwitchABitcoinWalletsPayjoin) {
    registerBitcoinFamilyProxies();
    auto& wallet = makeWallet();
    auto& addresses = dynamic_cast<BitcoinWalletAddresses&>(*book);
    addresses.payjoinEndpoint.set(QStringLiteral("https://pj.example/receive"));
    test::SettingsHarness harness;
    auto store = harness.load();
    store->usePayjoin.set(true);

    PrivacySettingsViewModel vm(*store, std::shared_ptr<WalletBase>(std::shared_ptr<void>(), &wallet));
    vm.setUsePayjoin(false);
    EXPECT_FALSE(store->usePayjoin.get());
    EXPECT_EQ(addresses.payjoinEndpoint.get(), std::nullopt);
    EXPECT_FALSE(addresses.currentReceiver.has_value());
}

TEST_F(BitcoinProxyTest, MwebIsSeenInAnyLetterCase) {
    QVBitcoin p;
    auto upper = transactionWith(std::nullopt, QStringList{QStringLiteral("LTCMWEB1QQ")});
    EXPECT_TRUE(p.txIsMweb(upper));
    auto input = transactionWith(QStringList{QStringLiteral("ltcmweb1qq")}, std::nullopt);
    EXPECT_TRUE(p.txIsMweb(input));
    auto plain =
        transactionWith(QStringList{QStringLiteral("ltc1qq")}, QStringList{QStringLiteral("ltc1qz")});
    EXPECT_FALSE(p.txIsMweb(plain));
    auto none = transactionWith(std::nullopt, std::nullopt);
    EXPECT_FALSE(p.txIsMweb(none));
}

TEST_F(BitcoinProxyTest, TransactionAddressesAreTheWalletsOwn) {
    auto& wallet = makeWallet();
    const QString own = receive(BitcoinAddressType::p2wpkh, 0)->address;
    auto paying = transactionWith(std::nullopt, QStringList{QStringLiteral("bc1qforeign"), own});
    EXPECT_EQ(proxy.getTransactionAddresses(wallet, paying), QStringList{own});
    auto unlisted = transactionWith(std::nullopt, std::nullopt);
    EXPECT_EQ(proxy.getTransactionAddresses(wallet, unlisted), std::nullopt);

    // Silent-payment outputs go by their label, and the first without a record ends the list.
    auto record = std::make_shared<BitcoinSilentPaymentAddressRecord>(QStringLiteral("sp1labelled"), 1,
                                                                      &btc::bitcoinMainnet());
    record->silentPaymentTweak = QStringLiteral("aa");
    book->addSilentAddresses({record});
    const QJsonArray unspents{QJsonObject{{"silent_payment_label", "aa"}},
                              QJsonObject{{"silent_payment_label", "bb"}},
                              QJsonObject{{"silent_payment_label", "aa"}}};
    auto silent = transactionWith(std::nullopt, QStringList{own}, unspents);
    EXPECT_EQ(proxy.getTransactionAddresses(wallet, silent), QStringList{QStringLiteral("sp1labelled")});
}

TEST_F(BitcoinProxyTest, LightningUserNameLosesTheServiceDomain) {
    auto sdk = std::make_shared<test::FakeLightningSdk>();
    LightningWalletParams lp;
    lp.mnemonic = QString::fromLatin1(test::kTestMnemonic);
    lp.network = &btc::bitcoinMainnet();
    lp.addressDomain = QStringLiteral("pay.example");
    lp.sdk = sdk;
    lp.sleep = [](std::chrono::milliseconds) -> QCoro::Task<void> { co_return; };
    auto lightning = std::make_shared<LightningWallet>(std::move(lp));
    ASSERT_TRUE(runTask(lightning->init(m_dir.path())));
    auto& wallet = makeWallet(btc::bitcoinMainnet(), WalletType::bitcoin, nullptr, lightning);

    sdk->connection->address = QStringLiteral("alice@pay.example");
    EXPECT_EQ(runTask(proxy.getLightningUsername(wallet)), QStringLiteral("alice"));
    sdk->connection->address = QStringLiteral("alice@elsewhere.example");
    EXPECT_EQ(runTask(proxy.getLightningUsername(wallet)), QStringLiteral("alice@elsewhere.example"));
    runTask(lightning->close());

    // Without a Lightning wallet there is no name.
    auto& plain = makeWallet();
    EXPECT_EQ(runTask(proxy.getLightningUsername(plain)), std::nullopt);
    EXPECT_EQ(runTask(proxy.getLightningInvoice(plain, 1000)), std::nullopt);
}

// A deposit from an outside wallet moves the receive type to Lightning through the proxy and then asks
// the wallet's address book, as any caller holds it, for the request: an invoice of the Lightning wallet.
TEST_F(BitcoinProxyTest, TheLightningReceiveTypeMakesTheAddressBooksRequestAnInvoice) {
    auto sdk = std::make_shared<test::FakeLightningSdk>();
    LightningWalletParams lp;
    lp.mnemonic = QString::fromLatin1(test::kTestMnemonic);
    lp.network = &btc::bitcoinMainnet();
    lp.addressDomain = QStringLiteral("pay.example");
    lp.sdk = sdk;
    lp.sleep = [](std::chrono::milliseconds) -> QCoro::Task<void> { co_return; };
    auto lightning = std::make_shared<LightningWallet>(std::move(lp));
    ASSERT_TRUE(runTask(lightning->init(m_dir.path())));
    sdk->connection->address = QStringLiteral("alice@pay.example");
    auto& wallet = makeWallet(btc::bitcoinMainnet(), WalletType::bitcoin, nullptr, lightning);
    WalletAddresses& book = wallet.walletAddresses();
    // On its ordinary type the request is the plain payment URI.
    EXPECT_TRUE(runTask(book.getPaymentRequestUri(QStringLiteral("0.0003")))
                    ->toString()
                    .startsWith(QStringLiteral("bitcoin:")));

    runTask(proxy.setAddressType(wallet, QStringLiteral("Lightning")));
    EXPECT_TRUE(proxy.hasSelectedLightning(wallet));
    const auto request = runTask(book.getPaymentRequestUri(QStringLiteral("0.0003")));
    ASSERT_TRUE(request);
    EXPECT_EQ(sdk->connection->lastInvoiceAmount, 30000u);
    EXPECT_EQ(request->toString(), test::fakeBolt11Invoice(30000000));
    runTask(lightning->close());
}

// The user-name page's store saves through the Bitcoin proxy and the wallet's Lightning wallet to the
// SDK: the name is registered, or the SDK's refusal reaches the page in its words.
TEST_F(BitcoinProxyTest, TheUserNameStoreRegistersTheNameThroughTheLightningWallet) {
    registerBitcoinFamilyProxies();
    auto sdk = std::make_shared<test::FakeLightningSdk>();
    LightningWalletParams lp;
    lp.mnemonic = QString::fromLatin1(test::kTestMnemonic);
    lp.network = &btc::bitcoinMainnet();
    lp.addressDomain = QStringLiteral("pay.example");
    lp.sdk = sdk;
    lp.sleep = [](std::chrono::milliseconds) -> QCoro::Task<void> { co_return; };
    auto lightning = std::make_shared<LightningWallet>(std::move(lp));
    ASSERT_TRUE(runTask(lightning->init(m_dir.path())));
    sdk->connection->address = QStringLiteral("alice@pay.example");
    test::TestElectrumWallet& engine =
        makeWallet(btc::bitcoinMainnet(), WalletType::bitcoin, nullptr, lightning);
    // The fixture owns the engine; the store only borrows it.
    const std::shared_ptr<WalletBase> wallet(std::shared_ptr<WalletBase>(), &engine);

    // Every name is free here: the availability check is the page's other test's.
    auto bloc = LightningUsernameBloc::create(wallet, QStringLiteral("pay.example"),
                                              [](QString) -> QCoro::Task<bool> { co_return false; });
    QStringList seen;
    bloc->subscribe([&](const LightningUsernameState& state) {
        std::visit(
            [&](const auto& s) {
                using S = std::decay_t<decltype(s)>;
                if constexpr (std::is_same_v<S, LightningUsernameSaved>)
                    seen << QStringLiteral("saved ") + s.username;
                else if constexpr (std::is_same_v<S, LightningUsernameError>)
                    seen << QStringLiteral("error ") + s.error.message;
                else if constexpr (std::is_same_v<S, LightningUsernameReady>)
                    seen << QStringLiteral("ready ") + s.username;
            },
            state);
    });
    // The wallet's registered name, loaded when the store is made.
    ASSERT_TRUE(test::waitUntil([&] {
        const auto* initial = std::get_if<LightningUsernameInitial>(&bloc->state());
        return initial && initial->username == QStringLiteral("alice");
    }));
    const auto save = [&](const QString& name) {
        seen.clear();
        bloc->add(ChangeUsername{name});
        EXPECT_TRUE(test::waitUntil([&] { return seen.contains(QStringLiteral("ready ") + name); }))
            << seen.join('|').toStdString();
        seen.clear();
        bloc->add(RequestUsernameSave{});
        EXPECT_TRUE(test::waitUntil([&] { return !seen.isEmpty(); }));
        return seen.isEmpty() ? QString() : seen.back();
    };
    EXPECT_EQ(save(QStringLiteral("carol")), QStringLiteral("saved carol"));
    EXPECT_EQ(sdk->connection->registeredNames, QStringList{QStringLiteral("carol")});
    EXPECT_EQ(runTask(proxy.getLightningUsername(engine)), QStringLiteral("carol"));

    using lightning_sdk::SdkError;
    const struct {
        SdkError refusal;
        const char* shown;
    } refusals[] = {
        {SdkError(SdkError::Kind::generic, QStringLiteral("register: name already taken")),
         "This username is not available."},
        // The address book keeps the stored name through network trouble: still not a success.
        {SdkError(SdkError::Kind::network, QStringLiteral("The network is unreachable")),
         "The user name was not registered. Please check your network connection."},
        {SdkError(SdkError::Kind::spark, QStringLiteral("spark operator unavailable")),
         "spark operator unavailable"},
        {SdkError(SdkError::Kind::other, QStringLiteral("quota exceeded")), "quota exceeded"},
    };
    for (const auto& r : refusals) {
        sdk->connection->registerError = r.refusal;
        EXPECT_EQ(save(QStringLiteral("erin")), QStringLiteral("error ") + QString::fromUtf8(r.shown));
    }
    EXPECT_EQ(sdk->connection->registeredNames, (QStringList{"carol", "erin", "erin", "erin", "erin"}));
    // A refused name leaves the registered one in place.
    sdk->connection->registerError.reset();
    EXPECT_EQ(runTask(proxy.getLightningUsername(engine)), QStringLiteral("carol"));
    bloc->close();
    runTask(lightning->close());
}

TEST(BitcoinProxySparkErrors, SingleMessageKindsGiveTheirMessage) {
    QVBitcoin proxy;
    using lightning_sdk::SdkError;
    const auto of = [](auto error) { return std::make_exception_ptr(error); };
    EXPECT_EQ(proxy.getSparkSdkError(of(SdkError(SdkError::Kind::network, "offline"))),
              QStringLiteral("offline"));
    EXPECT_EQ(proxy.getSparkSdkError(of(SdkError(SdkError::Kind::spark, "dns failed"))),
              QStringLiteral("dns failed"));
    EXPECT_EQ(proxy.getSparkSdkError(of(SdkError(SdkError::Kind::other, "insufficient funds"))),
              std::nullopt);
    EXPECT_EQ(proxy.getSparkSdkError(of(std::runtime_error("boom"))), std::nullopt);
    EXPECT_EQ(proxy.getSparkSdkError(nullptr), std::nullopt);
}

// A one-shot HTTP server on loopback answering every request with the body.
class ExplorerStub {
public:
    explicit ExplorerStub(QByteArray body) : m_body(std::move(body)) {
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (auto* socket = m_server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    socket->readAll();
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                                  QByteArray::number(m_body.size()) + "\r\nConnection: close\r\n\r\n" +
                                  m_body);
                    socket->disconnectFromHost();
                });
            }
        });
        m_server.listen(QHostAddress::LocalHost);
    }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort())); }

private:
    QTcpServer m_server;
    QByteArray m_body;
};

TEST(BitcoinProxyHeights, MempoolFirstThenTheTable) {
    QVBitcoin proxy;
    const QDateTime date(QDate(2023, 6, 15), QTime(12, 0), Qt::UTC);
    const qint64 table = getBitcoinHeightByDate(date);
    const QUrl saved = QVBitcoin::heightExplorer();

    ExplorerStub answering(R"({"height": 795000, "hash": "00", "timestamp": 1686830400})");
    QVBitcoin::heightExplorer() = answering.url();
    EXPECT_EQ(runTask(proxy.getHeightByDate(true, date)), 795000);
    // Not asked without the flag.
    EXPECT_EQ(runTask(proxy.getHeightByDate(std::nullopt, date)), table);
    EXPECT_EQ(runTask(proxy.getHeightByDate(false, date)), table);

    ExplorerStub broken("not json");
    QVBitcoin::heightExplorer() = broken.url();
    EXPECT_EQ(runTask(proxy.getHeightByDate(true, date)), table);
    QVBitcoin::heightExplorer() = saved;
}

TEST(ProxyFeePriorities, TheBitcoinFamilyDecodesItsStoredCodes) {
    registerBitcoinFamilyProxies();
    const ProxyFeePriorities& decoder = proxyFeePriorities();
    const std::tuple<WalletType, qint64, const TransactionPriority*> table[] = {
        {WalletType::bitcoin, 0, &BitcoinTransactionPriority::slow()},
        {WalletType::bitcoin, 3, &BitcoinTransactionPriority::custom()},
        {WalletType::bitcoin, 17, &BitcoinTransactionPriority::medium()},
        {WalletType::bitcoin, qint64(1) << 40, &BitcoinTransactionPriority::medium()},
        {WalletType::litecoin, 2, &LitecoinTransactionPriority::fast()},
        {WalletType::litecoin, 3, &LitecoinTransactionPriority::medium()},
        {WalletType::bitcoinCash, 0, &BitcoinCashTransactionPriority::slow()},
        {WalletType::dogecoin, 2, &DogecoinTransactionPriority::fast()},
        {WalletType::dogecoin, -1, &DogecoinTransactionPriority::medium()},
        {WalletType::monero, 1, nullptr},
        {WalletType::ethereum, 1, nullptr},
    };
    for (const auto& [type, code, expected] : table) {
        SCOPED_TRACE(QString::number(int(type)).toStdString() + " " + std::to_string(code));
        EXPECT_EQ(decoder.decode(type, code), expected);
    }
    EXPECT_EQ(decoder.defaultPriority(WalletType::bitcoin), &BitcoinTransactionPriority::medium());
    EXPECT_EQ(decoder.defaultPriority(WalletType::zcash), nullptr);
    EXPECT_TRUE(proxyMigrationCoins().hasBitcoin());
    EXPECT_FALSE(proxyMigrationCoins().hasMonero());
}

TEST(BitcoinCashTextForms, PriorityAndPaymentRequest) {
    EXPECT_EQ(BitcoinCashTransactionPriority::slow().toString(), QStringLiteral("Slow"));
    EXPECT_EQ(BitcoinCashTransactionPriority::medium().toString(), QStringLiteral("Medium"));
    EXPECT_EQ(BitcoinCashTransactionPriority::fast().toString(), QStringLiteral("Fast"));
    EXPECT_EQ(BitcoinCashURI(QStringLiteral("qpm2q"), QString()).toString(), QStringLiteral("qpm2q"));
    EXPECT_EQ(BitcoinCashURI(QStringLiteral("qpm2q"), QStringLiteral("0,5")).toString(),
              QStringLiteral("qpm2q?amount=0.5"));
    EXPECT_EQ(BitcoinCashURI(QStringLiteral("qpm2q"), QStringLiteral("1.25")).toString(),
              QStringLiteral("qpm2q?amount=1.25"));
}

// ---- derivation discovery ---------------------------------------------------------------------------

TEST(BitcoinProxyDerivations, MethodsAndTheTable) {
    QVBitcoin proxy;
    EXPECT_EQ(proxy.compareDerivationMethods(kElectrumSegwitPhrase),
              QList<DerivationType>{DerivationType::electrum});
    EXPECT_EQ(proxy.compareDerivationMethods(QString::fromLatin1(test::kTestMnemonic)),
              (QList<DerivationType>{DerivationType::bip39, DerivationType::electrum}));
    const auto table = proxy.getElectrumDerivations();
    ASSERT_EQ(table.size(), 2);
    EXPECT_EQ(table[0].first, DerivationType::electrum);
    EXPECT_EQ(table[0].second.size() + table[1].second.size(), 17);
}

TEST(BitcoinProxyDerivations, AnElectrumPhraseNeedsNoServer) {
    test::FakeElectrumServer server;
    const Node node = test::loopbackNode(server.port(), WalletType::bitcoin);
    QVBitcoin proxy;
    const auto found = runTask(proxy.getDerivationsFromMnemonic(kElectrumSegwitPhrase, node, std::nullopt));
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].derivationPath, QStringLiteral("m/0'"));
    EXPECT_EQ(found[0].derivationType, DerivationType::electrum);
    EXPECT_EQ(server.connections(), 0);
}

TEST(BitcoinProxyDerivations, AServerThatCannotBeReachedFailsTheWhole) {
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    const Node node = test::loopbackNode(port, WalletType::bitcoin);
    QVBitcoin proxy;
    EXPECT_THROW(runTask(proxy.getDerivationsFromMnemonic(QString::fromLatin1(test::kTestMnemonic), node,
                                                          std::nullopt)),
                 QovaException);
}

TEST(BitcoinProxyDerivations, TheUsedBip84AccountComesFirst) {
    test::LitecoindRegtest node;
    ASSERT_TRUE(node.started()) << node.error().toStdString();
    node.mine(101);
    const HdNode key = test::testRoot().derivePath("m/84'/0'/0'/0/0");
    const auto script = btc::scriptOf(btc::p2wpkhOfKey(key.publicKey()));
    const QString scriptHex = QString::fromStdString(qvcommon::toHex(script));
    node.fundScript(scriptHex, 0.5);
    node.mine(1);

    test::FakeElectrumServer server;
    test::LitecoindChainSource chain(node, server);
    chain.sync();

    const Node electrum = test::loopbackNode(server.port(), WalletType::bitcoin);
    QVBitcoin proxy;
    const auto found = runTask(
        proxy.getDerivationsFromMnemonic(QString::fromLatin1(test::kTestMnemonic), electrum, std::nullopt));
    ASSERT_EQ(found.size(), 17);
    EXPECT_EQ(found[0].derivationPath, QStringLiteral("m/84'/0'/0'"));
    EXPECT_EQ(found[0].scriptType, QStringLiteral("p2wpkh"));
    EXPECT_EQ(found[0].transactionsCount, 1);
    EXPECT_EQ(found[0].balance, QStringLiteral("50000000"));
    EXPECT_EQ(found[0].address,
              generateP2WPKHAddress(test::testRoot().derivePath("m/84'/0'/0'/0"), 0, btc::bitcoinMainnet()));
    for (int i = 1; i < found.size(); ++i) {
        EXPECT_EQ(found[i].transactionsCount, 0);
        EXPECT_EQ(found[i].balance, QStringLiteral("0"));
    }
    // Its own connection is closed once discovery is done.
    EXPECT_TRUE(test::waitUntil([&] { return server.openConnections() == 0; }));
}

} // namespace
} // namespace qv
