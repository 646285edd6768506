// A gift-card order paid by a real Monero wallet through the buy view model, on a regtest monerod started
// on the pre-mined chain: the order is made at the loopback gift-card service with a payee's address,
// the payment is built and broadcast through the send view model, the node holds it and mines it, and the
// payee's monero-wallet-rpc sees the order's price arrive at the order's address.

#include "giftcards_buy/qova_pay_buy_card_view_model.h"

#include "app_core/fiat_conversion_store.h"
#include "buy/order.h"
#include "core/node.h"
#include "core/sync_status.h"
#include "core/transaction_description.h"
#include "forms/execution_state.h"
#include "lifecycle/wallet_restore_view_model.h"
#include "proxies/wallet_service_table.h"
#include "send/fees_view_model.h"
#include "send/view_model/send_view_model.h"
#include "wallets/monero/monero_coins.h"
#include "wallets/monero/monero_transaction_history.h"
#include "wallets/monero/monero_wallet_api.h"
#include "wallets/monero/proxy/monero_proxy_registration.h"

#include "engine_boxes.h"
#include "installation_test.h"
#include "monero_regtest.h"
#include "qova_pay_test_support.h"
#include "run_task.h"
#include "wait_until.h"

#include <securestore/memory_secure_store.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

namespace qv {
namespace {

using nlohmann::json;
using test::runTask;

// The wallet the pre-mined chain pays (made by monero-wallet-rpc): 100 blocks of coinbase.
const QString kWords = QStringLiteral(
    "unusual itches wipeout tsunami lipstick layout february smelting attire mops woken educated upon "
    "adhesive edgy alley code eccentric syringe already bovine directed rejoices runway itches");
// What the order asks for, in XMR and in piconero.
const QString kPrice = QStringLiteral("0.080000000000");
constexpr std::uint64_t kPricePiconero = 80000000000;

class QovaPayMoneroRegtest : public test::InstallationTest {
protected:
    static void SetUpTestSuite() {
        setMoneroLibraryDirectory(QStringLiteral(QV_DRAZMEL_DIR));
        registerMoneroProxy();
    }

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(test::InstallationTest::SetUp());
        // The library keeps its own files below HOME: inside this test's folder.
        qputenv("HOME", dir.filePath(QStringLiteral("home")).toUtf8());
        m_node = std::make_unique<test::MoneroRegtest>(m_nodeDir.path(), true);
        ASSERT_TRUE(m_node->started()) << m_node->error();
        m_payee = std::make_unique<test::MoneroWalletRpc>(m_nodeDir.path() + "/payee", m_node->rpcAddress());
        ASSERT_TRUE(m_payee->started()) << m_payee->error();
        m_payee->rpc("create_wallet", {{"filename", "payee"}, {"password", ""}, {"language", "English"}});
        payeeAddress = m_payee->rpc("get_address")["address"];

        boxes = test::openEngineBoxes(dir.filePath(QStringLiteral("boxes")));
        boxes->registerAdapter(std::make_shared<const OrderAdapter>());
        boxes->registerAdapter(std::make_shared<const TransactionDescriptionAdapter>());
        inputs.unspentCoinsInfo = boxes->openBox(UnspentCoinsInfo::boxName);
        orders = boxes->openBox(Order::boxName, qvcommon::SecureBytes(32, 5));
        descriptions = boxes->openBox(TransactionDescription::boxName);
        Node::Params params;
        params.uri = QString::fromStdString(m_node->rpcAddress());
        params.type = WalletType::monero;
        params.trusted = true;
        node = std::make_shared<Node>(params);
        settings->saveCurrentNode(*node, WalletType::monero);

        fake.apiKey = test::kQovaPayTestKey;
        // The order is paid to the payee; regtest addresses are of the main network's form.
        fake.paymentAddresses = {{QStringLiteral("XMR"), QString::fromStdString(payeeAddress)}};
        fake.paymentPrices[QStringLiteral("XMR")] = kPrice;
    }
    void TearDown() override {
        vm.reset();
        send.reset();
        if (wallet)
            runTask(wallet->close(true));
        wallet.reset();
        // Stores, coins and history workers of the engine end before the library goes.
        test::waitUntil([] {
            return !monero::storeMutex().isLocked() && !monero::coinsMutex().isLocked() &&
                   !monero::txHistoryMutex().isLocked();
        });
        orders.reset();
        descriptions.reset();
        inputs = {};
        boxes.reset();
        test::InstallationTest::TearDown();
        m_payee.reset();
        m_node.reset();
    }
    WalletServiceFactory services() override {
        return [this](WalletType type) { return createWalletServiceFor(type, inputs); };
    }

    // The mined wallet restored through the lifecycle, made current, connected and synced with coins it
    // can spend.
    void openWallet() {
        auto restore =
            std::make_shared<WalletRestoreViewModel>(WalletType::monero, std::nullopt, std::nullopt, appStore,
                                                     creationService(WalletType::monero), seedSettings());
        reactive::runInAction([&] { restore->name.set(QStringLiteral("Mined")); });
        runTask(restore->create(RestoreCredentialMap{{QStringLiteral("walletType"), WalletType::monero},
                                                     {QStringLiteral("name"), QStringLiteral("Mined")},
                                                     {QStringLiteral("seed"), kWords},
                                                     {QStringLiteral("height"), 1},
                                                     {QStringLiteral("derivationInfo"), std::any()}}));
        ASSERT_EQ(restore->state.get(), ExecutionState::success()) << restore->state.get().text.toStdString();
        wallet = appStore->wallet.get();
        ASSERT_NE(wallet, nullptr);
        ASSERT_EQ(wallet->type(), WalletType::monero);
        runTask(wallet->connectToNode(node));
        runTask(wallet->startSync());
        const auto spendable = [&]() -> std::uint64_t {
            const auto balance = wallet->balance.get(wallet->currency());
            return balance && *balance ? (*balance)->available().amount().convert_to<std::uint64_t>() : 0;
        };
        ASSERT_TRUE(test::waitUntil(
            [&] {
                return isSyncStatus<SyncedSyncStatus>(wallet->syncStatus.get()) &&
                       spendable() > 10 * kPricePiconero;
            },
            180000))
            << wallet->syncStatus.get()->toString().toStdString() << ", " << spendable() << " spendable";
    }

    void signIn() {
        runTask(service()->logIn(QStringLiteral("ann@example.org")));
        runTask(service()->verifyEmail(fake.code));
    }
    std::shared_ptr<QovaPayService> service() {
        return std::make_shared<QovaPayService>(secure, QovaPayApi(test::endpointsOf(fake)));
    }

    // The buy page's view model for a card of 25, paying through a send view model over the current wallet.
    void makeViewModel() {
        SendViewModelCollaborators c;
        c.appStore = appStore;
        c.fiatConversionStore = std::make_shared<FiatConversionStore>();
        c.transactionDescriptionBox = descriptions;
        c.feesViewModel = std::make_shared<FeesViewModel>(appStore);
        c.scheduler = &clock;
        send = std::make_shared<SendViewModel>(std::move(c));
        QovaPayBuyCardCollaborators b;
        b.qovaPayService = service();
        b.sendViewModel = send;
        b.ordersBox = orders;
        b.scheduler = &clock;
        QovaPayVendor vendor;
        vendor.name = QStringLiteral("Bean & Leaf");
        vendor.available = true;
        QovaPayCard card;
        card.id = 1001;
        card.name = QStringLiteral("Bean & Leaf");
        card.denominations.push_back(Denomination{25, std::nullopt});
        vendor.card = card;
        vm = std::make_unique<QovaPayBuyCardViewModel>(vendor, std::move(b));
        vm->selectedOption = QovaPaySelectedOption{QStringLiteral("25.0"), std::nullopt};
        vm->confirmsNoVpn = vm->confirmsVoidedRefund = vm->confirmsTermsAgreed = true;
    }

    std::unique_ptr<qvbox::BoxStore> boxes;
    WalletServiceInputs inputs;
    std::shared_ptr<qvbox::Box> orders;
    std::shared_ptr<qvbox::Box> descriptions;
    std::shared_ptr<Node> node;
    std::shared_ptr<WalletBase> wallet;
    reactive::ManualScheduler clock;
    test::FakeQovaPay fake;
    qvsecure::MemorySecureStore secure;
    std::shared_ptr<SendViewModel> send;
    std::unique_ptr<QovaPayBuyCardViewModel> vm;
    std::string payeeAddress;
    test::MoneroTempDir m_nodeDir;
    std::unique_ptr<test::MoneroRegtest> m_node;
    std::unique_ptr<test::MoneroWalletRpc> m_payee;
};

TEST_F(QovaPayMoneroRegtest, AMoneroWalletPaysTheOrderAndTheNodeAndThePayeeSeeThePayment) {
    ASSERT_NO_FATAL_FAILURE(openWallet());
    signIn();
    ASSERT_NO_FATAL_FAILURE(makeViewModel());
    ASSERT_EQ(vm->selectedPaymentMethod.get(), QovaPayPaymentMethod::XMR);

    runTask(vm->createOrder());

    ASSERT_TRUE(vm->order);
    const QString address = QString::fromStdString(payeeAddress);
    ASSERT_EQ(send->state.get().kind, ExecutionState::Kind::executedSuccessfully)
        << send->state.get().text.toStdString();
    // One output, to the order's address for the order's price.
    ASSERT_EQ(send->outputs.size(), 1u);
    EXPECT_EQ(send->outputs[0]->address.get(), address);
    EXPECT_EQ(send->outputs[0]->cryptoAmountMoney.get().amount(), BigInt(kPricePiconero));
    const std::shared_ptr<PendingTransaction> built = send->pendingTransaction.get();
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(built->amount().amount(), BigInt(kPricePiconero));
    const std::string txid = built->id().toStdString();
    ASSERT_FALSE(txid.empty());

    const std::vector<qvbox::Value> stored = orders->values();
    ASSERT_EQ(stored.size(), 1u);
    const std::shared_ptr<Order> order = stored.front().as<Order>();
    ASSERT_NE(order, nullptr);
    EXPECT_EQ(order->id, vm->order->orderId);
    EXPECT_EQ(order->sourceCurrency, "XMR");
    EXPECT_EQ(order->address, address);
    EXPECT_EQ(order->walletId, wallet->walletInfo()->id);

    runTask(send->commitTransaction());
    EXPECT_EQ(send->state.get().kind, ExecutionState::Kind::transactionCommitted)
        << send->state.get().text.toStdString();

    // The node holds the broadcast transaction, then mines it.
    const auto known = [&] {
        const json found = m_node->call("/get_transactions", {{"txs_hashes", {txid}}});
        return found.contains("txs") && !found["txs"].empty();
    };
    ASSERT_TRUE(test::waitUntil(known, 60000)) << "the node never saw " << txid;
    ASSERT_TRUE(m_node->mineTransaction(txid, payeeAddress));

    // The payee, who holds the view key, reads what it is: the order's price to the order's address.
    m_payee->rpc("refresh");
    const json transfer = m_payee->rpc("get_transfer_by_txid", {{"txid", txid}})["transfer"];
    EXPECT_EQ(transfer["type"], "in");
    EXPECT_EQ(transfer["amount"].get<std::uint64_t>(), kPricePiconero);
    EXPECT_EQ(transfer["address"], payeeAddress);
    EXPECT_EQ(orders->values().size(), 1u) << "the payment adds no order";
}

} // namespace
} // namespace qv
