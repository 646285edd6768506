#include "qvcommon/bip39.h"

#include "qvcommon/hash.h"

#include <utf8proc.h>

#include <algorithm>
#include <string>
#include <vector>

namespace qvcommon::bip39 {

namespace {

constexpr std::uint32_t kSeedRounds = 2048;
constexpr std::size_t kSeedSize = 64;

using WordIndexes = std::vector<std::uint16_t, WipingAllocator<std::uint16_t>>;

bool isAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Unicode compatibility decomposition (NFKD), which BIP-39 applies to phrase and passphrase. The
// result is bytes, not a string, so that even a short passphrase lives in wiped heap memory.
SecureBytes normalizeNfkd(std::string_view text) {
    if (isAscii(text))
        return SecureBytes(text.begin(), text.end());
    const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
    const auto length = static_cast<utf8proc_ssize_t>(text.size());
    const auto options =
        static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_DECOMPOSE | UTF8PROC_COMPAT);
    // Decomposed into our own wiping buffer, so no copy of a passphrase is left in freed memory.
    const utf8proc_ssize_t needed = utf8proc_decompose(bytes, length, nullptr, 0, options);
    if (needed < 0)
        throw CryptoError("Text is not valid UTF-8");
    // One spare entry: re-encoding writes a terminating NUL.
    std::vector<utf8proc_int32_t, WipingAllocator<utf8proc_int32_t>> buffer(static_cast<std::size_t>(needed) +
                                                                            1);
    const utf8proc_ssize_t count = utf8proc_decompose(bytes, length, buffer.data(), needed, options);
    if (count < 0 || count > needed)
        throw CryptoError("Text could not be normalised");
    const utf8proc_ssize_t size = utf8proc_reencode(buffer.data(), count, options);
    if (size < 0)
        throw CryptoError("Text could not be normalised");
    const auto* out = reinterpret_cast<const std::uint8_t*>(buffer.data());
    return SecureBytes(out, out + size);
}

// Splits the NFKD form of the phrase into list positions.
WordIndexes lookUpWords(std::string_view mnemonic, const WordList& words) {
    const SecureBytes normal = normalizeNfkd(mnemonic);
    const std::string_view text(reinterpret_cast<const char*>(normal.data()), normal.size());
    WordIndexes indexes;
    std::size_t pos = 0;
    while (pos < text.size()) {
        while (pos < text.size() && isSpace(text[pos]))
            ++pos;
        if (pos == text.size())
            break;
        std::size_t end = pos;
        while (end < text.size() && !isSpace(text[end]))
            ++end;
        const std::string_view word = text.substr(pos, end - pos);
        const auto found = std::find(words.begin(), words.end(), word);
        if (found == words.end())
            throw CryptoError("Mnemonic word " + std::to_string(indexes.size() + 1) +
                              " is not in the word list");
        indexes.push_back(static_cast<std::uint16_t>(found - words.begin()));
        pos = end;
    }
    return indexes;
}

} // namespace

SecureString entropyToMnemonic(ByteView entropy, const WordList& words) {
    if (entropy.size() < 16 || entropy.size() > 32 || entropy.size() % 4 != 0)
        throw CryptoError("BIP-39 entropy must be 16 to 32 bytes in steps of 4, not " +
                          std::to_string(entropy.size()));
    // The checksum is the first ENT/32 bits of SHA-256(entropy), at most 8 bits.
    Hash256 hash = sha256(entropy);
    SecureBytes bits(entropy.begin(), entropy.end());
    bits.push_back(hash[0]);
    secureWipe(hash.data(), hash.size());

    const std::size_t wordCount = entropy.size() * 8 * 33 / 32 / 11;
    SecureString phrase;
    for (std::size_t w = 0; w < wordCount; ++w) {
        std::uint32_t index = 0;
        for (std::size_t b = w * 11; b < w * 11 + 11; ++b)
            index = (index << 1) | ((bits[b / 8] >> (7 - b % 8)) & 1u);
        if (w != 0)
            phrase += ' ';
        phrase.append(words[index]);
    }
    return phrase;
}

SecureBytes mnemonicToEntropy(std::string_view mnemonic, const WordList& words) {
    const WordIndexes indexes = lookUpWords(mnemonic, words);
    const std::size_t n = indexes.size();
    if (n < 12 || n > 24 || n % 3 != 0)
        throw CryptoError("Mnemonic has " + std::to_string(n) +
                          " words; a BIP-39 mnemonic has 12, 15, 18, 21 or 24");

    const std::size_t totalBits = n * 11;
    const std::size_t checksumBits = totalBits / 33;
    const std::size_t entropyBytes = (totalBits - checksumBits) / 8;
    SecureBytes bits((totalBits + 7) / 8, 0);
    for (std::size_t w = 0; w < n; ++w)
        for (std::size_t i = 0; i < 11; ++i)
            if ((indexes[w] >> (10 - i)) & 1u) {
                const std::size_t b = w * 11 + i;
                bits[b / 8] |= static_cast<std::uint8_t>(0x80u >> (b % 8));
            }

    SecureBytes entropy(bits.begin(), bits.begin() + static_cast<std::ptrdiff_t>(entropyBytes));
    Hash256 hash = sha256(entropy);
    const std::uint8_t mask = static_cast<std::uint8_t>(0xFFu << (8 - checksumBits));
    const bool matches = (hash[0] & mask) == (bits[entropyBytes] & mask);
    secureWipe(hash.data(), hash.size());
    if (!matches)
        throw CryptoError("Mnemonic checksum does not match: a word is wrong or out of order");
    return entropy;
}

bool isValidMnemonic(std::string_view mnemonic, const WordList& words) {
    try {
        mnemonicToEntropy(mnemonic, words);
        return true;
    } catch (const CryptoError&) {
        return false;
    }
}

SecureBytes toSeed(std::string_view mnemonic, std::string_view passphrase) {
    const SecureBytes password = normalizeNfkd(mnemonic);
    const SecureBytes normalPassphrase = normalizeNfkd(passphrase);
    constexpr std::string_view prefix = "mnemonic";
    SecureBytes salt;
    salt.reserve(prefix.size() + normalPassphrase.size());
    salt.insert(salt.end(), prefix.begin(), prefix.end());
    salt.insert(salt.end(), normalPassphrase.begin(), normalPassphrase.end());
    return pbkdf2HmacSha512(password, salt, kSeedRounds, kSeedSize);
}

} // namespace qvcommon::bip39
