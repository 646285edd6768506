#pragma once
// Accounts, subaddresses and the address book of the current Monero wallet. The process-wide caches
// (addresses, accounts, per-transaction details) are keyed by the wallet's path, never by its native
// handle, which a later wallet can be given again; they are dropped on close, rename and remove.

#include "core/async_mutex.h"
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
// The address (cached as getAddress caches it) and the stored label of an existing subaddress of the
// current wallet, with the library's reads on a worker. Throws MoneroWalletException for a subaddress
// the wallet lacks (none is added) and when another wallet became current meanwhile; without a wallet the
// address is "<wallet not ready (a:i)>" and the label empty.
struct SubaddressText {
    QString address;
    QString label;
};
QCoro::Task<SubaddressText> readSubaddressOnWorker(int accountIndex, int addressIndex);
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
// The same list with the library's reads on a worker; the window's thread only assembles it.
QCoro::Task<std::vector<SubaddressSummary>> listSubaddressesOnWorker(int accountIndex);
// Adds a subaddress to the account on a worker and lists that account.
QCoro::Task<void> addSubaddressOnWorker(int accountIndex, QString label);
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
    // Reads on a worker, then builds and caches the rows as getAll does.
    QCoro::Task<std::vector<MoneroAccount>> readOnWorker();
    QCoro::Task<void> update();
    QCoro::Task<void> addAccount(QString label);
    QCoro::Task<void> setLabelAccount(int accountIndex, QString label);

    ~MoneroAccountList() { *m_alive = false; }
    MoneroAccountList(const MoneroAccountList&) = delete;
    MoneroAccountList& operator=(const MoneroAccountList&) = delete;

private:
    bool m_refreshing = false;
    void* m_accountList = nullptr;
    // Shared with the updates under way, which stop once the list is gone.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    std::shared_ptr<AsyncMutex> m_busy = std::make_shared<AsyncMutex>();
};

class MoneroSubaddressList {
public:
    MoneroSubaddressList() = default;
    ~MoneroSubaddressList() { *m_alive = false; }
    MoneroSubaddressList(const MoneroSubaddressList&) = delete;
    MoneroSubaddressList& operator=(const MoneroSubaddressList&) = delete;
    reactive::ObservableList<MoneroSubaddress> subaddresses{
        reactive::Name("MoneroSubaddressListBase.subaddresses")};

    std::vector<MoneroSubaddress> getAll();
    QCoro::Task<void> update(int accountIndex);
    QCoro::Task<void> addSubaddress(int accountIndex, QString label);
    QCoro::Task<void> setLabelSubaddress(int accountIndex, int addressIndex, QString label);
    QCoro::Task<void> updateWithAutoGenerate(int accountIndex, QString defaultLabel,
                                             QStringList usedAddresses);

private:
    static std::vector<MoneroSubaddress> inListingOrder(const std::vector<SubaddressSummary>& summaries);
    QCoro::Task<std::vector<MoneroSubaddress>> freshAddressListing(int accountIndex, QString label);
    QStringList m_usedAddresses;
    // Shared with the updates under way, which stop once the list is gone.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    std::shared_ptr<AsyncMutex> m_busy = std::make_shared<AsyncMutex>();
};

class MoneroWalletAddresses : public WalletAddresses {
public:
    MoneroWalletAddresses(std::shared_ptr<WalletInfo> walletInfo,
                          std::shared_ptr<TransactionHistoryBase> history);
    ~MoneroWalletAddresses() override { *m_alive = false; }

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
    // Shared with the updates under way, which stop once the addresses are gone.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace qv::monero
