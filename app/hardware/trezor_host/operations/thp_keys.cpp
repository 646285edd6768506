#include "hardware/trezor_host/operations/thp_keys.h"

#include "hardware/trezor_host/crypto/thp_crypto.h"

#include <string>

namespace qvtrezor {

TransportKeys requireTransportKeys(const ThpState& state) {
    const auto& credentials = state.handshakeCredentials;
    if (!credentials || !credentials->hostToDeviceKey || credentials->hostToDeviceKey->size() != 32 ||
        !credentials->deviceToHostKey || credentials->deviceToHostKey->size() != 32)
        throw ThpStateMissingError();
    return {*credentials->hostToDeviceKey, *credentials->deviceToHostKey};
}

SealedPayload splitSealedPayload(qvcommon::ByteView payload) {
    if (payload.size() < AesGcm::kTagSize)
        throw AesGcmDecryptionError("THP answer of " + std::to_string(payload.size()) +
                                    " payload bytes is shorter than its tag");
    const auto cut = payload.end() - AesGcm::kTagSize;
    return {qvcommon::Bytes(payload.begin(), cut), qvcommon::Bytes(cut, payload.end())};
}

} // namespace qvtrezor
