#include "qvcommon/bhttp.h"
#include "qvcommon/encoding.h"
#include "qvcommon/ohttp.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace qvcommon;

template <class B> std::string hexOf(const B& bytes) {
    return toHex(ByteView(bytes.data(), bytes.size()));
}

// The complete example of RFC 9458 Appendix A (X25519, HKDF-SHA256, AES-128-GCM).
constexpr const char* kGatewaySecret = "3c168975674b2fa8e465970b79c8dcf09f1c741626480bd4c6162fc5b6a98e1a";
constexpr const char* kKeyConfig =
    "01002031e1f05a740102115220e9af918f738674aec95f54db6e04eb705aae8e79815500080001000100010003";
constexpr const char* kRequest = "00034745540568747470730b6578616d706c652e636f6d012f";
constexpr const char* kEphemeralSecret = "bc51d5e930bda26589890ac7032f70ad12e4ecb37abb1b65b1256c9c48999c73";
constexpr const char* kEncapsulatedRequest = "010020000100014b28f881333e7c164ffc499ad9796f877f4e1051ee6d31bad"
                                             "19dec96c208b4726374e469135906992e1268c594d2a"
                                             "10c695d858c40a026e7965e7d86b83dd440b2c0185204b4d63525";
constexpr const char* kResponse = "0140c8";
constexpr const char* kResponseNonce = "c789e7151fcba46158ca84b04464910d";
constexpr const char* kEncapsulatedResponse =
    "c789e7151fcba46158ca84b04464910d86f9013e404feea014e7be4a441f234f857fbd";

TEST(Ohttp, PublishedExampleOnBothSides) {
    const ohttp::KeyConfig config = ohttp::decodeKeyConfig(fromHex(kKeyConfig));
    EXPECT_EQ(config.keyId, 1);
    EXPECT_EQ(config.kem, hpke::Kem::X25519Sha256);
    EXPECT_EQ(config.publicKey, hpke::publicKeyOf(config.kem, fromHex(kGatewaySecret)));
    ASSERT_EQ(config.algorithms.size(), 2u);
    EXPECT_EQ(toHex(ohttp::encodeKeyConfig(config)), kKeyConfig);

    const ohttp::SymmetricAlgorithm aes{hpke::Kdf::HkdfSha256, hpke::Aead::Aes128Gcm};
    const Bytes ephSecret = fromHex(kEphemeralSecret);
    const hpke::KeyPair eph{toSecure(ephSecret), hpke::publicKeyOf(config.kem, ephSecret)};
    const ohttp::ClientExchange client(config, aes, fromHex(kRequest), &eph);
    EXPECT_EQ(toHex(client.encapsulatedRequest()), kEncapsulatedRequest);

    const ohttp::GatewayExchange gateway(config, fromHex(kGatewaySecret), client.encapsulatedRequest());
    EXPECT_EQ(hexOf(gateway.request()), kRequest);
    const bhttp::Request request = bhttp::decodeRequest(gateway.request());
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.authority, "example.com");
    EXPECT_EQ(request.path, "/");

    const Bytes sealed = gateway.sealResponse(fromHex(kResponse), fromHex(kResponseNonce));
    EXPECT_EQ(toHex(sealed), kEncapsulatedResponse);
    const SecureBytes opened = client.openResponse(sealed);
    EXPECT_EQ(hexOf(opened), kResponse);
    EXPECT_EQ(bhttp::decodeResponse(opened).status, 200u);
}

TEST(Ohttp, Secp256k1ChaChaRoundTripAndRefusals) {
    const hpke::KeyPair gatewayKey = hpke::generateKeyPair(hpke::Kem::Secp256k1Sha256);
    const ohttp::KeyConfig config{7, hpke::Kem::Secp256k1Sha256, gatewayKey.publicKey, {{}}};
    const Bytes list = ohttp::encodeKeyConfigs({config});
    ASSERT_EQ(ohttp::decodeKeyConfigs(list), std::vector<ohttp::KeyConfig>{config});

    const ohttp::ClientExchange client(config, {}, toBytes("inner request"));
    EXPECT_EQ(client.encapsulatedRequest().size(), 7u + 65u + 13u + 16u);
    const ohttp::GatewayExchange gateway(config, gatewayKey.privateKey, client.encapsulatedRequest());
    EXPECT_EQ(gateway.request(), toSecure(toBytes("inner request")));
    Bytes answer = gateway.sealResponse(toBytes("inner response"));
    EXPECT_EQ(client.openResponse(answer), toSecure(toBytes("inner response")));
    answer[40] ^= 1;
    EXPECT_THROW(client.openResponse(answer), CryptoError);

    // A request to another key id, or with a flipped byte, is refused by the gateway.
    Bytes wrongKey = client.encapsulatedRequest();
    wrongKey[0] = 8;
    EXPECT_THROW(ohttp::GatewayExchange(config, gatewayKey.privateKey, wrongKey), CryptoError);
    Bytes tampered = client.encapsulatedRequest();
    tampered.back() ^= 1;
    EXPECT_THROW(ohttp::GatewayExchange(config, gatewayKey.privateKey, tampered), CryptoError);
    // An algorithm the configuration does not list is not used.
    EXPECT_THROW(ohttp::ClientExchange(config, {hpke::Kdf::HkdfSha256, hpke::Aead::Aes128Gcm}, toBytes("x")),
                 CryptoError);
    // A damaged list is discarded whole.
    Bytes damaged = list;
    damaged.push_back(0);
    EXPECT_THROW(ohttp::decodeKeyConfigs(damaged), CryptoError);
    EXPECT_THROW(ohttp::decodeKeyConfigs({}), CryptoError);
}

// RFC 9292 section 5: the sample request in both framings and the two sample responses.
constexpr const char* kKnownRequest =
    "0003474554056874747073000a2f68656c6c6f2e747874406c0a757365722d6167656e74346375726c2f372e31362e33206c6962"
    "6375726c2f372e31362e33204f70656e53534c2f302e392e376c207a6c69622f312e322e3304686f73740f7777772e6578616d70"
    "6c652e636f6d0f6163636570742d6c616e677561676506656e2c206d690000";
constexpr const char* kIndeterminateRequest =
    "0203474554056874747073000a2f68656c6c6f2e7478740a757365722d6167656e74346375726c2f372e31362e33206c69626375"
    "726c2f372e31362e33204f70656e53534c2f302e392e376c207a6c69622f312e322e3304686f73740f7777772e6578616d706c65"
    "2e636f6d0f6163636570742d6c616e677561676506656e2c206d6900000000000000000000000000";
constexpr const char* kIndeterminateResponse =
    "0340660772756e6e696e670a22736c65657020313522004067046c696e6b233c2f7374796c652e6373733e3b2072656c3d707265"
    "6c6f61643b2061733d7374796c65046c696e6b243c2f7363726970742e6a733e3b2072656c3d7072656c6f61643b2061733d7363"
    "726970740040c804646174651d4d6f6e2c203237204a756c20323030392031323a32383a353320474d5406736572766572064170"
    "616368650d6c6173742d6d6f6469666965641d5765642c203232204a756c20323030392031393a31353a353620474d5404657461"
    "671422333461613338372d642d3135363865623030220d6163636570742d72616e6765730562797465730e636f6e74656e742d6c"
    "656e67746802353104766172790f4163636570742d456e636f64696e670c636f6e74656e742d747970650a746578742f706c6169"
    "6e003348656c6c6f20576f726c6421204d7920636f6e74656e7420696e636c75646573206120747261696c696e672043524c462e"
    "0d0a0000";
constexpr const char* kKnownChunkedResponse =
    "0140c8001d5468697320636f6e74656e7420636f6e7461696e732043524c462e0d0a0d07747261696c65720474657874";

const bhttp::Fields kSampleHeaders = {
    {"user-agent", "curl/7.16.3 libcurl/7.16.3 OpenSSL/0.9.7l zlib/1.2.3"},
    {"host", "www.example.com"},
    {"accept-language", "en, mi"},
};

TEST(BinaryHttp, PublishedRequestInBothFramings) {
    for (const char* encoded : {kKnownRequest, kIndeterminateRequest}) {
        const bhttp::Request r = bhttp::decodeRequest(fromHex(encoded));
        EXPECT_EQ(r.method, "GET");
        EXPECT_EQ(r.scheme, "https");
        EXPECT_EQ(r.authority, "");
        EXPECT_EQ(r.path, "/hello.txt");
        EXPECT_EQ(r.headers, kSampleHeaders);
        EXPECT_TRUE(r.content.empty());
        EXPECT_TRUE(r.trailers.empty());
    }
    const bhttp::Request r = bhttp::decodeRequest(fromHex(kKnownRequest));
    EXPECT_EQ(toHex(bhttp::encodeRequest(r)), kKnownRequest);
    // The last two bytes (empty content and trailers) may be cut off without changing the meaning.
    const std::string cut(kKnownRequest, std::string(kKnownRequest).size() - 4);
    EXPECT_EQ(bhttp::decodeRequest(fromHex(cut)).headers, kSampleHeaders);
    // Padded to a fixed size, as the payjoin directory's messages are.
    const Bytes padded = bhttp::encodeRequest(r, 8104);
    EXPECT_EQ(padded.size(), 8104u);
    EXPECT_EQ(bhttp::decodeRequest(padded).path, "/hello.txt");
}

TEST(BinaryHttp, PublishedResponses) {
    const bhttp::Response r = bhttp::decodeResponse(fromHex(kIndeterminateResponse));
    ASSERT_EQ(r.informational.size(), 2u);
    EXPECT_EQ(r.informational[0].status, 102u);
    EXPECT_EQ(r.informational[0].headers, (bhttp::Fields{{"running", "\"sleep 15\""}}));
    EXPECT_EQ(r.informational[1].status, 103u);
    EXPECT_EQ(r.informational[1].headers.size(), 2u);
    EXPECT_EQ(r.status, 200u);
    EXPECT_EQ(r.headers.size(), 8u);
    EXPECT_EQ(bhttp::fieldValue(r.headers, "Content-Type"), "text/plain");
    EXPECT_EQ(std::string(r.content.begin(), r.content.end()),
              "Hello World! My content includes a trailing CRLF.\r\n");
    // Written back in the known-length form, it reads the same.
    const bhttp::Response again = bhttp::decodeResponse(bhttp::encodeResponse(r));
    EXPECT_EQ(again.informational[1].headers, r.informational[1].headers);
    EXPECT_EQ(again.headers, r.headers);
    EXPECT_EQ(again.content, r.content);

    const bhttp::Response chunked = bhttp::decodeResponse(fromHex(kKnownChunkedResponse));
    EXPECT_EQ(chunked.status, 200u);
    EXPECT_EQ(std::string(chunked.content.begin(), chunked.content.end()), "This content contains CRLF.\r\n");
    EXPECT_EQ(chunked.trailers, (bhttp::Fields{{"trailer", "text"}}));
    EXPECT_EQ(toHex(bhttp::encodeResponse(chunked)), kKnownChunkedResponse);
}

TEST(BinaryHttp, MalformedMessagesAreRefused) {
    const std::vector<std::string> bad = {
        "",                       // nothing
        "04",                     // unknown framing
        "01",                     // no status
        "0140",                   // truncated integer
        "0140c80005",             // header section longer than the message
        "0003474554",             // truncated control data
        "000347455400000004",     // header section runs out
        "0003474554000000030141", // field name in upper case
        "01406400",               // status 100 then nothing: no final status
    };
    for (const auto& b : bad) {
        SCOPED_TRACE(b);
        const Bytes bytes = fromHex(b);
        EXPECT_THROW(
            {
                if (!b.empty() && (b[1] == '1' || b[1] == '3'))
                    bhttp::decodeResponse(bytes);
                else
                    bhttp::decodeRequest(bytes);
            },
            CryptoError);
    }
}

} // namespace
