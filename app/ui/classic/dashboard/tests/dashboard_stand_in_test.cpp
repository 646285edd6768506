#include "ui/classic/dashboard/dashboard_stand_in_page.h"

#include "ui/classic/kit/buttons.h"
#include "ui/classic/routing/navigator.h"
#include "ui/classic/routing/route_table.h"

#include "page_test_support.h"
#include "settings_test_support.h"
#include "stub_wallet.h"
#include "wait_until.h"
#include "wallet_engine_double.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::waitUntil;

class DashboardStandInTest : public ::testing::Test {
protected:
    test::SettingsHarness harness;
    std::shared_ptr<SettingsStore> settings{harness.load()};
    std::shared_ptr<AppStore> appStore =
        std::make_shared<AppStore>(std::make_shared<AuthenticationStore>(), settings, nullptr);
    ServiceRegistry registry;
    std::unique_ptr<RouteTable> table;
    QWidget window;
    Navigator* navigator = nullptr;

    void SetUp() override {
        const RouteMaker dashboard = [this](const RouteSettings&, ServiceRegistry&, const RouteTable&) {
            return handleRouteWithPlatformAwareness(
                [this](QWidget* parent) { return new DashboardStandInPage(appStore, nullptr, parent); });
        };
        const RouteMaker list = [](const RouteSettings&, ServiceRegistry&, const RouteTable&) {
            return handleRouteWithPlatformAwareness([](QWidget* parent) {
                auto* page = new QWidget(parent);
                page->setObjectName(QStringLiteral("wallet_list_page"));
                return page;
            });
        };
        table = std::make_unique<RouteTable>(
            registry, std::vector<RouteEntry>{
                          {QStringLiteral("/dashboard"), PageRouteKind::standard, 0, dashboard},
                          {QStringLiteral("/view_model.wallet_list"), PageRouteKind::standard, 0, list}});
        navigator = test::showNavigator(window, *table, {500, 800}, QString());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    template <class T = QWidget> T* find(const QString& name) const {
        return navigator->currentPage() ? navigator->currentPage()->findChild<T*>(name) : nullptr;
    }
    bool shown(const QString& name) const {
        QWidget* w = find(name);
        return w && w->isVisible();
    }
};

TEST_F(DashboardStandInTest, ShowsTheCurrentWalletOrSaysThereIsNone) {
    navigator->pushNamed(QStringLiteral("/dashboard"));
    ASSERT_TRUE(waitUntil([&] { return find(DashboardStandInPage::noWalletKey()) != nullptr; }));
    EXPECT_TRUE(shown(DashboardStandInPage::noWalletKey()));
    EXPECT_FALSE(shown(DashboardStandInPage::seedButtonKey()));
    EXPECT_TRUE(shown(DashboardStandInPage::walletListButtonKey()));

    static auto engine = std::make_shared<test::WalletEngineDouble>();
    auto wallet = std::make_shared<test::DoubleWallet>(
        engine, test::walletInfoFor(QStringLiteral("Main"), WalletType::bitcoin), WalletType::bitcoin,
        test::DoubleWallet::Contents{test::newDoublePhrase(), {}, {}, QStringLiteral("bc1qexampleaddress")},
        QString());
    reactive::runInAction([&] { appStore->wallet.set(wallet); });
    EXPECT_FALSE(shown(DashboardStandInPage::noWalletKey()));
    EXPECT_EQ(find<QLabel>(DashboardStandInPage::nameKey())->text(), QStringLiteral("Main"));
    EXPECT_EQ(find<QLabel>(DashboardStandInPage::typeKey())->text(), QStringLiteral("Bitcoin"));
    EXPECT_EQ(find<QLabel>(DashboardStandInPage::addressKey())->text(), QStringLiteral("bc1qexampleaddress"));
    for (const QString& key :
         {DashboardStandInPage::keysButtonKey(), DashboardStandInPage::seedButtonKey(),
          DashboardStandInPage::backupButtonKey(), DashboardStandInPage::rescanButtonKey()})
        EXPECT_TRUE(shown(key)) << key.toStdString();

    find<QAbstractButton>(DashboardStandInPage::walletListButtonKey())->click();
    EXPECT_TRUE(waitUntil(
        [&] { return navigator->currentPage()->objectName() == QStringLiteral("wallet_list_page"); }));
}

} // namespace
} // namespace qv
