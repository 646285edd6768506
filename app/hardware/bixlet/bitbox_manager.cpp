#include "hardware/bixlet/bitbox_manager.h"

#include "hardware/bixlet/bitbox_key_path.h"

namespace qv::bixlet {

namespace {

// Holds the platform for the whole call, even if a test replaces the instance meanwhile.
template <class T, class Call> QCoro::Task<T> onPlatform(Call call) {
    std::shared_ptr<BitboxUsbPlatform> platform = BitboxUsbPlatform::instance();
    auto task = call(*platform);
    co_return co_await std::move(task);
}

} // namespace

QCoro::Task<> BitboxManager::connect(BitboxDevice device) {
    auto permission = m_usb.requestPermission(device);
    co_await std::move(permission);
    auto open = m_usb.open(std::move(device));
    co_await std::move(open);
}

QCoro::Task<bool> BitboxManager::initBitBox() {
    return onPlatform<bool>([](BitboxUsbPlatform& p) { return p.initBitBox(); });
}

QCoro::Task<bool> BitboxManager::channelHashVerify() {
    return onPlatform<bool>([](BitboxUsbPlatform& p) { return p.channelHashVerify(); });
}

QCoro::Task<qvcommon::Bytes> BitboxManager::getMasterFingerprint() {
    return onPlatform<qvcommon::Bytes>([](BitboxUsbPlatform& p) { return p.getMasterFingerprint(); });
}

// Each path is packed here, outside the call, so a bad path fails before anything is sent.
QCoro::Task<std::string> BitboxManager::getBTCXPub(int coin, std::string path) {
    return onPlatform<std::string>(
        [coin, keypath = bitboxKeyPath(path)](BitboxUsbPlatform& p) { return p.getBTCXPub(coin, keypath); });
}

QCoro::Task<std::string> BitboxManager::signBTCPsbt(int coin, std::string psbtBase64) {
    return onPlatform<std::string>([coin, psbt = std::move(psbtBase64)](BitboxUsbPlatform& p) {
        return p.signBTCPsbt(coin, psbt);
    });
}

QCoro::Task<qvcommon::Bytes> BitboxManager::signBTCMessage(int coin, std::string path, qvcommon::Bytes message) {
    return onPlatform<qvcommon::Bytes>(
        [coin, keypath = bitboxKeyPath(path), message = std::move(message)](BitboxUsbPlatform& p) {
            return p.signBTCMessage(coin, keypath, message);
        });
}

QCoro::Task<std::string> BitboxManager::getETHAddress(std::string path) {
    return onPlatform<std::string>(
        [keypath = bitboxKeyPath(path)](BitboxUsbPlatform& p) { return p.getETHAddress(keypath); });
}

QCoro::Task<qvcommon::Bytes> BitboxManager::signETHMessage(std::string path, qvcommon::Bytes message) {
    return onPlatform<qvcommon::Bytes>(
        [keypath = bitboxKeyPath(path), message = std::move(message)](BitboxUsbPlatform& p) {
            return p.signETHMessage(keypath, message);
        });
}

QCoro::Task<qvcommon::Bytes> BitboxManager::signETHRLPTransaction(std::uint64_t chainId, std::string path,
                                                                  std::string payloadHex, bool isEip1559) {
    return onPlatform<qvcommon::Bytes>([chainId = static_cast<std::int64_t>(chainId), keypath = bitboxKeyPath(path),
                                        hex = std::move(payloadHex), isEip1559](BitboxUsbPlatform& p) {
        return p.signETHRPLTransaction(chainId, keypath, hex, isEip1559);
    });
}

} // namespace qv::bixlet
