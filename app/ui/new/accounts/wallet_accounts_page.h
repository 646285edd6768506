#pragma once
// The accounts page: the current wallet's accounts as a stack of balance cards that the user drags into
// an order, with the multi-account switch, adding an account, the customiser of the front card and the
// archive. The front card's account is the wallet's selected account.

#include "core/balance_card_style_settings.h"
#include "dashboard/accounts/account_list_item.h"
#include "ui/new/home/balance_card.h"

#include <qvreactive/reactive.h>

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QHBoxLayout;
class QLabel;

namespace qv {
class DashboardViewModel;
class ServiceRegistry;
class WalletAccountEditOrCreateViewModel;
class WalletAccountListViewModel;
} // namespace qv

namespace qv::newui {

struct AccountCustomizerListItem {
    BalanceCardData card;
    AccountListItem account;
    std::optional<BalanceCardStyleSettings> row;
};

// The page's stack: each card shows its top fifth under the next one, the last card whole. A tap moves a
// card to the front; a drag (or Ctrl with Up and Down on a focused card) moves it anywhere.
class AccountCards : public QWidget {
    Q_OBJECT
public:
    static QString itemKey(int accountId) { return QStringLiteral("account_card_%1").arg(accountId); }
    static constexpr double kPeek = 0.2;
    static constexpr int kDragStart = 8;

    AccountCards(std::function<void(int oldIndex, int newIndex)> reorder, QWidget* parent = nullptr);
    void setCards(const std::vector<AccountCustomizerListItem>& cards, double cardWidth);
    BalanceCard* cardAt(int index) const;
    int count() const { return int(m_cards.size()); }
    // Where a card dropped with its top at `y` lands, in the reorder convention.
    int dropIndex(double y) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();
    double cardHeight() const;
    double topOf(int index) const;
    int indexOf(QObject* card) const;

    std::function<void(int, int)> m_reorder;
    std::vector<BalanceCard*> m_cards;
    double m_cardWidth = 0;
    struct Drag {
        int index = -1;
        bool active = false;
        QPoint start;
        int startTop = 0;
    } m_drag;
};

class WalletAccountsPage : public QWidget {
    Q_OBJECT
public:
    static QString key() { return QStringLiteral("wallet_accounts_page"); }
    static QString toggleKey() { return QStringLiteral("multiple_accounts"); }
    static QString hintKey() { return QStringLiteral("account_customizer_desc"); }
    static QString helpKey() { return QStringLiteral("accounts_help_button_key"); }
    static QString archiveKey() { return QStringLiteral("archived_accounts_button_key"); }
    static QString addAccountKey() { return QStringLiteral("add_account_button_key"); }
    static QString spinnerKey() { return QStringLiteral("wallet_accounts_loading"); }

    WalletAccountsPage(std::shared_ptr<WalletAccountListViewModel> accountList,
                       std::shared_ptr<WalletAccountEditOrCreateViewModel> editor,
                       std::shared_ptr<DashboardViewModel> dashboard, ServiceRegistry& registry,
                       QWidget* parent = nullptr);
    ~WalletAccountsPage() override;

    const std::vector<AccountCustomizerListItem>& cards() const { return m_cards; }
    bool hasArchived() const { return m_hasArchived; }
    bool isLoading() const { return m_loading; }
    AccountCards* stack() const { return m_stack; }
    double cardWidth() const;

    QCoro::Task<void> loadCards();
    QCoro::Task<void> saveCardOrder();
    void reorder(int oldIndex, int newIndex);
    bool checkReadyToManage();
    QCoro::Task<void> showAddAccountModal();
    QCoro::Task<void> openCardCustomizer();
    QCoro::Task<void> openArchivedAccounts();
    QCoro::Task<void> initialize();
    QCoro::Task<void> bringActiveAccountToFront();
    void showEducation();

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void retranslate();
    void build();
    void refreshView();
    // The cards again with only the last one marked as the front card and tappable.
    void markFront();
    qint64 walletInfoId() const;
    bool multiAccounts() const;

    std::shared_ptr<WalletAccountListViewModel> m_accountList;
    std::shared_ptr<WalletAccountEditOrCreateViewModel> m_editor;
    std::shared_ptr<DashboardViewModel> m_dashboard;
    ServiceRegistry& m_registry;
    std::vector<AccountCustomizerListItem> m_cards;
    bool m_hasArchived = false;
    bool m_loading = true;
    bool m_initialized = false;
    QHBoxLayout* m_trailingRow = nullptr;
    QWidget* m_archiveButton = nullptr;
    QWidget* m_toggleSection = nullptr;
    QWidget* m_toggle = nullptr;
    QLabel* m_hint = nullptr;
    QWidget* m_spinner = nullptr;
    QWidget* m_cardsArea = nullptr;
    AccountCards* m_stack = nullptr;
    QWidget* m_addButton = nullptr;
    reactive::Disposer m_accountsReaction;
    reactive::Disposer m_modeAutorun;
};

} // namespace qv::newui
