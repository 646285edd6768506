// Hex, Base58Check, Bech32 and SegWit addresses from untrusted text: only CryptoError may come out.

#include "qvcommon/bip32.h"
#include "qvcommon/bip39.h"
#include "qvcommon/encoding.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto attempt = [](auto&& fn) {
        try {
            fn();
        } catch (const qvcommon::CryptoError&) {
        }
    };
    attempt([&] { qvcommon::fromHex(text); });
    attempt([&] { qvcommon::base58CheckDecode(text); });
    attempt([&] { qvcommon::bech32Decode(text, 2000); });
    attempt([&] { qvcommon::segwitAddressDecode("bc", text); });
    attempt([&] { qvcommon::bip32::parsePath(text); });
    attempt([&] { qvcommon::bip39::mnemonicToEntropy(text); });
    return 0;
}
