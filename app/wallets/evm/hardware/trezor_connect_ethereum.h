#pragma once
// The Ethereum requests of Trezor Connect: a bundle of addresses, and signing a message or a
// transaction. Each waits for its request's callback and reads the answer into its record.

#include "core_services/hardware/trezor_connect.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace qv::evmchain {

struct TrezorEthereumTransaction {
    QString to;
    QString value;
    QString data;
    qint64 chainId = 1;
    QString nonce;
    QString gasLimit;
    std::optional<QString> gasPrice;
    std::optional<QString> maxFeePerGas;
    std::optional<QString> maxPriorityFeePerGas;
};

struct TrezorGetAddressParams {
    QString path;
    bool showOnTrezor = true;
    bool chunkify = false;
};

using trezorconnect::TrezorAddress;
using trezorconnect::TrezorEthereumSignedTx;
using trezorconnect::TrezorMessageSignature;

class TrezorConnectEthereum {
public:
    // The parameters of each request as compact JSON text in the order the deep link carries them.
    static QByteArray signTransactionParams(const QString& path,
                                            const TrezorEthereumTransaction& transaction);
    static QByteArray signMessageParams(const QString& path, const QString& messageHex);
    static QByteArray getAddressBundleParams(const std::vector<TrezorGetAddressParams>& bundle);

    // TrezorConnectException when the request fails; HardwareWalletResponseException when no answer
    // can come.
    static QCoro::Task<TrezorEthereumSignedTx> ethereumSignTransaction(std::shared_ptr<TrezorConnect> connect,
                                                                       QString path,
                                                                       TrezorEthereumTransaction transaction);
    // The answer's signature as hex text, or nothing when no answer can come.
    static QCoro::Task<std::optional<QString>> ethereumSignMessage(std::shared_ptr<TrezorConnect> connect,
                                                                   QString path, QString messageHex);
    // Null when no answer can come.
    static QCoro::Task<std::optional<std::vector<TrezorAddress>>>
    ethereumGetAddressBundle(std::shared_ptr<TrezorConnect> connect,
                             std::vector<TrezorGetAddressParams> bundle);
};

} // namespace qv::evmchain
