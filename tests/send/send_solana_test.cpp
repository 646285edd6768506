// SOL and USDC payments built by the send view model over a real Solana wallet, through the Solana proxy,
// on the local Solana node (litesvm, which runs the System, token and associated-account programs and
// checks every signature): the fee shown before the build is the wallet's own estimate, the node moves the
// lamports and tokens, a token payment to an address without a token account makes it first, and the
// pending row the send leaves in the history is replaced by the one the wallet's history reads.

#include "app_core/fiat_conversion_store.h"
#include "core/spl_token.h"
#include "core/sync_status.h"
#include "core/transaction_description.h"
#include "dashboard/balance_view_model.h"
#include "lifecycle/wallet_new_vm.h"
#include "proxies/proxy_globals.h"
#include "proxies/wallet_service_table.h"
#include "send/coin_control/unspent_coins_list_view_model.h"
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
#include "wait_until.h"

#include <boxstore/box.h>

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qv {

void PrintTo(const ExecutionState& state, std::ostream* os) {
    *os << state.toString().toStdString();
}

namespace {

using test::runTask;
namespace sc = solanachain;

// The built-in USDC mint: the wallet's node health check reads it, so the node has it as the chain does.
const QString kUsdcMint = QStringLiteral("EPjFWdd5AufqSSqeM2qN1xzybapC8G4wEGGkZwyTDt1v");

QString addressOf(const sc::Bytes& key) {
    return QString::fromStdString(sc::encodeAddress(key));
}

// A payee that holds nothing yet: no token account either.
QString payee() {
    return addressOf(sc::publicKeyOf(qvcommon::Bytes(32, 0x6b)));
}

// The owner's associated USDC account under SPL Token.
QString usdcAccountOf(const QString& owner) {
    return addressOf(sc::associatedTokenAddress(*sc::parseAddress(owner.toStdString()),
                                                *sc::parseAddress(kUsdcMint.toStdString()),
                                                sc::programKey(sc::kTokenProgram)));
}

class SendSolanaTest : public test::InstallationTest {
protected:
    static void SetUpTestSuite() { registerSolanaProxy(); }

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(InstallationTest::SetUp());
        node.createMint(6, QStringLiteral("token"), kUsdcMint);
        boxes = test::openEngineBoxes(dir.filePath(QStringLiteral("boxes")));
        inputs.unspentCoinsInfo = boxes->openBox("Unspent");
        inputs.payjoinSessions = boxes->openBox("PayjoinSessions");
        settings->saveCurrentNode(test::loopbackNode(quint16(node.port()), WalletType::solana),
                                  WalletType::solana);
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
        InstallationTest::TearDown();
    }
    WalletServiceFactory services() override {
        return [this](WalletType type) { return requireWalletServiceFor(type, inputs); };
    }

    // A new Solana wallet, current, holding `lamports` and `usdcUnits` on the node, connected and synced.
    void openFundedWallet(qint64 lamports, qint64 usdcUnits) {
        const auto creator =
            std::make_shared<WalletNewVM>(NewWalletArguments{WalletType::solana, std::nullopt, false},
                                          appStore, creationService(WalletType::solana), seedSettings());
        reactive::runInAction([&] { creator->name.set(QStringLiteral("Payer")); });
        runTask(creator->create());
        ASSERT_EQ(creator->state.get(), ExecutionState::success()) << creator->state.get().text.toStdString();
        wallet = appStore->wallet.get();
        ASSERT_NE(wallet, nullptr);
        address = solana()->getPublicKey(*wallet);
        node.fund(address, lamports);
        if (usdcUnits > 0)
            node.mintTo(kUsdcMint, address, QString::number(usdcUnits));
        runTask(wallet->connectToNode(std::make_shared<Node>(settings->getCurrentNode(WalletType::solana))));
        runTask(wallet->startSync());
        ASSERT_TRUE(isSyncStatus<SyncedSyncStatus>(wallet->syncStatus.get()))
            << wallet->syncStatus.get()->toString().toStdString();
        ASSERT_TRUE(solana()->estimatedFee(*wallet));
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
    CryptoCurrency::Ptr usdc() const {
        for (const auto& token : solana()->walletTokens(*wallet))
            if (solana()->getTokenAddress(*token) == kUsdcMint)
                return token;
        return nullptr;
    }

    // Committed through the view model: the node has it, the pending row is in the history, and the row the
    // wallet's history reads replaces it.
    void commitAndList(const std::shared_ptr<PendingTransaction>& pending, const BigInt& units) {
        runTask(vm->commitTransaction());
        ASSERT_EQ(vm->state.get(), ExecutionState::committed()) << vm->state.get().text.toStdString();
        const QString signature = pending->id();
        ASSERT_FALSE(signature.isEmpty());
        const auto optimistic = wallet->transactionHistory().transactions.get(signature).value_or(nullptr);
        ASSERT_NE(optimistic, nullptr);
        EXPECT_TRUE(optimistic->isPending());
        EXPECT_EQ(optimistic->direction(), TransactionDirection::outgoing);
        EXPECT_EQ(optimistic->amount().amount(), units);

        runTask(wallet->updateTransactionsHistory());
        const auto listed = wallet->transactionHistory().transactions.get(signature).value_or(nullptr);
        ASSERT_NE(listed, nullptr);
        EXPECT_FALSE(listed->isPending());
        EXPECT_EQ(listed->direction(), TransactionDirection::outgoing);
        EXPECT_EQ(listed->amount().amount(), units);
        ASSERT_TRUE(listed->fee());
        EXPECT_EQ(listed->fee()->amount(), pending->fee().amount());
    }

    test::SolanaSvmNode node;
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

TEST_F(SendSolanaTest, SolAndUsdcAreBuiltSentOnTheNodeAndListed) {
    ASSERT_NO_FATAL_FAILURE(openFundedWallet(2'000'000'000, 5'000'000)); // 2 SOL, 5 USDC
    vm = makeSend();
    const QString to = payee();

    // ---- SOL: the shown fee is the wallet's estimate; the node moves amount and fee ----
    setRecipient(to, QStringLiteral("0.25"));
    runTask(vm->outputs[0]->calculateEstimatedFee());
    EXPECT_EQ(vm->outputs[0]->estimatedFee.get(), *solana()->estimatedFee(*wallet));
    EXPECT_GT(vm->outputs[0]->estimatedFee.get().amount(), 0);
    const auto sol = runTask(vm->createTransaction());
    ASSERT_EQ(vm->state.get(), ExecutionState::success()) << vm->state.get().text.toStdString();
    ASSERT_NE(sol, nullptr);
    EXPECT_EQ(sol->amount().amount(), 250'000'000);
    const BigInt solFee = sol->fee().amount();
    EXPECT_GT(solFee, 0);
    EXPECT_EQ(node.lamports(to), 0) << "nothing is sent before the commit";
    ASSERT_NO_FATAL_FAILURE(commitAndList(sol, 250'000'000));
    EXPECT_EQ(node.lamports(to), 250'000'000);
    EXPECT_EQ(BigInt(node.lamports(address)), BigInt(1'750'000'000) - solFee);

    // ---- USDC: picked as the currency; the payee's token account is made in the same transaction ----
    const auto token = usdc();
    ASSERT_NE(token, nullptr);
    reactive::runInAction([&] { vm->selectedCryptoCurrency.set(token); });
    setRecipient(to, QStringLiteral("1.5"));
    runTask(vm->outputs[0]->calculateEstimatedFee());
    EXPECT_EQ(vm->outputs[0]->estimatedFee.get(), *solana()->estimatedFee(*wallet));
    const qint64 solBefore = node.lamports(address);
    const auto tokenSend = runTask(vm->createTransaction());
    ASSERT_EQ(vm->state.get(), ExecutionState::success()) << vm->state.get().text.toStdString();
    ASSERT_NE(tokenSend, nullptr);
    EXPECT_EQ(tokenSend->amount().currency(), token);
    ASSERT_NO_FATAL_FAILURE(commitAndList(tokenSend, 1'500'000));
    EXPECT_EQ(node.tokenAmount(usdcAccountOf(to)), QStringLiteral("1500000"));
    EXPECT_EQ(node.tokenAmount(usdcAccountOf(address)), QStringLiteral("3500000"));
    // The wallet paid the fee and the new account's rent-exempt minimum.
    EXPECT_EQ(BigInt(solBefore - node.lamports(address)),
              tokenSend->fee().amount() + BigInt(node.rentExemption(165)));

    // The balances the wallet shows are the node's.
    runTask(wallet->updateBalance());
    EXPECT_EQ(wallet->balance.get(token).value()->available().amount(), 3'500'000);
    EXPECT_EQ(wallet->balance.get(wallet->currency()).value()->available().amount(),
              BigInt(node.lamports(address)));
}

TEST_F(SendSolanaTest, MoreThanTheBalanceIsRefusedAndNothingIsBroadcast) {
    ASSERT_NO_FATAL_FAILURE(openFundedWallet(100'000'000, 1'000'000)); // 0.1 SOL, 1 USDC
    vm = makeSend();
    const QString to = payee();
    // The amount alone fits; with the fee it does not.
    setRecipient(to, QStringLiteral("0.1"));
    EXPECT_EQ(runTask(vm->createTransaction()), nullptr);
    EXPECT_TRUE(vm->state.get().kind == ExecutionState::Kind::failure) << vm->state.get().text.toStdString();
    EXPECT_FALSE(vm->state.get().text.isEmpty());
    // More USDC than the wallet holds.
    reactive::runInAction([&] { vm->selectedCryptoCurrency.set(usdc()); });
    setRecipient(to, QStringLiteral("2"));
    EXPECT_EQ(runTask(vm->createTransaction()), nullptr);
    EXPECT_TRUE(vm->state.get().kind == ExecutionState::Kind::failure) << vm->state.get().text.toStdString();
    EXPECT_EQ(node.lamports(to), 0);
    EXPECT_EQ(node.lamports(address), 100'000'000);
    EXPECT_EQ(node.tokenAmount(usdcAccountOf(address)), QStringLiteral("1000000"));
}

} // namespace
} // namespace qv
