// TRX and USDT payments built by the send view model over a real Tron wallet, through the Tron proxy, on
// the fake Tron node: the fee shown before the build is the wallet's own estimate, the node checks every
// broadcast transaction with tronweb before it applies it, and the pending row the send leaves in the
// history is replaced by the one the explorer lists.

#include "app_core/fiat_conversion_store.h"
#include "core/sync_status.h"
#include "core/transaction_description.h"
#include "core/tron_token.h"
#include "dashboard/balance_view_model.h"
#include "lifecycle/wallet_new_vm.h"
#include "proxies/proxy_globals.h"
#include "proxies/wallet_service_table.h"
#include "send/coin_control/unspent_coins_list_view_model.h"
#include "send/fees_view_model.h"
#include "send/view_model/send_view_model.h"
#include "wallets/tron/proxy/tron_proxy_registration.h"
#include "wallets/tron/tron_endpoints.h"

#include "engine_boxes.h"
#include "installation_test.h"
#include "loopback_node.h"
#include "qstring_printer.h"
#include "run_task.h"
#include "tron_node/tron_fake_node.h"
#include "wait_until.h"

#include <boxstore/box.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qv {

void PrintTo(const ExecutionState& state, std::ostream* os) {
    *os << state.toString().toStdString();
}

namespace {

using test::runTask;

// Another account of the ledger, the payee.
const QString kPayee = QStringLiteral("TUJ2YbSDGtCqzRz7quPQidRCMC98jDAPXc");
const QString kUsdt = QStringLiteral("TR7NHqjeKQxGTCi8q8ZY4pL8otSzgjLj6t");

class SendTronTest : public test::InstallationTest {
protected:
    static void SetUpTestSuite() { registerTronProxy(); }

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
        fiat = std::make_shared<FiatConversionStore>();
    }
    void TearDown() override {
        vm.reset();
        if (const auto current = appStore->wallet.get())
            runTask(current->close(true));
        boxes.reset();
        tronwallet::TronEndpoints::replace({});
        InstallationTest::TearDown();
    }
    WalletServiceFactory services() override {
        return [this](WalletType type) { return requireWalletServiceFor(type, inputs); };
    }

    // A new Tron wallet, current, holding `sun` and `usdtUnits` on the ledger, connected and synced.
    void openFundedWallet(qint64 sun, qint64 usdtUnits) {
        const auto creator =
            std::make_shared<WalletNewVM>(NewWalletArguments{WalletType::tron, std::nullopt, false}, appStore,
                                          creationService(WalletType::tron), seedSettings());
        reactive::runInAction([&] { creator->name.set(QStringLiteral("Payer")); });
        runTask(creator->create());
        ASSERT_EQ(creator->state.get(), ExecutionState::success()) << creator->state.get().text.toStdString();
        wallet = appStore->wallet.get();
        ASSERT_NE(wallet, nullptr);
        address = tron()->getAddress(*wallet);
        QJsonObject tokens;
        for (const auto& token : tron()->getDefaultTronTokens()) {
            if (!token->enabled())
                continue;
            QJsonObject balances;
            if (token->contractAddress() == kUsdt)
                balances.insert(address, QString::number(usdtUnits));
            tokens.insert(token->contractAddress(),
                          QJsonObject{{QStringLiteral("symbol"), token->symbol()},
                                      {QStringLiteral("name"), token->name()},
                                      {QStringLiteral("decimals"), token->decimal()},
                                      {QStringLiteral("balances"), balances}});
        }
        // Little free bandwidth: each transfer burns TRX for it, so the fee is not zero.
        node.setLedger(
            QJsonObject{{QStringLiteral("accounts"),
                         QJsonObject{{address, QJsonObject{{QStringLiteral("balance"), double(sun)}}}}},
                        {QStringLiteral("tokens"), tokens}});
        runTask(wallet->connectToNode(std::make_shared<Node>(settings->getCurrentNode(WalletType::tron))));
        runTask(wallet->startSync());
        ASSERT_TRUE(isSyncStatus<SyncedSyncStatus>(wallet->syncStatus.get()))
            << wallet->syncStatus.get()->toString().toStdString();
        // The estimates are made beside the connection, without it waiting for them.
        ASSERT_TRUE(test::waitUntil(
            [&] { return tron()->nativeTxEstimatedFee(*wallet) && tron()->trc20EstimatedFee(*wallet); }));
    }

    std::unique_ptr<SendViewModel> makeSend() {
        SendViewModelCollaborators c;
        c.appStore = appStore;
        c.fiatConversionStore = fiat;
        c.balanceViewModel = std::make_shared<BalanceViewModel>(appStore, fiat, settings);
        c.transactionDescriptionBox = descriptions;
        c.unspentCoinsListViewModel =
            std::make_shared<UnspentCoinsListViewModel>(appStore, fiat, inputs.unspentCoinsInfo);
        c.feesViewModel = std::make_shared<FeesViewModel>(appStore);
        c.scheduler = &clock;
        return std::make_unique<SendViewModel>(std::move(c));
    }
    void setRecipient(const QString& to, const QString& amount) {
        vm->clearOutputs();
        reactive::runInAction([&] { vm->outputs[0]->address.set(to); });
        vm->outputs[0]->setCryptoAmount(amount);
    }
    CryptoCurrency::Ptr usdt() const {
        for (const auto& token : tron()->walletTokens(*wallet))
            if (std::static_pointer_cast<const TronToken>(token)->contractAddress() == kUsdt)
                return token;
        return nullptr;
    }
    // The fake's record of an accepted transfer, or an empty object.
    QJsonObject transferOnNode(const QString& txid) {
        for (const QJsonValue& t : node.state()[QStringLiteral("transfers")].toArray())
            if (t[QStringLiteral("txid")].toString() == txid)
                return t.toObject();
        return {};
    }
    QJsonArray refusals() { return node.state()[QStringLiteral("refusals")].toArray(); }
    QString tokenBalanceOnNode(const QString& holder) {
        return node
            .state()[QStringLiteral("ledger")][QStringLiteral("tokens")][kUsdt][QStringLiteral("balances")]
                    [holder]
            .toString();
    }
    qint64 trxOnNode(const QString& holder) {
        return qint64(node.state()[QStringLiteral("ledger")][QStringLiteral("accounts")][holder]
                                  [QStringLiteral("balance")]
                                      .toDouble());
    }

    // Committed through the view model: the node accepted it, the pending row is in the history, and the
    // explorer's row replaces it once the history is read again.
    void commitAndList(const std::shared_ptr<PendingTransaction>& pending, qint64 units) {
        runTask(vm->commitTransaction());
        ASSERT_EQ(vm->state.get(), ExecutionState::committed()) << vm->state.get().text.toStdString();
        const QString txid = pending->id();
        EXPECT_FALSE(transferOnNode(txid).isEmpty())
            << "refused: " << QJsonDocument(refusals()).toJson().toStdString();
        const auto optimistic = wallet->transactionHistory().transactions.get(txid).value_or(nullptr);
        ASSERT_NE(optimistic, nullptr);
        EXPECT_TRUE(optimistic->isPending());
        EXPECT_EQ(optimistic->direction(), TransactionDirection::outgoing);
        EXPECT_EQ(optimistic->amount().amount(), units);

        runTask(wallet->updateTransactionsHistory());
        const auto listed = wallet->transactionHistory().transactions.get(txid).value_or(nullptr);
        ASSERT_NE(listed, nullptr);
        EXPECT_FALSE(listed->isPending());
        EXPECT_EQ(listed->direction(), TransactionDirection::outgoing);
        EXPECT_EQ(listed->amount().amount(), units);
    }

    test::TronFakeNode node;
    std::unique_ptr<qvbox::BoxStore> boxes;
    WalletServiceInputs inputs;
    QTemporaryDir notesDir;
    std::unique_ptr<qvbox::BoxStore> notes;
    std::shared_ptr<qvbox::Box> descriptions;
    std::shared_ptr<FiatConversionStore> fiat;
    reactive::ManualScheduler clock;
    std::unique_ptr<SendViewModel> vm;
    std::shared_ptr<WalletBase> wallet;
    QString address;
};

TEST_F(SendTronTest, TrxAndUsdtAreBuiltCheckedByTheNodeAndListed) {
    ASSERT_NO_FATAL_FAILURE(openFundedWallet(100000000, 50000000)); // 100 TRX, 50 USDT
    vm = makeSend();

    // ---- TRX: the shown fee is the wallet's estimate of a TRX transfer ----
    setRecipient(kPayee, QStringLiteral("3"));
    runTask(vm->outputs[0]->calculateEstimatedFee());
    EXPECT_EQ(vm->outputs[0]->estimatedFee.get(), *tron()->nativeTxEstimatedFee(*wallet));
    EXPECT_GT(vm->outputs[0]->estimatedFee.get().amount(), 0);
    const auto trx = runTask(vm->createTransaction());
    ASSERT_EQ(vm->state.get(), ExecutionState::success()) << vm->state.get().text.toStdString();
    ASSERT_NE(trx, nullptr);
    EXPECT_EQ(trx->amount().amount(), 3000000);
    ASSERT_NO_FATAL_FAILURE(commitAndList(trx, 3000000));
    const QJsonObject sentTrx = transferOnNode(trx->id());
    EXPECT_EQ(sentTrx[QStringLiteral("to")].toString(), kPayee);
    EXPECT_EQ(sentTrx[QStringLiteral("amount")].toString(), QStringLiteral("3000000"));
    EXPECT_EQ(trxOnNode(kPayee), 3000000);
    // With no free bandwidth the node burnt TRX for it.
    EXPECT_GT(qint64(sentTrx[QStringLiteral("fee")].toDouble()), 0);

    // ---- USDT: picked as the currency, a contract call whose fee is the TRC-20 estimate ----
    const auto token = usdt();
    ASSERT_NE(token, nullptr);
    reactive::runInAction([&] { vm->selectedCryptoCurrency.set(token); });
    setRecipient(kPayee, QStringLiteral("12.5"));
    runTask(vm->outputs[0]->calculateEstimatedFee());
    EXPECT_EQ(vm->outputs[0]->estimatedFee.get(), *tron()->trc20EstimatedFee(*wallet));
    EXPECT_NE(vm->outputs[0]->estimatedFee.get(), *tron()->nativeTxEstimatedFee(*wallet));
    const auto tokenSend = runTask(vm->createTransaction());
    ASSERT_EQ(vm->state.get(), ExecutionState::success()) << vm->state.get().text.toStdString();
    ASSERT_NE(tokenSend, nullptr);
    ASSERT_NO_FATAL_FAILURE(commitAndList(tokenSend, 12500000));
    const QJsonObject sentUsdt = transferOnNode(tokenSend->id());
    EXPECT_EQ(sentUsdt[QStringLiteral("type")].toString(), QStringLiteral("TriggerSmartContract"));
    EXPECT_EQ(sentUsdt[QStringLiteral("contract")].toString(), kUsdt);
    EXPECT_EQ(sentUsdt[QStringLiteral("to")].toString(), kPayee);
    EXPECT_EQ(tokenBalanceOnNode(kPayee), QStringLiteral("12500000"));
    EXPECT_EQ(tokenBalanceOnNode(address), QStringLiteral("37500000"));
    EXPECT_TRUE(refusals().isEmpty());

    // The balances the wallet shows are the node's.
    runTask(wallet->updateBalance());
    EXPECT_EQ(wallet->balance.get(token).value()->available().amount(), 37500000);
    EXPECT_EQ(
        qint64(
            wallet->balance.get(walletTypeToCryptoCurrency(WalletType::tron)).value()->available().amount()),
        trxOnNode(address));
}

TEST_F(SendTronTest, MoreThanTheBalanceIsRefusedAndNothingIsBroadcast) {
    ASSERT_NO_FATAL_FAILURE(openFundedWallet(2000000, 1000000)); // 2 TRX, 1 USDT
    vm = makeSend();
    // The amount alone fits; with the fee it does not.
    setRecipient(kPayee, QStringLiteral("2"));
    EXPECT_EQ(runTask(vm->createTransaction()), nullptr);
    EXPECT_TRUE(vm->state.get().kind == ExecutionState::Kind::failure) << vm->state.get().text.toStdString();
    EXPECT_FALSE(vm->state.get().text.isEmpty());
    // A token transfer whose energy the TRX cannot pay.
    reactive::runInAction([&] { vm->selectedCryptoCurrency.set(usdt()); });
    setRecipient(kPayee, QStringLiteral("1"));
    EXPECT_EQ(runTask(vm->createTransaction()), nullptr);
    EXPECT_TRUE(vm->state.get().kind == ExecutionState::Kind::failure) << vm->state.get().text.toStdString();
    EXPECT_TRUE(node.state()[QStringLiteral("transfers")].toArray().isEmpty());
    EXPECT_EQ(trxOnNode(address), 2000000);
}

// With no explorer in the build, the row the send leaves is followed on the node by the send's own
// history update: confirmed once the transfer is in a block.
TEST_F(SendTronTest, WithoutAnExplorerTheSentRowIsConfirmedFromTheNode) {
    tronwallet::TronEndpoints::replace({});
    ASSERT_NO_FATAL_FAILURE(openFundedWallet(100000000, 0));
    vm = makeSend();
    setRecipient(kPayee, QStringLiteral("3"));
    const auto pending = runTask(vm->createTransaction());
    ASSERT_EQ(vm->state.get(), ExecutionState::success()) << vm->state.get().text.toStdString();
    runTask(vm->commitTransaction());
    ASSERT_EQ(vm->state.get(), ExecutionState::committed()) << vm->state.get().text.toStdString();
    const auto row = [&] {
        return wallet->transactionHistory().transactions.get(pending->id()).value_or(nullptr);
    };
    ASSERT_NE(row(), nullptr);
    EXPECT_TRUE(row()->isPending());
    clock.advance(std::chrono::seconds(5));
    ASSERT_TRUE(test::waitUntil([&] { return vm->pendingFollowUps() == 0; }));
    ASSERT_NE(row(), nullptr);
    EXPECT_FALSE(row()->isPending());
    EXPECT_EQ(row()->date().toMSecsSinceEpoch(),
              qint64(transferOnNode(pending->id())[QStringLiteral("timestamp")].toDouble()));
    EXPECT_EQ(row()->amount().amount(), 3000000);
}

} // namespace
} // namespace qv
