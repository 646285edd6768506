// Bech32 (BIP-173), Bech32m (BIP-350) and the SegWit address rules built on them.
#include "qvcommon/encoding.h"

#include <array>
#include <string>

namespace qvcommon {
namespace {

constexpr char kCharset[] = "qpzry9x8gf2tvdw0s3jn54khce6mua7l";
constexpr std::uint32_t kBech32Const = 1;
constexpr std::uint32_t kBech32mConst = 0x2bc830a3;
constexpr std::size_t kChecksumLength = 6;

constexpr std::array<std::int8_t, 128> makeCharsetTable() {
    std::array<std::int8_t, 128> t{};
    for (auto& v : t)
        v = -1;
    for (int i = 0; i < 32; ++i)
        t[static_cast<unsigned char>(kCharset[i])] = static_cast<std::int8_t>(i);
    return t;
}
constexpr auto kCharsetRev = makeCharsetTable();

std::uint32_t polymodStep(std::uint32_t chk, std::uint8_t value) {
    const std::uint32_t top = chk >> 25;
    chk = (chk & 0x1ffffff) << 5 ^ value;
    // Masks, not branches: which generators apply follows the data, so branches on them mispredict.
    chk ^= (0u - (top & 1)) & 0x3b6a57b2;
    chk ^= (0u - (top >> 1 & 1)) & 0x26508e6d;
    chk ^= (0u - (top >> 2 & 1)) & 0x1ea119fa;
    chk ^= (0u - (top >> 3 & 1)) & 0x3d4233dd;
    chk ^= (0u - (top >> 4 & 1)) & 0x2a1462b3;
    return chk;
}

// The checksum covers the expanded human-readable part (high bits, a zero, low bits) and the data.
std::uint32_t polymod(std::string_view hrp, ByteView data) {
    std::uint32_t chk = 1;
    for (const char c : hrp)
        chk = polymodStep(chk, static_cast<std::uint8_t>(static_cast<unsigned char>(c) >> 5));
    chk = polymodStep(chk, 0);
    for (const char c : hrp)
        chk = polymodStep(chk, static_cast<std::uint8_t>(static_cast<unsigned char>(c) & 31));
    for (const std::uint8_t v : data)
        chk = polymodStep(chk, v);
    return chk;
}

std::uint32_t variantConst(Bech32Variant variant) {
    return variant == Bech32Variant::bech32 ? kBech32Const : kBech32mConst;
}

char toLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

const char* variantName(Bech32Variant variant) {
    return variant == Bech32Variant::bech32 ? "Bech32" : "Bech32m";
}

} // namespace

std::string bech32Encode(std::string_view hrp, ByteView fiveBitData, Bech32Variant variant,
                         std::size_t maxLength) {
    if (hrp.empty())
        throw CryptoError("Bech32: empty human-readable part");
    std::string out;
    out.reserve(hrp.size() + 1 + fiveBitData.size() + kChecksumLength);
    for (const char c : hrp) {
        if (c < 33 || c > 126)
            throw CryptoError("Bech32: human-readable part has a character out of range");
        // Encoders emit lower case only; the checksum is defined over the lower-case form.
        out.push_back(toLower(c));
    }
    if (hrp.size() + 1 + fiveBitData.size() + kChecksumLength > maxLength)
        throw CryptoError("Bech32: result would be longer than " + std::to_string(maxLength) + " characters");
    for (const std::uint8_t v : fiveBitData)
        if (v > 31)
            throw CryptoError("Bech32: data value does not fit in 5 bits");
    // The checksum is that of the lower-case part, the data and six zeros; `out` holds that part so far.
    std::uint32_t chk = polymod(out, fiveBitData);
    for (std::size_t i = 0; i < kChecksumLength; ++i)
        chk = polymodStep(chk, 0);
    const std::uint32_t mod = chk ^ variantConst(variant);
    out.push_back('1');
    for (const std::uint8_t v : fiveBitData)
        out.push_back(kCharset[v]);
    for (std::size_t i = 0; i < kChecksumLength; ++i)
        out.push_back(kCharset[mod >> (5 * (5 - i)) & 31]);
    return out;
}

Bech32Decoded bech32Decode(std::string_view text, std::size_t maxLength) {
    if (text.size() > maxLength)
        throw CryptoError("Bech32: text longer than " + std::to_string(maxLength) + " characters");
    bool lower = false;
    bool upper = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c < 33 || c > 126)
            throw CryptoError("Bech32: character out of range at position " + std::to_string(i));
        lower = lower || (c >= 'a' && c <= 'z');
        upper = upper || (c >= 'A' && c <= 'Z');
    }
    if (lower && upper)
        throw CryptoError("Bech32: mixed upper and lower case");
    const std::size_t sep = text.rfind('1');
    if (sep == std::string_view::npos)
        throw CryptoError("Bech32: no separator '1'");
    if (sep == 0)
        throw CryptoError("Bech32: empty human-readable part");
    if (text.size() - sep - 1 < kChecksumLength)
        throw CryptoError("Bech32: data part shorter than the 6-character checksum");

    Bech32Decoded result;
    result.hrp.reserve(sep);
    for (std::size_t i = 0; i < sep; ++i)
        result.hrp.push_back(toLower(text[i]));
    Bytes values;
    values.reserve(text.size() - sep - 1);
    for (std::size_t i = sep + 1; i < text.size(); ++i) {
        // Range-checked above: every character is below 127.
        const int v = kCharsetRev[static_cast<unsigned char>(toLower(text[i]))];
        if (v < 0)
            throw CryptoError("Bech32: invalid data character at position " + std::to_string(i));
        values.push_back(static_cast<std::uint8_t>(v));
    }
    const std::uint32_t mod = polymod(result.hrp, values);
    if (mod == kBech32Const)
        result.variant = Bech32Variant::bech32;
    else if (mod == kBech32mConst)
        result.variant = Bech32Variant::bech32m;
    else
        throw CryptoError("Bech32: checksum mismatch");
    values.resize(values.size() - kChecksumLength);
    result.data = std::move(values);
    return result;
}

Bytes convertBits(ByteView data, int fromBits, int toBits, bool pad) {
    if (fromBits < 1 || fromBits > 8 || toBits < 1 || toBits > 8)
        throw CryptoError("convertBits: group sizes must be 1 to 8 bits");
    const std::uint32_t maxValue = (1u << toBits) - 1;
    const std::uint32_t maxAcc = (1u << (fromBits + toBits - 1)) - 1;
    std::uint32_t acc = 0;
    int bits = 0;
    Bytes out;
    out.reserve(data.size() * static_cast<std::size_t>(fromBits) / static_cast<std::size_t>(toBits) + 1);
    for (const std::uint8_t value : data) {
        if ((value >> fromBits) != 0)
            throw CryptoError("convertBits: value does not fit in " + std::to_string(fromBits) + " bits");
        acc = ((acc << fromBits) | value) & maxAcc;
        bits += fromBits;
        while (bits >= toBits) {
            bits -= toBits;
            out.push_back(static_cast<std::uint8_t>((acc >> bits) & maxValue));
        }
    }
    if (pad) {
        if (bits > 0)
            out.push_back(static_cast<std::uint8_t>((acc << (toBits - bits)) & maxValue));
    } else if (bits >= fromBits) {
        throw CryptoError("convertBits: more padding than one incomplete group");
    } else if (((acc << (toBits - bits)) & maxValue) != 0) {
        throw CryptoError("convertBits: non-zero padding bits");
    }
    return out;
}

namespace {

void checkWitnessProgram(int version, std::size_t size) {
    if (version < 0 || version > 16)
        throw CryptoError("SegWit: witness version must be 0 to 16");
    if (size < 2 || size > 40)
        throw CryptoError("SegWit: witness program must be 2 to 40 bytes");
    if (version == 0 && size != 20 && size != 32)
        throw CryptoError("SegWit: version 0 program must be 20 or 32 bytes");
}

} // namespace

std::string segwitAddressEncode(std::string_view hrp, int witnessVersion, ByteView program) {
    checkWitnessProgram(witnessVersion, program.size());
    // The version, then the program in groups of five bits: at most 40 bytes make 64 groups. Made here,
    // not through convertBits: an address is encoded for every output a sync reads.
    std::array<std::uint8_t, 1 + 64> data{};
    std::size_t size = 0;
    data[size++] = static_cast<std::uint8_t>(witnessVersion);
    std::uint32_t acc = 0;
    int bits = 0;
    for (const std::uint8_t byte : program) {
        acc = (acc << 8 | byte) & 0xfff;
        bits += 8;
        while (bits >= 5) {
            bits -= 5;
            data[size++] = static_cast<std::uint8_t>(acc >> bits & 31);
        }
    }
    if (bits > 0)
        data[size++] = static_cast<std::uint8_t>(acc << (5 - bits) & 31);
    return bech32Encode(hrp, ByteView(data.data(), size),
                        witnessVersion == 0 ? Bech32Variant::bech32 : Bech32Variant::bech32m);
}

SegwitAddress segwitAddressDecode(std::string_view hrp, std::string_view address) {
    const Bech32Decoded decoded = bech32Decode(address);
    std::string expected(hrp);
    for (char& c : expected)
        c = toLower(c);
    if (decoded.hrp != expected)
        throw CryptoError("SegWit: address is not for this network (prefix '" + decoded.hrp +
                          "', expected '" + expected + "')");
    if (decoded.data.empty())
        throw CryptoError("SegWit: address has no witness version");
    const int version = decoded.data[0];
    if (version > 16)
        throw CryptoError("SegWit: witness version must be 0 to 16");
    const Bech32Variant wanted = version == 0 ? Bech32Variant::bech32 : Bech32Variant::bech32m;
    if (decoded.variant != wanted)
        throw CryptoError(std::string("SegWit: witness version ") + std::to_string(version) + " must use " +
                          variantName(wanted) + ", not " + variantName(decoded.variant));
    SegwitAddress result;
    result.witnessVersion = version;
    result.program = convertBits(ByteView(decoded.data).subspan(1), 5, 8, false);
    checkWitnessProgram(version, result.program.size());
    return result;
}

} // namespace qvcommon
