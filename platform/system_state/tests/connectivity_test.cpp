#include "system_state/connectivity.h"

#include <gtest/gtest.h>

namespace {

using Reach = QNetworkInformation::Reachability;
using Medium = QNetworkInformation::TransportMedium;

TEST(Connectivity, BackendReadingsMapToConnectionKinds) {
    struct Case {
        Reach reach;
        Medium medium;
        QStringList kinds;
    };
    const Case cases[] = {
        {Reach::Unknown, Medium::WiFi, {}},
        {Reach::Unknown, Medium::Unknown, {}},
        {Reach::Disconnected, Medium::Unknown, {QStringLiteral("none")}},
        {Reach::Disconnected, Medium::Ethernet, {QStringLiteral("none")}},
        {Reach::Online, Medium::Ethernet, {QStringLiteral("ethernet")}},
        {Reach::Online, Medium::WiFi, {QStringLiteral("wifi")}},
        {Reach::Online, Medium::Cellular, {QStringLiteral("mobile")}},
        {Reach::Online, Medium::Bluetooth, {QStringLiteral("other")}},
        {Reach::Online, Medium::Unknown, {QStringLiteral("other")}},
        // A local network alone still reaches a node on it.
        {Reach::Local, Medium::WiFi, {QStringLiteral("wifi")}},
        {Reach::Site, Medium::Ethernet, {QStringLiteral("ethernet")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.reach) << "/" << int(c.medium));
        EXPECT_EQ(qvsystem::connectionKinds(c.reach, c.medium), c.kinds);
    }
}

} // namespace
