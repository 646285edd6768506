#pragma once
// What the wallets' BitBox services ask of a BitBox02. The bridge over the "bitbox_usb" method channel
// (hardware/bixlet) implements it; this platform has no handler on that channel.

#include "qvcommon/bytes.h"

#include <QCoroTask>

#include <cstdint>
#include <string>

namespace qv {

class BitboxManager {
public:
    virtual ~BitboxManager() = default;
    // coin: 0 Bitcoin, 2 Litecoin; paths are texts ("m/84'/0'/0'"). Empty answers when the device says
    // nothing.
    virtual QCoro::Task<std::string> getBTCXPub(int coin, std::string keypath) = 0;
    virtual QCoro::Task<qvcommon::Bytes> getMasterFingerprint() = 0;
    // A version-0 PSBT in Base64 in, the signed one out.
    virtual QCoro::Task<std::string> signBTCPsbt(int coin, std::string psbtBase64) = 0;
    virtual QCoro::Task<qvcommon::Bytes> signBTCMessage(int coin, std::string keypath,
                                                        qvcommon::Bytes message) = 0;

    // Ethereum: the address of a path ("0x" and 40 hex digits).
    virtual QCoro::Task<std::string> getETHAddress(std::string keypath) = 0;
    // A personal message: r, s and v (27 or 28), 65 bytes.
    virtual QCoro::Task<qvcommon::Bytes> signETHMessage(std::string keypath, qvcommon::Bytes message) = 0;
    // An unsigned RLP list as hex without "0x" (a type 2 one without its type byte): r, s, then v.
    virtual QCoro::Task<qvcommon::Bytes> signETHRLPTransaction(std::uint64_t chainId, std::string keypath,
                                                               std::string payloadHex, bool isEip1559) = 0;
};

} // namespace qv
