#pragma once
// The BitBox02 bridge's platform side: one call on the method channel "bitbox_usb" per operation, to a
// native handler that owns the USB link, the pairing and the device protocol. A reply of nothing becomes
// the call's default; handler errors (and MissingPluginException where no handler answers, as on this
// desktop build) reach the caller unchanged.

#include "hardware/bixlet/bitbox_device.h"

#include "channels/messenger.h"
#include "qvcommon/bytes.h"

#include <QCoroTask>
#include <QString>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qv::bixlet {

inline const QString kBitboxChannel = QStringLiteral("bitbox_usb");

class BitboxUsbPlatform {
public:
    virtual ~BitboxUsbPlatform() = default;

    virtual QCoro::Task<std::vector<BitboxDevice>> getDevices() = 0;
    virtual QCoro::Task<bool> requestPermission(BitboxDevice device) = 0;
    virtual QCoro::Task<bool> open(BitboxDevice device) = 0;
    virtual QCoro::Task<bool> initBitBox() = 0;
    virtual QCoro::Task<bool> channelHashVerify() = 0;
    virtual QCoro::Task<qvcommon::Bytes> getMasterFingerprint() = 0;
    // `keypath` is the packed path (4 bytes big-endian per level, no count); it travels as hex text.
    virtual QCoro::Task<std::string> getBTCXPub(int coinType, qvcommon::Bytes keypath) = 0;
    virtual QCoro::Task<std::string> signBTCPsbt(int coinType, std::string psbtBase64) = 0;
    virtual QCoro::Task<qvcommon::Bytes> signBTCMessage(int coinType, qvcommon::Bytes keypath,
                                                        qvcommon::Bytes message) = 0;
    virtual QCoro::Task<std::string> getETHAddress(qvcommon::Bytes keypath) = 0;
    virtual QCoro::Task<qvcommon::Bytes> signETHMessage(qvcommon::Bytes keypath, qvcommon::Bytes message) = 0;
    // Invokes "signETHRLPTransaction".
    virtual QCoro::Task<qvcommon::Bytes> signETHRPLTransaction(std::int64_t chainId, qvcommon::Bytes keypath,
                                                               std::string txDataHex, bool isEIP1559) = 0;

    // Created on first use as a MethodChannelBitboxUsb over the application's messenger; tests
    // install their own.
    static std::shared_ptr<BitboxUsbPlatform> instance();
    static void setInstance(std::shared_ptr<BitboxUsbPlatform> platform);
};

class MethodChannelBitboxUsb final : public BitboxUsbPlatform {
public:
    // Without a messenger, the application's messenger of the moment of each call.
    explicit MethodChannelBitboxUsb(channels::BinaryMessenger* messenger = nullptr) : m_messenger(messenger) {}

    QCoro::Task<std::vector<BitboxDevice>> getDevices() override;
    QCoro::Task<bool> requestPermission(BitboxDevice device) override;
    QCoro::Task<bool> open(BitboxDevice device) override;
    QCoro::Task<bool> initBitBox() override;
    QCoro::Task<bool> channelHashVerify() override;
    QCoro::Task<qvcommon::Bytes> getMasterFingerprint() override;
    QCoro::Task<std::string> getBTCXPub(int coinType, qvcommon::Bytes keypath) override;
    QCoro::Task<std::string> signBTCPsbt(int coinType, std::string psbtBase64) override;
    QCoro::Task<qvcommon::Bytes> signBTCMessage(int coinType, qvcommon::Bytes keypath,
                                                qvcommon::Bytes message) override;
    QCoro::Task<std::string> getETHAddress(qvcommon::Bytes keypath) override;
    QCoro::Task<qvcommon::Bytes> signETHMessage(qvcommon::Bytes keypath, qvcommon::Bytes message) override;
    QCoro::Task<qvcommon::Bytes> signETHRPLTransaction(std::int64_t chainId, qvcommon::Bytes keypath,
                                                       std::string txDataHex, bool isEIP1559) override;

private:
    QCoro::Task<QVariant> invoke(QString method, QVariant arguments = {});
    channels::BinaryMessenger* m_messenger;
};

} // namespace qv::bixlet
