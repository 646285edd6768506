// BIP-32 derivation paths and extended keys (xprv/xpub, any version bytes) from untrusted text. Only
// CryptoError may come out; whatever parses must serialise back to the same text and derive children.

#include "qvcommon/bip32.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

using namespace qvcommon;

void readPath(std::string_view text) {
    try {
        const bip32::Path path = bip32::parsePath(text);
        // The canonical writing of the path reads back to the same indexes.
        std::string canonical = "m";
        for (const std::uint32_t index : path) {
            canonical += '/' + std::to_string(index & ~bip32::kHardened);
            if (index & bip32::kHardened)
                canonical += '\'';
        }
        if (bip32::parsePath(canonical) != path)
            std::abort();
    } catch (const CryptoError&) {
    }
}

void readKey(std::string_view text, std::uint32_t privateVersion, std::uint32_t publicVersion) {
    try {
        const bip32::ExtendedKey key = bip32::ExtendedKey::parse(text, privateVersion, publicVersion);
        if (key.isPrivate()) {
            const SecureString again = key.toXprv(privateVersion);
            if (std::string_view(again) != text)
                std::abort();
        } else if (key.toXpub(publicVersion) != text) {
            std::abort();
        }
        if (key.isPrivate() &&
            bip32::ExtendedKey::parse(key.toXpub(publicVersion), privateVersion, publicVersion).publicKey() !=
                key.publicKey())
            std::abort();
        try {
            const bip32::ExtendedKey child = key.derive(key.isPrivate() ? bip32::kHardened + 1 : 1);
            if (int(child.depth()) != key.depth() + 1)
                std::abort();
        } catch (const CryptoError&) {
        }
    } catch (const CryptoError&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    readPath(text);
    readKey(text, bip32::kXprvVersion, bip32::kXpubVersion);
    // Testnet and SLIP-132 versions (tprv/tpub, zprv/zpub) take the same route.
    readKey(text, 0x04358394u, 0x043587CFu);
    readKey(text, 0x04B2430Cu, 0x04B24746u);
    return 0;
}
