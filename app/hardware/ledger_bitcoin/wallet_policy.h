#pragma once
// A wallet policy of the Ledger Bitcoin app: a descriptor template over key placeholders and the key
// information texts, serialized with the keys as a Merkle root; its id is SHA-256 of that.

#include "hardware/ledger_bitcoin/merkle.h"

#include <string>
#include <vector>

namespace qv::ledger_bitcoin {

class WalletPolicy {
public:
    WalletPolicy(std::string descriptorTemplate, std::vector<std::string> keys)
        : descriptorTemplate(std::move(descriptorTemplate)), keys(std::move(keys)) {}

    // 0x01, an empty name, the template, the key count, the keys' Merkle root.
    Bytes serialize() const;
    Bytes id() const;

    std::string descriptorTemplate;
    std::vector<std::string> keys;
};

// wpkh(@0) over one key: the only policy the wallet uses.
WalletPolicy NativeSegwitWalletPolicy(std::string key);

// "[" fingerprint hex, the path without its "m", "]" xpub "/**"; a path without levels fails with
// "Path must contain at least one level".
std::string createKey(ByteView masterFingerprint, const std::vector<std::uint32_t>& path,
                      const std::string& xpub);

} // namespace qv::ledger_bitcoin
