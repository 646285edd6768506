#pragma once
// What the page tests of this module share: a themed window with a navigator over the module's routes
// (below them a blank first page), the settings, an app store and a database of their own, the Bitcoin
// double reset, and the receive view models made for the current wallet when a page asks the registry.

#include "kit_themed_test.h"
#include "l10n_pseudo_table.h"
#include "l10n_pseudo_walk.h"
#include "page_test_support.h"
#include "proxy_doubles.h"
#include "settings_test_support.h"
#include "wait_until.h"

#include "app_core/app_store.h"
#include "core/app_database.h"
#include "send/receive/wallet_address_edit_or_create_view_model.h"
#include "send/receive/wallet_address_list_view_model.h"
#include "ui/new/kit/kit_style.h"
#include "ui/new/receive/receive_routes.h"

#include <QApplication>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace qv::test {

using l10n::englishLeftAfterALanguageChange;

class ReceivePagesTest : public ThemedTest {
protected:
    void SetUp() override {
        ThemedTest::SetUp();
        m_scale = newui::setAnimationScale(0);
        ASSERT_TRUE(dir.isValid());
        openAppDatabase(dir.filePath(QStringLiteral("qova.db")));
        settings = std::shared_ptr<SettingsStore>(harness.load());
        appStore = std::make_shared<AppStore>(std::make_shared<AuthenticationStore>(), settings, nullptr);
        fiat = std::make_shared<FiatConversionStore>();
        *bitcoinDouble() = BitcoinProxyDouble();
        registry.registerSingleton<AppStore>(appStore);
        ASSERT_NO_FATAL_FAILURE(registerViewModels());
        std::vector<RouteEntry> routes = newReceiveRoutes();
        routes.push_back(blankPageRoute(QStringLiteral("/first")));
        table = std::make_unique<RouteTable>(registry, std::move(routes));
        navigator = showNavigator(window, *table, {420, 880}, QStringLiteral("/first"));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    void TearDown() override {
        closeWindowAndDialogs(window);
        closeAppDatabase();
        newui::setAnimationScale(m_scale);
    }
    // What the pages under test take from the registry.
    virtual void registerViewModels() = 0;
    // The address list (kept in `addresses`) and the label editors of the current wallet.
    void registerAddressViewModels() {
        registry.registerFactory<WalletAddressListViewModel>([this] {
            addresses = std::make_shared<WalletAddressListViewModel>(appStore, fiat);
            return addresses;
        });
        registry.registerFactoryParam<WalletAddressEditOrCreateViewModel, WalletAddressListItem>(
            [this](std::optional<WalletAddressListItem> item) {
                return std::make_shared<WalletAddressEditOrCreateViewModel>(appStore->wallet.get(),
                                                                            std::move(item));
            });
    }
    // Pushes the route and waits for its page of that type to show.
    template <class Page>
    Page* openPage(const QString& route, std::any args = {}, RouteResult onResult = {}) {
        navigator->pushNamed(route, std::move(args), std::move(onResult));
        Page* page = nullptr;
        EXPECT_TRUE(waitUntil([&] {
            page = qobject_cast<Page*>(navigator->currentPage());
            return page && page->isVisible();
        }));
        return page;
    }
    template <class T = QWidget> T* find(const QString& name) const {
        return navigator->currentPage()->findChild<T*>(name);
    }

    QTemporaryDir dir;
    SettingsHarness harness;
    std::shared_ptr<SettingsStore> settings;
    std::shared_ptr<AppStore> appStore;
    std::shared_ptr<FiatConversionStore> fiat;
    std::shared_ptr<WalletAddressListViewModel> addresses;
    ServiceRegistry registry;
    std::unique_ptr<RouteTable> table;
    QWidget window;
    Navigator* navigator = nullptr;
    double m_scale = 1;
};

} // namespace qv::test
