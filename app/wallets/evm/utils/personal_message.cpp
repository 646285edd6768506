#include "wallets/evm/utils/personal_message.h"

#include "qvcommon/encoding.h"
#include "qvcommon/secp256k1.h"
#include "wallets/evm/utils/evm_address.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace qv::evmchain {

namespace {

std::string trimmedLower(std::string_view text) {
    auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    if (out.rfind("0x", 0) == 0)
        out.erase(0, 2);
    return out;
}

} // namespace

bool verifyPersonalMessage(qvcommon::ByteView message, std::string_view signatureHex,
                           std::string_view address) {
    std::string expected = trimmedLower(address);
    if (expected.empty())
        return false;
    try {
        qvcommon::Bytes sig = qvcommon::fromHex(trimmedLower(signatureHex));
        if (sig.size() != 65)
            return false;
        int v = sig[64] < 27 ? sig[64] + 27 : sig[64];
        if (v != 27 && v != 28)
            return false;
        sig[64] = static_cast<std::uint8_t>(v - 27);
        qvcommon::Hash256 hash = qvcommon::personalMessageHash(message);
        qvcommon::Bytes key = qvcommon::secp256k1::recoverPublicKey(sig, hash, false);
        return toLowerAddress(addressFromPublicKey(key)).substr(2) == expected;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace qv::evmchain
