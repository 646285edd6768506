// The THP handshake against the fake device: bits and acknowledgements as the device checks them, the
// pause on the clock, and which saved credential the handshake offers.
#include "thp_pairing_device_link.h"

#include "hardware/trezor_host/crypto/thp_crypto.h"
#include "hardware/trezor_host/messages/trezor_exception.h"
#include "hardware/trezor_host/thp/thp_handshake.h"
#include "qvcommon/encoding.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace thplink;
using qvfaketrezor::FakeTrezorThpDevice;
namespace ftype = qvfaketrezor::type;

namespace {

std::shared_ptr<ThpState> allocated(Link& link) {
    auto state = std::make_shared<ThpState>();
    finish(link, createThpChannel(link.connection, state));
    return state;
}

// A pairing by the shown code on a fresh state, then a credential with the given flag: this device's
// credential for a host static key of its own.
ThpCredentials issuedCredential(FakeTrezorThpDevice& device, bool autoconnect) {
    Link link(device);
    auto state = std::make_shared<ThpState>();
    int asked = 0;
    finish(link, getThpChannel(link.connection, state, "Computer", typesShownCode(device, asked), &link.clock));
    return finish(link, getThpCredentials(link.connection, state, autoconnect));
}

std::size_t count(const std::vector<std::uint16_t>& types, std::uint16_t type) {
    return static_cast<std::size_t>(std::count(types.begin(), types.end(), type));
}

TEST(ThpHandshakeFake, WithoutCredentialsTheCompletionWaitsItsPauseAndCarriesAnEmptyPayload) {
    FakeTrezorThpDevice device;
    Link link(device);
    auto state = allocated(link);
    ASSERT_EQ(state->phase, ThpPhase::handshake);
    const std::size_t before = link.manager->written.size();

    auto outcome = start(thpHandshake(link.connection, state, &link.clock));
    // Initiation and its acknowledgement, then nothing until the clock has moved 100 ms.
    EXPECT_EQ(link.manager->written.size(), before + 2);
    link.clock.advance(std::chrono::milliseconds(99));
    EXPECT_EQ(link.manager->written.size(), before + 2);
    link.clock.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(outcome->done);
    EXPECT_EQ(outcome->errorText(), "");

    const Bytes& completion = link.manager->written.at(before + 2);
    EXPECT_EQ(completion.at(0) & 0xEF, 0x02);
    EXPECT_EQ(completion.size(), 5u + 48 + 16 + 4); // header, sealed static key, bare tag, CRC
    EXPECT_EQ(link.manager->written.size(), before + 4); // and its acknowledgement
    EXPECT_EQ(device.lastPairingState(), std::optional<std::uint8_t>(0));
    EXPECT_FALSE(state->paired);
    EXPECT_EQ(state->phase, ThpPhase::pairing);
    EXPECT_TRUE(device.messageTypes().empty()); // no end of pairing
    const auto& keys = *state->handshakeCredentials;
    EXPECT_EQ(keys.hostStaticPublicKey, getCurve25519KeyPair(*keys.hostStaticPrivateKey).publicKey);
    EXPECT_TRUE(device.notes().empty()) << device.notes().front();
}

TEST(ThpHandshakeFake, ALockedDeviceEndsTheHandshakeWithItsChannelError) {
    FakeTrezorThpDevice device;
    Link link(device);
    auto state = allocated(link);
    device.setLocked(true);
    auto outcome = start(thpHandshake(link.connection, state, &link.clock));
    ASSERT_TRUE(outcome->done);
    EXPECT_EQ(outcome->errorText(), TrezorChannelException(TrezorChannelError::deviceLocked).toString());
    EXPECT_EQ(state->phase, ThpPhase::handshake);
    EXPECT_EQ(link.clock.pendingCount(), 0u);
    EXPECT_FALSE(link.connection.cancelPending());
}

TEST(ThpHandshakeFake, TheKeyScheduleNeedsTheAllocationsMaterial) {
    ThpState state;
    try {
        handleHandshakeInit({Bytes(32, 9), Bytes(48, 0), Bytes(16, 0)}, getCurve25519KeyPair(randomBytes()), {}, state);
        FAIL() << "no error";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "ThpStateMissing");
    }
}

// Which saved credentials the handshake offers, what the device answers and where the phase ends.
TEST(ThpHandshakeFake, SavedCredentialsDecideTheHostKeyAndTheVerdict) {
    FakeTrezorThpDevice device;
    FakeTrezorThpDevice otherDevice;
    const ThpCredentials plain = issuedCredential(device, false);
    const ThpCredentials first = issuedCredential(device, true);
    const ThpCredentials second = issuedCredential(device, true);
    ThpCredentials flaggedPlain = plain; // issued without autoconnect, listed with it
    flaggedPlain.autoconnect = true;
    ThpCredentials foreignPlain = issuedCredential(otherDevice, false);

    struct Row {
        const char* name;
        std::vector<ThpCredentials> listed;
        std::optional<ThpCredentials> hostKeyFrom; // whose host static key the handshake uses
        std::uint8_t verdict;
        ThpPhase phase;
    };
    const Row rows[] = {
        {"autoconnect false is never offered", {plain}, std::nullopt, 0, ThpPhase::pairing},
        {"two matching: the first listed", {second, first}, second, 2, ThpPhase::paired},
        {"byte 1, the first listed without autoconnect", {foreignPlain, flaggedPlain}, flaggedPlain, 1,
         ThpPhase::pairing},
        {"byte 1 with autoconnect first", {flaggedPlain}, flaggedPlain, 1, ThpPhase::paired},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Link link(device);
        auto state = allocated(link);
        state->credentials = row.listed;
        const std::size_t endsBefore = count(device.messageTypes(), ftype::thpEndRequest);
        finish(link, thpHandshake(link.connection, state, &link.clock));

        EXPECT_EQ(device.lastPairingState(), std::optional<std::uint8_t>(row.verdict));
        EXPECT_EQ(state->paired, row.verdict != 0);
        EXPECT_EQ(state->phase, row.phase);
        EXPECT_EQ(count(device.messageTypes(), ftype::thpEndRequest) - endsBefore,
                  row.phase == ThpPhase::paired ? 1u : 0u);
        const std::string hostKey = qvcommon::toHex(*state->handshakeCredentials->hostStaticPrivateKey);
        if (row.hostKeyFrom)
            EXPECT_EQ(hostKey, row.hostKeyFrom->hostStaticKey);
        else
            EXPECT_NE(hostKey, plain.hostStaticKey);
        EXPECT_EQ(state->credentials, row.listed); // a credential found is listed once, as before
    }
    EXPECT_TRUE(device.notes().empty()) << device.notes().front();
}

} // namespace
