#include "wallets/bitcoin/tx/script_templates.h"

#include "wallets/bitcoin/tx/address_script.h"

#include "psbt/buffer.h"
#include "qvcommon/hash.h"
#include "qvcommon/secp256k1.h"

namespace qv::btc {

using qvcommon::BufferWriter;
using qvcommon::Bytes;
using qvcommon::ByteView;

namespace {

Bytes script(std::initializer_list<std::uint8_t> head, ByteView data,
             std::initializer_list<std::uint8_t> tail, std::size_t expected) {
    if (data.size() != expected)
        throw qvcommon::CryptoError("Script template needs " + std::to_string(expected) + " bytes, got " +
                                    std::to_string(data.size()));
    BufferWriter w;
    for (std::uint8_t b : head)
        w.writeUInt8(b);
    w.writeSlice(data);
    for (std::uint8_t b : tail)
        w.writeUInt8(b);
    return w.take();
}

Bytes xOnlyOf(ByteView pubkey) {
    if (pubkey.size() == 32)
        return Bytes(pubkey.begin(), pubkey.end());
    const Bytes compressed = qvcommon::secp256k1::serializePublicKey(pubkey, true);
    return Bytes(compressed.begin() + 1, compressed.end());
}

Bytes tapTweakHash(ByteView internalXOnly, ByteView merkleRoot) {
    BufferWriter w;
    w.writeSlice(internalXOnly);
    w.writeSlice(merkleRoot);
    const qvcommon::Hash256 h = qvcommon::taggedHash("TapTweak", w.buffer());
    return Bytes(h.begin(), h.end());
}

} // namespace

Bytes p2pkhScriptOfKey(ByteView pubkey) {
    return p2pkhScript(qvcommon::hash160(pubkey));
}
Bytes p2wpkhScriptOfKey(ByteView pubkey) {
    return witnessScript(0, qvcommon::hash160(pubkey));
}
Bytes p2shScriptOf(ByteView redeemScript) {
    return p2shScript(qvcommon::hash160(redeemScript));
}
Bytes p2wshScriptOf(ByteView witnessScript) {
    return qv::btc::witnessScript(0, qvcommon::sha256(witnessScript));
}
Bytes p2pkScript(ByteView pubkey) {
    return script({0x21}, pubkey, {0xAC}, 33);
}
Bytes singleKeyMultisigScript(ByteView pubkey) {
    return script({0x51, 0x21}, pubkey, {0x51, 0xAE}, 33);
}

TaprootOutputKey taprootTweak(ByteView internalXOnly, ByteView merkleRoot) {
    TaprootOutputKey out;
    out.tweak = tapTweakHash(internalXOnly, merkleRoot);
    auto tweaked = qvcommon::secp256k1::xOnlyTweakAdd(internalXOnly, out.tweak);
    out.outputKey = std::move(tweaked.outputKey);
    out.oddY = tweaked.oddY;
    return out;
}

qvcommon::SecureBytes taprootTweakPrivateKey(ByteView privateKey, ByteView merkleRoot) {
    const Bytes internal = qvcommon::secp256k1::xOnlyPublicKey(privateKey);
    return qvcommon::secp256k1::privateKeyXOnlyTweakAdd(privateKey, tapTweakHash(internal, merkleRoot));
}

qvcommon::SecureBytes taprootTweakPrivateKey(ByteView privateKey, ByteView compressedPublicKey,
                                             ByteView merkleRoot) {
    if (compressedPublicKey.size() != 33)
        throw qvcommon::CryptoError("Taproot tweak needs the 33-byte public key");
    return qvcommon::secp256k1::privateKeyXOnlyTweakAdd(
        privateKey, compressedPublicKey, tapTweakHash(compressedPublicKey.subspan(1), merkleRoot));
}

Bytes p2trScriptOfKey(ByteView pubkey) {
    return witnessScript(1, taprootTweak(xOnlyOf(pubkey)).outputKey);
}

} // namespace qv::btc
