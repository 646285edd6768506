#include "wallets/evm/utils/evm_signer.h"

#include "qvcommon/hash.h"
#include "qvcommon/secp256k1.h"
#include "wallets/evm/utils/evm_address.h"

namespace qv::evmchain {

EvmKeySigner::EvmKeySigner(ByteView privateKey) : m_key(qvcommon::toSecure(privateKey)) {
    if (!qvcommon::secp256k1::isValidPrivateKey(m_key))
        throw qvcommon::CryptoError("not a valid secp256k1 private key");
    m_address = addressFromPublicKey(qvcommon::secp256k1::publicKeyFromPrivate(m_key, false));
}

EvmSignature EvmKeySigner::signDigest(ByteView digest32) const {
    Bytes sig = qvcommon::secp256k1::signRecoverable(m_key, digest32);
    return {Bytes(sig.begin(), sig.begin() + 32), Bytes(sig.begin() + 32, sig.begin() + 64), sig[64]};
}

EvmSignature EvmKeySigner::signPayload(ByteView payload, std::uint64_t) {
    return signDigest(qvcommon::keccak256(payload));
}

Bytes EvmKeySigner::signPersonalMessage(ByteView message) {
    EvmSignature sig = signDigest(qvcommon::personalMessageHash(message));
    Bytes out = sig.r;
    out.insert(out.end(), sig.s.begin(), sig.s.end());
    out.push_back(static_cast<std::uint8_t>(27 + sig.recoveryId));
    return out;
}

} // namespace qv::evmchain
