#pragma once
// An EVM wallet kept on a BitBox02: signs through the manager.

#include "core_services/hardware/bitbox_manager.h"
#include "wallets/evm/hardware/credentials_with_known_address.h"

#include <memory>
#include <optional>

namespace qv::evmchain {

class EvmBitboxCredentials final : public CredentialsWithKnownAddress {
public:
    using CredentialsWithKnownAddress::CredentialsWithKnownAddress;

    // The manager and the path the wallet signs with (the default account's when none).
    void setBitbox(std::shared_ptr<BitboxManager> manager,
                   std::optional<QString> derivationPath = std::nullopt);

    QCoro::Task<DeviceSignature> signToSignature(qvcommon::Bytes payload, std::uint64_t chainId,
                                                 bool isEip1559) override;
    QCoro::Task<qvcommon::Bytes> signPersonalMessage(qvcommon::Bytes message) override;

private:
    std::shared_ptr<BitboxManager> m_manager;
    QString m_path;
};

} // namespace qv::evmchain
