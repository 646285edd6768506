// The fake THP device driven by the host's own operations, cryptography and packet decoding: a first
// pairing by the code it shows, a reconnection by the autoconnect credential it issued, and its faults.
#include "host_side.h"

#include "hardware/trezor_host/messages/management_messages.h"
#include "hardware/trezor_host/messages/trezor_exception.h"
#include "qvcommon/encoding.h"

#include <gtest/gtest.h>

using namespace qvtrezor;
using hostside::Bytes;
using hostside::Host;
namespace fake = qvfaketrezor;

namespace {

Bytes getFeatures() { return GetFeatures{}.toBuffer(); }

template <class F> std::string errorOf(F&& f)
{
    try {
        f();
    } catch (const TrezorException& e) {
        return e.toString();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no error";
}

// A host paired by the code on a fresh device, holding an autoconnect credential afterwards.
struct Paired {
    fake::FakeTrezorThpDevice device;
    Host host{device};
    explicit Paired(fake::ThpDeviceOptions options = {}) : device(std::move(options))
    {
        EXPECT_EQ(host.handshake(), 0);
        host.pairWithCode();
    }
};

} // namespace

TEST(FakeTrezorThp, PairsByTheShownCodeAndReconnectsThroughItsAutoconnectCredential)
{
    for (const std::size_t packetSize : {fake::kBlePacketSize, fake::kUsbPacketSize}) {
        SCOPED_TRACE(packetSize);
        fake::ThpDeviceOptions options;
        options.packetSize = packetSize;
        Paired first(options);
        auto& device = first.device;
        auto& host = first.host;

        ASSERT_TRUE(host.state->properties);
        EXPECT_EQ(host.state->properties->internalModel, "T3W1");
        EXPECT_EQ(host.state->channel, device.lastChannel());
        ASSERT_TRUE(device.shownCode());
        EXPECT_EQ(device.shownCode()->size(), 6u);
        EXPECT_EQ(device.pairingRequest(), std::make_pair(std::string("Computer"), std::string("Corvane Wallet")));
        ASSERT_EQ(host.state->credentials.size(), 1u);
        EXPECT_EQ(host.state->credentials[0].trezorStaticPublicKey, qvcommon::toHex(device.staticPublicKey()));

        host.state->createNewSessionId();
        host.call(TrezorMessageType::thpCreateNewSession, ThpCreateNewSession{"", std::nullopt, false}.toBuffer());
        const auto features = host.call(TrezorMessageType::getFeatures, getFeatures());
        EXPECT_EQ(features.rawMessageType, 17);
        EXPECT_EQ(Features::fromBuffer(features.message).internalModel, "T3W1");
        ASSERT_EQ(device.sessions().size(), 1u);
        EXPECT_EQ(device.sessions()[0].sessionId, 1);
        EXPECT_EQ(device.sessions()[0].passphrase, "");
        EXPECT_EQ(device.sessions()[0].deriveCardano, false);

        // The autoconnect credential, asked for with the one this pairing obtained.
        auto autoconnect =
            host.requestCredentials(true, qvcommon::fromHex(host.state->credentials[0].credential));
        EXPECT_EQ(device.credentialRequests().back().autoconnect, true);

        // A later run: a restored state with only the autoconnect credential, no code.
        auto restored = std::make_shared<ThpState>();
        restored->credentials = {autoconnect};
        Host again(device, restored);
        const auto shownBefore = device.shownCode();
        EXPECT_EQ(again.handshake(), 2);
        again.call(TrezorMessageType::thpEndRequest, ThpEndRequest{}.toBuffer());
        restored->createNewSessionId();
        again.call(TrezorMessageType::thpCreateNewSession, ThpCreateNewSession{std::nullopt, true, false}.toBuffer());
        EXPECT_EQ(Features::fromBuffer(again.call(TrezorMessageType::getFeatures, getFeatures()).message).internalModel,
                  "T3W1");
        EXPECT_EQ(device.shownCode(), shownBefore);
        EXPECT_EQ(device.sessions().back().onDevice, true);
        EXPECT_TRUE(device.notes().empty()) << ::testing::PrintToString(device.notes());
    }
}

TEST(FakeTrezorThp, CredentialsAreRecognisedOnlyByTheDeviceThatIssuedThem)
{
    Paired a, b;
    const auto fromA = a.host.requestCredentials(true, std::nullopt);
    // A credential of another device fails the request; a non-autoconnect one is known but not trusted.
    EXPECT_EQ(errorOf([&] { b.host.requestCredentials(true, qvcommon::fromHex(fromA.credential)); }),
              "TrezorFailureException(3, Invalid credential)");
    auto state = std::make_shared<ThpState>();
    state->credentials = {fromA};
    Host toB(b.device, state);
    EXPECT_EQ(toB.handshake(), 0);

    auto notAuto = a.host.state->credentials[0];
    notAuto.autoconnect = true; // offered anyway: the device reads its own flag from the credential
    state = std::make_shared<ThpState>();
    state->credentials = {notAuto};
    Host toA(a.device, state);
    EXPECT_EQ(toA.handshake(), 1);
    // Known, so the method selection ends the pairing at once.
    toA.pairWithCode();
    EXPECT_EQ(toA.state->phase, ThpPhase::paired);
    EXPECT_EQ(a.device.messageTypes().back(), 1010);
}

TEST(FakeTrezorThp, CodeEntryFaultsEndWithTheirErrors)
{
    struct Case {
        const char* what;
        std::function<void(fake::FakeTrezorThpDevice&)> setUp;
        std::function<std::string(const std::string&)> typed;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"a wrong code fails the device's tag check", {},
         [](const std::string& shown) { return std::string(shown == "000000" ? "000001" : "000000"); },
         "TrezorFailureException(3, Code entry tag mismatch)"},
        {"a forged commitment", [](auto& d) { d.setForgedCommitment(true); }, {}, "commitment mismatch"},
        {"another secret revealed", [](auto& d) { d.setRevealOtherSecret(true); }, {}, "code mismatch"},
        {"no code entry needed", [](auto& d) { d.setSkipCodeEntry(true); }, {}, "no error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fake::FakeTrezorThpDevice device;
        if (c.setUp)
            c.setUp(device);
        Host host(device);
        host.handshake();
        EXPECT_EQ(errorOf([&] { host.pairWithCode(c.typed); }), c.error);
    }

    // Out of order, as a device refuses it.
    fake::FakeTrezorThpDevice device;
    Host host(device);
    host.handshake();
    const std::vector<std::pair<TrezorMessageType, std::string>> refused = {
        {TrezorMessageType::thpSelectMethod, "TrezorFailureException(1, No pairing request)"},
        {TrezorMessageType::thpEndRequest, "TrezorFailureException(1, Host not paired)"},
        {TrezorMessageType::getFeatures, "TrezorFailureException(1, Channel not paired)"},
    };
    for (const auto& [type, error] : refused)
        EXPECT_EQ(errorOf([&] { host.call(type, ThpSelectMethod{ThpPairingMethod::CodeEntry}.toBuffer()); }), error);
    EXPECT_TRUE(device.notes().empty());
}

TEST(FakeTrezorThp, ScriptedAnswersAndChannelErrors)
{
    Paired p;
    auto& device = p.device;
    auto& host = p.host;
    const auto features = [&] { host.call(TrezorMessageType::getFeatures, getFeatures()); };

    device.scriptNext({.failure = fake::FailureAnswer{99, "Firmware error"}});
    EXPECT_EQ(errorOf(features), "TrezorFailureException(99, Firmware error)");
    device.scriptNext({.transportError = fake::TransportError::busy});
    EXPECT_EQ(errorOf(features), "TrezorChannelException(ThpTransportBusy)");
    device.scriptNext({.badCrc = true});
    EXPECT_EQ(errorOf(features), "Crc Missmatch");

    // Each answer above was a whole frame; the host's counters moved with the failed ones, so the
    // following ones run on a fresh paired host.
    Paired q;
    q.device.scriptNext({.acksBefore = 1, .duplicatePackets = true, .prompts = {fake::Prompt::button}});
    TrezorThpEncryptedOperation request(q.host.state, TrezorMessageType::getFeatures, getFeatures());
    ByteWriter writer;
    const auto packets = q.device.feed(request.write(writer));
    ASSERT_EQ(packets.size(), 4u);
    EXPECT_EQ(packets[0], packets[1]);
    EXPECT_EQ(packets[0][0], 0x20); // the acknowledgement of the host's frame with sequence bit 0
    const Bytes checked = hostside::collectAnswer(packets);
    ByteReader reader(checked);
    EXPECT_EQ(request.read(reader).rawMessageType, 26); // ButtonRequest
    q.host.ack();
    EXPECT_EQ(Features::fromBuffer(q.host.call(TrezorMessageType::buttonAck, {}).message).internalModel, "T3W1");

    q.device.scriptNext({.silence = true});
    TrezorThpEncryptedOperation silenced(q.host.state, TrezorMessageType::getFeatures, getFeatures());
    ByteWriter silencedWriter;
    EXPECT_TRUE(q.device.feed(silenced.write(silencedWriter)).empty());
    EXPECT_EQ(q.device.notes().back(), "request silenced");

    q.device.scriptNext({.dropMidAnswer = true});
    TrezorThpCreateChannelOperation allocation(std::make_shared<ThpState>());
    ByteWriter allocationWriter;
    const Bytes allocationFrame = allocation.write(allocationWriter);
    const auto cut = q.device.feed(allocationFrame);
    ASSERT_EQ(cut.size(), 1u);
    EXPECT_EQ(cut[0].size(), (9 + 10 + q.device.devicePropertiesBytes().size()) / 2); // half the frame, unpadded
    EXPECT_FALSE(isComplete(TrezorDecoder::decodePackage(cut[0])));
    EXPECT_TRUE(q.device.linkDropped());
    EXPECT_TRUE(q.device.feed(allocationFrame).empty());
    q.device.restoreLink();

    q.device.scriptNext({.wrongAllocationNonce = true});
    EXPECT_TRUE(errorOf([&] { Host(q.device).createChannel(); }).starts_with("Wrong ThpCreateChannelResponse received"));

    q.device.setLocked(true);
    EXPECT_EQ(errorOf([&] { Host(q.device).handshake(); }), "TrezorChannelException(ThpDeviceLocked)");
    q.device.setLocked(false);
    q.device.forgetChannels();
    EXPECT_EQ(errorOf([&] { q.host.call(TrezorMessageType::getFeatures, getFeatures()); }),
              "TrezorChannelException(ThpUnallocatedChannel)");
}
