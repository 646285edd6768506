#pragma once
// The account pages' fixture: the home's (a current stub wallet, its dashboard view model, a registry,
// a window with a navigator) with a scripted account list and account editor, the card customiser's
// store over the current wallet, and the pages registered the way the application does.

#include "dashboard/accounts/wallet_account_list_view_model.h"
#include "dashboard/card_customizer_bloc.h"
#include "home_test_support.h"
#include "l10n_pseudo_table.h"
#include "l10n_pseudo_walk.h"
#include "send/wallet_account_edit_or_create_view_model.h"
#include "ui/classic/kit/alerts.h"
#include "ui/new/accounts/accounts_routes.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace qv::test {

using l10n::englishLeftAfterALanguageChange;

// Accounts as the test sets them; select marks one, reload counts.
class ScriptedAccounts : public WalletAccountListViewModel {
public:
    reactive::Observable<std::vector<AccountListItem>> items;
    std::vector<int> selections;
    int reloads = 0;

    std::vector<AccountListItem> accounts() const override { return items.get(); }
    std::optional<AccountListItem> selectedAccount() const override {
        for (const AccountListItem& a : items.get()) {
            if (a.isSelected)
                return a;
        }
        return std::nullopt;
    }
    QCoro::Task<void> select(AccountListItem item) override {
        selections.push_back(item.id);
        std::vector<AccountListItem> next = items.get();
        for (AccountListItem& a : next)
            a.isSelected = a.id == item.id;
        reactive::runInAction([&] { items.set(next); });
        co_return;
    }
    QCoro::Task<void> reload() override {
        ++reloads;
        co_return;
    }
    QString toString() const override { return QStringLiteral("ScriptedAccounts"); }
};

// Creating an account appends it to the scripted list under the typed name.
class ScriptedEditor : public WalletAccountEditOrCreateViewModel {
public:
    explicit ScriptedEditor(std::shared_ptr<ScriptedAccounts> accounts) : m_accounts(std::move(accounts)) {}
    QCoro::Task<void> save() override {
        std::vector<AccountListItem> next = m_accounts->items.get();
        const Money zero = next.empty() ? Money(0, CryptoCurrency::deserialize(currency_raw::btc))
                                        : Money(0, next.front().balance.currency());
        next.push_back(AccountListItem{label.get(), int(next.size()), false, zero});
        reactive::runInAction([&] {
            m_accounts->items.set(next);
            state.set(ExecutionState::success());
        });
        co_return;
    }

private:
    std::shared_ptr<ScriptedAccounts> m_accounts;
};

class AccountsTest : public HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        services.accountListFactory = [this]() -> std::shared_ptr<WalletAccountListViewModel> {
            const auto w = appStore->wallet.get();
            return w && w->hasAccountsSupport() ? accounts : nullptr;
        };
        const auto store = appStore;
        registry.registerFactoryParam<CardCustomizerBloc, CardCustomizerBlocParams>(
            [store](std::optional<CardCustomizerBlocParams> params) {
                return CardCustomizerBloc::create(store->wallet.get(),
                                                  params.value_or(CardCustomizerBlocParams{}));
            });
        const auto list = accounts;
        registry.registerFactory<WalletAccountEditOrCreateViewModel>(
            [list] { return std::make_shared<ScriptedEditor>(list); });
        RegistrySetup setup(registry);
        newAccountsModule().registerServices(setup);
        std::vector<RouteEntry> routes = newAccountsRoutes();
        routes.push_back(blankPageRoute(QStringLiteral("/")));
        table = std::make_unique<RouteTable>(registry, routes);
        dashboardBitcoin().holdCurrentAccount = false;
    }

    // A synced Bitcoin wallet in multi-account mode with these accounts (balances in satoshi), the first
    // one selected unless another is named.
    std::shared_ptr<HomeWallet> bitcoinWallet(const std::vector<std::pair<QString, qint64>>& list,
                                              int selected = 0, bool multiAccounts = true) {
        auto w = std::make_shared<HomeWallet>(QStringLiteral("Accounts"), WalletType::bitcoin);
        w->accounts = true;
        w->walletInfo()->isMultiAccountsEnabled = multiAccounts;
        w->walletInfo()->save();
        w->setBalance(w->currency(),
                      std::make_shared<Balance>(Money(0, w->currency()), Money(0, w->currency())));
        std::vector<AccountListItem> items;
        for (std::size_t i = 0; i < list.size(); ++i)
            items.push_back(AccountListItem{list[i].first, int(i), int(i) == selected,
                                            Money(list[i].second, w->currency())});
        reactive::runInAction([&] { accounts->items.set(items); });
        dashboardBitcoin().currentAccount =
            Account{selected, list.empty() ? QString() : list[std::size_t(selected)].first, {}};
        reactive::runInAction([&] { appStore->wallet.set(w); });
        w->setStatus(std::make_shared<SyncedSyncStatus>());
        model();
        return w;
    }
    // Closes the window and drops the pages of the navigator, so that none follows the next wallet.
    void closeAll() {
        closeWindowAndDialogs(window);
        delete navigator;
        navigator = nullptr;
    }
    qint64 walletId() const { return appStore->wallet.get()->walletInfo()->walletInfoId; }

    static void tap(QWidget* widget) {
        ASSERT_NE(widget, nullptr);
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    }
    // The shown alert of that name and its title.
    static QString alertTitle(const QString& name) {
        auto* alert = shownWidget<kit::BaseAlertDialog>(name);
        return alert ? alert->titleText() : QString();
    }
    static void pressAlertButton(const QString& name, bool right) {
        QWidget* alert = shownWidget(name);
        ASSERT_NE(alert, nullptr) << name.toStdString();
        auto* button = alert->findChild<QPushButton*>(
            name + (right ? QStringLiteral("_right_button_key") : QStringLiteral("_left_button_key")));
        ASSERT_NE(button, nullptr);
        button->click();
    }

    std::shared_ptr<ScriptedAccounts> accounts = std::make_shared<ScriptedAccounts>();
};

} // namespace qv::test
