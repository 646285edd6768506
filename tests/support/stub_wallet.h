#pragma once
// A wallet that does nothing, for tests of the stores and view models that hold one; a test
// overrides only what it looks at.

#include "core/transaction_history.h"
#include "core/wallet_addresses.h"
#include "core/wallet_base.h"
#include "core/wallet_info.h"
#include "core/wallet_service.h"

#include <qvreactive/reactive.h>

namespace qv::test {

// A wallet record of this name and type, with its text id.
inline std::shared_ptr<WalletInfo> walletInfoFor(const QString& name, WalletType type) {
    auto info = std::make_shared<WalletInfo>();
    info->name = name;
    info->type = type;
    info->id = WalletBase::idFor(name, type);
    return info;
}

class StubAddresses : public WalletAddresses {
public:
    StubAddresses() : WalletAddresses(nullptr) {}
    QString address() const override { return {}; }
    void setAddress(const QString&) override {}
    QCoro::Task<void> init() override { co_return; }
    QCoro::Task<void> updateAddressesInBox() override { co_return; }
    std::shared_ptr<PaymentURI> getPaymentUri(const QString&) override { return nullptr; }
};

// An address book of one address, which setAddress replaces.
class OneAddressBook : public WalletAddresses {
public:
    explicit OneAddressBook(std::shared_ptr<WalletInfo> info = nullptr, QString address = {})
        : WalletAddresses(std::move(info)), m_address(std::move(address)) {}
    QString address() const override { return m_address; }
    void setAddress(const QString& address) override { m_address = address; }
    QCoro::Task<void> init() override { co_return; }
    QCoro::Task<void> updateAddressesInBox() override { co_return; }
    std::shared_ptr<PaymentURI> getPaymentUri(const QString&) override { return nullptr; }

private:
    QString m_address;
};

// An observable history that keeps what it is given.
class StubHistory : public TransactionHistoryBase {
public:
    void addOne(std::shared_ptr<TransactionInfo> transaction) override {
        const QString id = transaction->id();
        reactive::runInAction([&] { transactions.set(id, std::move(transaction)); });
    }
    void addMany(const std::vector<std::shared_ptr<TransactionInfo>>& list) override {
        reactive::runInAction([&] {
            for (const auto& transaction : list)
                transactions.set(transaction->id(), transaction);
        });
    }
    QCoro::Task<void> save() override { co_return; }
};

class StubWallet : public WalletBase {
public:
    using WalletBase::WalletBase;

    // What password() answers.
    QString passwordText;
    // What the capability questions answer.
    bool accountsSupport = false;
    bool coinControl = false;

    // The wallet's history, made at the first call (a wallet without one throws when it is read).
    StubHistory& stubHistory() {
        if (!m_history) {
            m_history = std::make_shared<StubHistory>();
            setTransactionHistory(m_history);
        }
        return *m_history;
    }
    // One entry of the balance map, replaced when the currency has one.
    void setBalance(const CryptoCurrency::Ptr& currency, std::shared_ptr<Balance> entry) {
        reactive::runInAction([&] { balance.set(currency, std::move(entry)); });
    }

    bool hasAccountsSupport() const override { return accountsSupport; }
    bool hasCoinControl() const override { return coinControl; }
    WalletAddresses& walletAddresses() override { return m_addresses; }
    QString seed() const override { return {}; }
    QString passphrase() const override { return {}; }
    QString password() const override { return passwordText; }
    std::optional<QString> privateKey() const override { return std::nullopt; }
    WalletKeysData walletKeysData() const override { return {}; }
    QCoro::Task<void> connectToNode(std::shared_ptr<Node>) override { co_return; }
    QCoro::Task<void> startSync() override { co_return; }
    QCoro::Task<std::shared_ptr<PendingTransaction>>
    createTransaction(std::shared_ptr<const TransactionCredentials>) override {
        co_return std::shared_ptr<PendingTransaction>();
    }
    qint64 calculateEstimatedFee(const TransactionPriority&, std::optional<qint64>) override { return 0; }
    QCoro::Task<std::vector<std::shared_ptr<TransactionInfo>>> fetchTransactions() override { co_return {}; }
    QCoro::Task<void> updateBalance() override { co_return; }
    QCoro::Task<void> save() override { co_return; }
    QCoro::Task<void> rescan(int) override { co_return; }
    QCoro::Task<void> changePassword(QString) override { co_return; }
    QCoro::Task<QString> signMessage(QString, std::optional<QString>) override { co_return QString(); }
    QCoro::Task<bool> verifyMessage(QString, QString, std::optional<QString>) override { co_return false; }
    QCoro::Task<void> close(bool) override { co_return; }

private:
    StubAddresses m_addresses;
    std::shared_ptr<StubHistory> m_history;
};

// A wallet service that makes no wallets; a test overrides only what it looks at.
class StubWalletService : public WalletService {
public:
    explicit StubWalletService(WalletType type, std::shared_ptr<EncryptionFileUtils> utils = nullptr)
        : WalletService(std::move(utils)), m_type(type) {}
    WalletType getType() const override { return m_type; }
    QCoro::Task<std::shared_ptr<WalletBase>> create(std::shared_ptr<WalletCredentials>,
                                                    std::optional<bool>) override {
        co_return std::shared_ptr<WalletBase>();
    }
    QCoro::Task<std::shared_ptr<WalletBase>> openWallet(QString, QString) override {
        co_return std::shared_ptr<WalletBase>();
    }
    QCoro::Task<void> remove(QString) override { co_return; }
    QCoro::Task<std::shared_ptr<WalletBase>> restoreFromSeed(std::shared_ptr<WalletCredentials>,
                                                             std::optional<bool>) override {
        co_return std::shared_ptr<WalletBase>();
    }
    QCoro::Task<std::shared_ptr<WalletBase>> restoreFromKeys(std::shared_ptr<WalletCredentials>,
                                                             std::optional<bool>) override {
        co_return std::shared_ptr<WalletBase>();
    }
    QCoro::Task<std::shared_ptr<WalletBase>>
    restoreFromHardwareWallet(std::shared_ptr<WalletCredentials>) override {
        co_return std::shared_ptr<WalletBase>();
    }

private:
    WalletType m_type;
};

} // namespace qv::test
