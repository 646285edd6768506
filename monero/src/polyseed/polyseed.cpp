#include "polyseed.h"

#include <qvcommon/hash.h>

#include <sodium.h>
#include <utf8proc.h>

#include <algorithm>
#include <ctime>
#include <limits>
#include <optional>

namespace polyseed {

namespace codec = qvcommon::polyseed;

namespace {

constexpr const char* kErrorTexts[] = {
    "Success",
    "Wrong number of words in the phrase",
    "Unknown language or unsupported words",
    "Checksum mismatch",
    "Unsupported seed features",
    "Invalid seed format",
    "Memory allocation failure",
    "Unicode normalization failed",
};
constexpr std::uint32_t kNormalizationFailed = 7;

void check(codec::Status status) {
    if (status != codec::Status::Ok)
        throw get_error(static_cast<std::uint32_t>(status));
}

std::size_t utf8_norm(const char* input, std::span<char, kNormBytes> output, utf8proc_option_t options) {
    // Decomposed into a wiped buffer of its own: the text may be a phrase or a passphrase.
    std::array<utf8proc_int32_t, kNormCodePoints> buffer{};
    struct Wipe {
        std::array<utf8proc_int32_t, kNormCodePoints>& buffer;
        ~Wipe() { sodium_memzero(buffer.data(), sizeof buffer); }
    } wipe{buffer};
    const utf8proc_ssize_t count = utf8proc_decompose(reinterpret_cast<const utf8proc_uint8_t*>(input), 0,
                                                      buffer.data(), buffer.size(), options);
    if (count < 0 || static_cast<std::size_t>(count) >= kNormCodePoints)
        throw get_error(kNormalizationFailed);
    const utf8proc_ssize_t size = utf8proc_reencode(buffer.data(), count, options);
    if (size < 0 || static_cast<std::size_t>(size) >= output.size())
        throw get_error(kNormalizationFailed);
    std::copy_n(reinterpret_cast<const char*>(buffer.data()), size, output.data());
    output[static_cast<std::size_t>(size)] = '\0';
    return static_cast<std::size_t>(size);
}

template <std::size_t (*Normalize)(const char*, std::span<char, kNormBytes>)>
bool normalizeInto(std::string_view text, qvcommon::SecureString& out) {
    const qvcommon::SecureString input(text);
    qvcommon::SecureBytes output(kNormBytes);
    const std::size_t size = Normalize(
        input.c_str(), std::span<char, kNormBytes>(reinterpret_cast<char*>(output.data()), kNormBytes));
    out.assign(reinterpret_cast<const char*>(output.data()), size);
    return true;
}

void stretch(qvcommon::ByteView password, qvcommon::ByteView salt, std::uint64_t iterations,
             std::span<std::uint8_t> out) {
    crypto_pbkdf2_sha256(password.data(), password.size(), salt.data(), salt.size(), iterations, out.data(),
                         out.size());
}

// Built while the library loads, before any caller: sodium for random bytes and wiping, the codec's
// functions, and the language list.
struct dependency {
    dependency() {
        if (sodium_init() < 0)
            throw std::runtime_error("sodium_init failed");
        codec::Dependencies functions;
        functions.nfkd = &normalizeInto<utf8_nfkd>;
        functions.nfc = &normalizeInto<utf8_nfc>;
        functions.pbkdf2 = &stretch;
        codec::setDependencies(functions);
        for (const auto& each : codec::languages())
            langs.push_back(&each);
    }
    std::vector<language> langs;
};

const dependency& dependencies() {
    static const dependency instance;
    return instance;
}

// Installed as the library loads, as the codec must not run with other functions before it.
[[maybe_unused]] const dependency& g_loaded = dependencies();

} // namespace

error get_error(std::uint32_t status) {
    return error(status < std::size(kErrorTexts) ? kErrorTexts[status] : "Unknown error", status);
}

const std::vector<language>& get_langs() {
    return dependencies().langs;
}

language get_lang_by_name(const std::string& name) {
    for (const language lang : get_langs())
        if (lang->englishName == name || lang->nativeName == name)
            return lang;
    return nullptr;
}

std::size_t utf8_nfc(const char* input, std::span<char, kNormBytes> output) {
    return utf8_norm(input, output,
                     static_cast<utf8proc_option_t>(UTF8PROC_NULLTERM | UTF8PROC_STABLE | UTF8PROC_COMPOSE |
                                                    UTF8PROC_STRIPNA));
}

std::size_t utf8_nfkd(const char* input, std::span<char, kNormBytes> output) {
    return utf8_norm(input, output,
                     static_cast<utf8proc_option_t>(UTF8PROC_NULLTERM | UTF8PROC_STABLE | UTF8PROC_COMPAT |
                                                    UTF8PROC_DECOMPOSE | UTF8PROC_STRIPNA));
}

void crypto_pbkdf2_sha256(const std::uint8_t* password, std::size_t passwordSize, const std::uint8_t* salt,
                          std::size_t saltSize, std::uint64_t iterations, std::uint8_t* key,
                          std::size_t keySize) {
    const std::uint64_t rounds =
        std::clamp<std::uint64_t>(iterations, 1, std::numeric_limits<std::uint32_t>::max());
    const qvcommon::SecureBytes out = qvcommon::pbkdf2HmacSha256(qvcommon::ByteView(password, passwordSize),
                                                                 qvcommon::ByteView(salt, saltSize),
                                                                 static_cast<std::uint32_t>(rounds), keySize);
    std::copy(out.begin(), out.end(), key);
}

void data::create(std::uint32_t features) {
    if (m_held)
        throw std::runtime_error("already initialized");
    const auto random = [](std::uint8_t* out, std::size_t size) { randombytes_buf(out, size); };
    check(codec::Seed::create(features, static_cast<std::uint64_t>(std::time(nullptr)), random, m_seed));
    m_held = true;
}

language data::decode(const char* phrase) {
    if (m_held)
        throw std::runtime_error("already initialized");
    language found = nullptr;
    codec::Status status = codec::Seed::decode(phrase, m_coin, m_seed, &found);
    if (status == codec::Status::MultLang) {
        // Words of several lists: the first language in order whose check word fits reads the phrase;
        // when none does, the first list's failure is the one reported.
        std::optional<codec::Status> first;
        for (const language lang : get_langs()) {
            const codec::Status each = codec::Seed::decode(phrase, m_coin, m_seed, nullptr, lang);
            if (each == codec::Status::Ok) {
                found = lang;
                first = each;
                break;
            }
            if (each != codec::Status::Lang && !first)
                first = each;
        }
        status = first.value_or(codec::Status::Lang);
    }
    check(status);
    m_held = true;
    return found;
}

void data::load(const storage& stored) {
    check(codec::Seed::load(stored, m_seed));
    m_held = true;
}

void data::encode(language lang, qvcommon::SecureString& out) const {
    if (!m_held)
        throw std::runtime_error("invalid object");
    if (!lang)
        throw std::runtime_error("invalid language");
    out = m_seed.encode(*lang, m_coin);
}

storage data::save() const {
    if (!m_held)
        throw std::runtime_error("invalid object");
    return m_seed.store();
}

qvcommon::SecureBytes data::keygen() const {
    if (!m_held)
        throw std::runtime_error("invalid object");
    return m_seed.key(m_coin, 32);
}

std::uint64_t data::birthday() const {
    if (!m_held)
        throw std::runtime_error("invalid object");
    return m_seed.birthdayTime();
}

} // namespace polyseed
