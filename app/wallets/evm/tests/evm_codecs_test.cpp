#include "qvcommon/abi.h"
#include "qvcommon/encoding.h"
#include "qvcommon/hash.h"
#include "wallets/evm/utils/evm_address.h"
#include "wallets/evm/utils/evm_signer.h"
#include "wallets/evm/utils/evm_transaction.h"
#include "wallets/evm/utils/personal_message.h"
#include "wallets/evm/utils/rlp.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace qv;
using namespace qv::evmchain;
using qvcommon::fromHex;
using qvcommon::toHex;

namespace {

QJsonObject signingFixtures() {
    QFile file(QStringLiteral(QV_TESTS_DIR "/fixtures/evm/signing_fixtures.json"));
    if (!file.open(QIODevice::ReadOnly))
        ADD_FAILURE() << "the signing fixtures are missing";
    return QJsonDocument::fromJson(file.readAll()).object();
}

std::string str(const QJsonValue& v) {
    return v.toString().toStdString();
}

Quantity quantity(const QJsonValue& v) {
    return Quantity(str(v));
}

Bytes hexBytes(const QJsonValue& v) {
    return fromHex(str(v));
}

Bytes reencoded(const rlp::Item& item) {
    if (!item.isList)
        return rlp::encodeString(item.bytes);
    std::vector<Bytes> parts;
    for (const auto& i : item.items)
        parts.push_back(reencoded(i));
    return rlp::encodeList(parts);
}

} // namespace

TEST(Rlp, EncodesThePublishedExamples) {
    using rlp::encodeInteger;
    using rlp::encodeList;
    using rlp::encodeString;
    auto s = [](const char* text) { return encodeString(qvcommon::view(text)); };
    std::string lorem = "Lorem ipsum dolor sit amet, consectetur adipisicing elit";
    Bytes empty = encodeList({});
    Bytes three = encodeList({empty, encodeList({empty}), encodeList({empty, encodeList({empty})})});
    struct Case {
        const char* name;
        Bytes encoded;
        std::string hex;
    };
    std::vector<Case> cases = {
        {"dog", s("dog"), "83646f67"},
        {"cat dog", encodeList({s("cat"), s("dog")}), "c88363617483646f67"},
        {"empty string", s(""), "80"},
        {"empty list", empty, "c0"},
        {"zero", encodeInteger(0), "80"},
        {"byte 0", encodeString(Bytes{0}), "00"},
        {"byte 0x0f", encodeString(Bytes{0x0f}), "0f"},
        {"1024", encodeInteger(1024), "820400"},
        {"three", three, "c7c0c1c0c3c0c1c0"},
        {"lorem", encodeString(qvcommon::view(lorem)), "b838" + toHex(qvcommon::view(lorem))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(toHex(c.encoded), c.hex);
        EXPECT_EQ(reencoded(rlp::decode(c.encoded)), c.encoded);
    }
    rlp::Item decoded = rlp::decode(three);
    ASSERT_TRUE(decoded.isList);
    ASSERT_EQ(decoded.items.size(), 3u);
    EXPECT_EQ(decoded.items[2].items[1].items.size(), 1u);
    EXPECT_EQ(rlp::decode(fromHex("b838" + toHex(qvcommon::view(lorem)))).bytes, qvcommon::toBytes(lorem));
}

TEST(Rlp, DecoderRefusesMalformedInputWithItsText) {
    struct Case {
        std::string hex;
        const char* text; // nullptr: a range error
    };
    std::vector<Case> cases = {
        {"8105", "invalid RLP encoding: invalid prefix, single byte < 0x80 are not prefixed"},
        {"b8050102030405", "invalid RLP: expected string length to be greater than 55"},
        {"b8", "invalid RLP: not enough bytes for string length"},
        {"b90001" + std::string(2, '0'), "invalid RLP: extra zeros"},
        {"f80500000000", "invalid RLP: encoded list too short"},
        {"f840" + std::string(2 * 56, '0'), "invalid RLP: total length is larger than the data"},
        {"8080", "invalid RLP: remainder must be zero"},
        {"83646f", nullptr},
        {"c3646f", nullptr},
        {"c28363", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hex);
        Bytes input = fromHex(c.hex);
        if (c.text) {
            try {
                rlp::decode(input);
                ADD_FAILURE() << "decoded";
            } catch (const rlp::RlpDecodeException& e) {
                EXPECT_STREQ(e.what(), c.text);
            }
        } else {
            EXPECT_THROW(rlp::decode(input), std::out_of_range);
        }
    }
    EXPECT_EQ(rlp::decode(fromHex("80")).bytes, Bytes{});
    // A run of list prefixes deeper than any transaction is refused, not recursed into.
    Bytes deep = rlp::encodeList({});
    for (int i = 0; i < 200; ++i)
        deep = rlp::encodeList({deep});
    EXPECT_THROW(rlp::decode(deep), rlp::RlpDecodeException);
}

TEST(EvmTransaction, SignsThePublishedReplayProtectedExample) {
    EvmTransaction tx;
    tx.chainId = 1;
    tx.nonce = 9;
    tx.gasPrice = Quantity(20000000000ULL);
    tx.gasLimit = 21000;
    tx.to = fromHex("3535353535353535353535353535353535353535");
    tx.value = Quantity("1000000000000000000");
    EXPECT_EQ(toHex(signingPayload(tx)),
              "ec098504a817c800825208943535353535353535353535353535353535353535880de0b6b3a764000080018080");
    EXPECT_EQ(toHex(qvcommon::keccak256(signingPayload(tx))),
              "daf5a779ae972f972197303d7b574746c7ef83eadac0f2791ad23db92e4c8e53");
    EvmKeySigner key46(fromHex("4646464646464646464646464646464646464646464646464646464646464646"));
    EXPECT_EQ(
        toHex(signTransaction(tx, key46)),
        "f86c098504a817c800825208943535353535353535353535353535353535353535880de0b6b3a76400008025a028ef61"
        "340bd939bc2195fe537567866003e1a15d3c71ff63e1590620aa636276a067cbe9d8997f761aecb703304b3800ccf555"
        "c9f3dc64214b297fb1966a3b6d83");
}

// Every transaction the reference library signed, of both forms and on several chains, comes out the
// same byte for byte (signatures are deterministic in both).
TEST(EvmTransaction, MatchesTheReferenceSignaturesOfBothForms) {
    QJsonArray txs = signingFixtures()[QStringLiteral("transactions")].toArray();
    ASSERT_GE(txs.size(), 12);
    for (const auto& value : txs) {
        QJsonObject f = value.toObject();
        SCOPED_TRACE(str(f[QStringLiteral("signed")]));
        EvmTransaction tx;
        tx.chainId = static_cast<std::uint64_t>(f[QStringLiteral("chainId")].toInteger());
        tx.nonce = f[QStringLiteral("nonce")].toInteger();
        tx.gasLimit = quantity(f[QStringLiteral("gasLimit")]);
        if (f[QStringLiteral("type")].toInt() == 2) {
            tx.maxFeePerGas = quantity(f[QStringLiteral("maxFeePerGas")]);
            tx.maxPriorityFeePerGas = quantity(f[QStringLiteral("maxPriorityFeePerGas")]);
        } else {
            tx.gasPrice = quantity(f[QStringLiteral("gasPrice")]);
        }
        tx.to = hexBytes(f[QStringLiteral("to")]);
        tx.value = quantity(f[QStringLiteral("value")]);
        tx.data = hexBytes(f[QStringLiteral("data")]);
        EvmKeySigner signer(hexBytes(f[QStringLiteral("key")]));

        EXPECT_EQ("0x" + toHex(signingPayload(tx)), str(f[QStringLiteral("unsigned")]));
        Bytes signedBytes = signTransaction(tx, signer);
        if (tx.isEip1559())
            signedBytes.insert(signedBytes.begin(), 0x02);
        EXPECT_EQ("0x" + toHex(signedBytes), str(f[QStringLiteral("signed")]));
        EXPECT_EQ("0x" + toHex(qvcommon::keccak256(signedBytes)), str(f[QStringLiteral("hash")]));
        // The legacy form decodes back to nine fields with v = chain id * 2 + 35 or 36.
        if (!tx.isEip1559()) {
            rlp::Item decoded = rlp::decode(signedBytes);
            ASSERT_EQ(decoded.items.size(), 9u);
            Quantity v;
            boost::multiprecision::import_bits(v, decoded.items[6].bytes.begin(),
                                               decoded.items[6].bytes.end(), 8);
            EXPECT_TRUE(v == tx.chainId * 2 + 35 || v == tx.chainId * 2 + 36);
        }
    }
}

TEST(EvmTransaction, FillsTheDefaultTipAndRefusesWhatCannotBeSigned) {
    EvmTransaction tx;
    tx.maxFeePerGas = Quantity(5000000000ULL);
    tx.gasLimit = 21000;
    tx.to = Bytes(20, 0x11);
    rlp::Item fields = rlp::decode(ByteView(signingPayload(tx)).subspan(1));
    EXPECT_EQ(toHex(fields.items[2].bytes), "3b9aca00"); // 1 gwei
    EXPECT_EQ(fields.items.size(), 9u);                  // with the empty access list

    EvmTransaction noFee;
    noFee.to = Bytes(20, 0x11);
    EXPECT_THROW(signingPayload(noFee), std::invalid_argument);
    EvmTransaction badTo = tx;
    badTo.to = Bytes(19, 0x11);
    EXPECT_THROW(signingPayload(badTo), std::invalid_argument);
    EXPECT_THROW(EvmKeySigner(Bytes(32, 0)), qvcommon::CryptoError);
}

TEST(EvmAddress, ChecksumCaseOfThePublishedAndReferenceAddresses) {
    std::vector<std::string> published = {
        "0x52908400098527886E0F7030069857D2E4169EE7", "0x8617E340B3D01FA5F11F306F4090FD50E238070D",
        "0xde709f2102306220921060314715629080e2fb77", "0x27b1fdb04752bbc536007a920d24acb045561c26",
        "0x5aAeb6053F3E94C9b9A09f33669435E7Ef1BeAed", "0xfB6916095ca1df60bB79Ce92cE3Ea74c37c5d359",
        "0xdbF03B407c01E7cD3CBea99509d93f8DDDC8C6FB", "0xD1220A0cf47c7B9Be7A2E6BA89F429762e7b9aDb"};
    for (const auto& a : published) {
        SCOPED_TRACE(a);
        auto bytes = parseAddress(a);
        ASSERT_TRUE(bytes);
        EXPECT_EQ(toChecksumAddress(*bytes), a);
    }
    for (const auto& value : signingFixtures()[QStringLiteral("addresses")].toArray()) {
        QJsonObject f = value.toObject();
        std::string expected = str(f[QStringLiteral("address")]);
        if (f[QStringLiteral("key")].isString()) {
            EXPECT_EQ(toChecksumAddress(EvmKeySigner(hexBytes(f[QStringLiteral("key")])).address()),
                      expected);
        }
        EXPECT_EQ(toChecksumAddress(*parseAddress(expected)), expected);
    }
    // One digit's case flipped breaks the checksum; wrong lengths and non-hex digits are no address.
    for (const char* bad :
         {"0x5aaeb6053F3E94C9b9A09f33669435E7Ef1BeAed", "0x5aAeb6053F3E94C9b9A09f33669435E7Ef1BeAe",
          "0x5aAeb6053F3E94C9b9A09f33669435E7Ef1BeAedd", "0xgaAeb6053F3E94C9b9A09f33669435E7Ef1BeAed", ""}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(parseAddress(bad));
    }
    EXPECT_TRUE(parseAddress("5AAEB6053F3E94C9B9A09F33669435E7EF1BEAED"));
}

TEST(PersonalMessage, SignsAsTheReferenceAndVerifiesEitherParityForm) {
    for (const auto& value : signingFixtures()[QStringLiteral("messages")].toArray()) {
        QJsonObject f = value.toObject();
        Bytes message = hexBytes(f[QStringLiteral("message")]);
        std::string reference = str(f[QStringLiteral("signature")]).substr(2);
        std::string address = str(f[QStringLiteral("address")]);
        SCOPED_TRACE(reference);
        EvmKeySigner signer(hexBytes(f[QStringLiteral("key")]));
        EXPECT_EQ(toHex(signer.signPersonalMessage(message)), reference);

        std::string lowV = reference.substr(0, 128) + (reference.substr(128) == "1b" ? "00" : "01");
        struct Case {
            std::string signature;
            std::string address;
            bool valid;
        };
        Bytes other = message;
        other.push_back('!');
        std::vector<Case> cases = {
            {reference, address, true},
            {"  0x" + reference + "\n", "  " + address + " ", true},
            {lowV, address, true},
            {reference.substr(0, 128), address, false},
            {reference, "", false},
            {reference, "0x0000000000000000000000000000000000000001", false},
            {reference.substr(0, 128) + "1d", address, false},
            {"zz" + reference.substr(2), address, false},
        };
        for (const auto& c : cases)
            EXPECT_EQ(verifyPersonalMessage(message, c.signature, c.address), c.valid) << c.signature;
        EXPECT_FALSE(verifyPersonalMessage(other, reference, address));
    }
}

// The ABI codec reads and rewrites what the reference library encoded.
TEST(EvmAbi, DecodesAndReencodesTheReferenceEncodings) {
    for (const auto& value : signingFixtures()[QStringLiteral("abi")].toArray()) {
        QJsonObject f = value.toObject();
        std::vector<qvcommon::abi::Type> types;
        for (const auto& t : f[QStringLiteral("types")].toArray())
            types.push_back(qvcommon::abi::Type::parse(t.toString().toStdString()));
        Bytes encoded = hexBytes(f[QStringLiteral("encoded")]);
        SCOPED_TRACE(str(f[QStringLiteral("encoded")]));
        EXPECT_EQ(qvcommon::abi::encode(types, qvcommon::abi::decode(types, encoded)), encoded);
    }
}
