#include "qvcommon/encoding.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace qvcommon;

TEST(Hex, RoundTripAndAcceptedForms) {
    EXPECT_EQ(toHex({}), "");
    EXPECT_EQ(toHex(Bytes{0x00, 0x01, 0xab, 0xff}), "0001abff");
    EXPECT_EQ(fromHex("0001abff"), (Bytes{0x00, 0x01, 0xab, 0xff}));
    EXPECT_EQ(fromHex("0001ABFF"), (Bytes{0x00, 0x01, 0xab, 0xff}));
    EXPECT_EQ(fromHex("0xDeadBeef"), (Bytes{0xde, 0xad, 0xbe, 0xef}));
    EXPECT_EQ(fromHex("0X00"), (Bytes{0x00}));
    EXPECT_EQ(fromHex(""), Bytes{});
    EXPECT_EQ(fromHex("0x"), Bytes{});
}

TEST(Hex, MalformedTextThrows) {
    for (const char* bad : {"abc", "0x1", "zz", "0g", " 00", "00 ", "0x0x00", "x00", "-1", "\xff\xff"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(fromHex(bad), CryptoError);
    }
}

TEST(Hex, ErrorNamesThePositionNotTheText) {
    try {
        fromHex("0x00aZ");
        FAIL() << "no error";
    } catch (const CryptoError& e) {
        EXPECT_NE(std::string(e.what()).find("position 5"), std::string::npos) << e.what();
    }
}

TEST(Base58, StandardVectors) {
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"61", "2g"},
        {"626262", "a3gV"},
        {"636363", "aPEr"},
        {"73696d706c792061206c6f6e6720737472696e67", "2cFupjhnEsSn59qHXstmK2ffpLv2"},
        {"00eb15231dfceb60925886b67d065299925915aeb172c06647", "1NS17iag9jJgTHD1VXjvLCEnZuQ3rJDE9L"},
        {"516b6fcd0f", "ABnLTmg"},
        {"bf4f89001e670274dd", "3SEo3LWLoPntC"},
        {"572e4794", "3EFU7m"},
        {"ecac89cad93923c02321", "EJDM8drfXA6uyA"},
        {"10c8511e", "Rt5zm"},
        {"00000000000000000000", "1111111111"},
        {"68656c6c6f20776f726c64", "StV1DL6CwTryKyV"},
    };
    for (const auto& [hex, text] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(base58Encode(fromHex(hex)), text);
        EXPECT_EQ(toHex(base58Decode(text)), hex);
    }
}

TEST(Base58, InvalidCharactersThrow) {
    // 0, O, I and l are not in the alphabet; neither are spaces or non-ASCII bytes.
    for (const char* bad : {"0", "O", "I", "l", "3EFU7m ", " 3EFU7m", "3E+U7m", "\xc3\xa9"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(base58Decode(bad), CryptoError);
    }
}

TEST(Base58Check, KnownAddressesAndKeys) {
    // P2PKH address of the generator's compressed public key (HASH160 751e...), and the WIF of key 1.
    EXPECT_EQ(base58CheckEncode(fromHex("00751e76e8199196d454941c45d1b3a323f1433bd6")),
              "1BgGZ9tcN4rm9KBzDn7KprQz87SZ26SAMH");
    EXPECT_EQ(toHex(base58CheckDecode("1BgGZ9tcN4rm9KBzDn7KprQz87SZ26SAMH")),
              "00751e76e8199196d454941c45d1b3a323f1433bd6");
    const char* wif = "KwDiBf89QgGbjEhKnhXJuH7LrciVrZi3qYjgd9M7rFU73sVHnoWn";
    const std::string key = "80" + std::string(62, '0') + "0101";
    EXPECT_EQ(base58CheckEncode(fromHex(key)), wif);
    EXPECT_EQ(toHex(base58CheckDecode(wif)), key);
    EXPECT_EQ(base58CheckDecode(base58CheckEncode({})), Bytes{});
}

TEST(Base58Check, CorruptedTextThrows) {
    const std::string good = "1BgGZ9tcN4rm9KBzDn7KprQz87SZ26SAMH";
    std::string changed = good;
    changed[10] = changed[10] == 'a' ? 'b' : 'a';
    EXPECT_THROW(base58CheckDecode(changed), CryptoError);
    EXPECT_THROW(base58CheckDecode(good.substr(0, good.size() - 1)), CryptoError);
    EXPECT_THROW(base58CheckDecode("111"), CryptoError); // three bytes cannot hold the checksum
    EXPECT_THROW(base58CheckDecode(""), CryptoError);
    EXPECT_THROW(base58CheckDecode("1BgGZ9tcN4rm9KBzDn7KprQz87SZ26SAM0"), CryptoError);
}

// BIP-173 and BIP-350 valid strings: each decodes with the right variant and re-encodes to its lower case.
TEST(Bech32, ValidStrings) {
    const std::pair<const char*, Bech32Variant> cases[] = {
        {"A12UEL5L", Bech32Variant::bech32},
        {"a12uel5l", Bech32Variant::bech32},
        {"an83characterlonghumanreadablepartthatcontainsthenumber1andtheexcludedcharactersbio1tt5tgs",
         Bech32Variant::bech32},
        {"abcdef1qpzry9x8gf2tvdw0s3jn54khce6mua7lmqqqxw", Bech32Variant::bech32},
        {"11qqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqc8247j",
         Bech32Variant::bech32},
        {"split1checkupstagehandshakeupstreamerranterredcaperred2y9e3w", Bech32Variant::bech32},
        {"A1LQFN3A", Bech32Variant::bech32m},
        {"a1lqfn3a", Bech32Variant::bech32m},
        {"an83characterlonghumanreadablepartthatcontainsthetheexcludedcharactersbioandnumber11sg7hg6",
         Bech32Variant::bech32m},
        {"abcdef1l7aum6echk45nj3s0wdvt2fg8x9yrzpqzd3ryx", Bech32Variant::bech32m},
        {"11llllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllludsr8",
         Bech32Variant::bech32m},
        {"split1checkupstagehandshakeupstreamerranterredcaperredlc445v", Bech32Variant::bech32m},
        {"?1v759aa", Bech32Variant::bech32m},
    };
    for (const auto& [text, variant] : cases) {
        SCOPED_TRACE(text);
        const Bech32Decoded d = bech32Decode(text);
        EXPECT_EQ(d.variant, variant);
        std::string lower(text);
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_EQ(d.hrp, lower.substr(0, lower.rfind('1')));
        EXPECT_EQ(bech32Encode(d.hrp, d.data, d.variant), lower);
    }
    EXPECT_EQ(toHex(bech32Decode("abcdef1qpzry9x8gf2tvdw0s3jn54khce6mua7lmqqqxw").data),
              "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
}

// BIP-173 and BIP-350 invalid strings, with a few of our own for the checksum variant and flipped characters.
TEST(Bech32, InvalidStringsThrow) {
    const std::string cases[] = {
        " 1nwldj5", // hrp character out of range
        "\x7f"
        "1axkwrx", // hrp character out of range
        "\x80"
        "1eym55h", // hrp character out of range
        "an84characterslonghumanreadablepartthatcontainsthenumber1andtheexcludedcharactersbio1569pvx", // too
                                                                                                       // long
        "pzry9x0s0muk",                   // no separator
        "1pzry9x0s0muk",                  // empty hrp
        "x1b4n0q5v",                      // invalid data character
        "li1dgmt3",                       // checksum too short
        std::string("de1lg7wt") + '\xff', // invalid character in checksum
        "A1G7SGD8",                       // checksum computed with the upper-case hrp
        "10a06t8",                        // empty hrp
        "1qzzfhee",                       // empty hrp
        " 1xj0phk",
        "\x7f"
        "1g6xzxy",
        "\x80"
        "1vctc34",
        "an84characterslonghumanreadablepartthatcontainsthetheexcludedcharactersbioandnumber11d6pts4",
        "qyrz8wqd2c9m",
        "1qyrz8wqd2c9m",
        "y1b0jsk6g",
        "lt1igcx5c0",
        "in1muywd",
        "mm1crxm3i",
        "au1s5cgom",
        "M1VUXWEZ",
        "16plkw9",
        "1p2gdwpf",
        "a12uEL5L", // mixed case
        "a12uel5m", // last checksum character changed
        "",
    };
    for (const auto& text : cases) {
        SCOPED_TRACE(text);
        EXPECT_THROW(bech32Decode(text), CryptoError);
    }
}

TEST(Bech32, LongTextsNeedALargerLimit) {
    // LNURL-style payload: 200 bytes of data make a text far over the 90-character limit.
    Bytes payload(200);
    for (std::size_t i = 0; i < payload.size(); ++i)
        payload[i] = static_cast<std::uint8_t>(i * 7);
    const Bytes groups = convertBits(payload, 8, 5, true);
    EXPECT_THROW(bech32Encode("lnurl", groups, Bech32Variant::bech32), CryptoError);
    const std::string text = bech32Encode("lnurl", groups, Bech32Variant::bech32, 2000);
    EXPECT_GT(text.size(), 90u);
    EXPECT_THROW(bech32Decode(text), CryptoError);
    const Bech32Decoded d = bech32Decode(text, 2000);
    EXPECT_EQ(d.hrp, "lnurl");
    EXPECT_EQ(convertBits(d.data, 5, 8, false), payload);
    // The limit is inclusive.
    EXPECT_NO_THROW(bech32Decode(text, text.size()));
    EXPECT_THROW(bech32Decode(text, text.size() - 1), CryptoError);

    std::string upper = text;
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(bech32Decode(upper, 2000).data, d.data);
    std::string flipped = text;
    flipped[150] = flipped[150] == 'q' ? 'p' : 'q';
    EXPECT_THROW(bech32Decode(flipped, 2000), CryptoError);
}

TEST(Bech32, EncodeRejectsBadInput) {
    EXPECT_THROW(bech32Encode("", Bytes{1, 2}, Bech32Variant::bech32), CryptoError);
    EXPECT_THROW(bech32Encode("b c", Bytes{1, 2}, Bech32Variant::bech32), CryptoError);
    EXPECT_THROW(bech32Encode("bc", Bytes{1, 32}, Bech32Variant::bech32), CryptoError);
    // Upper case in the prefix is emitted in lower case, where the checksum is defined.
    EXPECT_EQ(bech32Encode("A", {}, Bech32Variant::bech32), "a12uel5l");
}

TEST(ConvertBits, RegroupsAndChecksPadding) {
    EXPECT_EQ(convertBits(Bytes{0xff}, 8, 5, true), (Bytes{31, 28}));
    EXPECT_EQ(convertBits(Bytes{31, 28}, 5, 8, false), (Bytes{0xff}));
    EXPECT_EQ(convertBits({}, 8, 5, true), Bytes{});
    EXPECT_THROW(convertBits(Bytes{31, 29}, 5, 8, false), CryptoError);    // non-zero padding
    EXPECT_THROW(convertBits(Bytes{31, 28, 0}, 5, 8, false), CryptoError); // a whole extra group of padding
    EXPECT_THROW(convertBits(Bytes{32}, 5, 8, true), CryptoError);         // value too wide
    EXPECT_THROW(convertBits(Bytes{1}, 0, 8, true), CryptoError);
    EXPECT_THROW(convertBits(Bytes{1}, 8, 9, true), CryptoError);
}

TEST(SegwitAddress, ValidAddresses) {
    struct Case {
        const char* address;
        const char* hrp;
        const char* scriptPubKey; // OP_n, push length, program
    };
    const Case cases[] = {
        {"BC1QW508D6QEJXTDG4Y5R3ZARVARY0C5XW7KV8F3T4", "bc", "0014751e76e8199196d454941c45d1b3a323f1433bd6"},
        {"tb1qrp33g0q5c5txsp9arysrx4k6zdkfs4nce4xj0gdcccefvpysxf3q0sl5k7", "tb",
         "00201863143c14c5166804bd19203356da136c985678cd4d27a1b8c6329604903262"},
        {"bc1pw508d6qejxtdg4y5r3zarvary0c5xw7kw508d6qejxtdg4y5r3zarvary0c5xw7kt5nd6y", "bc",
         "5128751e76e8199196d454941c45d1b3a323f1433bd6751e76e8199196d454941c45d1b3a323f1433bd6"},
        {"BC1SW50QGDZ25J", "bc", "6002751e"},
        {"bc1zw508d6qejxtdg4y5r3zarvaryvaxxpcs", "bc", "5210751e76e8199196d454941c45d1b3a323"},
        {"tb1qqqqqp399et2xygdj5xreqhjjvcmzhxw4aywxecjdzew6hylgvsesrxh6hy", "tb",
         "0020000000c4a5cad46221b2a187905e5266362b99d5e91c6ce24d165dab93e86433"},
        {"tb1pqqqqp399et2xygdj5xreqhjjvcmzhxw4aywxecjdzew6hylgvsesf3hn0c", "tb",
         "5120000000c4a5cad46221b2a187905e5266362b99d5e91c6ce24d165dab93e86433"},
        {"bc1p0xlxvlhemja6c4dqv22uapctqupfhlxm9h8z3k2e72q4k9hcz7vqzk5jj0", "bc",
         "512079be667ef9dcbbac55a06295ce870b07029bfcdb2dce28d959f2815b16f81798"},
        {"bc1p2wsldez5mud2yam29q22wgfh9439spgduvct83k3pm50fcxa5dps59h4z5", "bc",
         "512053a1f6e454df1aa2776a2814a721372d6258050de330b3c6d10ee8f4e0dda343"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        const Bytes script = fromHex(c.scriptPubKey);
        const int version = script[0] == 0 ? 0 : script[0] - 0x50;
        const Bytes program(script.begin() + 2, script.end());
        const SegwitAddress decoded = segwitAddressDecode(c.hrp, c.address);
        EXPECT_EQ(decoded.witnessVersion, version);
        EXPECT_EQ(decoded.program, program);
        std::string lower(c.address);
        for (char& ch : lower)
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        EXPECT_EQ(segwitAddressEncode(c.hrp, version, program), lower);
    }
}

TEST(SegwitAddress, InvalidAddressesThrow) {
    const std::pair<const char*, const char*> cases[] = {
        {"bc", "tc1qw508d6qejxtdg4y5r3zarvary0c5xw7kg3g4ty"}, // wrong network prefix
        {"bc", "bc1qw508d6qejxtdg4y5r3zarvary0c5xw7kv8f3t5"}, // bad checksum
        {"bc", "BC13W508D6QEJXTDG4Y5R3ZARVARY0C5XW7KN40WF2"}, // witness version 17
        {"bc", "bc1rw5uspcuh"},                               // program of 1 byte
        {"bc", "bc10w508d6qejxtdg4y5r3zarvary0c5xw7kw508d6qejxtdg4y5r3zarvary0c5xw7kw5rljs90"}, // 41 bytes
        {"bc", "BC1QR508D6QEJXTDG4Y5R3ZARVARYV98GJ9P"},                           // version 0 with 16 bytes
        {"tb", "tb1qrp33g0q5c5txsp9arysrx4k6zdkfs4nce4xj0gdcccefvpysxf3q0sL5k7"}, // mixed case
        {"bc", "bc1zw508d6qejxtdg4y5r3zarvaryvqyzf3du"}, // more than 4 bits of padding
        {"tb", "tb1qrp33g0q5c5txsp9arysrx4k6zdkfs4nce4xj0gdcccefvpysxf3pjxtptv"}, // non-zero padding
        {"bc", "bc1gmk9yu"},                                                      // no data at all
        {"tb", "tc1p0xlxvlhemja6c4dqv22uapctqupfhlxm9h8z3k2e72q4k9hcz7vq5zuyut"},
        {"bc", "bc1p0xlxvlhemja6c4dqv22uapctqupfhlxm9h8z3k2e72q4k9hcz7vqh2y7hd"}, // v1 with Bech32
        {"tb", "tb1z0xlxvlhemja6c4dqv22uapctqupfhlxm9h8z3k2e72q4k9hcz7vqglt7rf"}, // v2 with Bech32
        {"bc", "BC1S0XLXVLHEMJA6C4DQV22UAPCTQUPFHLXM9H8Z3K2E72Q4K9HCZ7VQ54WELL"}, // v16 with Bech32
        {"bc", "bc1qw508d6qejxtdg4y5r3zarvary0c5xw7kemeawh"},                     // v0 with Bech32m
        {"tb", "tb1q0xlxvlhemja6c4dqv22uapctqupfhlxm9h8z3k2e72q4k9hcz7vq24jc47"}, // v0 with Bech32m
        {"bc", "bc1p38j9r5y49hruaue7wxjce0updqjuyyx0kh56v8s25huc6995vvpql3jow4"}, // 'o' in the checksum
        {"bc", "BC130XLXVLHEMJA6C4DQV22UAPCTQUPFHLXM9H8Z3K2E72Q4K9HCZ7VQ7ZWS8R"}, // witness version 17
        {"bc", "bc1pw5dgrnzv"},                                                   // program of 1 byte
        {"bc", "bc1p0xlxvlhemja6c4dqv22uapctqupfhlxm9h8z3k2e72q4k9hcz7v8n0nx0muaewav253zgeav"}, // 41 bytes
        {"tb", "tb1p0xlxvlhemja6c4dqv22uapctqupfhlxm9h8z3k2e72q4k9hcz7vq47Zagq"},               // mixed case
        {"bc", "bc1p0xlxvlhemja6c4dqv22uapctqupfhlxm9h8z3k2e72q4k9hcz7v07qwwzcrf"}, // padding over 4 bits
        {"tb", "tb1p0xlxvlhemja6c4dqv22uapctqupfhlxm9h8z3k2e72q4k9hcz7vpggkg4j"},   // non-zero padding
        {"bc", "bc1qar0srrr7xfkvy5l643lydnw9re59gtzzwf5mdq"
               "x"}, // valid address with a character added
        {"bc", ""},
    };
    for (const auto& [hrp, address] : cases) {
        SCOPED_TRACE(address);
        EXPECT_THROW(segwitAddressDecode(hrp, address), CryptoError);
    }
}

TEST(SegwitAddress, EncodeEnforcesWitnessRules) {
    const Bytes p20(20, 0x11);
    EXPECT_THROW(segwitAddressEncode("bc", 0, Bytes(16, 1)), CryptoError);
    EXPECT_THROW(segwitAddressEncode("bc", 1, Bytes(1, 1)), CryptoError);
    EXPECT_THROW(segwitAddressEncode("bc", 1, Bytes(41, 1)), CryptoError);
    EXPECT_THROW(segwitAddressEncode("bc", 17, p20), CryptoError);
    EXPECT_THROW(segwitAddressEncode("bc", -1, p20), CryptoError);
    // Version 0 is Bech32, later versions Bech32m.
    EXPECT_EQ(bech32Decode(segwitAddressEncode("bc", 0, p20)).variant, Bech32Variant::bech32);
    EXPECT_EQ(bech32Decode(segwitAddressEncode("bc", 16, Bytes(2, 1))).variant, Bech32Variant::bech32m);
}

// The encoder regroups a program into five-bit groups itself; every length and version it takes must
// give what the general regrouping gives, and decode back to the same program.
TEST(SegwitAddress, EncodeRegroupsEveryProgramLengthAsConvertBitsDoes) {
    for (int version : {1, 16}) {
        for (std::size_t size = 2; size <= 40; ++size) {
            Bytes program(size);
            for (std::size_t i = 0; i < size; ++i)
                program[i] = static_cast<std::uint8_t>(0xa5 ^ (i * 37 + size));
            Bytes data{static_cast<std::uint8_t>(version)};
            const Bytes groups = convertBits(program, 8, 5, true);
            data.insert(data.end(), groups.begin(), groups.end());
            const std::string address = segwitAddressEncode("tb", version, program);
            EXPECT_EQ(address, bech32Encode("tb", data, Bech32Variant::bech32m)) << size;
            const SegwitAddress decoded = segwitAddressDecode("tb", address);
            EXPECT_EQ(decoded.witnessVersion, version);
            EXPECT_EQ(decoded.program, program) << size;
        }
    }
}

} // namespace
