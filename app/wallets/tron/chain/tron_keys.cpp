#include "wallets/tron/chain/tron_keys.h"

#include "wallets/tron/chain/tron_address.h"

#include "qvcommon/bip32.h"
#include "qvcommon/bip39.h"
#include "qvcommon/encoding.h"
#include "qvcommon/secp256k1.h"

#include <algorithm>
#include <cctype>

namespace qv::tronchain {

namespace secp = qvcommon::secp256k1;

SecureBytes privateKeyFromMnemonic(std::string_view mnemonic, std::string_view passphrase) {
    const SecureBytes seed = qvcommon::bip39::toSeed(mnemonic, passphrase);
    const auto key =
        qvcommon::bip32::ExtendedKey::fromSeed(seed).derivePath(std::string_view(kDerivationPath));
    return key.privateKey();
}

SecureBytes privateKeyFromHex(std::string_view hex) {
    if (hex.starts_with("0x") || hex.starts_with("0X"))
        hex.remove_prefix(2);
    if (hex.size() != 64 || !std::all_of(hex.begin(), hex.end(),
                                         [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }))
        throw qvcommon::CryptoError("a Tron private key is 64 hexadecimal digits");
    Bytes raw = qvcommon::fromHex(hex);
    SecureBytes key(raw.begin(), raw.end());
    qvcommon::secureWipe(raw.data(), raw.size());
    if (!secp::isValidPrivateKey(key))
        throw qvcommon::CryptoError("the private key is outside the secp256k1 range");
    return key;
}

Bytes publicKeyOf(ByteView privateKey) {
    return secp::publicKeyFromPrivate(privateKey, false);
}

std::string addressOf(ByteView privateKey) {
    return toBase58(addressOfPublicKey(publicKeyOf(privateKey)));
}

Bytes signDigest(ByteView privateKey, ByteView digest32) {
    Bytes signature = secp::signRecoverable(privateKey, digest32);
    signature[64] = static_cast<std::uint8_t>(signature[64] + 27);
    return signature;
}

Bytes recoverSigner(ByteView signature65, ByteView digest32) {
    if (signature65.size() != kSignatureSize)
        throw qvcommon::CryptoError("a Tron signature is 65 bytes");
    Bytes normal(signature65.begin(), signature65.end());
    if (normal[64] >= 27)
        normal[64] = static_cast<std::uint8_t>(normal[64] - 27);
    if (normal[64] > 1)
        throw qvcommon::CryptoError("the signature's recovery byte is out of range");
    return secp::recoverPublicKey(normal, digest32, false);
}

qvcommon::Hash256 messageDigest(std::string_view message) {
    if (std::any_of(message.begin(), message.end(),
                    [](char c) { return static_cast<unsigned char>(c) > 0x7f; }))
        throw qvcommon::CryptoError("the message holds a character outside ASCII");
    std::string payload = "\x19TRON Signed Message:\n";
    payload += std::to_string(message.size());
    payload += message;
    return qvcommon::keccak256(qvcommon::view(payload));
}

std::string signMessage(ByteView privateKey, std::string_view message) {
    const auto digest = messageDigest(message);
    return qvcommon::toHex(signDigest(privateKey, digest));
}

bool verifyMessage(std::string_view message, std::string_view signatureHex, std::string_view address) {
    const auto digest = messageDigest(message);
    if (address.empty())
        return false;
    Bytes signature;
    try {
        signature = qvcommon::fromHex(signatureHex);
        return toBase58(addressOfPublicKey(recoverSigner(signature, digest))) == address;
    } catch (const qvcommon::CryptoError&) {
        return false;
    }
}

} // namespace qv::tronchain
