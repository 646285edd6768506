// OpenAlias and the update check resolve through the library's own resolver, pointed at a loopback DNS
// server: the one name server these tests let it ask.

#include "fake_dns_server.h"
#include "material.h"
#include "wallet2_api.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace {

// The library reads DNS_PUBLIC once, when its resolver first starts, and takes only port 53; every test
// runs in a process of its own, in a network namespace of its own.
std::unique_ptr<qvtest::FakeDnsServer> startTestbed(const std::string& txt) {
    setenv("DNS_PUBLIC", "tcp://127.0.0.1", 1);
    return std::make_unique<qvtest::FakeDnsServer>(qvtest::FakeDnsServer::Behaviour::unsignedTxt, 53, txt);
}

bool asked(const qvtest::FakeDnsServer& server, const std::string& name) {
    const auto names = server.queryNames();
    return std::find(names.begin(), names.end(), name) != names.end();
}

TEST(MoneroDnsLookups, OpenAliasAsksTheTestbedAndNeverCallsAnUnsignedZoneValid) {
    const auto testbed = startTestbed(std::string("oa1:xmr recipient_address=") + drazmel_test::kAddress +
                                      "; recipient_name=Test;");
    bool dnssecValid = true;
    Monero::WalletManagerFactory::getWalletManager()->resolveOpenAlias("donate@wallet.example", dnssecValid);
    EXPECT_TRUE(asked(*testbed, "donate.wallet.example.")) << testbed->queriesReceived() << " queries";
    EXPECT_FALSE(dnssecValid);
}

TEST(MoneroDnsLookups, UpdateCheckRefusesUnsignedRecords) {
    const auto testbed = startTestbed("monero:source:99.0.0.0:" + std::string(64, 'a'));
    const auto [found, version, hash, userUrl, autoUrl] =
        Monero::WalletManager::checkUpdates("monero", "cli", nullptr, nullptr);
    EXPECT_TRUE(asked(*testbed, "updates.moneropulse.org."));
    EXPECT_FALSE(found);
    EXPECT_EQ(version, "");
    EXPECT_EQ(userUrl, "");
}

} // namespace
