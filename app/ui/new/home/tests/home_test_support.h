#pragma once
// The home widgets' fixture: a current stub wallet with its dashboard view model over the dashboard's
// proxy doubles, the registry and route table the pages open through, a hand-driven clock for the
// delays, and a window with a navigator.

#include "app_core/app_store.h"
#include "core/balance.h"
#include "core/payjoin_session.h"
#include "core_services/xchacha20_file_utils.h"
#include "dashboard/accounts/account_list_factory.h"
#include "dashboard/dashboard_view_model.h"
#include "dashboard_fixture.h"
#include "dashboard_test_proxies.h"
#include "l10n_pseudo_table.h"
#include "l10n_pseudo_walk.h"
#include "page_test_support.h"
#include "settings_test_support.h"
#include "stub_wallet.h"
#include "ui/classic/routing/navigator.h"
#include "ui/classic/routing/registered_page.h"
#include "ui/classic/routing/route_table.h"
#include "ui/new/home/home_services.h"
#include "ui/new/kit/kit_style.h"
#include "wait_until.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

namespace qv::test {

using l10n::englishLeftAfterALanguageChange;

class HomeWallet : public StubWallet {
public:
    HomeWallet(const QString& name, WalletType type,
               std::optional<HardwareWalletType> hardware = std::nullopt)
        : StubWallet(info(name, type, hardware), nullptr, type, hardware) {
        stubHistory();
    }
    bool accounts = false;
    bool hasAccountsSupport() const override { return accounts; }
    void setStatus(SyncStatusPtr status) {
        reactive::runInAction([&] { syncStatus.set(std::move(status)); });
    }

private:
    static std::shared_ptr<WalletInfo> info(const QString& name, WalletType type,
                                            std::optional<HardwareWalletType> hardware) {
        auto i = walletInfoFor(name, type);
        i->hardwareWalletType = hardware;
        i->save();
        return i;
    }
};

class HomeTest : public ::testing::Test, public DashboardFixture {
protected:
    void SetUp() override {
        m_scale = newui::setAnimationScale(0);
        registerDashboardProxies();
        ASSERT_TRUE(boxDir.isValid());
        services.accountListFactory = [this]() -> std::shared_ptr<WalletAccountListViewModel> {
            const auto w = appStore->wallet.get();
            return w && w->hasAccountsSupport() ? makeWalletAccountListViewModel(w) : nullptr;
        };
        services.walletFiles = encryptionFileUtilsFor(false);
        services.weakSeedList = [] { return QString(); };
        reactive::runInAction([] {
            zcashDouble()->orchardMigratable.set(false);
            moneroDouble()->accounts.set({Account{0, QStringLiteral("Main"), {}}});
            moneroDouble()->currentAccount.set(Account{0, QStringLiteral("Main"), {}});
        });
        auto& bitcoin = dashboardBitcoin();
        bitcoin.walletKeys = {};
        bitcoin.lightning = false;
        bitcoin.spakDepositAddress.reset();
        bitcoin.segwitAddress.reset();
        table = std::make_unique<RouteTable>(registry,
                                             std::vector<RouteEntry>{blankPageRoute(QStringLiteral("/"))});
    }
    void TearDown() override {
        closeWindowAndDialogs(window);
        newui::setAnimationScale(m_scale);
    }

    std::shared_ptr<HomeWallet> open(const QString& name, WalletType type,
                                     std::optional<HardwareWalletType> hardware = std::nullopt) {
        auto w = std::make_shared<HomeWallet>(name, type, hardware);
        w->setBalance(w->currency(),
                      std::make_shared<Balance>(Money(0, w->currency()), Money(0, w->currency())));
        reactive::runInAction([&] { appStore->wallet.set(w); });
        return w;
    }
    // The view model of the wallet current now, over the fixture's price store.
    std::shared_ptr<DashboardViewModel> model() {
        services.balanceViewModel = std::make_shared<BalanceViewModel>(appStore, fiat, settings);
        viewModel = std::make_shared<DashboardViewModel>(services);
        return viewModel;
    }
    HomeServices home() {
        HomeServices s;
        s.registry = &registry;
        s.routes = table.get();
        s.dashboard = viewModel ? viewModel : model();
        s.appStore = appStore;
        s.settings = settings;
        s.scheduler = &clock;
        return s;
    }
    // The window with a navigator whose first page is the widget `make` builds.
    template <class W> W* show(std::function<W*(QWidget* parent)> make, QSize size = {420, 860}) {
        W* made = nullptr;
        navigator = new Navigator([this](const RouteSettings& s) { return table->createRoute(s); }, &window);
        window.resize(size);
        navigator->resize(size);
        PageRoute route = handleRouteWithPlatformAwareness([&](QWidget* parent) {
            made = make(parent);
            return made;
        });
        navigator->push(std::move(route));
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        return made;
    }
    static QString noRouteText() {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            for (QLabel* l : top->findChildren<QLabel*>(QStringLiteral("no_route_text"))) {
                if (l->isVisible())
                    return l->text();
            }
        }
        return {};
    }

    std::shared_ptr<FiatConversionStore> fiat = std::make_shared<FiatConversionStore>();
    std::shared_ptr<DashboardViewModel> viewModel;
    ServiceRegistry registry;
    std::unique_ptr<RouteTable> table;
    QWidget window;
    Navigator* navigator = nullptr;

private:
    double m_scale = 1;
};

} // namespace qv::test
