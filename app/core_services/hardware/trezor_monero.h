#pragma once
// What the Monero wallet asks of a connected Trezor, already translated; the Trezor client's Monero
// flows (hardware/trezor_host/monero) implement it over the device's protocol messages.

#include <QCoroTask>
#include <QJsonObject>
#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <vector>

namespace qv {

// The Monero account path the wallet always asks the device for.
inline constexpr const char* kTrezorMoneroPath = "m/44'/128'/0'";

struct MoneroWatchCredentials {
    QString watchKey; // the secret view key, hexadecimal
    QString address;
};

struct MoneroKeyImageTxData {
    QString outKey;
    QString txPubKey;
    std::vector<QString> additionalTxPubKeys;
    std::uint64_t internalOutputIndex = 0;
    std::uint32_t subAddrMajor = 0;
    std::uint32_t subAddrMinor = 0;
};

struct MoneroKeyImage {
    QString iv;
    QString keyImage;
};

struct MoneroKeyImageResponse {
    std::vector<MoneroKeyImage> keyImages;
    QString signature;

    QVariantMap toMap() const {
        QVariantList images;
        for (const MoneroKeyImage& image : keyImages)
            images.push_back(QVariantMap{{"iv", image.iv}, {"key_image", image.keyImage}});
        return {{"key_images", images}, {"signature", signature}};
    }
};

class TrezorMonero {
public:
    virtual ~TrezorMonero() = default;
    // Device failures raise from each of these.
    virtual QCoro::Task<MoneroWatchCredentials> getWatchCredentials() = 0;
    virtual QCoro::Task<MoneroKeyImageResponse> syncKeyImages(std::vector<MoneroKeyImageTxData> entries) = 0;
    // The device-commit document ("tsx_data", "inputs") -> the signed transaction as hexadecimal text.
    virtual QCoro::Task<QString> signTransaction(QJsonObject commit) = 0;
};

} // namespace qv
