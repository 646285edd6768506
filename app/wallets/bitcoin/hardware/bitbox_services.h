#pragma once
// Bitcoin and Litecoin wallets kept on a BitBox02, through the BitBox manager (coin 0 and 2).

#include "wallets/bitcoin/hardware/bitcoin_hardware_wallet_service.h"

#include "core_services/hardware/bitbox_manager.h"

#include <memory>

namespace qv::btc {

class BitcoinBitboxService : public HardwareWalletService, public BitcoinHardwareWalletService {
public:
    explicit BitcoinBitboxService(std::shared_ptr<BitboxManager> manager) : m_manager(std::move(manager)) {}

    QCoro::Task<std::vector<HardwareAccountData>> getAvailableAccounts(int index = 0) override;
    QCoro::Task<qvcommon::Bytes> getMasterFingerprint() override;
    QCoro::Task<qvcommon::Bytes> signTransaction(QString psbtBase64) override;
    QCoro::Task<qvcommon::Bytes>
    signMessage(qvcommon::Bytes message, std::optional<std::string> derivationPath = std::nullopt) override;

private:
    std::shared_ptr<BitboxManager> m_manager;
};

class LitecoinBitboxService : public LitecoinDeviceService {
public:
    explicit LitecoinBitboxService(std::shared_ptr<BitboxManager> manager) : m_manager(std::move(manager)) {}

    QCoro::Task<std::vector<HardwareAccountData>> getAvailableAccounts(int index = 0) override;
    // The device signs only the inputs whose derivation carries its own master fingerprint, so the
    // PSBT it is sent must carry the device's, not the zero default.
    QCoro::Task<qvcommon::Bytes> getMasterFingerprint() override;
    QCoro::Task<std::string>
    signLitecoinTransaction(std::vector<PSBTReadyUtxoWithAddress> inputs,
                            std::vector<PSBTReadyBitcoinOutput> outputs,
                            std::map<std::string, PublicKeyWithDerivationPath> publicKeys) override;
    QCoro::Task<qvcommon::Bytes>
    signMessage(qvcommon::Bytes message, std::optional<std::string> derivationPath = std::nullopt) override;

private:
    std::shared_ptr<BitboxManager> m_manager;
};

} // namespace qv::btc
