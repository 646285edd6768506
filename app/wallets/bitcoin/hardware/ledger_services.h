#pragma once
// Bitcoin and Litecoin wallets kept on a Ledger: accounts, fingerprint and signing through the Ledger
// Bitcoin and Litecoin apps.

#include "wallets/bitcoin/hardware/bitcoin_hardware_wallet_service.h"

#include "hardware/ledger_bitcoin/bitcoin_ledger_app.h"

#include "core_services/hardware/litecoin_ledger_app.h"

#include <memory>

namespace qv::btc {

class BitcoinLedgerService : public HardwareWalletService, public BitcoinHardwareWalletService {
public:
    explicit BitcoinLedgerService(std::shared_ptr<ledger_bitcoin::BitcoinLedgerApp> app)
        : m_app(std::move(app)) {}

    QCoro::Task<std::vector<HardwareAccountData>> getAvailableAccounts(int index = 0) override;
    QCoro::Task<qvcommon::Bytes> getMasterFingerprint() override;
    QCoro::Task<qvcommon::Bytes> signTransaction(QString psbtBase64) override;
    QCoro::Task<qvcommon::Bytes>
    signMessage(qvcommon::Bytes message, std::optional<std::string> derivationPath = std::nullopt) override;
    // The account path of PSBT signing and of messages without a path; the engine sets it before
    // every signing.
    void setAccountDerivationPath(const std::string& path) { m_app->derivationPath = path; }

private:
    std::shared_ptr<ledger_bitcoin::BitcoinLedgerApp> m_app;
};

class LitecoinLedgerService : public LitecoinDeviceService {
public:
    explicit LitecoinLedgerService(std::shared_ptr<LitecoinLedgerApp> app) : m_app(std::move(app)) {}

    QCoro::Task<std::vector<HardwareAccountData>> getAvailableAccounts(int index = 0) override;
    QCoro::Task<std::string>
    signLitecoinTransaction(std::vector<PSBTReadyUtxoWithAddress> inputs,
                            std::vector<PSBTReadyBitcoinOutput> outputs,
                            std::map<std::string, PublicKeyWithDerivationPath> publicKeys) override;

private:
    std::shared_ptr<LitecoinLedgerApp> m_app;
};

} // namespace qv::btc
