#include "hardware/ledger_bitcoin/wallet_policy.h"

#include "psbt/bip_path.h"
#include "psbt/buffer.h"
#include "qvcommon/encoding.h"

namespace qv::ledger_bitcoin {

Bytes WalletPolicy::serialize() const {
    std::vector<Bytes> keyHashes;
    keyHashes.reserve(keys.size());
    for (const std::string& key : keys)
        keyHashes.push_back(hashLeaf(qvcommon::view(key)));
    const Merkle keysTree(std::move(keyHashes));
    qvcommon::BufferWriter w;
    w.writeUInt8(0x01);
    w.writeUInt8(0x00);
    w.writeVarSlice(qvcommon::view(descriptorTemplate));
    w.writeVarInt(keys.size());
    w.writeSlice(keysTree.root());
    return w.take();
}

Bytes WalletPolicy::id() const {
    return sha256Hasher(serialize());
}

WalletPolicy NativeSegwitWalletPolicy(std::string key) {
    return WalletPolicy("wpkh(@0)", {std::move(key)});
}

std::string createKey(ByteView masterFingerprint, const std::vector<std::uint32_t>& path,
                      const std::string& xpub) {
    const std::string pathText = qvcommon::BIPPath(path).toString();
    return "[" + qvcommon::toHex(masterFingerprint) + pathText.substr(1) + "]" + xpub + "/**";
}

} // namespace qv::ledger_bitcoin
