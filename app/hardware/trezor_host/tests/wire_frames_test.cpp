#include "hardware/trezor_host/wire/byte_io.h"
#include "hardware/trezor_host/wire/crc32.h"
#include "hardware/trezor_host/wire/trezor_decoder.h"
#include "hardware/trezor_host/wire/trezor_message_type.h"
#include "hardware/trezor_host/wire/trezor_package.h"
#include "hardware/trezor_host/wire/trezor_response.h"
#include "hardware/trezor_host/wire/trezor_transformer.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

using namespace qvtrezor;
using qvcommon::Bytes;

namespace {

Bytes counting(std::size_t size, std::uint8_t start = 1) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(start + i);
    return bytes;
}

// A whole THP frame: header, payload, CRC.
Bytes thpFrame(std::uint8_t control, std::uint16_t channel, const Bytes& payload) {
    ByteWriter writer;
    ThpHeaders{control, channel, static_cast<std::uint16_t>(payload.size() + 4)}.writeTo(writer);
    writer.writeBytes(payload);
    writeCrc32(writer);
    return writer.take();
}

Bytes slice(const Bytes& bytes, std::size_t from, std::size_t count) {
    Bytes out(count, 0);
    for (std::size_t i = 0; i < count && from + i < bytes.size(); ++i)
        out[i] = bytes[from + i];
    return out;
}

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

} // namespace

TEST(TrezorMessageType, EveryMemberRoundTripsItsNumberAndUnknownNumbersFail) {
    const auto types = allMessageTypes();
    ASSERT_EQ(types.size(), 78u);
    std::set<std::uint16_t> numbers;
    for (auto type : types) {
        EXPECT_EQ(messageTypeFromRaw(rawValue(type)), type) << toString(type);
        numbers.insert(rawValue(type));
    }
    EXPECT_EQ(numbers.size(), types.size());

    struct Known {
        long long number;
        TrezorMessageType type;
        const char* text;
    };
    const Known known[] = {
        {0, TrezorMessageType::initialize, "TrezorMessageType.initialize"},
        {3, TrezorMessageType::failure, "TrezorMessageType.failure"},
        {55, TrezorMessageType::getFeatures, "TrezorMessageType.getFeatures"},
        {51, TrezorMessageType::authorizeCoinJoin, "TrezorMessageType.authorizeCoinJoin"},
        {1000, TrezorMessageType::thpCreateNewSession, "TrezorMessageType.thpCreateNewSession"},
        {1041, TrezorMessageType::thpNfcTagTrezor, "TrezorMessageType.thpNfcTagTrezor"},
        {507, TrezorMessageType::moneroTransactionInputViniRequest,
         "TrezorMessageType.moneroTransactionInputViniRequest"},
        {557, TrezorMessageType::moneroLiveRefreshFinalAck, "TrezorMessageType.moneroLiveRefreshFinalAck"},
    };
    for (const auto& k : known) {
        EXPECT_EQ(messageTypeFromRaw(k.number), k.type);
        EXPECT_EQ(toString(k.type), k.text);
    }
    // The enumeration's order: the common group, Bitcoin, THP, Monero signing, Monero keys.
    EXPECT_EQ(types[6], TrezorMessageType::getFeatures);
    EXPECT_EQ(types[7], TrezorMessageType::buttonRequest);
    EXPECT_EQ(types[26], TrezorMessageType::thpCreateNewSession);
    EXPECT_EQ(types[44], TrezorMessageType::moneroTransactionInitRequest);
    EXPECT_EQ(types.back(), TrezorMessageType::moneroLiveRefreshFinalAck);

    for (long long unknown : {4LL, 505LL, 1001LL, 1042LL, -1LL, 65536LL})
        EXPECT_THROW(messageTypeFromRaw(unknown), UnknownMessageTypeError) << unknown;
    EXPECT_THROW((TrezorThpEncryptedResponse{999, {}}.messageType()), UnknownMessageTypeError);
    EXPECT_EQ((TrezorThpEncryptedResponse{1009, {}}.messageType()),
              TrezorMessageType::thpPairingRequestApproved);
}

TEST(TrezorCrc32, IsTheReflectedIeeeChecksumWrittenBigEndianAfterTheFrame) {
    const std::string check = "123456789";
    EXPECT_EQ(CRC32::compute(qvcommon::view(check)), 0xCBF43926u);
    ByteWriter writer;
    writer.writeBytes(Bytes{0x04, 0x12, 0x34, 0x00, 0x04});
    writeCrc32(writer);
    EXPECT_EQ(writer.bytes(), (Bytes{0x04, 0x12, 0x34, 0x00, 0x04, 0xED, 0xBD, 0x47, 0x9C}));
}

TEST(TrezorDecoder, FramingEdgeCases) {
    enum Kind { v1, v1Continuation, v2, v2Continuation }; // the order of the package variant
    const Bytes emptyFrame = thpFrame(0x20, 0x1234, {});
    const Bytes longPayload = counting(596);
    const Bytes longFrame = thpFrame(0x04, 0x0A0B, longPayload);
    const Bytes v1Payload = counting(100);
    const Bytes v1First =
        concat({{0x3F, 0x23, 0x23, 0x00, 0x11, 0x00, 0x00, 0x00, 0x64}, slice(v1Payload, 0, 55)});
    const Bytes v1Next = concat({{0x3F}, slice(v1Payload, 55, 63)});
    const Bytes shortFrame = thpFrame(0x41, 0xFFFF, {1, 2, 3});

    struct Case {
        const char* what;
        std::vector<Bytes> packets;
        Kind firstKind;
        std::size_t firstData;
        bool firstComplete;
        // The joined message's frame bytes; a continuation has none.
        std::optional<Bytes> frame;
        Bytes data;
    };
    const Case cases[] = {
        {"empty THP payload: L = 4, 9 bytes", {emptyFrame}, v2, 0, true, emptyFrame, {}},
        // 239 bytes in the first packet; the zero padding of the third is cut off by L.
        {"244-byte packets of L = 600",
         {slice(longFrame, 0, 244), concat({{0x80, 0x0A, 0x0B}, slice(longFrame, 244, 241)}),
          concat({{0x80, 0x0A, 0x0B}, slice(longFrame, 485, 241)})},
         v2,
         239,
         false,
         longFrame,
         longPayload},
        {"THP padding ignored", {concat({shortFrame, Bytes(20, 0)})}, v2, 3, true, shortFrame, {1, 2, 3}},
        // 55 + 63 bytes, the padding of the continuation included: 64 + 63 frame bytes.
        {"64-byte version-1 packets announcing 100",
         {v1First, v1Next},
         v1,
         55,
         false,
         concat({v1First, slice(v1Next, 1, 63)}),
         concat({slice(v1Payload, 0, 55), slice(v1Next, 1, 63)})},
        {"version-1 data cut to its announced length",
         {{0x3F, 0x23, 0x23, 0x00, 0x02, 0, 0, 0, 2, 9, 8, 0, 0}},
         v1,
         2,
         true,
         Bytes{0x3F, 0x23, 0x23, 0x00, 0x02, 0, 0, 0, 2, 9, 8},
         {9, 8}},
        {"0x3F without 0x23 0x23",
         {{0x3F, 0x23, 0x24, 0x05}},
         v1Continuation,
         3,
         false,
         std::nullopt,
         {0x23, 0x24, 0x05}},
        {"0x80 with no open message",
         {{0x80, 0x12, 0x34, 0x07, 0x00}},
         v2Continuation,
         2,
         false,
         std::nullopt,
         {0x07, 0x00}},
    };
    for (const auto& c : cases) {
        std::vector<TrezorPackage> packages;
        for (const auto& packet : c.packets)
            packages.push_back(TrezorDecoder::decodePackage(packet));
        const TrezorPackage& first = packages.front();
        ASSERT_EQ(first.index(), std::size_t(c.firstKind)) << c.what;
        EXPECT_EQ(packageData(first).size(), c.firstData) << c.what;
        EXPECT_EQ(isComplete(first), c.firstComplete) << c.what;

        // Joined with the first packet's version, complete with the last packet and not before it.
        auto join = [&](std::span<const TrezorPackage> some) -> TrezorPackage {
            if (some.size() == 1)
                return some.front();
            if (c.firstKind == v1)
                return TrezorDecoder::reconstructV1Payload(some);
            return TrezorDecoder::reconstructV2Payload(some);
        };
        for (std::size_t n = 2; n < packages.size(); ++n)
            EXPECT_FALSE(isComplete(join(std::span(packages).first(n)))) << c.what << " after " << n;
        const TrezorPackage whole = join(packages);
        EXPECT_EQ(packageData(whole), c.data) << c.what;
        if (!c.frame)
            continue;
        EXPECT_TRUE(isComplete(whole)) << c.what;
        const Bytes frame = std::visit(
            [](const auto& p) -> Bytes {
                if constexpr (requires { p.asUint8List(); })
                    return p.asUint8List();
                else
                    return {};
            },
            whole);
        EXPECT_EQ(frame, *c.frame) << c.what;
        if (c.firstKind == v1) {
            // The version-1 operation reads exactly the announced bytes of what the transformer passes on.
            const Bytes checked = V1Transformer().onTransform({frame});
            EXPECT_EQ(checked, frame) << c.what;
            ByteReader reader(checked);
            reader.skip(3);
            const TrezorResponse response{reader.readUint16(), reader.readBytes(reader.readUint32())};
            EXPECT_EQ(response.payload, slice(c.data, 0, std::get<TrezorPackageV1>(first).declaredLength))
                << c.what;
        }
    }
    EXPECT_EQ(std::get<TrezorPackageV2>(TrezorDecoder::decodePackage(emptyFrame)).headers.asUint8List(),
              slice(emptyFrame, 0, 5));
    EXPECT_EQ(std::get<TrezorPackageV2>(TrezorDecoder::decodePackage(emptyFrame)).headers.controlByte(),
              THPControlByte::ackMessage);
}

TEST(TrezorDecoder, ShortPacketsFailInTheReaderAndContinuationsAloneCarryNoHeader) {
    const Bytes shortPackets[] = {
        {},                                         // no first byte
        {0x3F, 0x23, 0x23, 0x00, 0x11, 0x00},       // version-1 length cut
        {0x3F, 0x23, 0x23},                         // version-1 type missing
        {0x80, 0x00},                               // continuation without its channel
        {0x04, 0x12, 0x34, 0x00},                   // THP length cut
        {0x04, 0x12},                               // THP channel cut
        {0x04, 0x12, 0x34, 0x00, 0x02, 0, 0, 0, 0}, // L below the CRC's 4 bytes
    };
    for (const auto& packet : shortPackets)
        EXPECT_THROW(TrezorDecoder::decodePackage(packet), ByteReaderError) << packet.size();

    TrezorPackageV2 tooShort;
    tooShort.headers = {0x04, 1, 3};
    const std::vector<TrezorPackage> packages{tooShort, TrezorContinuationPacketPackageV2{Bytes(8, 0)}};
    EXPECT_THROW(TrezorDecoder::reconstructV2Payload(packages), ByteReaderError);

    const std::vector<TrezorPackage> alone{TrezorContinuationPacketPackageV1{{0x23, 0x24}}};
    EXPECT_EQ(TrezorDecoder::reconstructV1Payload(alone), (TrezorPackageV1{0, 0, {0x23, 0x24}}));
    const std::vector<TrezorPackage> orphan{TrezorContinuationPacketPackageV2{{0x07}}};
    EXPECT_THROW(TrezorDecoder::reconstructV2Payload(orphan), TrezorReassemblyError);
}
