#pragma once
// What the rest of the wallet uses of a BitBox02: the connection steps of the device view model and
// the key reading and signing of the wallets' BitBox services, each one channel call through the
// platform (see bitbox_usb_platform.h). It keeps no device state and orders no calls.

#include "hardware/bixlet/bitbox_usb.h"

#include "core_services/hardware/bitbox_manager.h"

namespace qv::bixlet {

class BitboxManager final : public qv::BitboxManager {
public:
    QCoro::Task<std::vector<BitboxDevice>> devices() { return m_usb.getDevices(); }
    // "requestPermission", then "open", with the same device; their answers are not examined.
    QCoro::Task<> connect(BitboxDevice device);
    QCoro::Task<bool> initBitBox();
    QCoro::Task<bool> channelHashVerify();

    // Path texts ("m/84'/0'/0'") are parsed here, before anything is sent.
    QCoro::Task<qvcommon::Bytes> getMasterFingerprint() override;
    QCoro::Task<std::string> getBTCXPub(int coin, std::string path) override;
    QCoro::Task<std::string> signBTCPsbt(int coin, std::string psbtBase64) override;
    QCoro::Task<qvcommon::Bytes> signBTCMessage(int coin, std::string path, qvcommon::Bytes message) override;
    QCoro::Task<std::string> getETHAddress(std::string path) override;
    QCoro::Task<qvcommon::Bytes> signETHMessage(std::string path, qvcommon::Bytes message) override;
    QCoro::Task<qvcommon::Bytes> signETHRLPTransaction(std::uint64_t chainId, std::string path,
                                                       std::string payloadHex, bool isEip1559) override;

private:
    BitboxUsb m_usb;
};

} // namespace qv::bixlet
