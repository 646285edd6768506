#include "app_core/app_store.h"
#include "app_core/deep_link_view_model.h"
#include "app_core/fiat_conversion_store.h"
#include "app_core/registry_setup.h"
#include "core/app_database.h"
#include "secrets/key_service.h"
#include "settings/advanced_privacy_settings_view_model.h"
#include "settings/seed_settings_store.h"

#include "run_task.h"

#include <securestore/memory_secure_store.h>

#include <QCoroTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace qv::test {
namespace {

QCoro::Task<std::shared_ptr<qvprefs::Preferences>> openPreferencesLater(int* opened) {
    ++*opened;
    // Comes in after the set-up has started to wait for it.
    co_await QCoro::sleepFor(std::chrono::milliseconds(5));
    co_return std::shared_ptr<qvprefs::Preferences>(qvprefs::Preferences::inMemory());
}

// A single instance that reads the orders box, like the orders store.
struct OrdersHolder {
    std::shared_ptr<qvbox::Box> box;
};
// A factory product that reads the payjoin sessions box when it is built.
struct PayjoinReader {
    std::shared_ptr<qvbox::Box> box;
};

class RegistrySetupTest : public ::testing::Test {
protected:
    // The settings read the current nodes from the application database.
    void SetUp() override { openAppDatabase(dir.filePath(QStringLiteral("qova.db"))); }
    void TearDown() override { closeAppDatabase(); }

    RegistryBoxes openBoxes() {
        return RegistryBoxes{store.openBox("Contacts"),        store.openBox("TransactionDescriptions"),
                             store.openBox("Orders"),          store.openBox("Unspent"),
                             store.openBox("PayjoinSessions"), store.openBox("AnonpayInvoiceInfo")};
    }
    RegistrySetupArgs args() {
        RegistrySetupArgs a;
        a.boxes = openBoxes();
        a.secureStorage = secure;
        a.openPreferences = [this] { return openPreferencesLater(&preferencesOpened); };
        return a;
    }

    QTemporaryDir dir;
    qvbox::BoxStore store{dir.path().toStdString()};
    qvsecure::MemorySecureStore* backend = new qvsecure::MemorySecureStore;
    std::shared_ptr<SecureStorage> secure = std::shared_ptr<SecureStorage>(backend);
    ServiceRegistry registry;
    RegistrySetup setup{registry};
    int preferencesOpened = 0;
};

TEST_F(RegistrySetupTest, FirstSetupRegistersTheStoresAndTheServicesOfTheModulesBelow) {
    runTask(setup.setup(args()));
    EXPECT_TRUE(setup.setupDone());

    EXPECT_EQ(preferencesOpened, 1);
    EXPECT_NE(registry.get<qvprefs::Preferences>(), nullptr);
    EXPECT_EQ(registry.get<SecureStorage>(), secure);
    auto settings = registry.get<SettingsStore>();
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(registry.get<SettingsStore>(), settings);
    EXPECT_EQ(registry.get<SeedSettingsStore>(), registry.get<SeedSettingsStore>());
    auto privacy = registry.get<AdvancedPrivacySettingsViewModel>(WalletType::bitcoin);
    EXPECT_NE(privacy, nullptr);
    EXPECT_NE(registry.get<AdvancedPrivacySettingsViewModel>(WalletType::bitcoin), privacy);
    EXPECT_THROW(registry.get<AdvancedPrivacySettingsViewModel>(), ServiceRegistryException);
    auto keys = registry.get<KeyService>();
    EXPECT_NE(keys, nullptr);
    EXPECT_NE(registry.get<KeyService>(), keys);
}

TEST_F(RegistrySetupTest, ModulesAboveRegisterOnceInTheirOrderOverTheAppWideStores) {
    struct First {};
    struct Second {};
    std::vector<QString> order;
    RegistrySetupArgs a = args();
    AppModule first;
    first.name = "first";
    first.registerServices = [&](RegistrySetup& s) {
        order.push_back(QStringLiteral("first"));
        // The app-wide stores and the services below are in; the later module is not.
        EXPECT_TRUE(s.registry().isRegistered<AppStore>());
        EXPECT_TRUE(s.registry().isRegistered<KeyService>());
        EXPECT_FALSE(s.registry().isRegistered<Second>());
        s.registry().registerFactory<First>([] { return std::make_shared<First>(); });
    };
    AppModule second;
    second.name = "second";
    second.registerServices = [&](RegistrySetup& s) {
        order.push_back(QStringLiteral("second"));
        EXPECT_TRUE(s.registry().isRegistered<First>());
        s.registry().registerFactory<Second>([] { return std::make_shared<Second>(); });
    };
    a.modules = {first, second};
    runTask(setup.setup(a));
    runTask(setup.setup(args())); // after a restore: nothing is registered again
    EXPECT_EQ(order, (std::vector<QString>{QStringLiteral("first"), QStringLiteral("second")}));
    EXPECT_NE(registry.get<Second>(), nullptr);
}

TEST_F(RegistrySetupTest, SetupAfterRestoreRegistersNothingAndMovesBoxReadersToTheReopenedBoxes) {
    runTask(setup.setup(args()));
    auto holder = std::make_shared<OrdersHolder>(OrdersHolder{setup.ordersSource()});
    registry.registerSingleton(holder);
    setup.followBoxes([holder](const RegistryBoxes& boxes) { holder->box = boxes.orders; });
    registry.registerFactory<PayjoinReader>(
        [this] { return std::make_shared<PayjoinReader>(PayjoinReader{setup.boxes().payjoinSessions}); });
    auto settings = registry.get<SettingsStore>();
    const std::size_t registered = registry.size();
    const auto oldOrders = setup.ordersSource();

    // The restore closes the boxes and opens them again before the set-up runs once more.
    store.closeAll();
    EXPECT_FALSE(holder->box->isOpen());
    runTask(setup.setup(args()));

    EXPECT_EQ(registry.size(), registered);
    EXPECT_EQ(preferencesOpened, 1);
    EXPECT_EQ(registry.get<SettingsStore>(), settings);
    EXPECT_NE(setup.ordersSource(), oldOrders);
    EXPECT_EQ(holder->box, setup.ordersSource());
    EXPECT_TRUE(holder->box->isOpen());
    EXPECT_EQ(registry.get<PayjoinReader>()->box, setup.boxes().payjoinSessions);
    EXPECT_TRUE(registry.get<PayjoinReader>()->box->isOpen());
}

TEST_F(RegistrySetupTest, FailedFirstSetupStaysUndoneAndTheNextOneFailsAtItsFirstRegistration) {
    backend->setUnavailable(true);
    EXPECT_THROW(runTask(setup.setup(args())), qvsecure::SecureStoreError);
    EXPECT_FALSE(setup.setupDone());

    backend->setUnavailable(false);
    try {
        runTask(setup.setup(args()));
        FAIL() << "the second set-up registered the preferences store again";
    } catch (const ServiceRegistryException& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("already registered"))) << e.message().toStdString();
    }
    EXPECT_FALSE(setup.setupDone());
}

TEST_F(RegistrySetupTest, AppStoreIsBuiltFromTheRegisteredStoresAndTheLinkHolderOnFirstUse) {
    runTask(setup.setup(args()));
    const std::shared_ptr<AppStore> appStore = registry.get<AppStore>();
    ASSERT_NE(appStore, nullptr);
    EXPECT_EQ(registry.get<AppStore>(), appStore);
    EXPECT_EQ(appStore->authenticationStore, registry.get<AuthenticationStore>());
    EXPECT_EQ(appStore->settingsStore, registry.get<SettingsStore>());
    EXPECT_EQ(appStore->themeStore, registry.get<ThemeStore>());
    EXPECT_EQ(registry.get<FiatConversionStore>(), registry.get<FiatConversionStore>());
    const std::shared_ptr<LinkViewModel> links = registry.get<LinkViewModel>();
    ASSERT_NE(links, nullptr);
    EXPECT_EQ(registry.get<LinkViewModel>(), links);
    EXPECT_FALSE(links->isReadyToOpenPage());
}

} // namespace
} // namespace qv::test
