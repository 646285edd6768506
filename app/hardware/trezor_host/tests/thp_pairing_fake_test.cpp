// Channel acquisition, code-entry pairing, credentials and sessions against the fake THP device, which
// checks every frame, bit and tag on arithmetic of its own.
#include "thp_pairing_device_link.h"

#include "hardware/trezor_host/client/thp_call.h"
#include "hardware/trezor_host/messages/management_messages.h"
#include "hardware/trezor_host/messages/trezor_exception.h"
#include "qvcommon/encoding.h"
#include "qvcommon/hash.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

using namespace thplink;
using qvfaketrezor::FakeTrezorThpDevice;
namespace ftype = qvfaketrezor::type;

namespace {

bool sent(const FakeTrezorThpDevice& device, std::uint16_t type) {
    const auto types = device.messageTypes();
    return std::find(types.begin(), types.end(), type) != types.end();
}

// A first pairing by the code the device shows; the state then holds the credential it obtained.
std::shared_ptr<ThpState> pairByShownCode(Link& link, FakeTrezorThpDevice& device) {
    auto state = std::make_shared<ThpState>();
    int asked = 0;
    const bool paired = finish(link, getThpChannel(link.connection, state, "Computer", typesShownCode(device, asked),
                                                   &link.clock));
    EXPECT_TRUE(paired);
    EXPECT_EQ(asked, 1);
    return state;
}

ThpState restored(const ThpState& state) {
    return ThpState::fromJson(QJsonDocument(state.toMap()).toJson().toStdString());
}

TEST(ThpPairingFake, FirstPairingByShownCodeThenReconnectionThroughItsAutoconnectCredential) {
    FakeTrezorThpDevice device;
    Link link(device);
    auto state = pairByShownCode(link, device);
    EXPECT_EQ(state->phase, ThpPhase::paired);
    EXPECT_TRUE(state->paired);
    ASSERT_EQ(device.pairingRequest(), std::make_pair(std::string("Computer"), std::string("Corvane Wallet")));
    EXPECT_TRUE(sent(device, ftype::thpEndRequest));
    // The handshake material collected in order, the pairing's own credential appended.
    const auto& material = *state->handshakeCredentials;
    EXPECT_EQ(material.codeCommitment->size(), 32u);
    EXPECT_EQ(material.codeChallenge->size(), 32u);
    EXPECT_EQ(material.cpaceTrezorPublicKey->size(), 32u);
    ASSERT_EQ(state->credentials.size(), 1u);
    EXPECT_EQ(state->credentials[0].autoconnect, false);
    EXPECT_EQ(state->credentials[0].trezorStaticPublicKey, qvcommon::toHex(device.staticPublicKey()));
    EXPECT_EQ(state->credentials[0].hostStaticKey, qvcommon::toHex(*material.hostStaticPrivateKey));
    ASSERT_EQ(device.credentialRequests().size(), 1u);
    EXPECT_EQ(device.credentialRequests()[0].autoconnect, std::optional<bool>(false)); // written, not left out
    EXPECT_FALSE(device.credentialRequests()[0].credential);

    // The autoconnect credential is asked for with the one this pairing obtained.
    const ThpCredentials autoconnect = finish(link, getThpCredentials(link.connection, state, true));
    ASSERT_EQ(device.credentialRequests().size(), 2u);
    EXPECT_TRUE(device.credentialRequests()[1].issued);
    EXPECT_EQ(device.credentialRequests()[1].credential, qvcommon::fromHex(state->credentials[0].credential));
    EXPECT_EQ(autoconnect.autoconnect, true);
    EXPECT_EQ(autoconnect.hostStaticKey, state->credentials[0].hostStaticKey);
    state->setPairingCredentials({autoconnect});

    // Another run: the saved state, with another device's pairing listed first.
    FakeTrezorThpDevice otherDevice;
    Link otherLink(otherDevice);
    auto other = pairByShownCode(otherLink, otherDevice);
    const ThpCredentials foreign = finish(otherLink, getThpCredentials(otherLink.connection, other, true));
    ThpState saved = restored(*state);
    saved.credentials.insert(saved.credentials.begin(), foreign);

    auto again = std::make_shared<ThpState>(saved);
    const std::size_t requestsBefore = device.messageTypes().size();
    Link second(device);
    EXPECT_TRUE(finish(second, getThpChannel(second.connection, again, "Computer", neverAsked(), &second.clock)));
    EXPECT_EQ(device.lastPairingState(), std::optional<std::uint8_t>(2));
    EXPECT_EQ(again->handshakeCredentials->hostStaticPrivateKey,
              qvcommon::toSecure(qvcommon::fromHex(autoconnect.hostStaticKey)));
    const auto types = device.messageTypes();
    EXPECT_EQ(std::vector<std::uint16_t>(types.begin() + requestsBefore, types.end()),
              std::vector<std::uint16_t>{ftype::thpEndRequest});
    EXPECT_EQ(again->credentials.size(), 2u); // the credential found was listed already

    // This device's credential goes with the request, not the foreign one listed first.
    finish(second, getThpCredentials(second.connection, again, true));
    EXPECT_TRUE(device.credentialRequests().back().issued);
    EXPECT_EQ(device.credentialRequests().back().credential, qvcommon::fromHex(autoconnect.credential));

    for (const TrezorPassphrase& choice : std::vector<TrezorPassphrase>{
             TrezorPassphraseValue{"typed"}, TrezorPassphraseOnDevice{}, TrezorPassphraseEmpty{}})
        finish(second, thpCreateSession(second.connection, again, choice));
    const auto& sessions = device.sessions();
    ASSERT_EQ(sessions.size(), 3u);
    EXPECT_EQ(sessions[0].passphrase, std::optional<std::string>("typed"));
    EXPECT_EQ(sessions[1].onDevice, std::optional<bool>(true));
    EXPECT_FALSE(sessions[1].passphrase);
    EXPECT_EQ(sessions[2].passphrase, std::optional<std::string>("")); // present, empty
    for (const auto& session : sessions)
        EXPECT_EQ(session.deriveCardano, std::optional<bool>(false));
    EXPECT_EQ(sessions[2].sessionId, again->sessionId);

    const auto features = finish(second, thpCall(second.connection, again, GetFeatures().toBuffer(),
                                                 TrezorMessageType::getFeatures));
    EXPECT_EQ(features.messageType, TrezorMessageType::features);
    EXPECT_EQ(Features::fromBuffer(features.payload).internalModel, std::optional<std::string>("T3W1"));
    EXPECT_TRUE(device.notes().empty()) << device.notes().front();
}

TEST(ThpPairingFake, EndResponseToTheMethodPairsAtOnce) {
    FakeTrezorThpDevice device;
    device.setSkipCodeEntry(true);
    Link link(device);
    auto state = std::make_shared<ThpState>();
    EXPECT_TRUE(finish(link, getThpChannel(link.connection, state, "Computer", neverAsked(), &link.clock)));
    EXPECT_TRUE(state->paired);
    EXPECT_EQ(state->phase, ThpPhase::paired);
    EXPECT_EQ(device.messageTypes(), (std::vector<std::uint16_t>{ftype::thpPairingRequest, ftype::thpSelectMethod}));
    EXPECT_TRUE(device.credentialRequests().empty());
    EXPECT_TRUE(state->credentials.empty());
}

TEST(ThpPairingFake, CredentialsNeedTheHandshake) {
    FakeTrezorThpDevice device;
    Link link(device);
    auto outcome = start(getThpCredentials(link.connection, std::make_shared<ThpState>(), true));
    ASSERT_TRUE(outcome->done);
    EXPECT_EQ(outcome->errorText(), "Device_ThpStateMissing");
    EXPECT_TRUE(link.manager->written.empty());
}

TEST(ThpPairingFake, APairedStateSendsNothing) {
    FakeTrezorThpDevice device;
    Link link(device);
    auto state = pairByShownCode(link, device);
    const std::size_t written = link.manager->written.size();
    EXPECT_TRUE(finish(link, getThpChannel(link.connection, state, "Computer", neverAsked(), &link.clock)));
    EXPECT_EQ(link.manager->written.size(), written);
}

TEST(ThpPairingFake, TheCodeIsAwaitedWithoutAHostTimeLimit) {
    FakeTrezorThpDevice device;
    Link link(device);
    auto state = std::make_shared<ThpState>();
    std::coroutine_handle<> waiting;
    std::string typed;
    struct Gate {
        std::coroutine_handle<>* slot;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> h) const noexcept { *slot = h; }
        void await_resume() const noexcept {}
    };
    ThpCodeEntryCallback callback = [&]() -> QCoro::Task<std::string> {
        Gate gate{&waiting};
        co_await gate;
        co_return typed;
    };
    auto outcome = start(getThpChannel(link.connection, state, "Computer", callback, &link.clock));
    runClock(link, outcome);
    ASSERT_TRUE(waiting);
    link.clock.advance(std::chrono::hours(1));
    EXPECT_FALSE(outcome->done);
    EXPECT_EQ(link.clock.pendingCount(), 0u); // nothing timed runs while the user types
    typed = device.shownCode().value();
    waiting.resume();
    ASSERT_TRUE(outcome->done);
    EXPECT_EQ(outcome->errorText(), "");
    EXPECT_EQ(outcome->value, std::optional<bool>(true));
}

// Each failed code entry ends with its own error, saves nothing and leaves the phase `pairing`.
TEST(ThpPairingFake, FailedCodeEntriesEndWithTheirError) {
    struct Row {
        const char* name;
        void (*setUp)(FakeTrezorThpDevice&);
        bool wrongCode;
        // The whole error text as a pattern, from the state and the code typed.
        std::string (*pattern)(const ThpState&, const std::string& typed);
    };
    const Row rows[] = {
        {"wrong code", [](FakeTrezorThpDevice&) {}, true,
         [](const ThpState&, const std::string&) {
             return std::string("TrezorFailureException\\(3, Code entry tag mismatch\\)");
         }},
        {"forged commitment", [](FakeTrezorThpDevice& d) { d.setForgedCommitment(true); }, false,
         [](const ThpState& s, const std::string&) {
             return "HP5: commitment mismatch " + qvcommon::toHex(*s.handshakeCredentials->codeCommitment) +
                    " != [0-9a-f]{64}";
         }},
        {"other secret revealed", [](FakeTrezorThpDevice& d) { d.setRevealOtherSecret(true); }, false,
         [](const ThpState&, const std::string& typed) { return "HP5: code mismatch " + typed; }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FakeTrezorThpDevice device;
        row.setUp(device);
        Link link(device);
        auto state = std::make_shared<ThpState>();
        int asked = 0;
        std::string typed;
        auto alter = [&typed, wrong = row.wrongCode](std::string code) {
            if (wrong)
                code[5] = code[5] == '0' ? '1' : '0';
            typed = code;
            return code;
        };
        auto outcome = start(
            getThpChannel(link.connection, state, "Computer", typesShownCode(device, asked, alter), &link.clock));
        runClock(link, outcome);
        ASSERT_TRUE(outcome->done);
        EXPECT_EQ(asked, 1);
        EXPECT_TRUE(std::regex_match(outcome->errorText(), std::regex(row.pattern(*state, typed))))
            << outcome->errorText();
        EXPECT_EQ(state->phase, ThpPhase::pairing);
        EXPECT_TRUE(state->credentials.empty());
        EXPECT_TRUE(device.credentialRequests().empty());
        EXPECT_FALSE(sent(device, ftype::thpEndRequest));
        EXPECT_FALSE(link.connection.cancelPending()); // nothing left running
    }
}

} // namespace
