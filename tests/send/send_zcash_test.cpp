// A ZEC payment built by the send view model over a real Zcash wallet on the release engine, through the
// Zcash proxy, against the lightwalletd fake on 127.0.0.1: the engine plans it and shows its fee, and the
// commit ends in the failure state with the engine's text, because this engine cannot create the proofs;
// nothing reaches the server.

#include "app_core/fiat_conversion_store.h"
#include "core/node.h"
#include "core/sync_status.h"
#include "core/transaction_description.h"
#include "dashboard/balance_view_model.h"
#include "lifecycle/wallet_new_vm.h"
#include "proxies/proxy_globals.h"
#include "proxies/wallet_service_table.h"
#include "send/coin_control/unspent_coins_list_view_model.h"
#include "send/fees_view_model.h"
#include "send/view_model/send_view_model.h"
#include "wallets/zcash/proxy/zcash_proxy_registration.h"
#include "wallets/zcash/zcash_wallet.h"
#include "wallets/zcash/zcash_wallet_addresses.h"

#include "engine_boxes.h"
#include "installation_test.h"
#include "qstring_printer.h"
#include "run_task.h"
#include "wait_until.h"

#include "wallets/zcash/tests/zcash_engine_chain.h"

#include <boxstore/box.h>

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace qv {

void PrintTo(const ExecutionState& state, std::ostream* os) {
    *os << state.toString().toStdString();
}

namespace {

using test::runTask;

const QString kNoProver = QStringLiteral("Shielded proof creation is not available in this build");

class SendZcashTest : public test::InstallationTest {
protected:
    static void SetUpTestSuite() { registerZcashProxy(); }

    void SetUp() override {
        installed = true;
        ASSERT_NO_FATAL_FAILURE(InstallationTest::SetUp());
        // The engine keeps its own SQLCipher inside; the application's SQLite must be the one loaded first.
        ASSERT_NE(dlopen("libsqlite3.so.0", RTLD_NOW | RTLD_GLOBAL), nullptr) << dlerror();
        // The wallet's loops pause on this clock, which the waits below turn.
        previousScheduler = reactive::setDefaultScheduler(&clock);
        zcashwallet::ZcashWallet::setEngineDirectory(QStringLiteral(QV_ZENVIK_DIR));
        zcash()->setDatabasePassword(QStringLiteral("c2VuZC16Y2FzaC10ZXN0LXBhc3N3b3Jk"));
        boxes = test::openEngineBoxes(dir.filePath(QStringLiteral("boxes")));
        inputs.unspentCoinsInfo = boxes->openBox("Unspent");
        inputs.payjoinSessions = boxes->openBox("PayjoinSessions");
        ASSERT_TRUE(notesDir.isValid());
        notes = std::make_unique<qvbox::BoxStore>(notesDir.path().toStdString());
        notes->registerAdapter(std::make_shared<const TransactionDescriptionAdapter>());
        descriptions = notes->openBox(TransactionDescription::boxName);
        fiat = std::make_shared<FiatConversionStore>();
    }
    void TearDown() override {
        // A test skipped before the installation was made has nothing to take down.
        if (!installed)
            return;
        vm.reset();
        if (const auto current = appStore->wallet.get())
            runTask(current->close(true));
        server.reset();
        boxes.reset();
        reactive::setDefaultScheduler(previousScheduler);
        InstallationTest::TearDown();
    }
    WalletServiceFactory services() override {
        return [this](WalletType type) { return requireWalletServiceFor(type, inputs); };
    }

    // A new regtest Zcash wallet, current, whose Orchard address the faucet paid `zatoshis`, synced.
    void openFundedWallet(std::uint64_t zatoshis) {
        // The wallet opened as current connects to the installation's Zcash node: the fake, never a
        // built-in public one.
        Node::Params loopback;
        loopback.uri = QStringLiteral("127.0.0.1:%1").arg(server->port());
        loopback.type = WalletType::zcash;
        loopback.useSSL = false;
        settings->saveCurrentNode(Node(loopback), WalletType::zcash);
        const auto creator =
            std::make_shared<WalletNewVM>(NewWalletArguments{WalletType::zcash, std::nullopt, false},
                                          appStore, creationService(WalletType::zcash), seedSettings());
        creator->setZcashNetwork(2);
        reactive::runInAction([&] { creator->name.set(QStringLiteral("Payer")); });
        runTask(creator->create());
        ASSERT_EQ(creator->state.get(), ExecutionState::success()) << creator->state.get().text.toStdString();
        wallet = std::dynamic_pointer_cast<zcashwallet::ZcashWallet>(appStore->wallet.get());
        ASSERT_NE(wallet, nullptr);

        server->pay(zatoshis, {QStringLiteral("o:") + wallet->zcashAddresses().orchardAddress.get()});

        Node::Params params;
        params.uri = QStringLiteral("127.0.0.1:%1").arg(server->port());
        params.type = WalletType::zcash;
        params.useSSL = false;
        runTask(wallet->connectToNode(std::make_shared<Node>(params)));
        runTask(wallet->startSync());
        ASSERT_TRUE(test::waitUntil([&] {
            clock.advance(std::chrono::milliseconds(5000));
            const auto entry = wallet->balance.get(wallet->currency());
            return isSyncStatus<SyncedSyncStatus>(wallet->syncStatus.get()) && entry && *entry &&
                   (*entry)->available().amount() == BigInt(zatoshis);
        })) << wallet->syncStatus.get()->toString().toStdString()
            << ", available "
            << (wallet->balance.get(wallet->currency()) && *wallet->balance.get(wallet->currency())
                    ? (*wallet->balance.get(wallet->currency()))->available().toString().toStdString()
                    : std::string("none"));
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

    std::unique_ptr<test::LightwalletdProcess> server = std::make_unique<test::LightwalletdProcess>();
    std::unique_ptr<qvbox::BoxStore> boxes;
    WalletServiceInputs inputs;
    QTemporaryDir notesDir;
    std::unique_ptr<qvbox::BoxStore> notes;
    std::shared_ptr<qvbox::Box> descriptions;
    std::shared_ptr<FiatConversionStore> fiat;
    reactive::ManualScheduler clock;
    reactive::Scheduler* previousScheduler = nullptr;
    std::unique_ptr<SendViewModel> vm;
    std::shared_ptr<zcashwallet::ZcashWallet> wallet;
    bool installed = false;
};

TEST_F(SendZcashTest, TheReleaseEnginePlansThePaymentAndItsCommitFailsWithTheProverText) {
    ASSERT_NO_FATAL_FAILURE(openFundedWallet(20000000)); // 0.2 ZEC in Orchard
    vm = makeSend();
    const QString to = wallet->zcashAddresses().saplingAddress.get();
    vm->clearOutputs();
    reactive::runInAction([&] {
        vm->outputs[0]->address.set(to);
        vm->outputs[0]->memo.set(QStringLiteral("rent"));
    });
    vm->outputs[0]->setCryptoAmount(QStringLiteral("0.05"));

    const auto pending = runTask(vm->createTransaction());
    ASSERT_EQ(vm->state.get(), ExecutionState::success()) << vm->state.get().text.toStdString();
    ASSERT_NE(pending, nullptr);
    EXPECT_EQ(pending->amount().amount(), BigInt(5000000));
    EXPECT_GT(pending->fee().amount(), 0);

    runTask(vm->commitTransaction());
    EXPECT_EQ(vm->state.get().kind, ExecutionState::Kind::failure);
    EXPECT_EQ(vm->state.get().text, kNoProver);
    EXPECT_EQ(pending->id(), QString());
    EXPECT_EQ(server->calls(QStringLiteral("SendTransaction")), 0);
}

} // namespace
} // namespace qv
