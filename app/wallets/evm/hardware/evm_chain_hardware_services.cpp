#include "wallets/evm/hardware/evm_chain_hardware_services.h"

#include "core/hardware_wallet_exceptions.h"
#include "core/transaction_exceptions.h"
#include "wallets/evm/hardware/evm_chain_ledger_credentials.h"
#include "wallets/evm/hardware/trezor_connect_ethereum.h"

namespace qv::evmchain {

namespace {

constexpr int kAccountsPerPage = 5;
constexpr qint64 kHardened = 0x80000000LL;

} // namespace

QString evmAccountPath(int index) {
    return QStringLiteral("m/44'/60'/%1'/0/0").arg(index);
}

QString bitboxEvmAccountPath(int index) {
    return QStringLiteral("m/44'/60'/0'/0/%1").arg(index);
}

QCoro::Task<std::vector<HardwareAccountData>> EVMChainLedgerService::getAvailableAccounts(int index) {
    if (!m_connection || m_connection->isDisconnected())
        throw DeviceNotConnectedException();
    std::shared_ptr<EthereumLedgerApp> app = EthereumLedgerApp::over(m_connection, kDefaultEvmHardwarePath);
    if (!app)
        throw DeviceNotConnectedException();
    co_await app->getAppConfig();
    std::vector<HardwareAccountData> accounts;
    for (int i = index; i < index + kAccountsPerPage; ++i) {
        const std::string path = evmAccountPath(i).toStdString();
        const std::vector<std::string> answer = co_await app->getAccounts(path);
        if (answer.empty())
            throw HardwareWalletResponseException(QStringLiteral("The Ledger gave no address"));
        accounts.push_back({answer.front(), i, path, {}});
    }
    co_return accounts;
}

// A BitBox02 counts Ethereum accounts by the address index under account 0; the restored wallet
// keeps the path shown here and signs with it.
QCoro::Task<std::vector<HardwareAccountData>> EVMChainBitboxService::getAvailableAccounts(int index) {
    if (!m_manager)
        throw DeviceNotConnectedException();
    std::shared_ptr<BitboxManager> manager = m_manager;
    std::vector<HardwareAccountData> accounts;
    for (int i = index; i < index + kAccountsPerPage; ++i) {
        const std::string path = bitboxEvmAccountPath(i).toStdString();
        std::string address = co_await manager->getETHAddress(path);
        accounts.push_back({std::move(address), i, path, {}});
    }
    co_return accounts;
}

QCoro::Task<std::vector<HardwareAccountData>> EVMChainTrezorService::getAvailableAccounts(int index) {
    if (!m_connect)
        throw DeviceNotConnectedException();
    std::vector<TrezorGetAddressParams> bundle;
    for (int i = index; i < index + kAccountsPerPage; ++i)
        bundle.push_back({evmAccountPath(i), true, false});
    const std::optional<std::vector<TrezorAddress>> answer =
        co_await TrezorConnectEthereum::ethereumGetAddressBundle(m_connect, std::move(bundle));
    std::vector<HardwareAccountData> accounts;
    if (!answer)
        co_return accounts;
    for (const TrezorAddress& entry : *answer) {
        if (entry.path.size() < 3)
            throw HardwareWalletResponseException(
                QStringLiteral("Trezor Suite answered a path without an account level"));
        accounts.push_back({entry.address.toStdString(),
                            static_cast<int>(entry.path[2] - kHardened),
                            entry.serializedPath.toStdString(),
                            {}});
    }
    co_return accounts;
}

} // namespace qv::evmchain
