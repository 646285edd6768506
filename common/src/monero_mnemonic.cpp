#include "qvcommon/monero_mnemonic.h"

#include "qvcommon/bip32.h"
#include "qvcommon/bip39.h"
#include "sodium_ready.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

namespace qvcommon::monero_mnemonic {

namespace wordlists {
// Generated at build time from the checked lists.
extern const WordList english;
extern const WordList chineseSimplified;
extern const WordList dutch;
extern const WordList german;
extern const WordList japanese;
extern const WordList portuguese;
extern const WordList russian;
extern const WordList spanish;
extern const WordList french;
extern const WordList italian;
} // namespace wordlists

namespace {

const std::array<Language, 10> kLanguages{{
    {"English", 3, &wordlists::english},
    {"Chinese (simplified)", 1, &wordlists::chineseSimplified},
    {"Dutch", 4, &wordlists::dutch},
    {"German", 4, &wordlists::german},
    {"Japanese", 3, &wordlists::japanese},
    {"Portuguese", 4, &wordlists::portuguese},
    {"Russian", 4, &wordlists::russian},
    {"Spanish", 4, &wordlists::spanish},
    {"French", 4, &wordlists::french},
    {"Italian", 4, &wordlists::italian},
}};

constexpr std::uint32_t kN = kListSize;

char lowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return lowerAscii(x) == lowerAscii(y); });
}

// The first `count` code points of UTF-8 text (all of it when shorter).
std::string_view prefixOf(std::string_view word, std::size_t count) {
    std::size_t i = 0;
    for (std::size_t seen = 0; i < word.size(); ++i) {
        if ((static_cast<unsigned char>(word[i]) & 0xC0) != 0x80) {
            if (seen == count)
                break;
            ++seen;
        }
    }
    return word.substr(0, i);
}

std::uint32_t crc32(std::string_view data) {
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    std::uint32_t c = 0xFFFFFFFFu;
    for (const char ch : data)
        c = table[(c ^ static_cast<unsigned char>(ch)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// Position, among the 24 data words, of the word repeated as the check word.
template <class Words> std::size_t checkIndex(const Words& words, std::size_t prefixLength) {
    SecureString joined;
    for (std::size_t i = 0; i < kWords - 1; ++i) {
        const std::string_view prefix = prefixOf(words[i], prefixLength);
        joined.append(prefix.data(), prefix.size());
    }
    return crc32({joined.data(), joined.size()}) % (kWords - 1);
}

const std::unordered_map<std::string_view, std::uint16_t>& indexOf(const Language& language) {
    static const auto maps = [] {
        std::array<std::unordered_map<std::string_view, std::uint16_t>, kLanguages.size()> all;
        for (std::size_t l = 0; l < kLanguages.size(); ++l)
            for (std::size_t i = 0; i < kListSize; ++i)
                all[l].emplace((*kLanguages[l].words)[i], static_cast<std::uint16_t>(i));
        return all;
    }();
    return maps[static_cast<std::size_t>(&language - kLanguages.data())];
}

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::vector<std::string_view> splitWords(std::string_view phrase) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < phrase.size()) {
        while (i < phrase.size() && isSpace(phrase[i]))
            ++i;
        const std::size_t start = i;
        while (i < phrase.size() && !isSpace(phrase[i]))
            ++i;
        if (i > start)
            words.push_back(phrase.substr(start, i - start));
    }
    return words;
}

} // namespace

std::span<const Language> languages() {
    return kLanguages;
}

const Language& english() {
    return kLanguages[0];
}

const Language* languageByName(std::string_view englishName) {
    for (const Language& language : kLanguages)
        if (equalsIgnoringCase(language.englishName, englishName))
            return &language;
    return nullptr;
}

SecureString encode(ByteView key, const Language& language) {
    if (key.size() != kKeySize)
        throw CryptoError("A 25-word mnemonic encodes exactly 32 bytes");
    const WordList& list = *language.words;
    std::array<std::string_view, kWords> words;
    for (std::size_t i = 0; i < kKeySize / 4; ++i) {
        const std::uint32_t x = std::uint32_t{key[4 * i]} | std::uint32_t{key[4 * i + 1]} << 8 |
                                std::uint32_t{key[4 * i + 2]} << 16 | std::uint32_t{key[4 * i + 3]} << 24;
        const std::uint32_t w1 = x % kN;
        const std::uint32_t w2 = (x / kN + w1) % kN;
        const std::uint32_t w3 = (x / kN / kN + w2) % kN;
        words[3 * i] = list[w1];
        words[3 * i + 1] = list[w2];
        words[3 * i + 2] = list[w3];
    }
    words[kWords - 1] = words[checkIndex(words, language.prefixLength)];
    SecureString out;
    for (std::size_t i = 0; i < kWords; ++i) {
        if (i > 0)
            out.push_back(' ');
        out.append(words[i].data(), words[i].size());
    }
    return out;
}

SecureBytes decode(std::string_view phrase, const Language** found, const Language* language) {
    const std::vector<std::string_view> words = splitWords(phrase);
    if (words.size() != kWords)
        throw CryptoError("A 25-word mnemonic has 25 words, not " + std::to_string(words.size()));
    if (language == nullptr) {
        for (const Language& candidate : kLanguages) {
            const auto& map = indexOf(candidate);
            if (std::all_of(words.begin(), words.end(),
                            [&](std::string_view w) { return map.contains(w); })) {
                language = &candidate;
                break;
            }
        }
        if (language == nullptr)
            throw CryptoError("The words belong to no single 25-word list");
    }
    const auto& map = indexOf(*language);
    std::vector<std::uint32_t, WipingAllocator<std::uint32_t>> indexes;
    for (std::size_t i = 0; i < kWords; ++i) {
        const auto it = map.find(words[i]);
        if (it == map.end())
            throw CryptoError("Word " + std::to_string(i + 1) + " is not in the " +
                              std::string(language->englishName) + " list");
        indexes.push_back(it->second);
    }
    SecureBytes key;
    key.reserve(kKeySize);
    for (std::size_t i = 0; i < kKeySize / 4; ++i) {
        const std::uint32_t w1 = indexes[3 * i], w2 = indexes[3 * i + 1], w3 = indexes[3 * i + 2];
        const std::uint64_t x =
            w1 + std::uint64_t{kN} * ((kN - w1 + w2) % kN) + std::uint64_t{kN} * kN * ((kN - w2 + w3) % kN);
        if (x % kN != w1 || x > 0xFFFFFFFFu)
            throw CryptoError("Words " + std::to_string(3 * i + 1) + " to " + std::to_string(3 * i + 3) +
                              " encode no 32-bit value");
        for (int b = 0; b < 4; ++b)
            key.push_back(static_cast<std::uint8_t>(x >> (8 * b)));
    }
    const std::size_t check = checkIndex(words, language->prefixLength);
    if (prefixOf(words[check], language->prefixLength) != prefixOf(words[kWords - 1], language->prefixLength))
        throw CryptoError("The check word does not fit the other 24");
    if (found != nullptr)
        *found = language;
    return key;
}

bool isValid(std::string_view phrase) {
    try {
        decode(phrase);
        return true;
    } catch (const CryptoError&) {
        return false;
    }
}

SecureBytes reduceScalar(ByteView key) {
    if (key.size() != kKeySize)
        throw CryptoError("A scalar to reduce has 32 bytes");
    detail::ensureSodium();
    // libsodium reduces a 64-byte number; the upper half stays zero.
    SecureBytes wide(crypto_core_ed25519_NONREDUCEDSCALARBYTES, 0);
    std::copy(key.begin(), key.end(), wide.begin());
    SecureBytes out(crypto_core_ed25519_SCALARBYTES);
    crypto_core_ed25519_scalar_reduce(out.data(), wide.data());
    return out;
}

SecureString legacySeedFromBip39(std::string_view mnemonic, std::string_view passphrase) {
    const SecureBytes seed = bip39::toSeed(mnemonic, passphrase);
    const bip32::ExtendedKey key = bip32::ExtendedKey::fromSeed(seed).derivePath(kBip39Path);
    return encode(reduceScalar(key.privateKey()), english());
}

} // namespace qvcommon::monero_mnemonic
