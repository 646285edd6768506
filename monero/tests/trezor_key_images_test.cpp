// Reading the host's encrypted key-image answer: entries sealed here with libsodium under a random key.

#include "trezor_key_images.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sodium.h>

#include <string>
#include <vector>

using Monero::detail::readTrezorKeyImages;
using nlohmann::json;

namespace {

using Bytes = std::vector<unsigned char>;

std::string hex(const Bytes& b) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : b) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

Bytes randomBytes(size_t n) {
    Bytes b(n);
    randombytes_buf(b.data(), n);
    return b;
}

struct Sealed {
    Bytes plain;
    json entry;
};

// One entry: the plaintext (key image then signature) sealed under the key with a fresh nonce.
Sealed seal(const Bytes& key, size_t plainLength = 96, size_t ivLength = 12) {
    Sealed s;
    s.plain = randomBytes(plainLength);
    const Bytes iv = randomBytes(ivLength);
    Bytes sealed(plainLength + crypto_aead_chacha20poly1305_ietf_ABYTES);
    unsigned long long length = 0;
    // An odd-sized nonce is only written out, never used: seal with its first 12 bytes or zero padded.
    Bytes nonce = iv;
    nonce.resize(crypto_aead_chacha20poly1305_ietf_NPUBBYTES, 0);
    crypto_aead_chacha20poly1305_ietf_encrypt(sealed.data(), &length, s.plain.data(), s.plain.size(), nullptr,
                                              0, nullptr, nonce.data(), key.data());
    sealed.resize(length);
    s.entry = {{"iv", hex(iv)}, {"key_image", hex(sealed)}};
    return s;
}

class MoneroTrezorKeyImages : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_GE(sodium_init(), 0); }
    const Bytes key = randomBytes(32);
};

TEST_F(MoneroTrezorKeyImages, EveryEntryOpensInOrderBareOrInItsEnvelope) {
    const Sealed a = seal(key), b = seal(key), c = seal(key);
    const json answer = {{"key_images", {a.entry, b.entry, c.entry}}, {"signature", hex(key)}};
    const json forms[] = {
        answer,
        {{"payload", answer}},
        // The signature wins over the encryption key when both are given.
        {{"key_images", answer["key_images"]}, {"signature", hex(key)}, {"enc_key", hex(randomBytes(32))}},
        // Only a string signature counts: otherwise the encryption key is taken.
        {{"key_images", answer["key_images"]}, {"signature", 7}, {"enc_key", hex(key)}},
    };
    for (const json& form : forms) {
        const auto images = readTrezorKeyImages(form.dump());
        ASSERT_EQ(images.size(), 3u) << form.dump();
        const Sealed* expected[] = {&a, &b, &c};
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(Bytes(images[i].keyImage.begin(), images[i].keyImage.end()),
                      Bytes(expected[i]->plain.begin(), expected[i]->plain.begin() + 32));
            EXPECT_EQ(Bytes(images[i].signature.begin(), images[i].signature.end()),
                      Bytes(expected[i]->plain.begin() + 32, expected[i]->plain.end()));
        }
    }
    EXPECT_TRUE(
        readTrezorKeyImages(json{{"key_images", json::array()}, {"enc_key", hex(key)}}.dump()).empty());
}

TEST_F(MoneroTrezorKeyImages, TheFirstFaultInReadingOrderIsReportedAndNothingIsReturned) {
    const json good = seal(key).entry;
    auto with = [&](json entry) {
        return json{{"key_images", {good, entry}}, {"signature", hex(key)}}.dump();
    };
    json tampered = seal(key).entry;
    std::string& sealedText = tampered["key_image"].get_ref<std::string&>();
    sealedText.back() = sealedText.back() == '0' ? '1' : '0';
    json shortCiphertext = good;
    shortCiphertext["key_image"] = hex(randomBytes(15));
    json upperCase = seal(key).entry;
    for (auto& ch : upperCase["key_image"].get_ref<std::string&>())
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));

    const struct {
        std::string text;
        const char* error;
    } cases[] = {
        {"{\"key_images\": [", "parse error at offset 16"},
        {"[1]", "expected JSON object"},
        {json{{"payload", json::array()}}.dump(), "expected JSON object"},
        {"{}", "missing or invalid key_images array"},
        {json{{"key_images", json::object()}, {"signature", hex(key)}}.dump(),
         "missing or invalid key_images array"},
        {json{{"key_images", json::array()}}.dump(), "need signature or enc_key (32-byte hex)"},
        {json{{"key_images", json::array()}, {"signature", "0x" + hex(key)}}.dump(),
         "invalid hex in signature"},
        {json{{"key_images", json::array()}, {"signature", hex(key) + "0"}}.dump(),
         "invalid hex in signature"},
        {json{{"key_images", json::array()}, {"enc_key", hex(key).replace(3, 1, "g")}}.dump(),
         "invalid hex in enc_key"},
        {json{{"key_images", json::array()}, {"enc_key", hex(Bytes(key.begin(), key.end() - 1))}}.dump(),
         "encryption key must decode to 32 bytes"},
        {json{{"key_images", json::array()}, {"signature", hex(key) + "00"}, {"enc_key", hex(key)}}.dump(),
         "encryption key must decode to 32 bytes"},
        {with("entry"), "key_images entry must be object"},
        {with({{"key_image", good["key_image"]}}), "missing iv"},
        {with({{"iv", 12}, {"key_image", "zz"}}), "missing iv"},
        {with({{"iv", good["iv"]}}), "missing key_image"},
        {with({{"iv", "abc"}, {"key_image", good["key_image"]}}), "invalid hex in iv"},
        {with({{"iv", good["iv"]}, {"key_image", "0q"}}), "invalid hex in key_image"},
        {with(seal(key, 96, 11).entry), "IV must be 12 bytes"},
        {with(shortCiphertext), "key_image ciphertext too short"},
        {with(tampered), "decryption failed (wrong key or corrupt ciphertext)"},
        {json{{"key_images", {good}}, {"signature", hex(randomBytes(32))}}.dump(),
         "decryption failed (wrong key or corrupt ciphertext)"},
        {with(seal(key, 95).entry), "unexpected plaintext length"},
        {with(seal(key, 97).entry), "unexpected plaintext length"},
    };
    for (const auto& c : cases) {
        try {
            const auto images = readTrezorKeyImages(c.text);
            ADD_FAILURE() << c.text << " read " << images.size() << " entries";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(e.what(), std::string("Trezor KI JSON: ") + c.error) << c.text;
        }
    }
    // Hex digits of either case are read.
    EXPECT_EQ(readTrezorKeyImages(with(upperCase)).size(), 2u);
}

} // namespace
