#pragma once
// The wallet list and edit pages over an installation fixture (the engine double's or the real
// engines'): their services registered, a desktop-sized window whose navigator is guarded as the root
// one is (the test answers the PIN and TOTP pages), and the list opened and used by object name.

#include "ui/classic/wallet_list/wallet_edit_page.h"
#include "ui/classic/wallet_list/wallet_list_page.h"
#include "ui/classic/wallet_list/wallet_list_routes.h"
#include "ui/classic/wallet_tiles/grouped_wallet_expansion_tile.h"

#include "auth/reset_service.h"
#include "lifecycle/wallet_manager.h"
#include "ui/classic/kit/responsive_layout.h"

#include "page_test_support.h"
#include "scripted_auth_navigation.h"
#include "wait_until.h"

#include <QMainWindow>
#include <QTest>

#include <gtest/gtest.h>

namespace qv::test {

template <class Installation> class WalletListPagesFixture : public Installation {
protected:
    // Registers the pages' services and shows the navigator over a blank "/empty" page, with the list's
    // routes and these.
    void showPages(std::vector<RouteEntry> routes = {}) {
        reactive::runInAction([&] { this->settings->walletListOrder.set(FilterListOrderType::Custom); });
        reset = std::make_shared<ResetService>(*this->harness.secure, *this->authentication, *this->settings);
        auth = std::make_shared<AuthService>(*this->harness.secure, *this->harness.prefs, *this->settings,
                                             *this->authentication, *reset, AuthServiceEnvironment{});
        list = std::make_shared<WalletListViewModel>(this->appStore, this->settings, this->loadingService(),
                                                     std::make_shared<WalletManager>(this->preferences));
        registry.registerSingleton<WalletListViewModel>(list);
        registry.registerFactory<AuthService>([this] { return auth; });
        registry.registerFactory<WalletEditViewModel>([this] {
            return std::make_shared<WalletEditViewModel>(list, this->loadingService(),
                                                         std::make_shared<WalletManager>(this->preferences),
                                                         this->services(), this->keys);
        });
        registry.registerFactoryParam<WalletNewVM, NewWalletArguments>(
            [this](std::optional<NewWalletArguments> arguments) {
                return std::make_shared<WalletNewVM>(
                    *arguments, this->appStore, this->creationService(arguments->type), this->seedSettings());
            });
        for (RouteEntry& entry : walletListRoutes())
            routes.push_back(std::move(entry));
        routes.push_back(blankPageRoute(QStringLiteral("/empty")));
        table = std::make_unique<RouteTable>(registry, std::move(routes));
        navigator = new GuardedNavigator([this](const RouteSettings& s) { return table->createRoute(s); });
        window.setCentralWidget(navigator);
        window.resize(900, 800); // the desktop layout: the list stays after an opening
        window.show();
        kit::ResponsiveLayoutUtil::instance().observeWindow(&window);
        navigator->pushNamed(QStringLiteral("/empty"));
    }

    void TearDown() override {
        closeWindowAndDialogs(window);
        Installation::TearDown();
    }

    WalletListPage* openList() {
        navigator->pushNamed(QStringLiteral("/view_model.wallet_list"));
        WalletListPage* page = nullptr;
        EXPECT_TRUE(waitUntil([&] {
            page = qobject_cast<WalletListPage*>(navigator->currentPage());
            return page && page->findChild<GroupedWalletExpansionTile*>();
        }));
        return page;
    }

    // Presses an edit button of the list and gives the edit page it opens.
    WalletEditPage* openEdit(WalletListPage* page, const QString& button) {
        auto* edit = page->findChild<QPushButton*>(button);
        if (!edit)
            return nullptr;
        edit->click();
        WalletEditPage* opened = nullptr;
        waitUntil(
            [&] { return (opened = qobject_cast<WalletEditPage*>(navigator->currentPage())) != nullptr; });
        return opened;
    }

    static void tap(QWidget* w) {
        ASSERT_NE(w, nullptr);
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(5, 5));
    }

    QString current() const {
        const auto wallet = this->appStore->wallet.get();
        return wallet ? wallet->walletInfo()->name : QString();
    }

    std::shared_ptr<ResetService> reset;
    std::shared_ptr<AuthService> auth;
    std::shared_ptr<WalletListViewModel> list;
    ServiceRegistry registry;
    std::unique_ptr<RouteTable> table;
    QMainWindow window;
    GuardedNavigator* navigator = nullptr;
};

} // namespace qv::test
