#pragma once
// An EVM wallet kept on a Ledger: signs through the device's Ethereum app.

#include "core_services/hardware/ethereum_ledger_app.h"
#include "wallets/evm/hardware/credentials_with_known_address.h"

#include <memory>
#include <optional>

namespace qv::evmchain {

// The account path of a wallet whose derivation record names none.
inline constexpr const char* kDefaultEvmHardwarePath = "m/44'/60'/0'/0/0";

class EvmLedgerCredentials final : public CredentialsWithKnownAddress {
public:
    using CredentialsWithKnownAddress::CredentialsWithKnownAddress;

    // A new app client over the connection, at the path (the default account's when none).
    void setLedgerConnection(std::shared_ptr<LedgerConnection> connection,
                             std::optional<QString> derivationPath = std::nullopt);
    // No app client, or its connection was disconnected.
    bool isNotConnected() const;
    // Gives the device the token's description before a token transfer is signed; errors are logged
    // and passed on.
    QCoro::Task<void> provideERC20Info(QString contractAddress, int chainId);

    QCoro::Task<DeviceSignature> signToSignature(qvcommon::Bytes payload, std::uint64_t chainId,
                                                 bool isEip1559) override;
    QCoro::Task<qvcommon::Bytes> signPersonalMessage(qvcommon::Bytes message) override;

private:
    std::shared_ptr<LedgerConnection> m_connection;
    std::shared_ptr<EthereumLedgerApp> m_app;
};

} // namespace qv::evmchain
