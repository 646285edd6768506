// The fakes' packets read by the host's decoder and transformers, over USB (64-byte packets, version 1
// and THP) and in the Bluetooth host's chunks.
#include "host_side.h"

#include "fake_trezor_v1_device.h"

#include "hardware/trezor_host/messages/common_messages.h"
#include "hardware/trezor_host/messages/management_messages.h"
#include "hardware/trezor_host/messages/trezor_exception.h"
#include "hardware/trezor_host/operations/trezor_v1_operation.h"

#include <gtest/gtest.h>

using namespace qvtrezor;
using hostside::Bytes;
namespace fake = qvfaketrezor;

namespace {

// As the USB transport reads: the first packet, then continuations while the version-1 message is
// short, through the version-1 transformer.
template <class Device> TrezorResponse v1Call(Device& device, std::uint16_t type, const Bytes& payload)
{
    TrezorV1Operation operation(type, payload);
    ByteWriter writer;
    const auto packets = device.feed(operation.write(writer));
    EXPECT_FALSE(packets.empty());
    for (const auto& p : packets)
        EXPECT_EQ(p.size(), fake::kUsbPacketSize);
    std::vector<TrezorPackage> parts{TrezorDecoder::decodePackage(packets.at(0))};
    TrezorPackageV1 message = std::get<TrezorPackageV1>(parts[0]);
    for (std::size_t i = 1; !message.isComplete(); ++i) {
        parts.push_back(TrezorDecoder::decodePackage(packets.at(i)));
        message = TrezorDecoder::reconstructV1Payload(parts);
    }
    const Bytes checked = V1Transformer().onTransform({message.asUint8List()});
    ByteReader reader(checked);
    return operation.read(reader);
}

std::string failureOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const TrezorException& e) {
        return e.toString();
    }
    return "no error";
}

} // namespace

TEST(FakeTrezorUsb, Version1DeviceAnswersFeaturesPromptsAndScriptedFailures)
{
    fake::FakeTrezorV1Device device;
    const auto initialized = v1Call(device, 0, Initialize{}.toBuffer());
    EXPECT_EQ(initialized.messageType, 17);
    const auto features = Features::fromBuffer(initialized.payload);
    EXPECT_EQ(features.internalModel, "T2T1");
    EXPECT_EQ(features.sessionId, device.sessionId());

    device.scriptNext({.prompts = {fake::Prompt::button, fake::Prompt::button, fake::Prompt::passphrase}});
    EXPECT_EQ(v1Call(device, 55, GetFeatures{}.toBuffer()).messageType, 26);
    EXPECT_EQ(v1Call(device, 27, ButtonAck{}.toBuffer()).messageType, 26);
    EXPECT_EQ(v1Call(device, 27, ButtonAck{}.toBuffer()).messageType, 41);
    const auto answer = v1Call(device, 42, PassphraseAck(std::nullopt, true).toBuffer());
    EXPECT_EQ(Features::fromBuffer(answer.payload).sessionId, device.sessionId());
    ASSERT_EQ(device.passphraseAcks().size(), 1u);
    EXPECT_EQ(device.passphraseAcks()[0].onDevice, true);
    EXPECT_FALSE(device.passphraseAcks()[0].passphrase);

    // A Failure of 100 payload bytes spans two packets; an acknowledgement nothing asked for fails.
    const std::string text(96, 'x');
    device.scriptNext({.failure = fake::FailureAnswer{9, text}});
    EXPECT_EQ(failureOf([&] { v1Call(device, 55, GetFeatures{}.toBuffer()); }),
              "TrezorFailureException(9, " + text + ")");
    EXPECT_EQ(failureOf([&] { v1Call(device, 27, ButtonAck{}.toBuffer()); }),
              "TrezorFailureException(1, Unexpected message)");

    device.scriptNext({.silence = true});
    TrezorV1Operation silenced(55, GetFeatures{}.toBuffer());
    ByteWriter writer;
    EXPECT_TRUE(device.feed(silenced.write(writer)).empty());
    EXPECT_TRUE(device.notes() == std::vector<std::string>{"request silenced"});
}

TEST(FakeTrezorUsb, ThpOnlyDeviceRefusesVersion1WithInvalidProtocol)
{
    fake::ThpDeviceOptions options;
    options.packetSize = fake::kUsbPacketSize;
    fake::FakeTrezorThpDevice device(options);
    EXPECT_EQ(failureOf([&] { v1Call(device, 0, Initialize{}.toBuffer()); }),
              "TrezorFailureException(17, Invalid protocol)");
    // Still a THP device: a channel can be allocated after the probe.
    hostside::Host host(device);
    host.createChannel();
    EXPECT_EQ(host.state->channel, device.lastChannel());
}

TEST(FakeTrezorPackets, HostFramesInBluetoothChunksAndStrayPackets)
{
    fake::FakeTrezorThpDevice device;
    hostside::Host host(device);
    ASSERT_EQ(host.handshake(), 0);
    // A 300-byte message makes a frame of more than one chunk: the first 244 bytes, then 0x80, the
    // channel and the next bytes, zero-padded to 244.
    TrezorThpEncryptedOperation operation(host.state, TrezorMessageType::thpPairingRequest,
                                          ThpPairingRequest{std::string(300, 'h'), "Corvane Wallet"}.toBuffer());
    ByteWriter writer;
    const Bytes frame = operation.write(writer);
    ASSERT_GT(frame.size(), 244u);
    std::vector<Bytes> chunks{Bytes(frame.begin(), frame.begin() + 244)};
    for (std::size_t at = 244; at < frame.size(); at += 241) {
        Bytes chunk(244, 0);
        chunk[0] = 0x80;
        chunk[1] = frame[1];
        chunk[2] = frame[2];
        std::copy(frame.begin() + static_cast<std::ptrdiff_t>(at),
                  frame.begin() + static_cast<std::ptrdiff_t>(std::min(at + 241, frame.size())), chunk.begin() + 3);
        chunks.push_back(chunk);
    }
    for (std::size_t i = 0; i + 1 < chunks.size(); ++i)
        EXPECT_TRUE(device.feed(chunks[i]).empty());
    const Bytes checked = hostside::collectAnswer(device.feed(chunks.back()));
    ByteReader reader(checked);
    EXPECT_EQ(operation.read(reader).rawMessageType, 1009);
    EXPECT_EQ(device.pairingRequest()->first, std::string(300, 'h'));
    EXPECT_TRUE(device.notes().empty());

    // A continuation with nothing open, a frame left unfinished and a frame whose CRC is wrong are
    // dropped and noted.
    EXPECT_TRUE(device.feed(chunks.back()).empty());
    EXPECT_TRUE(device.feed(Bytes(frame.begin(), frame.begin() + 20)).empty());
    TrezorThpAckOperation ack(host.state);
    ByteWriter ackWriter;
    Bytes corrupted = ack.write(ackWriter);
    corrupted.back() ^= 0x01;
    EXPECT_TRUE(device.feed(corrupted).empty());
    ASSERT_EQ(device.notes().size(), 3u);
    EXPECT_TRUE(device.notes()[0].starts_with("continuation without an open message"));
    EXPECT_EQ(device.notes()[1], "unfinished message abandoned for a new one");
    EXPECT_EQ(device.notes()[2], "frame with a bad CRC dropped");
}
