#include "trezor_key_images.h"

#include "qvcommon/bytes.h"
#include "qvcommon/cipher.h"

#include <nlohmann/json.hpp>

#include <cstring>
#include <optional>

namespace Monero::detail {

namespace {

using nlohmann::json;

[[noreturn]] void fail(const std::string& what) {
    throw std::runtime_error("Trezor KI JSON: " + what);
}

int digit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Any even number of hex digits; no prefix, nothing else.
std::optional<qvcommon::SecureBytes> hexBytes(const std::string& text) {
    if (text.size() % 2)
        return std::nullopt;
    qvcommon::SecureBytes out(text.size() / 2);
    for (size_t i = 0; i < out.size(); ++i) {
        const int hi = digit(text[2 * i]);
        const int lo = digit(text[2 * i + 1]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        out[i] = static_cast<std::uint8_t>(hi << 4 | lo);
    }
    return out;
}

qvcommon::SecureBytes hexMember(const json& value, const char* name) {
    auto bytes = hexBytes(value.get_ref<const std::string&>());
    if (!bytes)
        fail(std::string("invalid hex in ") + name);
    return std::move(*bytes);
}

qvcommon::SecureBytes keyOf(const json& answer) {
    qvcommon::SecureBytes key;
    if (const auto s = answer.find("signature"); s != answer.end() && s->is_string())
        key = hexMember(*s, "signature");
    else if (const auto e = answer.find("enc_key"); e != answer.end() && e->is_string())
        key = hexMember(*e, "enc_key");
    else
        fail("need signature or enc_key (32-byte hex)");
    if (key.size() != 32)
        fail("encryption key must decode to 32 bytes");
    return key;
}

SignedKeyImage entryOf(const json& entry, const qvcommon::SecureBytes& key) {
    if (!entry.is_object())
        fail("key_images entry must be object");
    const auto iv = entry.find("iv");
    if (iv == entry.end() || !iv->is_string())
        fail("missing iv");
    const auto sealed = entry.find("key_image");
    if (sealed == entry.end() || !sealed->is_string())
        fail("missing key_image");
    const qvcommon::SecureBytes nonce = hexMember(*iv, "iv");
    const qvcommon::SecureBytes ciphertext = hexMember(*sealed, "key_image");
    if (nonce.size() != 12)
        fail("IV must be 12 bytes");
    if (ciphertext.size() < qvcommon::kAeadTagSize)
        fail("key_image ciphertext too short");
    qvcommon::SecureBytes plain;
    try {
        plain = qvcommon::chacha20Poly1305Decrypt(key, nonce, ciphertext);
    } catch (const std::exception&) {
        fail("decryption failed (wrong key or corrupt ciphertext)");
    }
    // SecureBytes wipes the plaintext when it goes out of scope.
    if (plain.size() != 96)
        fail("unexpected plaintext length");
    SignedKeyImage out;
    std::memcpy(out.keyImage.data(), plain.data(), 32);
    std::memcpy(out.signature.data(), plain.data() + 32, 64);
    return out;
}

} // namespace

std::vector<SignedKeyImage> readTrezorKeyImages(const std::string& text) {
    json document;
    try {
        document = json::parse(text);
    } catch (const json::parse_error& e) {
        // nlohmann counts the offending byte from 1; the offset is the number of bytes before it.
        fail("parse error at offset " + std::to_string(e.byte ? e.byte - 1 : 0));
    }
    const json* answer = &document;
    if (document.is_object())
        if (const auto payload = document.find("payload"); payload != document.end())
            answer = &*payload;
    if (!answer->is_object())
        fail("expected JSON object");
    const auto images = answer->find("key_images");
    if (images == answer->end() || !images->is_array())
        fail("missing or invalid key_images array");
    const qvcommon::SecureBytes key = keyOf(*answer);
    std::vector<SignedKeyImage> out;
    out.reserve(images->size());
    for (const json& entry : *images)
        out.push_back(entryOf(entry, key));
    return out;
}

} // namespace Monero::detail
