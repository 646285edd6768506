#pragma once
// Bitcoin wallets kept on a Trezor, through the Trezor host client; Litecoin wallets through Trezor
// Connect by deep links.

#include "wallets/bitcoin/hardware/bitcoin_hardware_wallet_service.h"

#include "core_services/hardware/trezor_bitcoin.h"
#include "core_services/hardware/trezor_connect.h"

#include <memory>

namespace qv::btc {

class BitcoinTrezorService : public HardwareWalletService, public BitcoinHardwareWalletService {
public:
    explicit BitcoinTrezorService(std::shared_ptr<TrezorBitcoin> client) : m_client(std::move(client)) {}

    QCoro::Task<std::vector<HardwareAccountData>> getAvailableAccounts(int index = 0) override;
    // The root fingerprint the device gives with the key of m/84'/0'/0'.
    QCoro::Task<qvcommon::Bytes> getMasterFingerprint() override;
    QCoro::Task<qvcommon::Bytes> signTransaction(QString psbtBase64) override;
    QCoro::Task<qvcommon::Bytes>
    signMessage(qvcommon::Bytes message, std::optional<std::string> derivationPath = std::nullopt) override;

private:
    std::shared_ptr<TrezorBitcoin> m_client;
};

// The Bitcoin-family requests of Trezor Connect, as the Litecoin wallet makes them.
class TrezorConnectBitcoin {
public:
    // The parameters as compact JSON text in the order the deep link carries them.
    static QByteArray
    getPublicKeyBundleParams(const std::vector<trezorconnect::TrezorGetPublicKeyParams>& bundle);
    static QByteArray signTransactionParams(const std::vector<trezorconnect::TrezorTxInput>& inputs,
                                            const std::vector<trezorconnect::TrezorTxOutput>& outputs);

    // Null when no answer can come; TrezorConnectException when the request fails.
    static QCoro::Task<std::optional<std::vector<trezorconnect::TrezorAddressPublicKey>>>
    getPublicKeyBundle(std::shared_ptr<TrezorConnect> connect,
                       std::vector<trezorconnect::TrezorGetPublicKeyParams> bundle);
    static QCoro::Task<std::optional<trezorconnect::TrezorSignedTransaction>>
    signTransaction(std::shared_ptr<TrezorConnect> connect, std::vector<trezorconnect::TrezorTxInput> inputs,
                    std::vector<trezorconnect::TrezorTxOutput> outputs);
};

class LitecoinTrezorService : public LitecoinDeviceService {
public:
    explicit LitecoinTrezorService(std::shared_ptr<TrezorConnect> connect) : m_connect(std::move(connect)) {}

    // One bundled public-key request through Trezor Connect; no answer gives no accounts.
    QCoro::Task<std::vector<HardwareAccountData>> getAvailableAccounts(int index = 0) override;
    QCoro::Task<std::string>
    signLitecoinTransaction(std::vector<PSBTReadyUtxoWithAddress> inputs,
                            std::vector<PSBTReadyBitcoinOutput> outputs,
                            std::map<std::string, PublicKeyWithDerivationPath> publicKeys) override;

private:
    std::shared_ptr<TrezorConnect> m_connect;
};

} // namespace qv::btc
