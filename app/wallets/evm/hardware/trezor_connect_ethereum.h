#pragma once
// The Ethereum requests of Trezor Connect, made through its one request call: signing a transaction or
// a message, and a bundle of addresses.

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

struct TrezorEthereumSignedTx {
    QString v;
    QString r;
    QString s;
};

struct TrezorGetAddressParams {
    QString path;
    bool showOnTrezor = true;
    bool chunkify = false;
};

struct TrezorAddress {
    QString address;
    std::vector<qint64> path; // indexes with the hardened bit
    QString serializedPath;
};

class TrezorConnectEthereum {
public:
    // HardwareWalletResponseException when Trezor Suite answers nothing or no v, r and s.
    static QCoro::Task<TrezorEthereumSignedTx> ethereumSignTransaction(std::shared_ptr<TrezorConnect> connect,
                                                                       QString path,
                                                                       TrezorEthereumTransaction transaction);
    // The answer's signature as hex text, or nothing.
    static QCoro::Task<std::optional<QString>> ethereumSignMessage(std::shared_ptr<TrezorConnect> connect,
                                                                   QString path, QString messageHex);
    // Null when Trezor Suite answers nothing.
    static QCoro::Task<std::optional<std::vector<TrezorAddress>>>
    ethereumGetAddressBundle(std::shared_ptr<TrezorConnect> connect,
                             std::vector<TrezorGetAddressParams> bundle);
};

} // namespace qv::evmchain
