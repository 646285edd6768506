#pragma once
// Accounts, subaddresses and the address book of the current Monero wallet. The process-wide caches
// (addresses, accounts, per-transaction details) are keyed by the wallet's path, never by its native
// handle, which a later wallet can be given again; they are dropped on close, rename and remove.

#include "core/wallet_addresses.h"

#include <QCoroTask>
#include <QSet>
#include <QString>
#include <qvreactive/observable.h>
#include <qvreactive/observable_list.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace qv {
class TransactionHistoryBase;
}

namespace qv::monero {

struct MoneroAccount {
    int id = 0; // the account index
    QString label;
    QString balance; // the unlocked balance as XMR text
    bool operator==(const MoneroAccount&) const = default;
};

struct MoneroSubaddress {
    int id = 0; // the index within its account
    QString address;
    QString label;
    QString balance; // received, XMR with six decimals
    int txCount = 0;
    bool operator==(const MoneroSubaddress&) const = default;
};

// What one subaddress has received: the incoming transactions that paid it.
struct SubaddressSummary {
    int addressIndex = 0;
    int accountIndex = 0;
    std::uint64_t received = 0;
    int txCount = 0;
    QString address;
    QString label;
};

// The address of (account, subaddress) of the current wallet, cached by wallet path. Asking for the
// subaddress just past an account's last adds it; the account index equal to the number of accounts
// adds that account. Other indices beyond what exists throw MoneroWalletException before any native
// call that could end the process. Without a wallet: "<wallet not ready (a:i)>".
QString getAddress(int accountIndex = 0, int addressIndex = 0);
QString getSubaddressLabel(int accountIndex, int addressIndex);
int numSubaddresses(int accountIndex);
// Drops every cache kept for the wallet at `path` (the service calls it on remove and rename).
void clearWalletCaches(const QString& path);
// Makes the next listing read the history again, as after a change of it.
void forgetTransactionDetails();
// The path the caches of the current wallet are kept under.
QString currentWalletKey();

// The summaries of the listed account's subaddresses, highest index first; one empty summary of
// index 0 when there is none.
std::vector<SubaddressSummary> getAllSubaddresses();
// Remembers the account to list.
void refreshSubaddresses(int accountIndex);
// Adds a subaddress to the account and lists that account.
void addSubaddressNative(int accountIndex, const QString& label);
MoneroSubaddress toSubaddress(const SubaddressSummary& summary);

class MoneroAccountList {
public:
    MoneroAccountList();
    reactive::ObservableList<MoneroAccount> accounts{reactive::Name("MoneroAccountListBase.accounts")};

    void refresh();
    std::vector<MoneroAccount> getAll();
    QCoro::Task<void> update();
    QCoro::Task<void> addAccount(QString label);
    QCoro::Task<void> setLabelAccount(int accountIndex, QString label);

private:
    bool m_refreshing = false;
    bool m_updating = false;
    void* m_accountList = nullptr;
};

class MoneroSubaddressList {
public:
    reactive::ObservableList<MoneroSubaddress> subaddresses{
        reactive::Name("MoneroSubaddressListBase.subaddresses")};

    std::vector<MoneroSubaddress> getAll();
    QCoro::Task<void> update(int accountIndex);
    QCoro::Task<void> addSubaddress(int accountIndex, QString label);
    QCoro::Task<void> setLabelSubaddress(int accountIndex, int addressIndex, QString label);
    QCoro::Task<void> updateWithAutoGenerate(int accountIndex, QString defaultLabel,
                                             QStringList usedAddresses);

private:
    std::vector<MoneroSubaddress> freshAddressListing(int accountIndex, const QString& label);
    bool m_updating = false;
    QStringList m_usedAddresses;
};

class MoneroWalletAddresses : public WalletAddresses {
public:
    MoneroWalletAddresses(std::shared_ptr<WalletInfo> walletInfo,
                          std::shared_ptr<TransactionHistoryBase> history);

    reactive::Observable<QString> addressValue{reactive::Name("MoneroWalletAddressesBase.address"),
                                               QString()};
    reactive::Observable<std::optional<MoneroAccount>> account{
        reactive::Name("MoneroWalletAddressesBase.account"), std::nullopt};
    reactive::Observable<std::optional<MoneroSubaddress>> subaddress{
        reactive::Name("MoneroWalletAddressesBase.subaddress"), std::nullopt};
    MoneroAccountList accountList;
    MoneroSubaddressList subaddressList;

    QString address() const override { return addressValue.get(); }
    void setAddress(const QString& address) override { addressValue.set(address); }
    QCoro::Task<void> init() override;
    QCoro::Task<void> updateSubaddressList(int accountIndex);
    QCoro::Task<void> updateUnusedSubaddress(int accountIndex, QString defaultLabel);
    QCoro::Task<void> updateUsedSubaddress();
    QCoro::Task<void> updateAddressesInBox() override;
    std::shared_ptr<PaymentURI> getPaymentUri(const QString& amount) override;
    QString primaryAddress() const override;
    QString latestAddress() const override;
    QString addressForExchange() const override;
    bool containsAddress(const QString& address) const override;
    void setUsedAddresses(const QStringList& addresses) override;

    void setHistory(std::shared_ptr<TransactionHistoryBase> history) { m_history = std::move(history); }
    int currentAccountIndex() const { return account.get() ? account.get()->id : 0; }

private:
    // The newest subaddress of the current account that `accept` takes, walking past the others.
    QString newestAddress(bool forExchange) const;
    std::shared_ptr<TransactionHistoryBase> m_history;
};

} // namespace qv::monero
