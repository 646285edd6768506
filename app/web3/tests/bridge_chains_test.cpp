// The bridge on two local EVM nodes, chains 1 and 42161, with the mock OFT and the fixture token at the
// USDT0 addresses, and the scan fake answering from what the nodes hold.
#include "web3/bridge_details_view_model.h"
#include "web3/bridge_history_view_model.h"
#include "web3/bridge_view_model.h"

#include "app_core/authentication_store.h"
#include "core/app_database.h"
#include "core_services/xchacha20_file_utils.h"
#include "settings/fiat_currency.h"
#include "wallets/evm/evm_chain_wallet.h"
#include "wallets/evm/evm_endpoints.h"
#include "wallets/evm/proxy/qv_evm.h"
#include "wallets/evm/usdt0/usdt0_config.h"

#include "app_directory_scope.h"
#include "evm_fixtures.h"
#include "ganache_node.h"
#include "layerzero_scan/fake_layerzero_scan.h"
#include "qstring_printer.h"
#include "run_task.h"
#include "settings_test_support.h"
#include "wait_until.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qv {
namespace {

using evmchain::USDT0Config;
using namespace std::chrono_literals;

const QString kKey = QStringLiteral("0x4c0883a69102937d6231471b5dbb6204fe5129617082792ae468d01a3f362318");
const QString kHelperKey = QStringLiteral("0x") + QString(63, u'0') + u'7';
const QString kRecipient = QStringLiteral("0x3535353535353535353535353535353535353535");

QString word(quint64 value) {
    return QStringLiteral("%1").arg(value, 64, 16, QLatin1Char('0'));
}

QString addressWord(const QString& address) {
    return QString(24, u'0') + address.mid(2).toLower();
}

quint64 quantity(const QJsonValue& value) {
    return value.toString().mid(2).toULongLong(nullptr, 16);
}

class BridgeChainsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(test::nameAppDirectory(dir.path()));
        initDb();
        endpoints = evmchain::EvmEndpoints::current();
        evmchain::EvmEndpoints local = endpoints;
        local.explorerHost = QStringLiteral("127.0.0.1:9");
        local.explorerKey.clear();
        local.tokenApiKey.clear();
        evmchain::EvmEndpoints::replace(local);
        settings = std::shared_ptr<SettingsStore>(harness.load());
        appStore = std::make_shared<AppStore>(std::make_shared<AuthenticationStore>(), settings, nullptr);
        reactive::runInAction([&] { settings->fiatCurrency = &FiatCurrency::usd(); });
        store = std::make_shared<BridgeTransfersStore>();
    }
    void TearDown() override {
        reactive::runInAction([&] { appStore->wallet.set(nullptr); });
        if (wallet)
            test::runTask(wallet->close(false));
        evmchain::EvmEndpoints::replace(endpoints);
        LayerZeroScanEndpoints::replace(scanBefore);
        closeAppDatabase();
        test::leaveAppDirectory();
    }

    // A node of the chain with the fixture token at its USDT0 address (and the mock OFT when `oft`).
    std::unique_ptr<test::GanacheNode> node(int chainId, bool oft) {
        test::GanacheNode::Options options;
        options.chainId = chainId;
        options.accounts = {{kKey, QStringLiteral("10000000000000000000")},
                            {kHelperKey, QStringLiteral("1000000000000000000")}};
        auto made = std::make_unique<test::GanacheNode>(options);
        made->rpc(QStringLiteral("evm_setAccountCode"),
                  {evmchain::EVMChainWallet::usdcContractAddress(chainId), test::fixtureTokenCode()});
        made->rpc(QStringLiteral("evm_setAccountCode"),
                  {*USDT0Config::getUsdt0TokenAddress(chainId), test::fixtureTokenCode()});
        if (oft)
            made->rpc(QStringLiteral("evm_setAccountCode"),
                      {*USDT0Config::getOftContractAddress(chainId),
                       test::fixtureContractCode(QStringLiteral("MockOft"))});
        return made;
    }
    static QString account(test::GanacheNode& ganache, int index) {
        return ganache.rpc(QStringLiteral("eth_accounts")).toArray().at(index).toString();
    }
    // mint(to, amount) on the chain's USDT0 token, paid by the helper account.
    static void mint(test::GanacheNode& ganache, int chainId, const QString& to, quint64 amount) {
        ganache.rpc(QStringLiteral("eth_sendTransaction"),
                    {QJsonObject{{QStringLiteral("from"), account(ganache, 1)},
                                 {QStringLiteral("to"), *USDT0Config::getUsdt0TokenAddress(chainId)},
                                 {QStringLiteral("data"),
                                  QStringLiteral("0x40c10f19") + addressWord(to) + word(amount)}}});
    }
    static quint64 balanceOf(test::GanacheNode& ganache, int chainId, const QString& owner) {
        return quantity(ganache.rpc(
            QStringLiteral("eth_call"),
            {QJsonObject{{QStringLiteral("to"), *USDT0Config::getUsdt0TokenAddress(chainId)},
                         {QStringLiteral("data"), QStringLiteral("0x70a08231") + addressWord(owner)}},
             QStringLiteral("latest")}));
    }

    std::shared_ptr<evmchain::EVMChainWallet> openWallet(test::GanacheNode& ganache, int chainId = 1,
                                                         WalletType type = WalletType::ethereum) {
        const QString name = QStringLiteral("Main");
        auto info = WalletInfo::external(WalletBase::idFor(name, type), name, type, false, 0,
                                         QDateTime::currentDateTime(), QString(), QString(), false);
        info->derivationInfo = std::make_shared<DerivationInfo>();
        auto made = std::make_shared<evmchain::EVMChainWallet>(
            info, evmchain::EVMChainWallet::Keys{std::nullopt, kKey, std::nullopt}, QStringLiteral("pw"),
            files, chainId);
        test::runTask(made->init());
        Node::Params params;
        params.uri = ganache.hostPort();
        params.type = type;
        params.useSSL = false;
        test::runTask(made->connectToNode(std::make_shared<Node>(params)));
        test::runTask(made->updateBalance());
        return made;
    }

    // The proxy's signed transfer goes out through the wallet's own node connection.
    std::shared_ptr<BridgeViewModel> make(test::GanacheNode&) {
        BridgeViewModelCollaborators c;
        c.appStore = appStore;
        c.transfersStore = store;
        c.fiatConversionStore = std::make_shared<FiatConversionStore>();
        c.settingsStore = settings;
        c.evm = &proxy;
        c.scheduler = &clock;
        c.clock = [this] { return clock.now(); };
        return std::make_shared<BridgeViewModel>(std::move(c));
    }

    QTemporaryDir dir;
    evmchain::EvmEndpoints endpoints;
    LayerZeroScanEndpoints scanBefore = LayerZeroScanEndpoints::current();
    std::shared_ptr<EncryptionFileUtils> files = encryptionFileUtilsFor(false);
    test::SettingsHarness harness;
    std::shared_ptr<SettingsStore> settings;
    std::shared_ptr<AppStore> appStore;
    std::shared_ptr<BridgeTransfersStore> store;
    std::shared_ptr<evmchain::EVMChainWallet> wallet;
    QVEVM proxy;
    reactive::ManualScheduler clock;
};

TEST_F(BridgeChainsTest, AQuotedSendFromEthereumIsFollowedUntilTheTokensArriveOnArbitrum) {
    auto ethereum = node(1, true);
    auto arbitrum = node(42161, false);
    const QString owner = account(*ethereum, 0);
    mint(*ethereum, 1, owner, 5000000);
    test::GanacheNode* source = ethereum.get();
    test::GanacheNode* destination = arbitrum.get();
    test::FakeLayerZeroScan scan(
        [source](const QString& m, const QJsonArray& p) { return source->rpc(m, p); },
        *USDT0Config::getOftContractAddress(1),
        [destination](const QString& m, const QJsonArray& p) { return destination->rpc(m, p); },
        *USDT0Config::getUsdt0TokenAddress(42161));
    LayerZeroScanEndpoints::replace({scan.baseUrl()});

    wallet = openWallet(*ethereum);
    reactive::runInAction([&] { appStore->wallet.set(wallet); });
    auto vm = make(*ethereum);
    BridgeHistoryViewModel history(store, appStore);

    ASSERT_EQ(vm->availableUSDT0Tokens().size(), 1u);
    vm->applyInitialBridgeToken(vm->availableUSDT0Tokens().front());
    EXPECT_EQ(vm->tokenBalanceFormatted(), QStringLiteral("5"));
    vm->setAmount(QStringLiteral("2,5"));
    vm->setDestinationChain(42161);
    vm->setRecipientAddress(kRecipient, std::nullopt);
    test::runTask(vm->loadQuoteTask());
    ASSERT_EQ(vm->quoteError.get(), std::nullopt);
    ASSERT_TRUE(vm->quote.get());
    EXPECT_EQ(vm->quote.get()->nativeFee, BigInt("1000000000000000"));
    EXPECT_EQ(vm->quoteNativeFeeFormattedForDisplay(), QStringLiteral("0.001 ETH"));

    const quint64 nonce =
        quantity(ethereum->rpc(QStringLiteral("eth_getTransactionCount"), {owner, QStringLiteral("latest")}));
    test::runTask(vm->executeBridgeTask());
    ASSERT_EQ(vm->executeError.get(), std::nullopt);
    ASSERT_TRUE(vm->lastCreatedBridgeTransfer.get());
    const BridgeTransfer sent = *vm->lastCreatedBridgeTransfer.get();
    // The approval was mined first, then the send went with the fee as its value.
    EXPECT_EQ(
        quantity(ethereum->rpc(QStringLiteral("eth_getTransactionCount"), {owner, QStringLiteral("latest")})),
        nonce + 2);
    const QJsonObject mined =
        ethereum->rpc(QStringLiteral("eth_getTransactionByHash"), {sent.sourceTxHash}).toObject();
    ASSERT_FALSE(mined.isEmpty()) << sent.sourceTxHash.toStdString();
    EXPECT_EQ(quantity(mined[QStringLiteral("value")]), 1000000000000000u);
    EXPECT_EQ(mined[QStringLiteral("to")].toString(), USDT0Config::getOftContractAddress(1)->toLower());
    EXPECT_EQ(history.activeTransfers().size(), 1u);
    EXPECT_EQ(history.activeTransfers().front().status, QStringLiteral("submitted"));
    BridgeDetailsViewModel details(store, sent, QStringLiteral("Main"), nullptr, &proxy);

    const auto statusOf = [&] { return history.walletTransfers().front().status; };
    clock.advance(2s);
    ASSERT_TRUE(test::waitUntil([&] { return statusOf() == QLatin1String("initiated"); }));
    EXPECT_TRUE(history.walletTransfers().front().confirmedAt.has_value());
    EXPECT_EQ(details.items().front().value, QStringLiteral("Bridge initiated"));

    clock.advance(1s + 5s);
    ASSERT_TRUE(test::waitUntil([&] { return history.walletTransfers().front().statusMessage.has_value(); }));
    EXPECT_EQ(statusOf(), QStringLiteral("initiated"));
    EXPECT_EQ(history.walletTransfers().front().statusMessage, QStringLiteral("Message in flight"));
    ASSERT_EQ(scan.sends().count(sent.sourceTxHash), 1u);
    EXPECT_EQ(scan.sends().at(sent.sourceTxHash).amount, QStringLiteral("2500000"));
    EXPECT_EQ(scan.sends().at(sent.sourceTxHash).recipient, kRecipient);

    // The destination's executor mints the amount to the recipient.
    const quint64 before = balanceOf(*arbitrum, 42161, kRecipient);
    mint(*arbitrum, 42161, kRecipient, 2500000);
    EXPECT_EQ(balanceOf(*arbitrum, 42161, kRecipient), before + 2500000);
    clock.advance(5s);
    ASSERT_TRUE(test::waitUntil([&] { return statusOf() == QLatin1String("completed"); }));
    EXPECT_TRUE(history.activeTransfers().empty());
    EXPECT_EQ(details.items().front().value, QStringLiteral("Completed · Delivered"));
    EXPECT_TRUE(vm->activePollKeys().empty());
}

TEST_F(BridgeChainsTest, ASendThatRevertsOnTheSourceChainFails) {
    auto source = node(42161, true);
    mint(*source, 42161, account(*source, 0), 5000000);
    wallet = openWallet(*source, 42161, WalletType::arbitrum);
    reactive::runInAction([&] { appStore->wallet.set(wallet); });
    auto vm = make(*source);
    BridgeHistoryViewModel history(store, appStore);
    vm->applyInitialBridgeToken(vm->availableUSDT0Tokens().value(0));
    vm->setAmount(QStringLiteral("1"));
    vm->setDestinationChain(1);
    vm->setRecipientAddress(kRecipient, std::nullopt);
    test::runTask(vm->loadQuoteTask());
    ASSERT_TRUE(vm->quote.get());
    // Held in the pool while the contract is replaced by one that reverts every call.
    source->rpc(QStringLiteral("miner_stop"));
    test::runTask(vm->executeBridgeTask());
    ASSERT_EQ(vm->executeError.get(), std::nullopt);
    source->rpc(QStringLiteral("evm_setAccountCode"),
                {*USDT0Config::getOftContractAddress(42161), QStringLiteral("0x60006000fd")});
    source->rpc(QStringLiteral("miner_start"));
    const QString hash = vm->lastCreatedBridgeTransfer.get()->sourceTxHash;
    ASSERT_TRUE(test::waitUntil([&] { return !source->receipt(hash).isEmpty(); }));
    ASSERT_EQ(source->receipt(hash)[QStringLiteral("status")].toString(), QStringLiteral("0x0"));
    clock.advance(2s);
    ASSERT_TRUE(
        test::waitUntil([&] { return history.walletTransfers().front().status == QLatin1String("failed"); }));
    EXPECT_EQ(history.walletTransfers().front().errorMessage, QStringLiteral("Transaction reverted"));
    EXPECT_EQ(history.pastTransfers().size(), 1u);
}

} // namespace
} // namespace qv
