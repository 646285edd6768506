// A TRX deposit of a Chainflip trade paid from the trade page: the trade opened at the broker fake, stored
// and made current, its page built over a real Tron wallet through the Tron proxy; the deposit built
// through the send view model's trade path, checked by the fake Tron node (tronweb) when broadcast, and
// the trade followed every 20 seconds until the broker reports it completed.

#include "exchange/swap/exchange_trade_view_model.h"

#include "app_core/fiat_conversion_store.h"
#include "core/sync_status.h"
#include "core/transaction_description.h"
#include "core/tron_token.h"
#include "dashboard/balance_view_model.h"
#include "dashboard/history_stores.h"
#include "exchange/provider/chainflip_exchange_provider.h"
#include "lifecycle/wallet_new_vm.h"
#include "proxies/proxy_globals.h"
#include "proxies/wallet_service_table.h"
#include "send/coin_control/unspent_coins_list_view_model.h"
#include "send/fees_view_model.h"
#include "send/view_model/output.h"
#include "send/view_model/send_view_model.h"
#include "wallets/tron/tron_endpoints.h"

#include "engine_boxes.h"
#include "installation_test.h"
#include "loopback_node.h"
#include "qstring_printer.h"
#include "run_task.h"
#include "swap_providers/fake_chainflip.h"
#include "test_certificate.h"
#include "trade_test_proxies.h"
#include "tron_node/tron_fake_node.h"
#include "wait_until.h"

#include <boxstore/box.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <iostream>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::FakeChainflip;
using test::runTask;

const QString kBrokerKey = QStringLiteral("broker-key");
// Where the swapped bitcoin goes; the broker fake only records it.
const QString kPayout = QStringLiteral("bc1qar0srrr7xfkvy5l643lydnw9re59gtzzwf5mdq");

class SwapTradeTronTest : public test::InstallationTest {
protected:
    static void SetUpTestSuite() { test::registerTradeTestProxies(); }

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(InstallationTest::SetUp());
        tronwallet::TronEndpoints::replace(
            {QStringLiteral("http://") + node.hostPort(), QString(), QString()});
        boxes = test::openEngineBoxes(dir.filePath(QStringLiteral("boxes")));
        inputs.unspentCoinsInfo = boxes->openBox("Unspent");
        inputs.payjoinSessions = boxes->openBox("PayjoinSessions");
        settings->saveCurrentNode(test::loopbackNode(quint16(node.port()), WalletType::tron),
                                  WalletType::tron);
        ASSERT_TRUE(notesDir.isValid());
        notes = std::make_unique<qvbox::BoxStore>(notesDir.path().toStdString());
        notes->registerAdapter(std::make_shared<const TransactionDescriptionAdapter>());
        descriptions = notes->openBox(TransactionDescription::boxName);

        broker.useTls(test::loopbackCertificate().certificate, test::loopbackCertificate().key);
        broker.apiKey = kBrokerKey;
        endpoints.chainflipHost = broker.url();
        endpoints.chainflipApiKey = kBrokerKey;
        clients->registerClient(ExchangeProviderDescription::chainflip(),
                                [e = endpoints] { return std::make_shared<ChainflipExchangeProvider>(e); });
        trades = std::make_shared<TradesStore>(appStore);
    }
    void TearDown() override {
        if (page) {
            EXPECT_TRUE(test::waitUntil([&] { return page->pendingWork() == 0; }));
        }
        page.reset();
        send.reset();
        if (const auto current = appStore->wallet.get())
            runTask(current->close(true));
        boxes.reset();
        tronwallet::TronEndpoints::replace({});
        InstallationTest::TearDown();
    }
    WalletServiceFactory services() override {
        return [this](WalletType type) { return requireWalletServiceFor(type, inputs); };
    }

    void openFundedWallet(qint64 sun) {
        const auto creator =
            std::make_shared<WalletNewVM>(NewWalletArguments{WalletType::tron, std::nullopt, false}, appStore,
                                          creationService(WalletType::tron), seedSettings());
        reactive::runInAction([&] { creator->name.set(QStringLiteral("Payer")); });
        runTask(creator->create());
        ASSERT_EQ(creator->state.get(), ExecutionState::success()) << creator->state.get().text.toStdString();
        wallet = appStore->wallet.get();
        ASSERT_NE(wallet, nullptr);
        address = tron()->getAddress(*wallet);
        // The default tokens exist on the node (the wallet's health check reads one); this wallet holds none.
        QJsonObject tokens;
        for (const auto& token : tron()->getDefaultTronTokens())
            tokens.insert(token->contractAddress(),
                          QJsonObject{{QStringLiteral("symbol"), token->symbol()},
                                      {QStringLiteral("name"), token->name()},
                                      {QStringLiteral("decimals"), token->decimal()},
                                      {QStringLiteral("balances"), QJsonObject{}}});
        node.setLedger(
            QJsonObject{{QStringLiteral("accounts"),
                         QJsonObject{{address, QJsonObject{{QStringLiteral("balance"), double(sun)}}}}},
                        {QStringLiteral("tokens"), tokens}});
        runTask(wallet->connectToNode(std::make_shared<Node>(settings->getCurrentNode(WalletType::tron))));
        runTask(wallet->startSync());
        ASSERT_TRUE(isSyncStatus<SyncedSyncStatus>(wallet->syncStatus.get()))
            << wallet->syncStatus.get()->toString().toStdString();
        ASSERT_TRUE(test::waitUntil([&] { return tron()->nativeTxEstimatedFee(*wallet).has_value(); }));
    }

    // The trade page of the current trade, as the swap page opens it.
    void openPage() {
        SendViewModelCollaborators s;
        s.appStore = appStore;
        s.fiatConversionStore = fiat;
        s.balanceViewModel = std::make_shared<BalanceViewModel>(appStore, fiat, settings);
        s.transactionDescriptionBox = descriptions;
        s.unspentCoinsListViewModel =
            std::make_shared<UnspentCoinsListViewModel>(appStore, fiat, inputs.unspentCoinsInfo);
        s.feesViewModel = std::make_shared<FeesViewModel>(appStore);
        s.scheduler = &clock;
        send = std::make_shared<SendViewModel>(std::move(s));
        ExchangeTradeViewModelCollaborators c;
        c.wallet = wallet;
        c.tradesStore = trades;
        c.sendViewModel = send;
        c.feesViewModel = std::make_shared<FeesViewModel>(appStore);
        c.fiatConversionStore = fiat;
        c.providers = clients;
        c.scheduler = &clock;
        page = std::make_unique<ExchangeTradeViewModel>(std::move(c));
    }
    QJsonObject transferOnNode(const QString& txid) {
        for (const QJsonValue& t : node.state()[QStringLiteral("transfers")].toArray())
            if (t[QStringLiteral("txid")].toString() == txid)
                return t.toObject();
        return {};
    }
    qint64 trxOnNode(const QString& holder) {
        return qint64(node.state()[QStringLiteral("ledger")][QStringLiteral("accounts")][holder]
                                  [QStringLiteral("balance")]
                                      .toDouble());
    }
    bool settled() {
        return test::waitUntil([&] { return page->pendingWork() == 0; });
    }

    test::TronFakeNode node;
    FakeChainflip broker;
    ExchangeEndpoints endpoints;
    std::shared_ptr<ExchangeProviderFactory> clients = std::make_shared<ExchangeProviderFactory>();
    std::shared_ptr<TradesStore> trades;
    std::unique_ptr<qvbox::BoxStore> boxes;
    WalletServiceInputs inputs;
    QTemporaryDir notesDir;
    std::unique_ptr<qvbox::BoxStore> notes;
    std::shared_ptr<qvbox::Box> descriptions;
    std::shared_ptr<FiatConversionStore> fiat = std::make_shared<FiatConversionStore>();
    reactive::ManualScheduler clock;
    std::shared_ptr<WalletBase> wallet;
    QString address;
    std::shared_ptr<SendViewModel> send;
    std::unique_ptr<ExchangeTradeViewModel> page;
};

TEST_F(SwapTradeTronTest, TheDepositOfAChainflipTradeIsPaidFromATronWalletAndTheTradeFollowed) {
    ASSERT_NO_FATAL_FAILURE(openFundedWallet(100000000)); // 100 TRX

    // The trade as trade creation leaves it: opened at the broker, stored, the store's current trade.
    TradeRequest request;
    request.fromCurrency = walletTypeToCryptoCurrency(WalletType::tron);
    request.toCurrency = CryptoCurrency::deserialize(currency_raw::btc);
    request.toAddress = kPayout;
    request.refundAddress = address;
    request.fromAmount = QStringLiteral("12.5");
    request.toAmount = QStringLiteral("0.0002");
    ChainflipExchangeProvider opener(endpoints);
    Trade opened = runTask(opener.createTrade(request, false, false));
    ASSERT_EQ(opened.inputAddress, FakeChainflip::kTronDeposit);
    broker.ledger[opened.id] = {QStringLiteral("receiving")};
    opened.save();
    reactive::runInAction([&] { trades->setTrade(opened); });

    openPage();
    ASSERT_TRUE(settled());
    EXPECT_EQ(page->trade.get().stateRaw, QStringLiteral("processing"));
    EXPECT_TRUE(page->isSendable());
    EXPECT_EQ(page->paymentUri(), QStringLiteral("tron:") + FakeChainflip::kTronDeposit + "?amount=12.5");
    EXPECT_EQ(page->output()->address.get(), FakeChainflip::kTronDeposit);

    runTask(page->confirmSending());
    ASSERT_EQ(send->state.get(), ExecutionState::success()) << send->state.get().text.toStdString();
    // Built as the deposit of this trade with its provider, in the trade's currency.
    ASSERT_TRUE(send->trade);
    EXPECT_EQ(send->trade->id, opened.id);
    EXPECT_EQ(send->provider, page->provider());
    EXPECT_EQ(send->selectedCryptoCurrency.get(), wallet->currency());
    const std::shared_ptr<PendingTransaction> deposit = send->pendingTransaction.get();
    ASSERT_NE(deposit, nullptr);
    EXPECT_EQ(deposit->amount().amount(), 12500000);
    EXPECT_TRUE(transferOnNode(deposit->id()).isEmpty()); // built, not yet broadcast

    // The user confirms: the node checks and applies the transfer to the broker's deposit address.
    runTask(send->commitTransaction());
    ASSERT_EQ(send->state.get(), ExecutionState::committed()) << send->state.get().text.toStdString();
    const QJsonObject paid = transferOnNode(deposit->id());
    ASSERT_FALSE(paid.isEmpty())
        << QJsonDocument(node.state()[QStringLiteral("refusals")].toArray()).toJson().toStdString();
    EXPECT_EQ(paid[QStringLiteral("to")].toString(), FakeChainflip::kTronDeposit);
    EXPECT_EQ(paid[QStringLiteral("amount")].toString(), QStringLiteral("12500000"));
    EXPECT_EQ(trxOnNode(FakeChainflip::kTronDeposit), 12500000);
    std::cout << "TRX deposit txid " << deposit->id().toStdString() << std::endl;

    // The broker sees the deposit through; the next tick saves the end of the trade.
    broker.ledger[opened.id] = {QStringLiteral("completed")};
    clock.advance(std::chrono::seconds(20));
    ASSERT_TRUE(test::waitUntil([&] { return page->trade.get().stateRaw == QStringLiteral("success"); }));
    ASSERT_TRUE(settled());
    EXPECT_EQ(trades->trade.get()->stateRaw, QStringLiteral("success"));
    const std::optional<Trade> stored = Trade::findById(opened.id);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->stateRaw, QStringLiteral("success"));
    EXPECT_EQ(stored->inputAddress, FakeChainflip::kTronDeposit);
}

} // namespace
} // namespace qv
