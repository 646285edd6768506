#pragma once
// The first accounts of a Ledger, BitBox02 or Trezor for restoring an EVM wallet: five per request,
// each with the path the restored wallet then signs with (m/44'/60'/i'/0/0; a BitBox02's m/44'/60'/0'/0/i).

#include "core_services/hardware/bitbox_manager.h"
#include "core_services/hardware/ethereum_ledger_app.h"
#include "core_services/hardware/hardware_wallet_service.h"
#include "core_services/hardware/trezor_connect.h"

#include <QString>

#include <memory>

namespace qv::evmchain {

// "m/44'/60'/" + index + "'/0/0".
QString evmAccountPath(int index);
// "m/44'/60'/0'/0/" + index: a BitBox02's accounts are address indexes of account 0.
QString bitboxEvmAccountPath(int index);

class EVMChainLedgerService final : public HardwareWalletService {
public:
    explicit EVMChainLedgerService(std::shared_ptr<LedgerConnection> connection)
        : m_connection(std::move(connection)) {}
    QCoro::Task<std::vector<HardwareAccountData>> getAvailableAccounts(int index = 0) override;
    const std::shared_ptr<LedgerConnection>& connection() const { return m_connection; }

private:
    std::shared_ptr<LedgerConnection> m_connection;
};

class EVMChainBitboxService final : public HardwareWalletService {
public:
    explicit EVMChainBitboxService(std::shared_ptr<BitboxManager> manager) : m_manager(std::move(manager)) {}
    QCoro::Task<std::vector<HardwareAccountData>> getAvailableAccounts(int index = 0) override;
    const std::shared_ptr<BitboxManager>& manager() const { return m_manager; }

private:
    std::shared_ptr<BitboxManager> m_manager;
};

class EVMChainTrezorService final : public HardwareWalletService {
public:
    explicit EVMChainTrezorService(std::shared_ptr<TrezorConnect> connect) : m_connect(std::move(connect)) {}
    // No answer from Trezor Suite gives no accounts.
    QCoro::Task<std::vector<HardwareAccountData>> getAvailableAccounts(int index = 0) override;
    const std::shared_ptr<TrezorConnect>& connect() const { return m_connect; }

private:
    std::shared_ptr<TrezorConnect> m_connect;
};

} // namespace qv::evmchain
