#include "age/age.h"

#include "qvcommon/encoding.h"
#include "qvcommon/hash.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>

namespace qvage {
namespace {

using qvcommon::ByteView;
using qvcommon::Bytes;

Bytes pattern(std::size_t n) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>((i * 131 + 7) ^ (i >> 8));
    return b;
}

const ByteView kPass = qvcommon::view("correct horse battery staple");

std::optional<AgeError::Kind> failureOf(ByteView pass, ByteView file, int maxWorkFactor = kMaxWorkFactor) {
    try {
        decrypt(pass, file, maxWorkFactor);
    } catch (const AgeError& e) {
        return e.kind();
    }
    return std::nullopt;
}

// One case of the age test kit: "key: value" lines, a blank line, then the file itself.
struct KitCase {
    std::string name;
    std::map<std::string, std::string> fields;
    Bytes file;
};

KitCase readKitCase(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    Bytes all{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    KitCase c{path.filename().string(), {}, {}};
    std::size_t pos = 0;
    for (;;) {
        auto lf = std::find(all.begin() + static_cast<std::ptrdiff_t>(pos), all.end(), '\n');
        std::string line(all.begin() + static_cast<std::ptrdiff_t>(pos), lf);
        pos = static_cast<std::size_t>(lf - all.begin()) + 1;
        if (line.empty()) break;
        auto colon = line.find(": ");
        c.fields[line.substr(0, colon)] = line.substr(colon + 2);
    }
    c.file.assign(all.begin() + static_cast<std::ptrdiff_t>(pos), all.end());
    return c;
}

TEST(AgeTestKit, EveryPassphraseCaseEndsAsItsExpectLineSays) {
    int seen = 0;
    for (const auto& entry : std::filesystem::directory_iterator(QV_AGE_TESTKIT_DIR)) {
        if (!entry.path().filename().string().starts_with("scrypt")) continue;
        KitCase c = readKitCase(entry.path());
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.fields["expect"].empty());
        ByteView pass = qvcommon::view(c.fields["passphrase"]);
        const std::string& expect = c.fields["expect"];
        if (expect == "success") {
            qvcommon::SecureBytes plain = decrypt(pass, c.file);
            EXPECT_EQ(qvcommon::toHex(qvcommon::sha256(plain)), c.fields["payload"]);
        } else {
            std::optional<AgeError::Kind> kind = failureOf(pass, c.file);
            ASSERT_TRUE(kind.has_value());
            if (expect == "header failure")
                EXPECT_EQ(*kind, AgeError::Kind::Header);
            else if (expect == "no match")
                EXPECT_EQ(*kind, AgeError::Kind::NoMatch);
            else if (expect == "payload failure")
                EXPECT_EQ(*kind, AgeError::Kind::Payload);
            else
                ADD_FAILURE() << "unknown expectation " << expect;
        }
        ++seen;
    }
    EXPECT_GT(seen, 0); // the fixture folder was found and read
}

TEST(AgeRoundTrip, AnyLengthComesBackExactlyAcrossChunkBoundaries) {
    for (std::size_t n : {std::size_t{0}, std::size_t{1}, kChunkSize - 1, kChunkSize, kChunkSize + 1,
                          2 * kChunkSize, 3 * kChunkSize + 12345}) {
        SCOPED_TRACE(n);
        Bytes data = pattern(n);
        Bytes file = encrypt(kPass, data, 10);
        qvcommon::SecureBytes back = decrypt(kPass, file);
        EXPECT_EQ(Bytes(back.begin(), back.end()), data);
        // The sealed payload is the data plus one tag per 64 KiB chunk (at least one chunk).
        std::size_t chunks = n == 0 ? 1 : (n + kChunkSize - 1) / kChunkSize;
        std::string text(file.begin(), file.end());
        std::size_t headerEnd = text.find("\n--- ");
        headerEnd = text.find('\n', headerEnd + 1) + 1;
        EXPECT_EQ(file.size() - headerEnd, 16 + n + 16 * chunks);
    }
}

TEST(AgeRoundTrip, NewFilesUseWorkFactor18AndAreFreshEachTime) {
    Bytes data = pattern(1000);
    Bytes a = encrypt(kPass, data);
    std::string text(a.begin(), a.end());
    // age-encryption.org/v1, one scrypt stanza (22-character salt, work factor 18), one body line, the MAC.
    ASSERT_TRUE(text.starts_with("age-encryption.org/v1\n-> scrypt "));
    std::size_t line2 = text.find('\n') + 1;
    std::string stanza = text.substr(line2, text.find('\n', line2) - line2);
    EXPECT_EQ(stanza.size(), std::string("-> scrypt ").size() + 22 + 3);
    EXPECT_TRUE(stanza.ends_with(" 18"));
    std::size_t line3 = text.find('\n', line2) + 1;
    std::size_t line4 = text.find('\n', line3) + 1;
    EXPECT_EQ(line4 - line3, 44u);
    EXPECT_EQ(text.substr(line4, 4), "--- ");
    EXPECT_EQ(text[text.find('\n', line4) - 44], ' ');
    qvcommon::SecureBytes back = decrypt(kPass, a);
    EXPECT_EQ(Bytes(back.begin(), back.end()), data);

    // Same bytes, same passphrase: a fresh salt, file key and nonce each time, and both open.
    Bytes c = encrypt(kPass, data, 10);
    Bytes d = encrypt(kPass, data, 10);
    EXPECT_NE(c, d);
    for (const Bytes& f : {c, d}) {
        qvcommon::SecureBytes opened = decrypt(kPass, f);
        EXPECT_EQ(Bytes(opened.begin(), opened.end()), data);
    }
}

TEST(AgeDecrypt, RefusesWrongPassphraseTamperingTruncationArmourAndHighWorkFactor) {
    Bytes data = pattern(kChunkSize + 5000);
    Bytes file = encrypt(kPass, data, 10);
    std::string text(file.begin(), file.end());
    std::size_t macLine = text.find("\n--- ") + 1;
    std::size_t headerEnd = text.find('\n', macLine) + 1;
    std::size_t saltAt = text.find("scrypt ") + 7;

    EXPECT_EQ(failureOf(qvcommon::view("correct horse battery stapler"), file), AgeError::Kind::NoMatch);
    EXPECT_EQ(failureOf(qvcommon::view(""), file), AgeError::Kind::NoMatch);
    EXPECT_EQ(failureOf(kPass, file, 9), AgeError::Kind::Header);

    struct Flip {
        const char* what;
        std::size_t at;
        AgeError::Kind expect;
    };
    for (const Flip& f : {Flip{"salt", saltAt + 3, AgeError::Kind::NoMatch},
                          Flip{"MAC", macLine + 10, AgeError::Kind::Header},
                          Flip{"payload nonce", headerEnd + 2, AgeError::Kind::Payload},
                          Flip{"first chunk", headerEnd + 16 + 100, AgeError::Kind::Payload},
                          Flip{"last chunk tag", file.size() - 1, AgeError::Kind::Payload}}) {
        SCOPED_TRACE(f.what);
        Bytes bad = file;
        // Swap for another base64 letter inside the header, any other byte in the payload.
        bad[f.at] = f.at < headerEnd ? static_cast<std::uint8_t>(bad[f.at] == 'A' ? 'B' : 'A')
                                     : static_cast<std::uint8_t>(bad[f.at] ^ 0x40);
        EXPECT_EQ(failureOf(kPass, bad), f.expect);
    }

    // Cut anywhere: inside the header is a header failure, after it a payload failure, including
    // right at the chunk boundary (the first chunk alone does not open as a final one).
    for (std::size_t keep : {std::size_t{0}, std::size_t{10}, saltAt, macLine + 20, headerEnd - 1}) {
        SCOPED_TRACE(keep);
        EXPECT_EQ(failureOf(kPass, ByteView(file).first(keep)), AgeError::Kind::Header);
    }
    for (std::size_t keep : {headerEnd, headerEnd + 15, headerEnd + 16, headerEnd + 31, headerEnd + 16 + 4000,
                             headerEnd + 16 + kChunkSize + 16, headerEnd + 16 + kChunkSize + 17,
                             file.size() - 1}) {
        SCOPED_TRACE(keep);
        EXPECT_EQ(failureOf(kPass, ByteView(file).first(keep)), AgeError::Kind::Payload);
    }
    // Bytes appended after the final chunk are refused too.
    Bytes longer = file;
    longer.push_back(0);
    EXPECT_EQ(failureOf(kPass, longer), AgeError::Kind::Payload);

    std::string armoured = "-----BEGIN AGE ENCRYPTED FILE-----\n" + base64Encode(file) + "\n-----END AGE ENCRYPTED FILE-----\n";
    EXPECT_EQ(failureOf(kPass, qvcommon::view(armoured)), AgeError::Kind::Header);
    EXPECT_EQ(failureOf(kPass, qvcommon::view("age-encryption.org/v2\n")), AgeError::Kind::Header);
}

TEST(AgeBase64, EncodesRawAndRefusesNonCanonicalText) {
    struct Case {
        const char* hex;
        const char* text;
    };
    for (const Case& c : {Case{"", ""}, Case{"66", "Zg"}, Case{"666f", "Zm8"}, Case{"666f6f", "Zm9v"},
                          Case{"666f6f62", "Zm9vYg"}, Case{"fbff", "+/8"}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(base64Encode(qvcommon::fromHex(c.hex)), c.text);
        EXPECT_EQ(qvcommon::toHex(base64DecodeCanonical(c.text)), c.hex);
    }
    for (const char* bad : {"Zh", "Zm9", "Zg==", "Z", "Zm 9", "Zm-v", "Zm9vYh"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(base64DecodeCanonical(bad), qvcommon::CryptoError);
    }
}

} // namespace
} // namespace qvage
