#include "qvcommon/abi.h"
#include "qvcommon/encoding.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace qvcommon;
using namespace qvcommon::abi;

namespace {

Value u(long long v) {
    return Value::integer(Integer(v));
}
Value txt(const char* s) {
    return Value::text(s);
}
Value raw(const char* s) {
    return Value::bytes(toBytes(s));
}

std::string joined(std::initializer_list<const char*> words) {
    std::string out;
    for (const char* w : words)
        out += w;
    return out;
}

struct CallCase {
    const char* name;
    const char* signature;
    std::vector<Value> arguments;
    std::string hex;
};

} // namespace

// The worked examples of the ABI's own description, encoded and decoded back.
TEST(AbiCodec, EncodesAndDecodesThePublishedExamples) {
    const std::string zero = "0000000000000000000000000000000000000000000000000000000000000000";
    std::vector<CallCase> cases = {
        {"static",
         "baz(uint32,bool)",
         {u(69), Value::boolean(true)},
         "cdcd77c00000000000000000000000000000000000000000000000000000000000000045000000000000000000000000000"
         "0000000"
         "000000000000000000000000000001"},
        {"fixed array of bytes3",
         "bar(bytes3[2])",
         {Value::list({raw("abc"), raw("def")})},
         "fce353f66162630000000000000000000000000000000000000000000000000000000000646566000000000000000000000"
         "0000000"
         "000000000000000000000000000000"},
        {"dynamic members",
         "sam(bytes,bool,uint256[])",
         {raw("dave"), Value::boolean(true), Value::list({u(1), u(2), u(3)})},
         "a5643bf20000000000000000000000000000000000000000000000000000000000000060000000000000000000000000000"
         "0"
         "00000000000000000000000000000000000100000000000000000000000000000000000000000000000000000000000000a"
         "0"
         "000000000000000000000000000000000000000000000000000000000000000464617665000000000000000000000000000"
         "0"
         "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000030000000"
         "0"
         "000000000000000000000000000000000000000000000000000000010000000000000000000000000000000000000000000"
         "0"
         "000000000000000000020000000000000000000000000000000000000000000000000000000000000003"},
        {"mixed",
         "f(uint256,uint32[],bytes10,bytes)",
         {u(0x123), Value::list({u(0x456), u(0x789)}), raw("1234567890"), raw("Hello, world!")},
         joined({"8be65246", "0000000000000000000000000000000000000000000000000000000000000123",
                 "0000000000000000000000000000000000000000000000000000000000000080",
                 "3132333435363738393000000000000000000000000000000000000000000000",
                 "00000000000000000000000000000000000000000000000000000000000000e0",
                 "0000000000000000000000000000000000000000000000000000000000000002",
                 "0000000000000000000000000000000000000000000000000000000000000456",
                 "0000000000000000000000000000000000000000000000000000000000000789",
                 "000000000000000000000000000000000000000000000000000000000000000d",
                 "48656c6c6f2c20776f726c642100000000000000000000000000000000000000"})},
        {"nested dynamic arrays",
         "g(uint256[][],string[])",
         {Value::list({Value::list({u(1), u(2)}), Value::list({u(3)})}),
          Value::list({txt("one"), txt("two"), txt("three")})},
         joined({"2289b18c",
                 "0000000000000000000000000000000000000000000000000000000000000040",
                 "0000000000000000000000000000000000000000000000000000000000000140",
                 "0000000000000000000000000000000000000000000000000000000000000002",
                 "0000000000000000000000000000000000000000000000000000000000000040",
                 "00000000000000000000000000000000000000000000000000000000000000a0",
                 "0000000000000000000000000000000000000000000000000000000000000002",
                 "0000000000000000000000000000000000000000000000000000000000000001",
                 "0000000000000000000000000000000000000000000000000000000000000002",
                 "0000000000000000000000000000000000000000000000000000000000000001",
                 "0000000000000000000000000000000000000000000000000000000000000003",
                 "0000000000000000000000000000000000000000000000000000000000000003",
                 "0000000000000000000000000000000000000000000000000000000000000060",
                 "00000000000000000000000000000000000000000000000000000000000000a0",
                 "00000000000000000000000000000000000000000000000000000000000000e0",
                 "0000000000000000000000000000000000000000000000000000000000000003",
                 "6f6e650000000000000000000000000000000000000000000000000000000000",
                 "0000000000000000000000000000000000000000000000000000000000000003",
                 "74776f0000000000000000000000000000000000000000000000000000000000",
                 "0000000000000000000000000000000000000000000000000000000000000005",
                 "7468726565000000000000000000000000000000000000000000000000000000"})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes call = encodeCall(c.signature, c.arguments);
        EXPECT_EQ(toHex(call), c.hex);
        std::string_view sig = c.signature;
        auto types = Type::parseList(sig.substr(sig.find('(')));
        auto back = decode(types, ByteView(call).subspan(4));
        EXPECT_EQ(toHex(encode(types, back)), c.hex.substr(8));
    }
}

TEST(AbiCodec, SignedIntegersAddressesAndTuplesRoundTrip) {
    auto types = Type::parseList("(int8,int256,address,(uint256,string)[],bytes32)");
    Bytes b32(32, 0xab);
    std::vector<Value> values = {
        u(-1), Value::integer(-(Integer(1) << 255)),
        Value::address("0xA0b86991c6218b36c1d19D4a2e9Eb0cE3606eB48"),
        Value::list({Value::list({u(7), txt("seven")}), Value::list({u(8), txt("")})}), Value::bytes(b32)};
    Bytes data = encode(types, values);
    // int8 -1 is sign-extended over the whole word.
    EXPECT_EQ(toHex(ByteView(data).subspan(0, 32)), std::string(64, 'f'));
    auto back = decode(types, data);
    EXPECT_EQ(back[0].asInteger(), -1);
    EXPECT_EQ(back[1].asInteger(), -(Integer(1) << 255));
    EXPECT_EQ(toHex(back[2].asBytes()), "a0b86991c6218b36c1d19d4a2e9eb0ce3606eb48");
    ASSERT_EQ(back[3].asList().size(), 2u);
    EXPECT_EQ(back[3].asList()[0].asList()[1].asText(), "seven");
    EXPECT_EQ(back[3].asList()[1].asList()[0].asInteger(), 8);
    EXPECT_EQ(back[4].asBytes(), b32);
    EXPECT_EQ(Type::parse("(uint,int,bytes,bool[3])[]").canonical(), "(uint256,int256,bytes,bool[3])[]");
}

TEST(AbiCodec, RefusesValuesOutsideTheirType) {
    struct Case {
        const char* type;
        Value value;
    };
    std::vector<Case> cases = {
        {"uint8", u(256)},
        {"uint256", u(-1)},
        {"int8", u(128)},
        {"int8", u(-129)},
        {"bytes3", raw("ab")},
        {"bool", u(1)},
        {"uint8[2]", Value::list({u(1)})},
        {"address", raw("short")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_THROW(encode({Type::parse(c.type)}, {c.value}), AbiError);
    }
    for (const char* bad :
         {"uint7", "uint264", "bytes33", "bytes0", "int", "(uint256", "uint256[0]", "foo", "uint256[]x"}) {
        SCOPED_TRACE(bad);
        if (std::string_view(bad) == "int")
            EXPECT_NO_THROW(Type::parse(bad));
        else
            EXPECT_THROW(Type::parse(bad), AbiError);
    }
}

// Answers of a node are hostile: offsets, lengths and counts beyond the data and values that do not fit
// their type fail cleanly instead of reading out of bounds or allocating what the data cannot hold.
TEST(AbiCodec, RefusesHostileData) {
    auto word = [](const char* hexTail) {
        std::string h(64 - std::strlen(hexTail), '0');
        return h + hexTail;
    };
    struct Case {
        const char* name;
        const char* types;
        std::string hex;
    };
    std::vector<Case> cases = {
        {"short word", "(uint256)", std::string(62, '0')},
        {"uint8 too wide", "(uint8)", word("100")},
        {"dirty address", "(address)", "01" + std::string(62, '0')},
        {"bool 2", "(bool)", word("2")},
        {"offset past the end", "(bytes)", word("40")},
        {"length past the end", "(string)", word("20") + word("21") + std::string(64, '0')},
        {"huge count", "(uint256[])", word("20") + word("ffffffffffffffff")},
        {"count larger than the data", "(uint256[])", word("20") + word("3") + word("1") + word("2")},
        {"offset of 2^256-1", "(bytes)", std::string(64, 'f')},
        {"dirty bytes4", "(bytes4)", "11223344" + std::string(54, '0') + "01"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(decode(Type::parseList(c.types), fromHex(c.hex)), AbiError);
    }
    // Arrays of arrays nest no deeper than the bound, whatever the data holds.
    std::string deepType = "uint256";
    for (int i = 0; i < 40; ++i)
        deepType += "[]";
    Type deep = Type::parse(deepType);
    std::string loop = word("20");
    for (int i = 0; i < 40; ++i)
        loop += word("1") + word("20");
    EXPECT_THROW(decode({deep}, fromHex(loop)), AbiError);
}

TEST(AbiCodec, SelectorsOfTheTokenCalls) {
    EXPECT_EQ(toHex(selector("transfer(address,uint256)")), "a9059cbb");
    EXPECT_EQ(toHex(selector("approve(address,uint256)")), "095ea7b3");
    EXPECT_EQ(toHex(selector("balanceOf(address)")), "70a08231");
    EXPECT_EQ(toHex(selector("allowance(address,address)")), "dd62ed3e");
    EXPECT_THROW(encodeCall("transfer", {}), AbiError);
}
