#pragma once
// An EVM wallet kept on a Trezor: signs through Trezor Connect.

#include "core_services/hardware/trezor_connect.h"
#include "wallets/evm/hardware/credentials_with_known_address.h"
#include "wallets/evm/hardware/trezor_connect_ethereum.h"

#include <memory>
#include <optional>

namespace qv::evmchain {

class EvmTrezorCredentials final : public CredentialsWithKnownAddress {
public:
    using CredentialsWithKnownAddress::CredentialsWithKnownAddress;

    // The connection and the path the wallet signs with (the default account's when none).
    void setTrezorConnect(std::shared_ptr<TrezorConnect> connect,
                          std::optional<QString> derivationPath = std::nullopt);

    // The record Trezor Connect signs, from the signing payload's items. RlpDecodeException or
    // HardwareWalletResponseException for a payload that is not a transaction's.
    static TrezorEthereumTransaction transactionOf(const qvcommon::Bytes& payload, std::uint64_t chainId,
                                                   bool isEip1559);

    QCoro::Task<DeviceSignature> signToSignature(qvcommon::Bytes payload, std::uint64_t chainId,
                                                 bool isEip1559) override;
    QCoro::Task<qvcommon::Bytes> signPersonalMessage(qvcommon::Bytes message) override;

private:
    std::shared_ptr<TrezorConnect> m_connect;
    QString m_path;
};

} // namespace qv::evmchain
