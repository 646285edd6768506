#pragma once
// A short-lived wrapper of a Trezor-backed wallet's device service: the JSON texts the Monero library
// exchanges with the device, each operation under the service's process-wide device lock.

#include "wallets/monero/monero_credentials.h"

#include <QCoroTask>
#include <QString>

#include <memory>
#include <vector>

namespace qv::monero {

class Trezor {
public:
    explicit Trezor(std::shared_ptr<MoneroTrezorService> service) : m_service(std::move(service)) {}

    // The library's transfer-details text -> the device's encrypted key images as the library imports
    // them ({"key_images": [{"iv", "key_image"}...], "signature"}). A request the library would not write
    // fails with MoneroWalletException before the device is asked.
    QCoro::Task<QString> keyImageSync(QString request);
    // The library's device-commit text -> the signed transaction as hexadecimal text.
    QCoro::Task<QString> signTransaction(QString unsignedTransaction);
    QCoro::Task<MoneroWatchCredentials> getWatchCredentials();

    // The entries of a transfer-details text; throws MoneroWalletException naming what is wrong.
    static std::vector<MoneroKeyImageTxData> keyImageRequest(const QString& request);

private:
    std::shared_ptr<MoneroTrezorService> m_service;
};

} // namespace qv::monero
