#pragma once
// The wallet layer's polyseed glue: seeds, languages and errors over our codec, with the codec's
// normalisation done into bounded buffers and its key stretching on PBKDF2-HMAC-SHA256.

#include <polyseed/polyseed.h>

#include <qvcommon/bytes.h>

#include <array>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace polyseed {

// One of the codec's languages; null is the invalid language every failed lookup gives.
using language = const qvcommon::polyseed::Language*;

class error : public std::runtime_error {
public:
    error(const char* what, std::uint32_t status) : std::runtime_error(what), m_status(status) {}
    std::uint32_t status() const { return m_status; }

private:
    std::uint32_t m_status;
};

error get_error(std::uint32_t status);
const std::vector<language>& get_langs();
// English name first, then native name, byte for byte.
language get_lang_by_name(const std::string& name);

inline constexpr std::size_t kStorageSize = qvcommon::polyseed::kStorageSize;
using storage = std::array<std::uint8_t, kStorageSize>;

// One seed held for the operation that made it, bound to one coin (0 is Monero).
class data {
public:
    explicit data(std::uint32_t coin = 0) : m_coin(coin) {}
    data(const data&) = delete;
    data& operator=(const data&) = delete;

    void create(std::uint32_t features);
    language decode(const char* phrase);
    void load(const storage& stored);
    void encode(language lang, qvcommon::SecureString& out) const;
    storage save() const;
    // The 32-byte key of the seed for its coin.
    qvcommon::SecureBytes keygen() const;
    std::uint64_t birthday() const;
    bool empty() const { return !m_held; }

private:
    std::uint32_t m_coin;
    bool m_held = false;
    qvcommon::polyseed::Seed m_seed;
};

// Code points a normalisation may produce; its UTF-8 output has room for all of them at four bytes each.
inline constexpr std::size_t kNormCodePoints = 360;
inline constexpr std::size_t kNormBytes = 4 * kNormCodePoints;
// Normalises zero-terminated UTF-8 into `output` (kNormBytes) and returns the length in bytes; throws
// "Unicode normalization failed".
std::size_t utf8_nfc(const char* input, std::span<char, kNormBytes> output);
std::size_t utf8_nfkd(const char* input, std::span<char, kNormBytes> output);

void crypto_pbkdf2_sha256(const std::uint8_t* password, std::size_t passwordSize, const std::uint8_t* salt,
                          std::size_t saltSize, std::uint64_t iterations, std::uint8_t* key,
                          std::size_t keySize);

} // namespace polyseed
