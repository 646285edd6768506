#include "hardware/trezor_host/wire/byte_io.h"
#include "hardware/trezor_host/wire/crc32.h"
#include "hardware/trezor_host/wire/trezor_decoder.h"
#include "hardware/trezor_host/wire/trezor_message_type.h"
#include "hardware/trezor_host/wire/trezor_package.h"
#include "hardware/trezor_host/wire/trezor_response.h"

#include <gtest/gtest.h>

#include <set>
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
    // A THP frame with an empty payload: L = 4, 9 bytes, complete, and it reads back unchanged.
    {
        const Bytes frame = thpFrame(0x20, 0x1234, {});
        ASSERT_EQ(frame.size(), 9u);
        EXPECT_EQ(frame[3], 0x00);
        EXPECT_EQ(frame[4], 0x04);
        const auto package = TrezorDecoder::decodePackage(frame);
        const auto& v2 = std::get<TrezorPackageV2>(package);
        EXPECT_TRUE(isComplete(package));
        EXPECT_TRUE(v2.data.empty());
        EXPECT_EQ(v2.headers.controlByte(), THPControlByte::ackMessage);
        EXPECT_EQ(v2.asUint8List(), frame);
        EXPECT_EQ(v2.headers.asUint8List(), slice(frame, 0, 5));
    }
    // A 244-byte first packet announcing L = 600 carries 239 bytes and no CRC; two continuations complete
    // it and the zero padding of the last one is cut off by L.
    {
        const Bytes payload = counting(596);
        const Bytes frame = thpFrame(0x04, 0x0A0B, payload);
        ASSERT_EQ(frame.size(), 605u);
        const Bytes first = slice(frame, 0, 244);
        const Bytes second = concat({{0x80, 0x0A, 0x0B}, slice(frame, 244, 241)});
        const Bytes third =
            concat({{0x80, 0x0A, 0x0B}, slice(frame, 485, 241)}); // 120 frame bytes, then zeros
        std::vector<TrezorPackage> packages{TrezorDecoder::decodePackage(first)};
        const auto& head = std::get<TrezorPackageV2>(packages[0]);
        EXPECT_EQ(head.headers.length, 600);
        EXPECT_EQ(head.data.size(), 239u);
        EXPECT_FALSE(isComplete(packages[0]));
        packages.push_back(TrezorDecoder::decodePackage(second));
        EXPECT_FALSE(isComplete(TrezorPackage(TrezorDecoder::reconstructV2Payload(packages))));
        packages.push_back(TrezorDecoder::decodePackage(third));
        EXPECT_EQ(std::get<TrezorContinuationPacketPackageV2>(packages[2]).data.size(), 241u);
        const auto whole = TrezorDecoder::reconstructV2Payload(packages);
        EXPECT_TRUE(whole.isComplete());
        EXPECT_EQ(whole.data, payload);
        EXPECT_EQ(whole.asUint8List(), frame);
    }
    // A 64-byte version-1 packet announcing 100 bytes carries 55 of them; one 64-byte continuation
    // completes it with 63 more, padding included.
    {
        const Bytes payload = counting(100);
        const Bytes first =
            concat({{0x3F, 0x23, 0x23, 0x00, 0x11, 0x00, 0x00, 0x00, 0x64}, slice(payload, 0, 55)});
        const Bytes next = concat({{0x3F}, slice(payload, 55, 63)});
        ASSERT_EQ(first.size(), 64u);
        ASSERT_EQ(next.size(), 64u);
        const auto head = TrezorDecoder::decodePackage(first);
        const auto& v1 = std::get<TrezorPackageV1>(head);
        EXPECT_EQ(v1.messageType, 17);
        EXPECT_EQ(v1.declaredLength, 100u);
        EXPECT_EQ(v1.data.size(), 55u);
        EXPECT_FALSE(isComplete(head));
        EXPECT_EQ(v1.asUint8List(), first);
        const std::vector<TrezorPackage> packages{head, TrezorDecoder::decodePackage(next)};
        const auto whole = TrezorDecoder::reconstructV1Payload(packages);
        EXPECT_TRUE(whole.isComplete());
        EXPECT_EQ(whole.messageType, 17);
        EXPECT_EQ(whole.data.size(), 118u);
        EXPECT_EQ(slice(whole.data, 0, 100), payload);
    }
    // 0x3F without 0x23 0x23 and 0x80 with no open message are continuations whose data follows their head.
    {
        const auto v1 = TrezorDecoder::decodePackage(Bytes{0x3F, 0x23, 0x24, 0x05});
        EXPECT_EQ(std::get<TrezorContinuationPacketPackageV1>(v1).data, (Bytes{0x23, 0x24, 0x05}));
        EXPECT_FALSE(isComplete(v1));
        const auto v2 = TrezorDecoder::decodePackage(Bytes{0x80, 0x12, 0x34, 0x07, 0x00});
        EXPECT_EQ(std::get<TrezorContinuationPacketPackageV2>(v2).data, (Bytes{0x07, 0x00}));
        EXPECT_FALSE(isComplete(v2));
        // Joined after nothing, they carry no header of their own.
        const std::vector<TrezorPackage> alone{v1};
        EXPECT_EQ(TrezorDecoder::reconstructV1Payload(alone), (TrezorPackageV1{0, 0, {0x23, 0x24, 0x05}}));
        const std::vector<TrezorPackage> orphan{v2};
        EXPECT_THROW(TrezorDecoder::reconstructV2Payload(orphan), TrezorReassemblyError);
    }
    // A version-1 packet longer than it announces keeps only the announced bytes; a THP packet past its
    // CRC ignores the padding.
    {
        const auto v1 =
            TrezorDecoder::decodePackage(Bytes{0x3F, 0x23, 0x23, 0x00, 0x02, 0, 0, 0, 2, 9, 8, 0, 0});
        EXPECT_EQ(std::get<TrezorPackageV1>(v1).data, (Bytes{9, 8}));
        const Bytes padded = concat({thpFrame(0x41, 0xFFFF, {1, 2, 3}), Bytes(20, 0)});
        EXPECT_EQ(std::get<TrezorPackageV2>(TrezorDecoder::decodePackage(padded)).asUint8List(),
                  thpFrame(0x41, 0xFFFF, {1, 2, 3}));
    }
}

TEST(TrezorDecoder, PacketsShorterThanTheirHeaderFailInTheReader) {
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
}
