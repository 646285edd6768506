#include "dashboard/accounts/monero_account_list_view_model.h"

#include "core/enum_text.h"
#include "core/qova_exception.h"
#include "proxies/proxy_globals.h"

namespace qv {

MoneroAccountListViewModel::MoneroAccountListViewModel(std::shared_ptr<WalletBase> wallet)
    : m_wallet(std::move(wallet)), m_accounts([this] {
          if (m_wallet->type() != WalletType::monero)
              throw BadWalletTypeException(QStringLiteral("Unexpected wallet type: ") +
                                           enumToString(m_wallet->type()) + QStringLiteral(" for monero"));
          const int current = monero()->getCurrentAccount(*m_wallet).id;
          std::vector<AccountListItem> rows;
          for (const Account& account : monero()->getAccountList(m_wallet)->accounts())
              rows.push_back(AccountListItem{account.label, account.id, account.id == current,
                                             monero()->getFullBalance(account.id)});
          return rows;
      }),
      m_selected([this]() -> std::optional<AccountListItem> {
          for (const AccountListItem& row : m_accounts.get()) {
              if (row.isSelected)
                  return row;
          }
          return std::nullopt;
      }) {}

QCoro::Task<void> MoneroAccountListViewModel::select(AccountListItem item) {
    if (m_wallet->type() == WalletType::monero)
        monero()->setCurrentAccount(*m_wallet, item.id, item.label, item.balance.toString());
    co_return;
}

QString MoneroAccountListViewModel::toString() const {
    QStringList rows;
    for (const AccountListItem& row : m_accounts.get())
        rows << row.toString();
    const auto selected = m_selected.get();
    return QStringLiteral("accounts: [%1]\nselected: %2")
        .arg(rows.join(QStringLiteral(", ")), selected ? selected->toString() : QStringLiteral("null"));
}

} // namespace qv
