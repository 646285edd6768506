#pragma once
// The archive: the accounts whose cards are hidden, funded ones and empty ones apart, each brought back
// (as the front card and the selected account) after a confirmation.

#include "core/balance_card_layout.h"
#include "dashboard/accounts/account_list_item.h"

#include <QCoroTask>
#include <QWidget>

#include <memory>
#include <set>
#include <vector>

class QVBoxLayout;

namespace qv {
class DashboardViewModel;
class WalletAccountListViewModel;
} // namespace qv

namespace qv::newui {

class HiddenAccountsPage : public QWidget {
    Q_OBJECT
public:
    static QString key() { return QStringLiteral("hidden_accounts_page"); }
    static QString emptyViewKey() { return QStringLiteral("archive_empty_view"); }
    static QString fundedSectionKey() { return QStringLiteral("archive_funded_section"); }
    static QString emptySectionKey() { return QStringLiteral("archive_empty_section"); }
    static QString rowKey(int accountId) { return QStringLiteral("archived_account_row_%1").arg(accountId); }
    static QString spinnerKey() { return QStringLiteral("archive_loading"); }
    static QString unarchiveAlertKey() { return QStringLiteral("unarchive_account_alert"); }

    HiddenAccountsPage(std::shared_ptr<WalletAccountListViewModel> accountList,
                       std::shared_ptr<DashboardViewModel> dashboard, QWidget* parent = nullptr);

    const std::vector<AccountListItem>& archived() const { return m_archived; }
    const std::set<int>& unarchiving() const { return m_unarchiving; }
    bool isLoading() const { return m_loading; }

    QCoro::Task<void> loadAccounts();
    QCoro::Task<void> unarchive(AccountListItem account);
    QCoro::Task<bool> confirmUnarchival(AccountListItem account);

private:
    void retranslate();
    BalanceCardLayout layout() const;
    AccountListItem current(const AccountListItem& account) const;
    qint64 walletInfoId() const;
    void rebuild();

    std::shared_ptr<WalletAccountListViewModel> m_accountList;
    std::shared_ptr<DashboardViewModel> m_dashboard;
    std::vector<AccountListItem> m_archived;
    std::set<int> m_unarchiving;
    bool m_loading = true;
    QWidget* m_body = nullptr;
    QVBoxLayout* m_bodyLayout = nullptr;

protected:
    void changeEvent(QEvent* event) override;
};

} // namespace qv::newui
