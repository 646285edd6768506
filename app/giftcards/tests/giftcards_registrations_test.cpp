#include "giftcards/giftcards_registrations.h"

#include "giftcards/qova_pay_cards_list_view_model.h"
#include "qova_pay_test_support.h"
#include "settings_test_support.h"
#include "wait_until.h"

#include "core_services/service_registry.h"

#include <securestore/memory_secure_store.h>

#include <gtest/gtest.h>

namespace qv {
namespace {

class GiftCardsRegistrationsTest : public ::testing::Test {
protected:
    void SetUp() override {
        fake.apiKey = test::kQovaPayTestKey;
        QovaPayEndpoints::replace(test::endpointsOf(fake));
        registry.registerSingleton<SecureStorage>(secure);
        registry.registerSingleton<SettingsStore>(std::shared_ptr<SettingsStore>(settings.load()));
        giftCardsModule().registerServices(setup);
    }
    void TearDown() override { QovaPayEndpoints::replace(QovaPayEndpoints::defaults()); }

    test::FakeQovaPay fake;
    test::SettingsHarness settings;
    std::shared_ptr<qvsecure::MemorySecureStore> secure = std::make_shared<qvsecure::MemorySecureStore>();
    ServiceRegistry registry;
    RegistrySetup setup{registry};
};

TEST_F(GiftCardsRegistrationsTest, EachRequestMakesANewObjectOverTheOneSession) {
    EXPECT_NE(registry.get<QovaPayApi>(), registry.get<QovaPayApi>());
    std::shared_ptr<QovaPayService> first = registry.get<QovaPayService>();
    std::shared_ptr<QovaPayService> second = registry.get<QovaPayService>();
    EXPECT_NE(first, second);
    // A session started through one service is the session of every other.
    test::runTask(first->logIn(QStringLiteral("ann@example.org")));
    test::runTask(first->verifyEmail(fake.code));
    EXPECT_TRUE(test::runTask(second->isLogged()));

    // One catalogue per opened shop, each asking the fake for its own first page.
    std::shared_ptr<QovaPayCardsListViewModel> shop = registry.get<QovaPayCardsListViewModel>();
    std::shared_ptr<QovaPayCardsListViewModel> other = registry.get<QovaPayCardsListViewModel>();
    EXPECT_NE(shop, other);
    ASSERT_TRUE(test::waitUntil([&] { return shop->pendingWork() == 0 && other->pendingWork() == 0; }));
    EXPECT_EQ(shop->isUserAuthenticated.get(), true);
    EXPECT_EQ(shop->qovaPayVendors.get().size(), 3u);
    EXPECT_EQ(fake.requestsTo("/api/marketplace/vendors").size(), 2);
}

} // namespace
} // namespace qv
