// Signed messages: the prefixed hash (checked against an independent computation), and signatures
// that verify for the address kinds that can carry them, as Base64 and as hex.

#include "wallets/bitcoin/tx/signed_message.h"

#include "qvcommon/encoding.h"
#include "qvcommon/secp256k1.h"

#include <gtest/gtest.h>

namespace {

using namespace qvcommon;
using namespace qv::btc;

const char* const kKey = "1e99423a4ed27608a15a2616a2b0e9e52ced330ac530edcc32c8ffc6a526aedd";

TEST(SignedMessage, HashCoversPrefixLengthAndUtf8Bytes) {
    EXPECT_EQ(toHex(signedMessageHash("Corvane message \xc3\xa9")),
              "4971daf480e4689849dda72182eea6157e271804a4e4a758f159cf9547a7b318");
    // A long message takes the three-byte length form.
    EXPECT_EQ(toHex(signedMessageHash(std::string(300, 'x'))),
              "cfaa374801123c07586b32d81c6a355bb6c2b2fe3c0564c8a91c0edbc6bafdc3");
}

TEST(SignedMessage, SignaturesVerifyForTheirAddressInEveryForm) {
    const Bytes key = fromHex(kKey);
    const Bytes pub = secp256k1::publicKeyFromPrivate(key);
    const Bytes otherPub = secp256k1::publicKeyFromPrivate(fromHex(std::string(63, '0') + "7"));
    struct Case {
        OutputKind kind;
        ScriptDestination (*of)(ByteView);
    };
    const Case cases[] = {
        {OutputKind::p2pkh, p2pkhOfKey}, {OutputKind::p2wpkh, p2wpkhOfKey}, {OutputKind::p2wsh, p2wshOfKey}};
    const Network& net = bitcoinMainnet();
    for (const auto& c : cases) {
        const std::string address = encodeAddress(c.of(pub), net);
        SCOPED_TRACE(address);
        const std::string base64 = signMessageBase64("pay me", key, c.kind);
        const Bytes raw = signMessage("pay me", key, c.kind);
        ASSERT_EQ(raw.size(), 65u);
        EXPECT_TRUE(raw[0] == 31 || raw[0] == 32);
        EXPECT_EQ(decodeMessageSignature(base64), raw);
        EXPECT_TRUE(verifyMessage("pay me", base64, address, net));
        EXPECT_TRUE(verifyMessage("pay me", toHex(raw), address, net));
        EXPECT_TRUE(verifyMessage("pay me", toHex(ByteView(raw).subspan(1)), address, net));
        EXPECT_FALSE(verifyMessage("pay me!", base64, address, net));
        EXPECT_FALSE(verifyMessage("pay me", base64, encodeAddress(c.of(otherPub), net), net));
    }
    // The same key's P2SH and Taproot addresses never verify, and Taproot keys do not sign.
    const std::string base64 = signMessageBase64("pay me", key, OutputKind::p2pkh);
    EXPECT_FALSE(verifyMessage("pay me", base64, encodeAddress(p2shP2wpkhOfKey(pub), net), net));
    EXPECT_FALSE(verifyMessage("pay me", base64, encodeAddress(p2trOfKey(pub), net), net));
    EXPECT_THROW(signMessage("pay me", key, OutputKind::p2tr), UnsupportedOperation);
}

TEST(SignedMessage, MalformedSignatureTextIsAnArgumentError) {
    const std::string address =
        encodeAddress(p2pkhOfKey(secp256k1::publicKeyFromPrivate(fromHex(kKey))), bitcoinMainnet());
    for (const std::string& bad : {std::string(126, 'a'), std::string(132, 'a'), std::string("zz"),
                                  std::string("@@@@="), std::string("AAAA")})
        EXPECT_THROW(verifyMessage("m", bad, address, bitcoinMainnet()), std::invalid_argument) << bad;
}

} // namespace
