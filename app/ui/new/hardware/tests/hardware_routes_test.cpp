// The two routes: "/urqr/animated_page" builds the page from a key-sorted map in its producer's order, and
// "/device/sync_key_images" gives a wallet that is not on a Trezor the animated page over the argument.
#include "ui/new/hardware/animated_ur_page.h"
#include "ui/new/hardware/hardware_sheets_routes.h"

#include "app_core/app_store.h"
#include "app_core/authentication_store.h"
#include "core_services/service_registry.h"
#include "ui/classic/routing/route_table.h"

#include "hardware_test_support.h"
#include "settings_test_support.h"
#include "stub_wallet.h"

#include <QMap>
#include <QVariantMap>

#include <memory>

namespace qv::test {
namespace {

using namespace qv::newui;

class HardwareRoutesTest : public HardwarePiecesTest {
protected:
    void SetUp() override {
        HardwarePiecesTest::SetUp();
        registry.registerSingleton<AppStore>(appStore);
        const auto wallet = std::make_shared<StubWallet>(walletInfoFor(QStringLiteral("w"), WalletType::bitcoin),
                                                         nullptr, WalletType::bitcoin, HardwareWalletType::coldcard);
        reactive::runInAction([&] { appStore->wallet.set(wallet); });
    }
    // The route's page, built as the navigator builds it.
    std::unique_ptr<QWidget> pageOf(const QString& name, std::any arguments) {
        const RouteTable table(registry, newHardwareRoutes());
        const PageRoute route = table.createRoute(RouteSettings{name, std::move(arguments)});
        EXPECT_TRUE(route.builder) << name.toStdString();
        return std::unique_ptr<QWidget>(route.builder ? route.builder(nullptr) : nullptr);
    }
    static QStringList keysOf(const QrFormats& formats) {
        QStringList out;
        for (const auto& entry : formats)
            out << entry.first;
        return out;
    }

    SettingsHarness harness;
    std::shared_ptr<SettingsStore> settings{harness.load()};
    std::shared_ptr<AppStore> appStore =
        std::make_shared<AppStore>(std::make_shared<AuthenticationStore>(), settings, nullptr);
    ServiceRegistry registry;
};

TEST_F(HardwareRoutesTest, TheAnimatedPageRouteRestoresTheOrderOfAKeySortedMap) {
    const QMap<QString, QString> sorted{{QStringLiteral("ColdCard bbqr"), QStringLiteral("B$HP0100AB")},
                                        {QStringLiteral("Pastelle bcur"), QStringLiteral("ur:psbt/aa")}};
    const auto page = pageOf(QStringLiteral("/urqr/animated_page"), sorted);
    auto* animated = qobject_cast<AnimatedURPage*>(page.get());
    ASSERT_TRUE(animated);
    EXPECT_EQ(keysOf(animated->formats()), QStringList({"Pastelle bcur", "ColdCard bbqr"}));
    // The current COLDCARD wallet starts on its own format.
    animated->ensureBuilt();
    EXPECT_EQ(animated->urqr()->selected(), "ColdCard bbqr");
}

TEST_F(HardwareRoutesTest, AWalletOffATrezorGetsTheAnimatedPageForItsResync) {
    const QVariantMap asked{{QStringLiteral("export-outputs"), QStringLiteral("export-outputs")}};
    const auto page = pageOf(QStringLiteral("/device/sync_key_images"), asked);
    auto* animated = qobject_cast<AnimatedURPage*>(page.get());
    ASSERT_TRUE(animated);
    // A Bitcoin wallet keeps the entry as it is, and has nothing to scan.
    EXPECT_EQ(keysOf(animated->formats()), QStringList({"export-outputs"}));
    animated->ensureBuilt();
    EXPECT_FALSE(animated->scanButton());
}

} // namespace
} // namespace qv::test
