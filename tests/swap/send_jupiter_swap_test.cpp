// SOL -> USDC swaps through Jupiter paid by the send view model over a real Solana wallet on the local
// Solana node (litesvm): the trade's prepared transaction is signed by the wallet, handed to the service's
// fake at the commit, which submits it to the node, and the stored trade ends "completed" with the
// signature as its transaction id. A swap the service reports failed keeps the signature of what was sent
// and ends "failed".

#include "app_core/fiat_conversion_store.h"
#include "core/app_database.h"
#include "core/sync_status.h"
#include "core/transaction_description.h"
#include "dashboard/balance_view_model.h"
#include "exchange/provider/jupiter_exchange_provider.h"
#include "exchange/trade.h"
#include "lifecycle/wallet_new_vm.h"
#include "proxies/proxy_globals.h"
#include "proxies/wallet_service_table.h"
#include "send/fees_view_model.h"
#include "send/view_model/send_view_model.h"
#include "wallets/solana/chain/solana_keys.h"
#include "wallets/solana/chain/solana_programs.h"
#include "wallets/solana/proxy/solana_proxy_registration.h"

#include "engine_boxes.h"
#include "installation_test.h"
#include "loopback_node.h"
#include "qstring_printer.h"
#include "run_task.h"
#include "solana_svm_node.h"
#include "swap_providers/fake_jupiter.h"
#include "test_certificate.h"

#include <boxstore/box.h>
#include <qvcommon/encoding.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <iostream>

#include <gtest/gtest.h>

namespace qv {

void PrintTo(const ExecutionState& state, std::ostream* os) {
    *os << state.toString().toStdString();
}

namespace {

using test::FakeJupiter;
using test::FakeSwapService;
using test::runTask;
namespace sc = solanachain;

const QString kUsdcMint = QStringLiteral("EPjFWdd5AufqSSqeM2qN1xzybapC8G4wEGGkZwyTDt1v");

QString usdcAccountOf(const QString& owner) {
    return QString::fromStdString(sc::encodeAddress(sc::associatedTokenAddress(
        *sc::parseAddress(owner.toStdString()), *sc::parseAddress(kUsdcMint.toStdString()),
        sc::programKey(sc::kTokenProgram))));
}

CryptoCurrency::Ptr c(int raw) {
    return CryptoCurrency::deserialize(raw);
}

class SendJupiterSwapTest : public test::InstallationTest {
protected:
    static void SetUpTestSuite() { registerSolanaProxy(); }

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(InstallationTest::SetUp());
        initDb();
        fake.useTls(test::loopbackCertificate().certificate, test::loopbackCertificate().key);
        node.createMint(6, QStringLiteral("token"), kUsdcMint);
        node.mintTo(kUsdcMint, node.rpc(QStringLiteral("svm_swapPool")).toString(),
                    QStringLiteral("1000000000000"));
        boxes = test::openEngineBoxes(dir.filePath(QStringLiteral("boxes")));
        inputs.unspentCoinsInfo = boxes->openBox("Unspent");
        inputs.payjoinSessions = boxes->openBox("PayjoinSessions");
        settings->saveCurrentNode(test::loopbackNode(quint16(node.port()), WalletType::solana),
                                  WalletType::solana);
        notes = std::make_unique<qvbox::BoxStore>(dir.filePath(QStringLiteral("notes")).toStdString());
        notes->registerAdapter(std::make_shared<const TransactionDescriptionAdapter>());
        fiat = std::make_shared<FiatConversionStore>();

        const auto creator =
            std::make_shared<WalletNewVM>(NewWalletArguments{WalletType::solana, std::nullopt, false},
                                          appStore, creationService(WalletType::solana), seedSettings());
        reactive::runInAction([&] { creator->name.set(QStringLiteral("Swapper")); });
        runTask(creator->create());
        ASSERT_EQ(creator->state.get(), ExecutionState::success()) << creator->state.get().text.toStdString();
        wallet = appStore->wallet.get();
        ASSERT_NE(wallet, nullptr);
        address = solana()->getPublicKey(*wallet);
        node.fund(address, 2'000'000'000);
        runTask(wallet->connectToNode(std::make_shared<Node>(settings->getCurrentNode(WalletType::solana))));
        runTask(wallet->startSync());
        ASSERT_TRUE(isSyncStatus<SyncedSyncStatus>(wallet->syncStatus.get()));

        ExchangeEndpoints endpoints;
        endpoints.jupiterHost = fake.url();
        endpoints.requestTimeout = std::chrono::seconds(20);
        jupiter = std::make_shared<JupiterExchangeProvider>(endpoints);

        SendViewModelCollaborators collaborators;
        collaborators.appStore = appStore;
        collaborators.fiatConversionStore = fiat;
        collaborators.balanceViewModel = std::make_shared<BalanceViewModel>(appStore, fiat, settings);
        collaborators.transactionDescriptionBox = notes->openBox(TransactionDescription::boxName);
        collaborators.feesViewModel = std::make_shared<FeesViewModel>(appStore);
        collaborators.scheduler = &clock;
        vm = std::make_unique<SendViewModel>(std::move(collaborators));
    }
    void TearDown() override {
        vm.reset();
        if (const auto current = appStore->wallet.get())
            runTask(current->close(true));
        closeAppDatabase();
        boxes.reset();
        InstallationTest::TearDown();
    }
    WalletServiceFactory services() override {
        return [this](WalletType type) { return requireWalletServiceFor(type, inputs); };
    }

    // A new 0.1 SOL -> USDC trade for the wallet's own address, stored as the swap flow stores it.
    Trade storedTrade() {
        TradeRequest request;
        request.fromCurrency = c(currency_raw::sol);
        request.toCurrency = c(currency_raw::usdcsol);
        request.fromAmount = QStringLiteral("0.1");
        request.toAmount = QStringLiteral("15");
        request.toAddress = address;
        request.refundAddress = address;
        Trade trade = runTask(jupiter->createTrade(request, false, false));
        trade.save();
        return trade;
    }
    Trade reread(const Trade& trade) {
        const std::optional<Trade> stored = Trade::findById(trade.id);
        EXPECT_TRUE(stored);
        return stored.value_or(Trade{});
    }
    // The signature of the transaction the wallet handed to the service last: its first signature.
    QString lastSubmittedSignature() {
        for (qsizetype i = fake.requests.size() - 1; i >= 0; --i) {
            if (FakeSwapService::pathOf(fake.requests[i]) != "/ultra/v1/execute")
                continue;
            const QJsonObject body = QJsonDocument::fromJson(fake.requests[i].body).object();
            const QByteArray raw =
                QByteArray::fromBase64(body.value(QStringLiteral("signedTransaction")).toString().toLatin1());
            if (raw.size() < 65)
                return QString();
            const qvcommon::Bytes signature(raw.begin() + 1, raw.begin() + 65);
            return QString::fromStdString(qvcommon::base58Encode(signature));
        }
        return QString();
    }

    test::SolanaSvmNode node;
    FakeJupiter fake{node.url()};
    std::unique_ptr<qvbox::BoxStore> boxes;
    WalletServiceInputs inputs;
    std::unique_ptr<qvbox::BoxStore> notes;
    std::shared_ptr<FiatConversionStore> fiat;
    reactive::ManualScheduler clock;
    std::shared_ptr<JupiterExchangeProvider> jupiter;
    std::unique_ptr<SendViewModel> vm;
    std::shared_ptr<WalletBase> wallet;
    QString address;
};

TEST_F(SendJupiterSwapTest, ASwapIsSignedByTheWalletSentAtTheCommitAndItsTradeCompleted) {
    const Trade trade = storedTrade();
    const qint64 solBefore = node.lamports(address);
    reactive::runInAction([&] { vm->selectedCryptoCurrency.set(c(currency_raw::sol)); });
    const auto pending = runTask(vm->createTransaction(jupiter, trade));
    ASSERT_EQ(vm->state.get(), ExecutionState::success()) << vm->state.get().text.toStdString();
    ASSERT_NE(pending, nullptr);
    EXPECT_EQ(vm->pendingTransaction.get(), pending);
    EXPECT_EQ(node.lamports(address), solBefore) << "nothing is sent before the user confirms";
    EXPECT_EQ(reread(trade).stateRaw, TradeState::created().raw());

    runTask(vm->commitTransaction());
    ASSERT_EQ(vm->state.get(), ExecutionState::committed()) << vm->state.get().text.toStdString();
    const QString signature = pending->id();
    ASSERT_FALSE(signature.isEmpty());
    EXPECT_EQ(signature, lastSubmittedSignature());
    EXPECT_EQ(node.rpc(QStringLiteral("getSignatureStatuses"), QJsonArray{QJsonArray{signature}})
                  .toArray()
                  .at(0)
                  .toObject()
                  .value(QStringLiteral("confirmationStatus"))
                  .toString(),
              QStringLiteral("finalized"));
    // 0.1 SOL, two signatures, the priority fee and the new USDC account's rent: what the order quoted.
    EXPECT_EQ(solBefore - node.lamports(address), 100'000'000 + 20'000 + node.rentExemption(165));
    EXPECT_EQ(node.tokenAmount(usdcAccountOf(address)), QStringLiteral("15000000"));
    const Trade stored = reread(trade);
    EXPECT_EQ(stored.stateRaw, QStringLiteral("completed"));
    EXPECT_EQ(stored.txId, std::optional<QString>(signature));
    EXPECT_EQ(stored.tradeId, trade.tradeId) << "the stored trade itself, not a copy";
    std::cout << "Jupiter swap signature: " << signature.toStdString() << std::endl;
}

TEST_F(SendJupiterSwapTest, AFailedSwapKeepsItsSignatureAndFailsItsTrade) {
    reactive::runInAction([&] { vm->selectedCryptoCurrency.set(c(currency_raw::sol)); });
    const qint64 solBefore = node.lamports(address);

    // Went out and failed on its way: the signature of the sent transaction is kept.
    const Trade slipped = storedTrade();
    fake.failure = FakeJupiter::Failure{-1, QStringLiteral("price slippage"), true};
    ASSERT_NE(runTask(vm->createTransaction(jupiter, slipped)), nullptr);
    runTask(vm->commitTransaction());
    EXPECT_EQ(vm->state.get(), ExecutionState::failure(QStringLiteral(
                                   "Slippage tolerance exceeded. The price moved too much during the "
                                   "swap. Please try again with a new quote.")));
    const Trade failed = reread(slipped);
    EXPECT_EQ(failed.stateRaw, QStringLiteral("failed"));
    ASSERT_TRUE(failed.txId);
    EXPECT_FALSE(failed.txId->isEmpty());
    EXPECT_EQ(*failed.txId, lastSubmittedSignature());

    // Not made at all: no signature to keep.
    const Trade refused = storedTrade();
    fake.failure = FakeJupiter::Failure{-2003, QStringLiteral("x"), false};
    ASSERT_NE(runTask(vm->createTransaction(jupiter, refused)), nullptr);
    runTask(vm->commitTransaction());
    EXPECT_EQ(vm->state.get().kind, ExecutionState::Kind::failure);
    const Trade unmade = reread(refused);
    EXPECT_EQ(unmade.stateRaw, QStringLiteral("failed"));
    EXPECT_TRUE(!unmade.txId || unmade.txId->isEmpty());
    EXPECT_EQ(node.lamports(address), solBefore) << "neither swap reached the node";

    // A transaction the wallet's node does not agree with is never signed; the trade stays as it was.
    fake.failure.reset();
    fake.hostileTransaction = QStringLiteral("moreInput");
    const Trade hostile = storedTrade();
    EXPECT_EQ(runTask(vm->createTransaction(jupiter, hostile)), nullptr);
    EXPECT_EQ(vm->state.get(),
              ExecutionState::failure(QStringLiteral(
                  "Failed to process Jupiter swap: Refused to sign: the swap does not match the order")));
    EXPECT_EQ(reread(hostile).stateRaw, TradeState::created().raw());
}

} // namespace
} // namespace qv
