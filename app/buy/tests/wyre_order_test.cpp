#include "ramps/fake_wyre.h"
#include "run_task.h"
#include "stub_wallet.h"

#include "buy/buy_exceptions.h"
#include "buy/order/ramp_order_provider_adapters.h"
#include "buy/order/wyre_order_provider_adapter.h"
#include "buy/wyre/wyre_buy_provider.h"

#include "qstring_printer.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

class AddressedWallet : public test::StubWallet {
public:
    AddressedWallet()
        : StubWallet(test::walletInfoFor(QStringLiteral("main"), WalletType::bitcoin), nullptr, WalletType::bitcoin,
                     std::nullopt),
          m_book(walletInfo(), QStringLiteral("bc1qwalletaddress")) {}
    WalletAddresses& walletAddresses() override { return m_book; }

private:
    test::OneAddressBook m_book;
};

class WyreOrders : public ::testing::Test {
protected:
    void SetUp() override {
        fake.orders[QStringLiteral("WO-1")] = {QStringLiteral("TF-1"), QStringLiteral("USD"), QStringLiteral("BTC"),
                                               QStringLiteral("COMPLETE"), QJsonValue(qint64(1700000000123))};
        fake.destAmounts[QStringLiteral("TF-1")] = "0.00125";
        endpoints.wyreApiHost = fake.url();
        endpoints.wyreTrackHost = QStringLiteral("https://track.example");
    }
    std::shared_ptr<OrderProviderAdapter> adapter() {
        return RampOrderProviderAdapters([this] { return endpoints; }).wyre(wallet);
    }
    QString failure(const QString& id) {
        try {
            (void)test::runTask(adapter()->findOrderById(id));
        } catch (const BuyException& e) {
            EXPECT_TRUE(e.title().isEmpty());
            return e.message();
        }
        return QStringLiteral("(no failure)");
    }

    test::FakeWyre fake;
    RampEndpoints endpoints;
    std::shared_ptr<AddressedWallet> wallet = std::make_shared<AddressedWallet>();
};

TEST_F(WyreOrders, AnOrderIsReadFromItsOrderAndItsTransfersTrack) {
    const auto made = adapter();
    EXPECT_EQ(made->title(), QStringLiteral("Wyre"));
    EXPECT_EQ(made->trackUrl(), QStringLiteral("https://track.example/track/"));
    const FoundOrder found = test::runTask(made->findOrderById(QStringLiteral("WO-1")));
    const Order& order = found.order;
    EXPECT_EQ(order.id, QStringLiteral("WO-1"));
    EXPECT_EQ(order.transferId, QStringLiteral("TF-1"));
    EXPECT_EQ(order.sourceCurrency, QStringLiteral("USD"));
    EXPECT_EQ(order.destinationCurrency, QStringLiteral("BTC"));
    EXPECT_EQ(order.stateRaw, TradeState::deserialize(QStringLiteral("complete")).raw());
    EXPECT_EQ(order.createdAt, QDateTime::fromMSecsSinceEpoch(1700000000123));
    EXPECT_EQ(order.createdAt.timeSpec(), Qt::LocalTime);
    EXPECT_EQ(order.amount, QStringLiteral("0.00125"));
    EXPECT_EQ(order.address, QStringLiteral("bc1qwalletaddress"));
    EXPECT_EQ(order.walletId, wallet->walletInfo()->id);
    EXPECT_EQ(order.buyProvider(), &BuyProviderDescription::wyre());
    EXPECT_TRUE(found.cards.empty());
    ASSERT_EQ(fake.requests.size(), 2);
    EXPECT_EQ(fake.requests[0].target, "/v3/orders/WO-1");
    EXPECT_EQ(fake.requests[1].target, "/v2/transfer/TF-1/track");
    EXPECT_EQ(RampOrderProviderAdapters().qovaPay(wallet), nullptr);
}

// Each way the lookup fails: an unknown order, a found order whose transfer is unknown, and answers whose
// members are missing or of another type.
TEST_F(WyreOrders, FailuresNameTheOrderOrTheTransfer) {
    EXPECT_EQ(failure(QStringLiteral("nope")), QStringLiteral(": Order nope is not found!"));
    fake.orders[QStringLiteral("WO-2")] = {QStringLiteral("TF-2"), QStringLiteral("USD"), QStringLiteral("BTC"),
                                           QStringLiteral("PENDING"), QJsonValue(0)};
    EXPECT_EQ(failure(QStringLiteral("WO-2")), QStringLiteral(": Transfer TF-2 is not found!"));
    // A whole-number amount is of another type to the service's readers.
    fake.destAmounts[QStringLiteral("TF-2")] = "5";
    EXPECT_TRUE(failure(QStringLiteral("WO-2")).startsWith(QStringLiteral(": Transfer TF-2")));
    fake.destAmounts[QStringLiteral("TF-2")] = "5.0";
    const Order epoch = test::runTask(adapter()->findOrderById(QStringLiteral("WO-2"))).order;
    EXPECT_EQ(epoch.amount, QStringLiteral("5.0"));
    EXPECT_EQ(epoch.createdAt, QDateTime::fromMSecsSinceEpoch(0));
    for (const auto hostile : {test::FakeRampService::Hostile::notJson, test::FakeRampService::Hostile::otherTypes,
                               test::FakeRampService::Hostile::missingMembers}) {
        fake.hostile = hostile;
        EXPECT_TRUE(failure(QStringLiteral("WO-1")).startsWith(QStringLiteral(": Order WO-1"))) << int(hostile);
    }
}

} // namespace
} // namespace qv
