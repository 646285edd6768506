#include "giftcards/qova_pay_order_provider_adapter.h"

#include "buy/order/ramp_order_provider_adapters.h"
#include "giftcards/qova_pay_service.h"
#include "qova_pay_test_support.h"
#include "qstring_printer.h"
#include "secrets/secure_storage_key.h"
#include "stub_wallet.h"

#include <securestore/memory_secure_store.h>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::failureOf;
using test::runTask;

TEST(QovaPayOrderStates, GiftCardStatusesMapToTradeStates) {
    const std::vector<std::tuple<const char*, const char*, const char*>> cases = {
        {"new", "pending", "Pending"},
        {"expired_but_still_pending", "overdue", "Overdue"},
        {"expired", "expired", "Expired"},
        {"failed", "failed", "Failed"},
        {"paid", "PAID", "Paid"},
        {"paid_partial", "UNDERPAID", "Underpaid"},
        {"pending_purchase", "processing", "Processing"},
        {"purchase_processing", "processing", "Processing"},
        {"purchased", "confirmed", "Confirmed"},
        {"pending_email", "awaiting", "Awaiting"},
        {"complete", "complete", "Complete"},
        {"pending_refund", "refund", "Refund"},
        {"refunded", "refunded", "Refunded"},
        // Exact texts only.
        {"PAID", "NOT_FOUND", "Not found"},
        {"shipped", "NOT_FOUND", "Not found"},
    };
    for (const auto& [status, raw, title] : cases) {
        const TradeState state = QovaPayOrderProviderAdapter::determineState(QString::fromLatin1(status));
        EXPECT_EQ(state.raw(), QString::fromLatin1(raw)) << status;
        EXPECT_EQ(state.title(), QString::fromLatin1(title)) << status;
    }
}

class QovaPayOrderLookUp : public ::testing::Test {
protected:
    void SetUp() override {
        fake.apiKey = test::kQovaPayTestKey;
        QovaPayService service(*store, QovaPayApi(test::endpointsOf(fake)));
        runTask(service.logIn(QStringLiteral("ann@example.org")));
        runTask(service.verifyEmail(fake.code));
        orderId = runTask(service.createOrder(1001, QStringLiteral("25.00"), 2, true, true, true)).orderId;
    }
    std::shared_ptr<OrderProviderAdapter> adapter() {
        // Made the way the buy module's registration makes it.
        return RampOrderProviderAdapters(
                   [] { return RampEndpoints::current(); },
                   [this](std::shared_ptr<WalletBase> w) -> std::shared_ptr<OrderProviderAdapter> {
                       return std::make_shared<QovaPayOrderProviderAdapter>(std::move(w), store,
                                                                            test::endpointsOf(fake));
                   })
            .qovaPay(wallet);
    }

    test::FakeQovaPay fake;
    std::shared_ptr<qvsecure::MemorySecureStore> store = std::make_shared<qvsecure::MemorySecureStore>();
    std::shared_ptr<WalletBase> wallet =
        std::make_shared<test::StubWallet>(test::walletInfoFor(QStringLiteral("main"), WalletType::litecoin),
                                           nullptr, WalletType::litecoin, std::nullopt);
    QString orderId;
};

TEST_F(QovaPayOrderLookUp, WithoutAMakerThereIsNoGiftCardAdapter) {
    EXPECT_EQ(RampOrderProviderAdapters().qovaPay(wallet), nullptr);
    const auto made = adapter();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->title(), QStringLiteral("Qova Pay"));
    EXPECT_TRUE(made->trackUrl().isEmpty());
}

TEST_F(QovaPayOrderLookUp, AFreshOrderCarriesTheServicesStateAndCards) {
    fake.orders[orderId].status = QStringLiteral("complete");
    const QDateTime before = QDateTime::currentDateTime();
    const FoundOrder found = runTask(adapter()->findOrderById(orderId));
    const Order& order = found.order;
    EXPECT_EQ(order.id, orderId);
    EXPECT_EQ(order.state().title(), QStringLiteral("Complete"));
    EXPECT_EQ(order.destinationCurrency, QStringLiteral("EUR"));
    EXPECT_EQ(order.receiveAmount, QStringLiteral("25.00"));
    EXPECT_EQ(order.quantity, QStringLiteral("2"));
    EXPECT_EQ(order.walletId, wallet->walletInfo()->id);
    EXPECT_EQ(order.sourceCurrency, QString());
    EXPECT_TRUE(order.amount.isEmpty() && order.address.isEmpty() && order.transferId.isEmpty());
    EXPECT_EQ(order.orderProvider(), &OrderProviderDescription::qovaPay());
    EXPECT_EQ(order.providerTitle(), QStringLiteral("Qova Pay"));
    EXPECT_GE(order.createdAt, before);
    ASSERT_EQ(found.cards.size(), 1u);
    EXPECT_EQ(found.cards[0].name, QStringLiteral("Bean & Leaf"));
}

TEST_F(QovaPayOrderLookUp, ARejectedSessionReachesTheDetailsAndIsEndedLocally) {
    fake.issuedToken = QStringLiteral("rotated");
    EXPECT_EQ(failureOf<QovaPayUnauthorizedException>(adapter()->findOrderById(orderId)),
              QStringLiteral("Qova Pay session is no longer valid, please log in again."));
    EXPECT_FALSE(store->entries().contains(SecureStorageKey::qovaPayUserToken));
}

} // namespace
} // namespace qv
