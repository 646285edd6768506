// The version-2 client over the fake THP device: a first pairing by the code the device shows, the
// autoconnect credential, and a later run on the saved state that needs no code; sessions as the
// device records them.
#include "thp_pairing_device_link.h"

#include "hardware/trezor_host/client/trezor_client_v2.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace thplink;
using qvfaketrezor::FakeTrezorThpDevice;
namespace ftype = qvfaketrezor::type;

namespace {

struct ClientLink {
    explicit ClientLink(FakeTrezorThpDevice& device) : link(device) {}

    TrezorClientV2 client(std::shared_ptr<ThpState> state, ThpCodeEntryCallback codeEntry) {
        auto connection = std::make_shared<TrezorConnection>(link.manager, link.connection.device());
        return TrezorClientV2(connection, std::move(state), "Computer", std::move(codeEntry), &link.clock);
    }

    Link link;
};

std::vector<std::uint16_t> typesSince(const FakeTrezorThpDevice& device, std::size_t from) {
    const auto types = device.messageTypes();
    return {types.begin() + static_cast<std::ptrdiff_t>(from), types.end()};
}

} // namespace

TEST(TrezorClientV2Fake, PairsByTheShownCodeThenReconnectsOnTheSavedStateWithoutACode) {
    FakeTrezorThpDevice device;
    ClientLink first(device);
    auto state = std::make_shared<ThpState>();
    int asked = 0;
    TrezorClientV2 client = first.client(state, typesShownCode(device, asked));
    finish(first.link, client.createChannel());
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(state->phase, ThpPhase::paired);
    ASSERT_TRUE(client.features());
    EXPECT_EQ(client.features()->internalModel, std::optional<std::string>("T3W1"));
    const auto types = device.messageTypes();
    ASSERT_GE(types.size(), 2u);
    EXPECT_EQ(std::vector<std::uint16_t>(types.end() - 2, types.end()),
              (std::vector<std::uint16_t>{ftype::getFeatures, ftype::thpCreateNewSession}));
    ASSERT_EQ(device.sessions().size(), 1u);
    EXPECT_EQ(device.sessions()[0].passphrase, std::optional<std::string>(""));

    const ThpCredentials autoconnect = finish(first.link, client.getAutoPairingCredentials());
    EXPECT_EQ(autoconnect.autoconnect, true);
    ASSERT_FALSE(device.credentialRequests().empty());
    EXPECT_EQ(device.credentialRequests().back().autoconnect, std::optional<bool>(true));
    EXPECT_TRUE(device.credentialRequests().back().issued);
    state->setPairingCredentials({autoconnect});

    auto saved = std::make_shared<ThpState>(
        ThpState::fromJson(QJsonDocument(state->toMap()).toJson().toStdString()));
    ClientLink second(device);
    TrezorClientV2 again = second.client(saved, neverAsked());
    const std::size_t before = device.messageTypes().size();
    finish(second.link, again.createChannel());
    EXPECT_EQ(typesSince(device, before),
              (std::vector<std::uint16_t>{ftype::thpEndRequest, ftype::getFeatures, ftype::thpCreateNewSession}));
    finish(second.link, again.createSession(TrezorPassphraseValue{"typed"}));
    finish(second.link, again.createSession(TrezorPassphraseOnDevice{}));
    const auto& sessions = device.sessions();
    ASSERT_EQ(sessions.size(), 4u);
    EXPECT_EQ(sessions[2].passphrase, std::optional<std::string>("typed"));
    EXPECT_EQ(sessions[3].onDevice, std::optional<bool>(true));
    EXPECT_EQ(sessions[3].sessionId, saved->sessionId);
    EXPECT_TRUE(device.notes().empty()) << device.notes().front();
}

TEST(TrezorClientV2Fake, AlwaysOnDeviceFeaturesTurnATypedPassphraseIntoEntryOnTheDevice) {
    qvfaketrezor::ThpDeviceOptions options;
    options.passphraseAlwaysOnDevice = true;
    FakeTrezorThpDevice device(options);
    ClientLink link(device);
    int asked = 0;
    TrezorClientV2 client = link.client(std::make_shared<ThpState>(), typesShownCode(device, asked));
    finish(link.link, client.createChannel());
    EXPECT_TRUE(client.passphraseAlwaysOnDevice());
    finish(link.link, client.createSession(TrezorPassphraseValue{"typed"}));
    const auto& sessions = device.sessions();
    ASSERT_EQ(sessions.size(), 2u);
    for (const auto& session : sessions) {
        EXPECT_EQ(session.onDevice, std::optional<bool>(true));
        EXPECT_FALSE(session.passphrase);
    }
    EXPECT_TRUE(device.notes().empty()) << device.notes().front();
}
