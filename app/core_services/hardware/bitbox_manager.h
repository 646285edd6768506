#pragma once
// Stands in for the BitBox02 manager until its client exists: the calls the signing services make;
// no channel to the device is here (this platform has none).

#include "qvcommon/bytes.h"

#include <QCoroTask>

#include <string>

namespace qv {

class BitboxManager {
public:
    virtual ~BitboxManager() = default;
    // coin: 0 Bitcoin, 2 Litecoin. Empty answers when the device says nothing.
    virtual QCoro::Task<std::string> getBTCXPub(int coin, std::string keypath) = 0;
    virtual QCoro::Task<qvcommon::Bytes> getMasterFingerprint() = 0;
    // A version-0 PSBT in Base64 in, the signed one out.
    virtual QCoro::Task<std::string> signBTCPsbt(int coin, std::string psbtBase64) = 0;
    virtual QCoro::Task<qvcommon::Bytes> signBTCMessage(int coin, std::string keypath,
                                                        qvcommon::Bytes message) = 0;
};

} // namespace qv
