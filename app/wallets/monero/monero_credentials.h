#pragma once
// What the Monero wallet service creates and restores wallets from, and the device services a hardware
// restore carries. The keys restore's credentials live with the proxy interface, which the lifecycle
// makes directly.

#include "core/async_mutex.h"
#include "core/output_info.h"
#include "core/transaction_priority.h"
#include "core/wallet_credentials.h"
#include "ledger_transport/ledger_transport.h"
#include "core_services/hardware/trezor_monero.h"

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace qv {

// What a Monero payment is built from.
class MoneroTransactionCreationCredentials : public TransactionCredentials {
public:
    std::vector<OutputInfo> outputs;
    const MoneroTransactionPriority* priority = nullptr;
};

} // namespace qv

namespace qv::monero {

// The seed a new wallet gets.
enum class SeedType { legacy, polyseed, bip39 };

class MoneroNewWalletCredentials : public WalletCredentials {
public:
    QString language = QStringLiteral("English");
    SeedType seedType = SeedType::legacy;
    // A BIP-39 wallet's given mnemonic; a new one is drawn without it.
    std::optional<QString> mnemonic;
};

class MoneroRestoreWalletFromSeedCredentials : public WalletCredentials {
public:
    // A polyseed phrase, a BIP-39 mnemonic or a legacy 25-word seed.
    QString mnemonic;
};

class MoneroHardwareWalletService {
public:
    virtual ~MoneroHardwareWalletService() = default;
};

// A Monero wallet on a Ledger: the connection the library's device commands travel over.
class MoneroLedgerService : public MoneroHardwareWalletService {
public:
    explicit MoneroLedgerService(std::shared_ptr<LedgerConnection> connection)
        : connection(std::move(connection)) {}
    std::shared_ptr<LedgerConnection> connection;
};

// A Monero wallet watched from a Trezor. Device operations never overlap: one lock for the process.
class MoneroTrezorService : public MoneroHardwareWalletService {
public:
    explicit MoneroTrezorService(std::shared_ptr<TrezorMonero> trezor) : m_trezor(std::move(trezor)) {}

    // Runs one device operation while holding the lock; the lock goes also when the operation fails, and
    // its failure is passed on unchanged.
    template <class Operation>
    auto runBlocking(Operation operation) -> decltype(operation(std::declval<TrezorMonero&>())) {
        auto guard = co_await deviceLock().lock();
        auto task = operation(*m_trezor);
        auto result = co_await task;
        co_return result;
    }
    QCoro::Task<MoneroWatchCredentials> getWatchCredentials() {
        auto task = runBlocking([](TrezorMonero& device) { return device.getWatchCredentials(); });
        auto credentials = co_await task;
        co_return credentials;
    }
    const std::shared_ptr<TrezorMonero>& trezor() const { return m_trezor; }

private:
    static AsyncMutex& deviceLock() {
        static AsyncMutex mutex;
        return mutex;
    }
    std::shared_ptr<TrezorMonero> m_trezor;
};

class MoneroRestoreWalletFromHardwareCredentials : public WalletCredentials {
public:
    std::shared_ptr<MoneroHardwareWalletService> hardwareWalletService;
};

} // namespace qv::monero
