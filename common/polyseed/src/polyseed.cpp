#include "polyseed/polyseed.h"

#include <qvcommon/hash.h>

#include <utf8proc.h>

#include <algorithm>
#include <limits>
#include <vector>

namespace qvcommon::polyseed {

namespace wordlists {
extern const std::array<std::string_view, 2048> english;
extern const std::array<std::string_view, 2048> japanese;
extern const std::array<std::string_view, 2048> korean;
extern const std::array<std::string_view, 2048> spanish;
extern const std::array<std::string_view, 2048> french;
extern const std::array<std::string_view, 2048> italian;
extern const std::array<std::string_view, 2048> czech;
extern const std::array<std::string_view, 2048> portuguese;
extern const std::array<std::string_view, 2048> chineseSimplified;
extern const std::array<std::string_view, 2048> chineseTraditional;
} // namespace wordlists

namespace {

constexpr std::uint32_t kUserFeatures = 7;
constexpr std::uint32_t kIterations = 10000;
constexpr std::uint16_t kFieldReduction = 0x805; // x^11 + x^2 + 1
constexpr std::uint16_t kFooterBits = 0x7000;

const std::array<Language, 10> kLanguages{{
    {"English", "English", " ", false, true, false, &wordlists::english},
    {"Japanese", "日本語", "\xe3\x80\x80", true, false, false, &wordlists::japanese},
    {"Korean", "한국어", " ", true, false, false, &wordlists::korean},
    {"Spanish", "español", " ", true, true, true, &wordlists::spanish},
    {"French", "français", " ", true, true, true, &wordlists::french},
    {"Italian", "italiano", " ", false, true, false, &wordlists::italian},
    {"Czech", "čeština", " ", false, true, false, &wordlists::czech},
    {"Portuguese", "português", " ", false, true, false, &wordlists::portuguese},
    {"Chinese (Simplified)", "中文(简体)", " ", false, false, false, &wordlists::chineseSimplified},
    {"Chinese (Traditional)", "中文(繁體)", " ", false, false, false, &wordlists::chineseTraditional},
}};

std::uint16_t mulAlpha(std::uint16_t value) {
    std::uint16_t result = static_cast<std::uint16_t>(value << 1);
    if (result & 0x800)
        result ^= kFieldReduction;
    return result;
}

// P(alpha) by Horner's rule over the 16 word values.
std::uint16_t evaluate(const std::array<std::uint16_t, kWords>& c) {
    std::uint16_t r = c[kWords - 1];
    for (std::size_t p = kWords - 1; p-- > 0;)
        r = static_cast<std::uint16_t>(mulAlpha(r) ^ c[p]);
    return r;
}

bool secretBit(const std::array<std::uint8_t, kSecretSize>& s, std::size_t i) {
    if (i < 144)
        return (s[i / 8] >> (7 - i % 8)) & 1;
    return (s[18] >> (5 - (i - 144))) & 1;
}

void setSecretBit(std::array<std::uint8_t, kSecretSize>& s, std::size_t i) {
    if (i < 144)
        s[i / 8] |= static_cast<std::uint8_t>(1u << (7 - i % 8));
    else
        s[18] |= static_cast<std::uint8_t>(1u << (5 - (i - 144)));
}

bool normalize(std::string_view text, SecureString& out, utf8proc_option_t options) {
    out.clear();
    if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        out.assign(text.begin(), text.end());
        return true;
    }
    const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
    const auto length = static_cast<utf8proc_ssize_t>(text.size());
    const utf8proc_ssize_t needed = utf8proc_decompose(bytes, length, nullptr, 0, options);
    if (needed < 0)
        return false;
    // Our own wiping buffer, so that no copy of a phrase or passphrase is left in freed memory; one spare
    // entry for the terminator that re-encoding writes.
    std::vector<utf8proc_int32_t, WipingAllocator<utf8proc_int32_t>> buffer(static_cast<std::size_t>(needed) +
                                                                            1);
    const utf8proc_ssize_t count = utf8proc_decompose(bytes, length, buffer.data(), needed, options);
    if (count < 0 || count > needed)
        return false;
    const utf8proc_ssize_t size = utf8proc_reencode(buffer.data(), count, options);
    if (size < 0)
        return false;
    const auto* encoded = reinterpret_cast<const char*>(buffer.data());
    out.assign(encoded, encoded + size);
    return true;
}

SecureString withoutNonAscii(std::string_view text) {
    SecureString out;
    for (const char c : text)
        if (static_cast<unsigned char>(c) < 0x80)
            out.push_back(c);
    return out;
}

bool matches(const Language& language, std::string_view token, std::string_view word) {
    if (!language.prefixMatch)
        return token == word;
    if (!language.foldAccents) {
        if (token.size() >= 4)
            return word.starts_with(token);
        return token == word;
    }
    const SecureString t = withoutNonAscii(token);
    const SecureString w = withoutNonAscii(word);
    // An abbreviation must end in a plain letter: one ending in an accented letter is read as a whole word.
    if (t.size() >= 4 && static_cast<unsigned char>(token.back()) < 0x80)
        return std::string_view(w).starts_with(std::string_view(t));
    return t == w;
}

bool lookUp(const Language& language, const std::array<std::string_view, kWords>& tokens,
            std::array<std::uint16_t, kWords>& values) {
    for (std::size_t i = 0; i < kWords; ++i) {
        const auto& words = *language.words;
        const auto found = std::find_if(words.begin(), words.end(),
                                        [&](std::string_view w) { return matches(language, tokens[i], w); });
        if (found == words.end())
            return false;
        values[i] = static_cast<std::uint16_t>(found - words.begin());
    }
    return true;
}

void putLe32(std::uint8_t* out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

Dependencies& installed() {
    static Dependencies dependencies;
    return dependencies;
}

bool normalizeNfkd(std::string_view text, SecureString& out) {
    return installed().nfkd ? installed().nfkd(text, out) : nfkd(text, out);
}

bool normalizeNfc(std::string_view text, SecureString& out) {
    return installed().nfc ? installed().nfc(text, out) : nfc(text, out);
}

SecureBytes stretch(ByteView password, ByteView salt, std::size_t size) {
    if (!installed().pbkdf2)
        return pbkdf2HmacSha256(password, salt, kIterations, size);
    SecureBytes out(size);
    installed().pbkdf2(password, salt, kIterations, out);
    return out;
}

} // namespace

void setDependencies(const Dependencies& dependencies) {
    installed() = dependencies;
}

std::span<const Language> languages() {
    return kLanguages;
}

const Language* languageByName(std::string_view name) {
    for (const Language& language : kLanguages)
        if (language.englishName == name || language.nativeName == name)
            return &language;
    return nullptr;
}

bool nfkd(std::string_view text, SecureString& out) {
    return normalize(text, out,
                     static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPAT | UTF8PROC_DECOMPOSE));
}

bool nfc(std::string_view text, SecureString& out) {
    return normalize(text, out, static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE));
}

void Seed::wipe() {
    secureWipe(m_secret.data(), m_secret.size());
    m_birthday = m_features = m_checksum = 0;
}

std::uint32_t Seed::birthdayOf(std::uint64_t unixTime) {
    // A clock that could not be read reports all ones.
    if (unixTime < kBirthdayEpoch || unixTime == std::numeric_limits<std::uint64_t>::max())
        return 0;
    return static_cast<std::uint32_t>(((unixTime - kBirthdayEpoch) / kBirthdayStep) % 1024);
}

std::array<std::uint16_t, kWords> Seed::values(std::uint32_t coin) const {
    std::array<std::uint16_t, kWords> c{};
    const std::uint32_t extra = (m_features << 10) | m_birthday;
    for (std::size_t p = 1; p < kWords; ++p) {
        std::uint16_t v = 0;
        for (std::size_t b = 0; b < 10; ++b)
            v = static_cast<std::uint16_t>((v << 1) | (secretBit(m_secret, 10 * (p - 1) + b) ? 1 : 0));
        const std::uint16_t extraBit = static_cast<std::uint16_t>((extra >> (15 - p)) & 1);
        c[p] = static_cast<std::uint16_t>((v << 1) | extraBit);
    }
    c[0] = static_cast<std::uint16_t>(m_checksum);
    c[1] = static_cast<std::uint16_t>(c[1] ^ (coin & 0x7ff));
    return c;
}

void Seed::seal() {
    m_checksum = 0;
    auto c = values(0);
    c[0] = 0;
    m_checksum = evaluate(c);
}

Status Seed::fromValues(std::array<std::uint16_t, kWords> c, std::uint32_t coin, Seed& out,
                        std::uint32_t enabledFeatures) {
    c[1] = static_cast<std::uint16_t>(c[1] ^ (coin & 0x7ff));
    if (evaluate(c) != 0)
        return Status::Checksum;
    Seed seed;
    std::uint32_t extra = 0;
    for (std::size_t p = 1; p < kWords; ++p) {
        extra = (extra << 1) | (c[p] & 1u);
        const std::uint16_t bits = static_cast<std::uint16_t>(c[p] >> 1);
        for (std::size_t b = 0; b < 10; ++b)
            if ((bits >> (9 - b)) & 1)
                setSecretBit(seed.m_secret, 10 * (p - 1) + b);
    }
    seed.m_features = extra >> 10;
    seed.m_birthday = extra & 0x3ff;
    seed.m_checksum = c[0];
    if (seed.m_features & ~(kEncryptedFlag | (enabledFeatures & kUserFeatures)))
        return Status::Unsupported;
    out = seed;
    return Status::Ok;
}

Status Seed::create(std::uint32_t features, std::uint64_t now,
                    const std::function<void(std::uint8_t*, std::size_t)>& randomBytes, Seed& out,
                    std::uint32_t enabledFeatures) {
    const std::uint32_t user = features & kUserFeatures;
    if (user & ~enabledFeatures)
        return Status::Unsupported;
    Seed seed;
    randomBytes(seed.m_secret.data(), seed.m_secret.size());
    seed.m_secret[18] &= 0x3f;
    seed.m_birthday = birthdayOf(now);
    seed.m_features = user;
    seed.seal();
    out = seed;
    return Status::Ok;
}

Status Seed::decode(std::string_view phrase, std::uint32_t coin, Seed& out, const Language** found,
                    const Language* language, std::uint32_t enabledFeatures) {
    SecureString text;
    if (!normalizeNfkd(phrase, text))
        return Status::Lang;
    // Words are separated by one space each; one trailing space is allowed, nothing else is trimmed.
    std::array<std::string_view, kWords> tokens;
    std::size_t count = 0;
    const std::string_view view(text);
    if (!view.empty()) {
        std::size_t pos = 0;
        while (true) {
            if (count == kWords)
                return Status::NumWords;
            const std::size_t space = view.find(' ', pos);
            tokens[count++] =
                view.substr(pos, space == std::string_view::npos ? std::string_view::npos : space - pos);
            if (space == std::string_view::npos)
                break;
            pos = space + 1;
            if (pos == view.size())
                break;
        }
    }
    if (count != kWords)
        return Status::NumWords;

    std::array<std::uint16_t, kWords> values{};
    const Language* fitting = nullptr;
    if (language) {
        if (!lookUp(*language, tokens, values))
            return Status::Lang;
        fitting = language;
    } else {
        std::array<std::uint16_t, kWords> candidate{};
        for (const Language& each : kLanguages) {
            if (!lookUp(each, tokens, candidate))
                continue;
            if (fitting)
                return Status::MultLang;
            fitting = &each;
            values = candidate;
        }
        if (!fitting)
            return Status::Lang;
    }
    const Status status = fromValues(values, coin, out, enabledFeatures);
    if (status == Status::Ok && found)
        *found = fitting;
    return status;
}

Status Seed::load(std::span<const std::uint8_t> storage, Seed& out, std::uint32_t enabledFeatures) {
    static constexpr std::string_view kHeader = "POLYSEED";
    if (storage.size() != kStorageSize || !std::equal(kHeader.begin(), kHeader.end(), storage.begin()))
        return Status::Format;
    const std::uint16_t extra = static_cast<std::uint16_t>(storage[8] | (storage[9] << 8));
    const std::uint16_t footer = static_cast<std::uint16_t>(storage[30] | (storage[31] << 8));
    if ((extra & 0x8000) || (storage[28] & 0xc0) || storage[29] != 0xff || (footer & 0xf800) != kFooterBits)
        return Status::Format;
    Seed seed;
    std::copy(storage.begin() + 10, storage.begin() + 29, seed.m_secret.begin());
    seed.m_features = extra >> 10;
    seed.m_birthday = extra & 0x3ff;
    seed.m_checksum = footer & 0x7ff;
    if (evaluate(seed.values(0)) != 0)
        return Status::Checksum;
    if (seed.m_features & ~(kEncryptedFlag | (enabledFeatures & kUserFeatures)))
        return Status::Unsupported;
    out = seed;
    return Status::Ok;
}

SecureString Seed::encode(const Language& language, std::uint32_t coin) const {
    const auto c = values(coin);
    SecureString phrase;
    for (std::size_t i = 0; i < kWords; ++i) {
        if (i)
            phrase.append(language.separator);
        phrase.append((*language.words)[c[i]]);
    }
    if (!language.composeOutput)
        return phrase;
    SecureString composed;
    // The lists are valid UTF-8, so composing cannot fail.
    normalizeNfc(phrase, composed);
    return composed;
}

std::array<std::uint8_t, kStorageSize> Seed::store() const {
    std::array<std::uint8_t, kStorageSize> out{};
    std::copy_n("POLYSEED", 8, out.begin());
    const std::uint16_t extra = static_cast<std::uint16_t>((m_features << 10) | m_birthday);
    out[8] = static_cast<std::uint8_t>(extra);
    out[9] = static_cast<std::uint8_t>(extra >> 8);
    std::copy(m_secret.begin(), m_secret.end(), out.begin() + 10);
    out[29] = 0xff;
    const std::uint16_t footer = static_cast<std::uint16_t>(kFooterBits | m_checksum);
    out[30] = static_cast<std::uint8_t>(footer);
    out[31] = static_cast<std::uint8_t>(footer >> 8);
    return out;
}

bool Seed::crypt(std::string_view passphrase) {
    SecureString normal;
    if (!normalizeNfkd(passphrase, normal))
        return false;
    if (normal.size() > kPassphraseBytes) {
        // Refused when setting; when taking one off, only its first bytes ever counted.
        if (!encrypted())
            return false;
        normal.resize(kPassphraseBytes);
    }
    static constexpr std::uint8_t kSalt[16] = {'P', 'O', 'L', 'Y', 'S', 'E',  'E',  'D',
                                               ' ', 'm', 'a', 's', 'k', 0x00, 0xff, 0xff};
    const SecureBytes mask = stretch(view(normal), ByteView(kSalt, sizeof kSalt), 32);
    for (std::size_t i = 0; i < kSecretSize; ++i)
        m_secret[i] ^= mask[i];
    m_secret[18] &= 0x3f;
    m_features ^= kEncryptedFlag;
    seal();
    return true;
}

SecureBytes Seed::key(std::uint32_t coin, std::size_t size) const {
    SecureBytes password(32, 0);
    std::copy(m_secret.begin(), m_secret.end(), password.begin());
    std::uint8_t salt[32] = {'P', 'O', 'L', 'Y', 'S',  'E',  'E',  'D',
                             ' ', 'k', 'e', 'y', 0x00, 0xff, 0xff, 0xff};
    putLe32(salt + 16, coin);
    putLe32(salt + 20, m_birthday);
    putLe32(salt + 24, m_features);
    return stretch(password, ByteView(salt, sizeof salt), size);
}

} // namespace qvcommon::polyseed
