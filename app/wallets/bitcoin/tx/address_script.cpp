#include "wallets/bitcoin/tx/address_script.h"

#include "wallets/bitcoin/tx/cashaddr.h"
#include "wallets/bitcoin/tx/script_templates.h"

#include <qvcommon/encoding.h>
#include <qvcommon/hash.h>
#include <qvcommon/mweb_address.h>
#include <qvcommon/secp256k1.h>

#include <algorithm>
#include <stdexcept>

namespace qv::btc {
namespace {

using qvcommon::Bytes;
using qvcommon::ByteView;
using qvcommon::CryptoError;

constexpr std::uint8_t OP_0 = 0x00;
constexpr std::uint8_t OP_1 = 0x51;
constexpr std::uint8_t OP_DUP = 0x76;
constexpr std::uint8_t OP_HASH160 = 0xa9;
constexpr std::uint8_t OP_EQUAL = 0x87;
constexpr std::uint8_t OP_EQUALVERIFY = 0x88;
constexpr std::uint8_t OP_CHECKSIG = 0xac;

Bytes toBytes(const auto& array) {
    return Bytes(array.begin(), array.end());
}

void requireKey(ByteView key) {
    if (key.size() != qvcommon::secp256k1::kCompressedPublicKeySize ||
        !qvcommon::secp256k1::isValidPublicKey(key))
        throw CryptoError("invalid public key curve for bitcoin");
}

int witnessVersionOf(OutputKind kind) {
    return kind == OutputKind::p2tr ? 1 : 0;
}

} // namespace

Bytes p2pkhScript(ByteView hash160) {
    Bytes s{OP_DUP, OP_HASH160, 20};
    s.insert(s.end(), hash160.begin(), hash160.end());
    s.push_back(OP_EQUALVERIFY);
    s.push_back(OP_CHECKSIG);
    return s;
}

Bytes p2shScript(ByteView hash160) {
    Bytes s{OP_HASH160, 20};
    s.insert(s.end(), hash160.begin(), hash160.end());
    s.push_back(OP_EQUAL);
    return s;
}

Bytes witnessScript(int version, ByteView program) {
    Bytes s{version == 0 ? OP_0 : static_cast<std::uint8_t>(OP_1 + version - 1),
            static_cast<std::uint8_t>(program.size())};
    s.insert(s.end(), program.begin(), program.end());
    return s;
}

Bytes scriptOf(const ScriptDestination& d) {
    switch (d.kind) {
    case OutputKind::p2pkh:
        return p2pkhScript(d.program);
    case OutputKind::p2sh:
        return p2shScript(d.program);
    default:
        return witnessScript(witnessVersionOf(d.kind), d.program);
    }
}

Bytes taprootOutputKey(ByteView key) {
    return taprootTweak(key.subspan(1)).outputKey;
}

ScriptDestination p2pkhOfKey(ByteView key) {
    if (!qvcommon::secp256k1::isValidPublicKey(key))
        throw CryptoError("invalid public key");
    return {OutputKind::p2pkh, toBytes(qvcommon::hash160(key))};
}

ScriptDestination p2shP2wpkhOfKey(ByteView key) {
    requireKey(key);
    const Bytes redeem = witnessScript(0, toBytes(qvcommon::hash160(key)));
    return {OutputKind::p2sh, toBytes(qvcommon::hash160(redeem))};
}

ScriptDestination p2wpkhOfKey(ByteView key) {
    requireKey(key);
    return {OutputKind::p2wpkh, toBytes(qvcommon::hash160(key))};
}

ScriptDestination p2wshOfKey(ByteView key) {
    requireKey(key);
    return {OutputKind::p2wsh, toBytes(qvcommon::sha256(singleKeyMultisigScript(key)))};
}

ScriptDestination p2trOfKey(ByteView key) {
    requireKey(key);
    return {OutputKind::p2tr, taprootOutputKey(key)};
}

std::string encodeAddress(const ScriptDestination& d, const Network& network) {
    switch (d.kind) {
    case OutputKind::p2pkh:
    case OutputKind::p2sh: {
        if (d.program.size() != 20)
            throw CryptoError("A script hash has 20 bytes");
        const bool isKeyHash = d.kind == OutputKind::p2pkh;
        if (network.usesCashAddr())
            return cashaddr::encode(network.cashAddrPrefix,
                                    isKeyHash ? cashaddr::Kind::p2pkh : cashaddr::Kind::p2sh, d.program);
        Bytes payload{isKeyHash ? network.p2pkhVersion : network.p2shVersion};
        payload.insert(payload.end(), d.program.begin(), d.program.end());
        return qvcommon::base58CheckEncode(payload);
    }
    default:
        if (!network.hasSegwit())
            throw CryptoError("The network has no segwit addresses");
        return qvcommon::segwitAddressEncode(network.bech32Hrp, witnessVersionOf(d.kind), d.program);
    }
}

ScriptDestination decodeAddress(std::string_view address, const Network& network) {
    if (network.usesCashAddr()) {
        // Legacy base58 texts of the same hashes stay readable.
        try {
            const auto decoded = cashaddr::decode(address, network.cashAddrPrefix);
            if (decoded.hash.size() != 20)
                throw CryptoError("CashAddr: unsupported hash size");
            return {decoded.kind == cashaddr::Kind::p2pkh ? OutputKind::p2pkh : OutputKind::p2sh,
                    decoded.hash};
        } catch (const CryptoError&) {
            if (address.find(':') != std::string_view::npos)
                throw;
        }
    }
    if (network.hasSegwit()) {
        const auto sep = address.rfind('1');
        if (sep != std::string_view::npos && sep == network.bech32Hrp.size()) {
            std::string hrp(address.substr(0, sep));
            std::transform(hrp.begin(), hrp.end(), hrp.begin(),
                           [](unsigned char c) { return std::tolower(c); });
            if (hrp == network.bech32Hrp) {
                const auto segwit = qvcommon::segwitAddressDecode(network.bech32Hrp, address);
                if (segwit.witnessVersion == 0 && segwit.program.size() == 20)
                    return {OutputKind::p2wpkh, segwit.program};
                if (segwit.witnessVersion == 0 && segwit.program.size() == 32)
                    return {OutputKind::p2wsh, segwit.program};
                if (segwit.witnessVersion == 1 && segwit.program.size() == 32)
                    return {OutputKind::p2tr, segwit.program};
                throw CryptoError("Unsupported witness program");
            }
        }
    }
    const Bytes payload = qvcommon::base58CheckDecode(address);
    if (payload.size() != 21)
        throw CryptoError("Base58 address of the wrong length");
    const Bytes hash(payload.begin() + 1, payload.end());
    if (payload[0] == network.p2pkhVersion)
        return {OutputKind::p2pkh, hash};
    if (payload[0] == network.p2shVersion)
        return {OutputKind::p2sh, hash};
    throw CryptoError("Address is not for this network");
}

Bytes outputScriptOfAddress(std::string_view address, const Network& network) {
    return scriptOf(decodeAddress(address, network));
}

ScriptDestination destinationOfScript(ByteView s) {
    if (s.size() == 25 && s[0] == OP_DUP && s[1] == OP_HASH160 && s[2] == 20 && s[23] == OP_EQUALVERIFY &&
        s[24] == OP_CHECKSIG)
        return {OutputKind::p2pkh, Bytes(s.begin() + 3, s.begin() + 23)};
    if (s.size() == 23 && s[0] == OP_HASH160 && s[1] == 20 && s[22] == OP_EQUAL)
        return {OutputKind::p2sh, Bytes(s.begin() + 2, s.begin() + 22)};
    if (s.size() >= 4 && s.size() <= 42 && std::size_t(s[1]) + 2 == s.size()) {
        const Bytes program(s.begin() + 2, s.end());
        if (s[0] == OP_0 && program.size() == 20)
            return {OutputKind::p2wpkh, program};
        if (s[0] == OP_0 && program.size() == 32)
            return {OutputKind::p2wsh, program};
        if (s[0] == OP_1 && program.size() == 32)
            return {OutputKind::p2tr, program};
    }
    throw std::invalid_argument("Invalid script");
}

bool isMwebScript(ByteView script) {
    return script.size() == kMwebScriptSize;
}

std::optional<Bytes> mwebScriptOfAddress(std::string_view address, const Network& network) {
    if (network.coin != Coin::litecoin)
        return std::nullopt;
    const std::string_view hrp =
        network.isTestnet ? qvcommon::mweb::kTestnetHrp : qvcommon::mweb::kMainnetHrp;
    if (address.size() <= hrp.size() || address[hrp.size()] != '1')
        return std::nullopt;
    std::string lower(address);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    if (lower.compare(0, hrp.size(), hrp) != 0)
        return std::nullopt;
    Bytes payload = qvcommon::mweb::decodeStealthAddress(hrp, lower);
    if (payload.size() != kMwebScriptSize)
        throw CryptoError("An MWEB address holds 66 bytes");
    return payload;
}

std::string mwebAddressOfScript(ByteView script) {
    if (!isMwebScript(script))
        throw std::invalid_argument("Invalid script");
    return qvcommon::mweb::encodeStealthAddress(qvcommon::mweb::kMainnetHrp, script);
}

std::string electrumScriptHash(ByteView outputScript) {
    auto digest = qvcommon::sha256(outputScript);
    std::reverse(digest.begin(), digest.end());
    return qvcommon::toHex(digest);
}

} // namespace qv::btc
