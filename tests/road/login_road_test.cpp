// The login through the running application when the saved wallet cannot be opened at start: its files
// are gone, so after the right PIN the login page shows that error instead of waiting for the wallet.
// Every current node points at a closed loopback port.

#include "core/wallet_type.h"
#include "core_services/service_registry.h"
#include "settings/preferences_key.h"
#include "wallets/bitcoin/proxy/bitcoin_proxy_registration.h"

#include "app_road.h"
#include "wait_until.h"

#include <prefs/preferences.h>

#include <QTcpServer>

#include <gtest/gtest.h>

namespace qv::test {
namespace {

quint16 closedPort() {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

TEST(LoginRoadTest, TheLoginShowsWhyTheSavedWalletDidNotOpen) {
    registerBitcoinFamilyProxies();
    AppRoad road{AppRoad::loopbackOptions(QString(), closedPort())};
    ASSERT_TRUE(road.start());
    ASSERT_TRUE(road.setUpPin(QStringLiteral("2580")));
    // A current wallet whose files were never written.
    const auto preferences = serviceRegistry().get<qvprefs::Preferences>();
    preferences->setString(PreferencesKey::currentWalletName, QStringLiteral("Gone"));
    preferences->setInt(PreferencesKey::currentWalletType, serializeToInt(WalletType::bitcoin));

    ASSERT_TRUE(road.restart());
    ASSERT_TRUE(road.waitForPage(QStringLiteral("auth_page")));
    EXPECT_EQ(road.root()->firstRoute(), QStringLiteral("/login"));
    ASSERT_TRUE(road.enterPin(QStringLiteral("2580")));
    ASSERT_TRUE(waitUntil(
        [&] {
            return road.labelText(QStringLiteral("auth_page_host_bar")).startsWith(QStringLiteral("ERROR: "));
        },
        30000))
        << road.labelText(QStringLiteral("auth_page_host_bar")).toStdString();
    EXPECT_GT(road.labelText(QStringLiteral("auth_page_host_bar")).size(), QStringLiteral("ERROR: ").size());
    EXPECT_EQ(road.pageName(), QStringLiteral("auth_page"));
    road.shoot(QStringLiteral("login_wallet_loading_error"));
}

} // namespace
} // namespace qv::test
