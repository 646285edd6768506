#pragma once
// Polyseed: the 16-word mnemonic that carries a 150-bit secret, its creation month and feature flags,
// guarded by one Reed-Solomon check word and bound to a coin. Qt-free; the word lists are generated from
// checked copies at build time.

#include <qvcommon/bytes.h>

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace qvcommon::polyseed {

// The status numbers are part of the format's interface: wallets show them and tests compare them.
enum class Status : int {
    Ok = 0,
    NumWords = 1,    // not 16 words
    Lang = 2,        // a word of no list (or not of the named one)
    Checksum = 3,    // the check word does not fit (also: a phrase of another coin)
    Unsupported = 4, // a feature bit that is reserved or not enabled
    Format = 5,      // a malformed stored form
    Memory = 6,
    MultLang = 7, // several languages fit the words
};

inline constexpr std::size_t kWords = 16;
inline constexpr std::size_t kSecretSize = 19;
inline constexpr std::size_t kStorageSize = 32;
inline constexpr std::uint32_t kEncryptedFlag = 16;
inline constexpr std::uint64_t kBirthdayEpoch = 1635768000;
inline constexpr std::uint64_t kBirthdayStep = 2629746;
// Bytes of a normalised passphrase that count; a longer ASCII one is cut there when reading a seed.
inline constexpr std::size_t kPassphraseBytes = 359;

struct Language {
    std::string_view englishName;
    std::string_view nativeName;
    std::string_view separator;                      // between words of an encoded phrase
    bool composeOutput;                              // the encoded phrase goes out in NFC
    bool prefixMatch;                                // four letters name a word
    bool foldAccents;                                // marks are ignored when matching
    const std::array<std::string_view, 2048>* words; // NFKD
};

// The ten languages in their fixed order, which is also the order of detection.
std::span<const Language> languages();
// By English or native name, byte for byte; null when none matches.
const Language* languageByName(std::string_view name);

class Seed {
public:
    Seed() = default;
    ~Seed() { wipe(); }
    Seed(const Seed& other) = default;
    Seed& operator=(const Seed& other) = default;

    const std::array<std::uint8_t, kSecretSize>& secret() const { return m_secret; }
    std::uint32_t birthday() const { return m_birthday; }
    std::uint32_t features() const { return m_features; }
    std::uint32_t checksum() const { return m_checksum; }
    bool encrypted() const { return (m_features & kEncryptedFlag) != 0; }
    // The Unix time at the start of the creation month.
    std::uint64_t birthdayTime() const { return kBirthdayEpoch + std::uint64_t{m_birthday} * kBirthdayStep; }

    // A new seed from `randomBytes` (19 bytes drawn) and the Unix time `now`; Unsupported for a feature
    // bit outside `enabledFeatures` (user bits 1, 2, 4).
    static Status create(std::uint32_t features, std::uint64_t now,
                         const std::function<void(std::uint8_t*, std::size_t)>& randomBytes, Seed& out,
                         std::uint32_t enabledFeatures = 0);
    // Detects the language among all ten, or reads only `language` when given.
    static Status decode(std::string_view phrase, std::uint32_t coin, Seed& out,
                         const Language** found = nullptr, const Language* language = nullptr,
                         std::uint32_t enabledFeatures = 0);
    static Status load(std::span<const std::uint8_t> storage, Seed& out, std::uint32_t enabledFeatures = 0);

    SecureString encode(const Language& language, std::uint32_t coin) const;
    std::array<std::uint8_t, kStorageSize> store() const;
    // Applies the passphrase (NFKD); the same call with the same passphrase takes it off again. False,
    // and the seed unchanged, for text that is not UTF-8 or a new passphrase of more than 359 bytes.
    bool crypt(std::string_view passphrase);
    // PBKDF2-HMAC-SHA256 key of the seed for the coin; meaningful only for a seed that is not encrypted.
    SecureBytes key(std::uint32_t coin, std::size_t size) const;

    static std::uint32_t birthdayOf(std::uint64_t unixTime);

private:
    void wipe();
    void seal(); // computes the checksum
    std::array<std::uint16_t, kWords> values(std::uint32_t coin) const;
    static Status fromValues(std::array<std::uint16_t, kWords> values, std::uint32_t coin, Seed& out,
                             std::uint32_t enabledFeatures);

    std::array<std::uint8_t, kSecretSize> m_secret{};
    std::uint32_t m_birthday = 0;
    std::uint32_t m_features = 0;
    std::uint32_t m_checksum = 0;
};

// Unicode normalisation of UTF-8 text (utf8proc); false for text that is not valid UTF-8.
bool nfkd(std::string_view text, SecureString& out);
bool nfc(std::string_view text, SecureString& out);

// What the codec calls for normalisation and key stretching. A host that needs its own bounds installs
// them once, before any seed is made or read; a null entry keeps the built-in function.
struct Dependencies {
    bool (*nfkd)(std::string_view text, SecureString& out) = nullptr;
    bool (*nfc)(std::string_view text, SecureString& out) = nullptr;
    void (*pbkdf2)(ByteView password, ByteView salt, std::uint64_t iterations, std::span<std::uint8_t> out) =
        nullptr;
};
void setDependencies(const Dependencies& dependencies);

} // namespace qvcommon::polyseed
