// The final checks of a code entry and the CPace hash input, with the expected values computed here on
// OpenSSL directly.
#include "hardware/trezor_host/thp/thp_pairing.h"

#include "qvcommon/encoding.h"

#include <openssl/sha.h>

#include <gtest/gtest.h>

#include <cstdio>

using namespace qvtrezor;
using qvcommon::Bytes;

namespace {

Bytes sha256(const Bytes& data) {
    Bytes out(32);
    SHA256(data.data(), data.size(), out.data());
    return out;
}

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// The code the device derives: the digest as one big-endian number, modulo a million.
std::uint32_t derivedCode(const Bytes& hash, const Bytes& secret, const Bytes& challenge) {
    std::uint64_t value = 0;
    for (const std::uint8_t b : sha256(concat({Bytes{0x02}, hash, secret, challenge})))
        value = (value * 256 + b) % 1000000;
    return static_cast<std::uint32_t>(value);
}

std::string sixDigits(std::uint32_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "%06u", value);
    return text;
}

std::string errorOf(const ThpHandshakeCredentials& credentials, const std::string& code, const Bytes& secret) {
    try {
        validateCodeEntryTag(credentials, code, secret);
    } catch (const ThpCodeEntryError& e) {
        return e.what();
    }
    return "";
}

TEST(ThpPairingCode, CommitmentFirstThenTheCodeComparedAsANumber) {
    const Bytes hash(32, 0x11), challenge(32, 0x22);
    // A secret whose code is below 100000, so that its six digits begin with a zero.
    Bytes secret(32, 0x33);
    while (derivedCode(hash, secret, challenge) >= 100000)
        ++secret[0];
    const std::uint32_t value = derivedCode(hash, secret, challenge);
    const std::string code = sixDigits(value);
    ASSERT_EQ(code[0], '0');

    ThpHandshakeCredentials credentials;
    credentials.handshakeHash = hash;
    credentials.codeChallenge = challenge;
    credentials.codeCommitment = sha256(secret);
    ThpHandshakeCredentials forged = credentials;
    forged.codeCommitment = Bytes(32, 0xAB);
    const std::string wrong = sixDigits((value + 1) % 1000000);

    struct Row {
        const char* name;
        const ThpHandshakeCredentials& credentials;
        std::string code;
        std::string error;
    };
    const Row rows[] = {
        {"leading zero typed", credentials, code, ""},
        {"same number without the zeros", credentials, std::to_string(value), ""},
        {"wrong code, the right one not told", credentials, wrong, "HP5: code mismatch " + wrong},
        {"forged commitment with a wrong code too", forged, wrong,
         "HP5: commitment mismatch abababababababababababababababababababababababababababababababab != " +
             qvcommon::toHex(sha256(secret))},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(errorOf(row.credentials, row.code, secret), row.error);
    }
}

TEST(ThpPairingCode, TheCpaceHashInputIs162Bytes) {
    const Bytes hash(32, 0x5A);
    const Bytes input = cpaceGeneratorInput("012345", hash);
    const Bytes expected = concat({Bytes{0x08, 'C', 'P', 'a', 'c', 'e', '2', '5', '5'}, Bytes{0x06},
                                   Bytes{'0', '1', '2', '3', '4', '5'}, Bytes{0x6F}, Bytes(111, 0x00), Bytes{0x20},
                                   hash, Bytes{0x00}});
    EXPECT_EQ(input.size(), 162u);
    EXPECT_EQ(input, expected);
    // A fresh private key each time on the same generator.
    EXPECT_NE(getCpaceHostKeys("012345", hash).publicKey, getCpaceHostKeys("012345", hash).publicKey);
}

} // namespace
