#include "qvcommon/secp256k1.h"

#include "qvcommon/random.h"
#include "secp256k1_context.h"

#include <secp256k1.h>
#include <secp256k1_ecdh.h>
#include <secp256k1_extrakeys.h>
#include <secp256k1_recovery.h>
#include <secp256k1_schnorrsig.h>

#include <cstring>
#include <string>

namespace qvcommon::secp256k1 {

namespace {

// One context for the whole process, randomized once against side channels. libsecp256k1 allows
// concurrent use of a context as long as nobody modifies it, and nobody does after this point.
class Context {
public:
    Context() {
        m_ctx = secp256k1_context_create(SECP256K1_CONTEXT_NONE);
        if (m_ctx == nullptr)
            throw CryptoError("secp256k1 context could not be created");
        const SecureBytes seed = secureRandom(32);
        if (secp256k1_context_randomize(m_ctx, seed.data()) != 1) {
            secp256k1_context_destroy(m_ctx);
            throw CryptoError("secp256k1 context could not be randomized");
        }
    }
    ~Context() { secp256k1_context_destroy(m_ctx); }
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;
    const secp256k1_context* get() const { return m_ctx; }

private:
    secp256k1_context* m_ctx = nullptr;
};

const secp256k1_context* ctx() {
    static const Context context;
    return context.get();
}

} // namespace

const secp256k1_context* detail::context() {
    return ctx();
}

namespace {

// Wipes a libsecp256k1 object that holds a secret (a keypair) when it leaves scope.
template <class T> struct Wiped {
    T value{};
    Wiped() = default;
    Wiped(const Wiped&) = delete;
    Wiped& operator=(const Wiped&) = delete;
    ~Wiped() { secureWipe(&value, sizeof value); }
};

void requireSize(ByteView data, std::size_t size, const char* what) {
    if (data.size() != size)
        throw CryptoError(std::string(what) + " must be " + std::to_string(size) + " bytes, not " +
                          std::to_string(data.size()));
}

void requirePrivateKey(ByteView privateKey) {
    requireSize(privateKey, kPrivateKeySize, "secp256k1 private key");
    if (secp256k1_ec_seckey_verify(ctx(), privateKey.data()) != 1)
        throw CryptoError("secp256k1 private key is out of range (zero or not below the group order)");
}

void requireHash(ByteView hash32) {
    requireSize(hash32, kHashSize, "Message hash");
}

bool tryParsePublicKey(ByteView publicKey, secp256k1_pubkey& key) {
    return (publicKey.size() == kCompressedPublicKeySize || publicKey.size() == kUncompressedPublicKeySize) &&
           secp256k1_ec_pubkey_parse(ctx(), &key, publicKey.data(), publicKey.size()) == 1;
}

secp256k1_pubkey parsePublicKey(ByteView publicKey) {
    if (publicKey.size() != kCompressedPublicKeySize && publicKey.size() != kUncompressedPublicKeySize)
        throw CryptoError("secp256k1 public key must be 33 or 65 bytes, not " +
                          std::to_string(publicKey.size()));
    secp256k1_pubkey key;
    if (secp256k1_ec_pubkey_parse(ctx(), &key, publicKey.data(), publicKey.size()) != 1)
        throw CryptoError("secp256k1 public key is not a point on the curve");
    return key;
}

Bytes serialize(const secp256k1_pubkey& key, bool compressed) {
    Bytes out(compressed ? kCompressedPublicKeySize : kUncompressedPublicKeySize);
    std::size_t len = out.size();
    secp256k1_ec_pubkey_serialize(ctx(), out.data(), &len, &key,
                                  compressed ? SECP256K1_EC_COMPRESSED : SECP256K1_EC_UNCOMPRESSED);
    out.resize(len);
    return out;
}

secp256k1_xonly_pubkey parseXOnly(ByteView xOnly) {
    requireSize(xOnly, kXOnlyPublicKeySize, "x-only public key");
    secp256k1_xonly_pubkey key;
    if (secp256k1_xonly_pubkey_parse(ctx(), &key, xOnly.data()) != 1)
        throw CryptoError("x-only public key is not the x coordinate of a curve point");
    return key;
}

void makeKeypair(Wiped<secp256k1_keypair>& keypair, ByteView privateKey) {
    requirePrivateKey(privateKey);
    if (secp256k1_keypair_create(ctx(), &keypair.value, privateKey.data()) != 1)
        throw CryptoError("secp256k1 private key is out of range");
}

secp256k1_ecdsa_signature signRaw(ByteView privateKey, ByteView hash32) {
    requirePrivateKey(privateKey);
    requireHash(hash32);
    secp256k1_ecdsa_signature sig;
    // The library's RFC 6979 nonce, and it already returns the low-S form.
    if (secp256k1_ecdsa_sign(ctx(), &sig, hash32.data(), privateKey.data(), secp256k1_nonce_function_rfc6979,
                             nullptr) != 1)
        throw CryptoError("ECDSA signing failed");
    return sig;
}

int copyX(unsigned char* output, const unsigned char* x32, const unsigned char*, void*) {
    std::memcpy(output, x32, 32);
    return 1;
}

SecureBytes ecdhWith(ByteView publicKey, ByteView privateKey, secp256k1_ecdh_hash_function hash) {
    const secp256k1_pubkey pub = parsePublicKey(publicKey);
    requirePrivateKey(privateKey);
    SecureBytes out(32);
    if (secp256k1_ecdh(ctx(), out.data(), &pub, privateKey.data(), hash, nullptr) != 1)
        throw CryptoError("ECDH failed");
    return out;
}

} // namespace

bool isValidPrivateKey(ByteView privateKey) {
    return privateKey.size() == kPrivateKeySize && secp256k1_ec_seckey_verify(ctx(), privateKey.data()) == 1;
}

Bytes publicKeyFromPrivate(ByteView privateKey, bool compressed) {
    requirePrivateKey(privateKey);
    secp256k1_pubkey key;
    if (secp256k1_ec_pubkey_create(ctx(), &key, privateKey.data()) != 1)
        throw CryptoError("secp256k1 private key is out of range");
    return serialize(key, compressed);
}

bool isValidPublicKey(ByteView publicKey) {
    secp256k1_pubkey key;
    return tryParsePublicKey(publicKey, key);
}

Bytes serializePublicKey(ByteView publicKey, bool compressed) {
    return serialize(parsePublicKey(publicKey), compressed);
}

Bytes signCompact(ByteView privateKey, ByteView hash32) {
    const secp256k1_ecdsa_signature sig = signRaw(privateKey, hash32);
    Bytes out(kCompactSignatureSize);
    secp256k1_ecdsa_signature_serialize_compact(ctx(), out.data(), &sig);
    return out;
}

Bytes signDer(ByteView privateKey, ByteView hash32) {
    const secp256k1_ecdsa_signature sig = signRaw(privateKey, hash32);
    Bytes out(72);
    std::size_t len = out.size();
    if (secp256k1_ecdsa_signature_serialize_der(ctx(), out.data(), &len, &sig) != 1)
        throw CryptoError("ECDSA signature could not be DER-encoded");
    out.resize(len);
    return out;
}

bool verifyCompact(ByteView publicKey, ByteView hash32, ByteView signature64) {
    secp256k1_pubkey pub;
    if (hash32.size() != kHashSize || signature64.size() != kCompactSignatureSize ||
        !tryParsePublicKey(publicKey, pub))
        return false;
    secp256k1_ecdsa_signature sig;
    if (secp256k1_ecdsa_signature_parse_compact(ctx(), &sig, signature64.data()) != 1)
        return false;
    return secp256k1_ecdsa_verify(ctx(), &sig, hash32.data(), &pub) == 1;
}

bool verifyDer(ByteView publicKey, ByteView hash32, ByteView derSignature) {
    secp256k1_pubkey pub;
    if (hash32.size() != kHashSize || derSignature.empty() || !tryParsePublicKey(publicKey, pub))
        return false;
    secp256k1_ecdsa_signature sig;
    if (secp256k1_ecdsa_signature_parse_der(ctx(), &sig, derSignature.data(), derSignature.size()) != 1)
        return false;
    return secp256k1_ecdsa_verify(ctx(), &sig, hash32.data(), &pub) == 1;
}

Bytes signRecoverable(ByteView privateKey, ByteView hash32) {
    requirePrivateKey(privateKey);
    requireHash(hash32);
    secp256k1_ecdsa_recoverable_signature sig;
    if (secp256k1_ecdsa_sign_recoverable(ctx(), &sig, hash32.data(), privateKey.data(),
                                         secp256k1_nonce_function_rfc6979, nullptr) != 1)
        throw CryptoError("ECDSA signing failed");
    Bytes out(kRecoverableSignatureSize);
    int recid = 0;
    secp256k1_ecdsa_recoverable_signature_serialize_compact(ctx(), out.data(), &recid, &sig);
    out[64] = static_cast<std::uint8_t>(recid);
    return out;
}

Bytes recoverPublicKey(ByteView signature65, ByteView hash32, bool compressed) {
    requireSize(signature65, kRecoverableSignatureSize, "Recoverable signature");
    requireHash(hash32);
    const int recid = signature65[64];
    if (recid > 3)
        throw CryptoError("Recovery id must be 0 to 3, not " + std::to_string(recid));
    secp256k1_ecdsa_recoverable_signature sig;
    if (secp256k1_ecdsa_recoverable_signature_parse_compact(ctx(), &sig, signature65.data(), recid) != 1)
        throw CryptoError("Recoverable signature has r or s out of range");
    secp256k1_pubkey pub;
    if (secp256k1_ecdsa_recover(ctx(), &pub, &sig, hash32.data()) != 1)
        throw CryptoError("No public key can be recovered from this signature");
    return serialize(pub, compressed);
}

Bytes xOnlyPublicKey(ByteView privateKey) {
    Wiped<secp256k1_keypair> keypair;
    makeKeypair(keypair, privateKey);
    secp256k1_xonly_pubkey xonly;
    if (secp256k1_keypair_xonly_pub(ctx(), &xonly, nullptr, &keypair.value) != 1)
        throw CryptoError("x-only public key could not be computed");
    Bytes out(kXOnlyPublicKeySize);
    secp256k1_xonly_pubkey_serialize(ctx(), out.data(), &xonly);
    return out;
}

bool isValidXOnlyPublicKey(ByteView xOnlyPublicKey) {
    if (xOnlyPublicKey.size() != kXOnlyPublicKeySize)
        return false;
    secp256k1_xonly_pubkey key;
    return secp256k1_xonly_pubkey_parse(ctx(), &key, xOnlyPublicKey.data()) == 1;
}

Bytes schnorrSign(ByteView privateKey, ByteView message) {
    return schnorrSignWithAux(privateKey, message, secureRandom(32));
}

Bytes schnorrSignWithAux(ByteView privateKey, ByteView message, ByteView auxRand32) {
    if (!auxRand32.empty())
        requireSize(auxRand32, 32, "Schnorr auxiliary randomness");
    Wiped<secp256k1_keypair> keypair;
    makeKeypair(keypair, privateKey);
    secp256k1_schnorrsig_extraparams params = SECP256K1_SCHNORRSIG_EXTRAPARAMS_INIT;
    params.ndata = auxRand32.empty() ? nullptr : const_cast<std::uint8_t*>(auxRand32.data());
    Bytes sig(kSchnorrSignatureSize);
    if (secp256k1_schnorrsig_sign_custom(ctx(), sig.data(), message.empty() ? nullptr : message.data(),
                                         message.size(), &keypair.value, &params) != 1)
        throw CryptoError("Schnorr signing failed");
    // The library does not check its own result; BIP-340 asks the signer to.
    secp256k1_xonly_pubkey xonly;
    if (secp256k1_keypair_xonly_pub(ctx(), &xonly, nullptr, &keypair.value) != 1 ||
        secp256k1_schnorrsig_verify(ctx(), sig.data(), message.empty() ? nullptr : message.data(),
                                    message.size(), &xonly) != 1)
        throw CryptoError("Schnorr signature failed its own verification");
    return sig;
}

bool schnorrVerify(ByteView xOnlyPublicKey, ByteView message, ByteView signature64) {
    secp256k1_xonly_pubkey key;
    if (signature64.size() != kSchnorrSignatureSize || xOnlyPublicKey.size() != kXOnlyPublicKeySize ||
        secp256k1_xonly_pubkey_parse(ctx(), &key, xOnlyPublicKey.data()) != 1)
        return false;
    return secp256k1_schnorrsig_verify(ctx(), signature64.data(), message.empty() ? nullptr : message.data(),
                                       message.size(), &key) == 1;
}

SecureBytes ecdh(ByteView publicKey, ByteView privateKey) {
    return ecdhWith(publicKey, privateKey, secp256k1_ecdh_hash_function_sha256);
}

SecureBytes ecdhSharedX(ByteView publicKey, ByteView privateKey) {
    return ecdhWith(publicKey, privateKey, copyX);
}

SecureBytes privateKeyTweakAdd(ByteView privateKey, ByteView tweak32) {
    requirePrivateKey(privateKey);
    requireSize(tweak32, 32, "Tweak");
    SecureBytes out(privateKey.begin(), privateKey.end());
    if (secp256k1_ec_seckey_tweak_add(ctx(), out.data(), tweak32.data()) != 1)
        throw CryptoError("Tweak is out of range or gives the zero key");
    return out;
}

SecureBytes privateKeyTweakMul(ByteView privateKey, ByteView tweak32) {
    requirePrivateKey(privateKey);
    requireSize(tweak32, 32, "Tweak");
    SecureBytes out(privateKey.begin(), privateKey.end());
    if (secp256k1_ec_seckey_tweak_mul(ctx(), out.data(), tweak32.data()) != 1)
        throw CryptoError("Tweak is zero or out of range");
    return out;
}

Bytes publicKeyTweakAdd(ByteView publicKey, ByteView tweak32, bool compressed) {
    secp256k1_pubkey key = parsePublicKey(publicKey);
    requireSize(tweak32, 32, "Tweak");
    if (secp256k1_ec_pubkey_tweak_add(ctx(), &key, tweak32.data()) != 1)
        throw CryptoError("Tweak is out of range or gives the point at infinity");
    return serialize(key, compressed);
}

Bytes publicKeyTweakMul(ByteView publicKey, ByteView tweak32, bool compressed) {
    secp256k1_pubkey key = parsePublicKey(publicKey);
    requireSize(tweak32, 32, "Tweak");
    if (secp256k1_ec_pubkey_tweak_mul(ctx(), &key, tweak32.data()) != 1)
        throw CryptoError("Tweak is zero or out of range");
    return serialize(key, compressed);
}

XOnlyTweakResult xOnlyTweakAdd(ByteView xOnlyPublicKey, ByteView tweak32) {
    const secp256k1_xonly_pubkey internal = parseXOnly(xOnlyPublicKey);
    requireSize(tweak32, 32, "Tweak");
    secp256k1_pubkey full;
    if (secp256k1_xonly_pubkey_tweak_add(ctx(), &full, &internal, tweak32.data()) != 1)
        throw CryptoError("Tweak is out of range or gives the point at infinity");
    secp256k1_xonly_pubkey output;
    int parity = 0;
    if (secp256k1_xonly_pubkey_from_pubkey(ctx(), &output, &parity, &full) != 1)
        throw CryptoError("Tweaked key could not be converted to x-only form");
    XOnlyTweakResult result;
    result.outputKey.resize(kXOnlyPublicKeySize);
    secp256k1_xonly_pubkey_serialize(ctx(), result.outputKey.data(), &output);
    result.oddY = parity == 1;
    return result;
}

SecureBytes privateKeyXOnlyTweakAdd(ByteView privateKey, ByteView tweak32) {
    Wiped<secp256k1_keypair> keypair;
    makeKeypair(keypair, privateKey);
    requireSize(tweak32, 32, "Tweak");
    if (secp256k1_keypair_xonly_tweak_add(ctx(), &keypair.value, tweak32.data()) != 1)
        throw CryptoError("Tweak is out of range or gives the zero key");
    SecureBytes out(kPrivateKeySize);
    if (secp256k1_keypair_sec(ctx(), out.data(), &keypair.value) != 1)
        throw CryptoError("Tweaked private key could not be read");
    return out;
}

SecureBytes privateKeyXOnlyTweakAdd(ByteView privateKey, ByteView compressedPublicKey, ByteView tweak32) {
    requireSize(privateKey, kPrivateKeySize, "Private key");
    requireSize(compressedPublicKey, kCompressedPublicKeySize, "Compressed public key");
    requireSize(tweak32, 32, "Tweak");
    const std::uint8_t prefix = compressedPublicKey[0];
    if (prefix != 0x02 && prefix != 0x03)
        throw CryptoError("Compressed public key has a bad prefix");
    SecureBytes out(privateKey.begin(), privateKey.end());
    // The x-only key stands for the point with even y: an odd point's key is negated first.
    if (prefix == 0x03 && secp256k1_ec_seckey_negate(ctx(), out.data()) != 1)
        throw CryptoError("Private key is out of range");
    if (secp256k1_ec_seckey_tweak_add(ctx(), out.data(), tweak32.data()) != 1)
        throw CryptoError("Tweak is out of range or gives the zero key");
    return out;
}

} // namespace qvcommon::secp256k1
