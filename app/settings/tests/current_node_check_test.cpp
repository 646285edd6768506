#include "settings/current_node_check.h"

#include "core/node.h"
#include "core/node_list.h"
#include "settings/preferences_key.h"

#include "settings_test_support.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::runTask;

const WalletType kCheckedTypes[] = {
    WalletType::monero,  WalletType::bitcoin,   WalletType::litecoin, WalletType::haven,
    WalletType::ethereum, WalletType::polygon,  WalletType::base,     WalletType::arbitrum,
    WalletType::bsc,     WalletType::robinhood, WalletType::nano,     WalletType::decred,
    WalletType::bitcoinCash, WalletType::dogecoin, WalletType::solana, WalletType::tron,
    WalletType::wownero, WalletType::zano,      WalletType::zcash,
};

class CurrentNodeCheckTest : public ::testing::Test {
protected:
    test::SettingsHarness harness;
    std::unique_ptr<SettingsStore> settings = harness.load();

    void check() { runTask(checkCurrentNodes(*harness.prefs, *settings)); }

    static Node stored(WalletType type, const QString& address, bool isPow = false, bool isDefault = false) {
        Node node;
        node.setTypeRaw(serializeToInt(type));
        node.setUriRaw(address);
        node.isPow = isPow;
        node.isDefault = isDefault;
        node.save();
        return node;
    }
    std::optional<qint64> remembered(WalletType type, bool isPow = false) const {
        return harness.prefs->getInt(*currentNodeCheckKey(type, isPow));
    }
};

TEST_F(CurrentNodeCheckTest, ANewInstallationRemembersABuiltInDefaultForEveryTypeOnce) {
    check();
    for (const WalletType type : kCheckedTypes) {
        SCOPED_TRACE(enumToString(type).toStdString());
        const std::optional<qint64> id = remembered(type);
        ASSERT_TRUE(id.has_value());
        const std::optional<Node> row = Node::get(*id);
        ASSERT_TRUE(row.has_value());
        EXPECT_EQ(row->type(), type);
        EXPECT_FALSE(row->isPow);
        EXPECT_EQ(row->uri(), getDefaultNodeFromFiles(type).uri());
        EXPECT_EQ(Node::getAllForWalletType(type).size(), 1) << "the default is saved once";
        ASSERT_TRUE(settings->nodes.get(type).has_value());
        EXPECT_EQ(settings->nodes.get(type)->id, *id);
    }
    const std::optional<qint64> pow = remembered(WalletType::nano, true);
    ASSERT_TRUE(pow.has_value());
    EXPECT_TRUE(Node::get(*pow)->isPow);
    EXPECT_EQ(settings->powNodes.get(WalletType::nano)->id, *pow);
    EXPECT_NE(settings->nodes.get(WalletType::nano)->id, *pow);

    // The next start finds every remembered node and saves nothing.
    const qsizetype rows = Node::getAll().size() + Node::getAllPow().size();
    check();
    EXPECT_EQ(Node::getAll().size() + Node::getAllPow().size(), rows);
    for (const WalletType type : kCheckedTypes)
        EXPECT_EQ(settings->nodes.get(type)->id, *remembered(type));
}

TEST_F(CurrentNodeCheckTest, ARememberedIdThatIsNoNodeOfTheTypeFallsBackToTheDefault) {
    const Node moneroDefault = stored(WalletType::monero, QStringLiteral("xmr-default.example:18081"), false, true);
    const Node bitcoinOwn = stored(WalletType::bitcoin, QStringLiteral("btc.example:50002"));
    const Node moneroPow = stored(WalletType::monero, QStringLiteral("pow.example:1"), true);
    Node deleted = stored(WalletType::monero, QStringLiteral("gone.example:18081"));
    deleted.delete_();

    struct Case {
        const char* name;
        qint64 storedId;
    };
    const Case cases[] = {
        {"a deleted row", deleted.id},
        {"a node of another type", bitcoinOwn.id},
        {"a proof-of-work node in the normal pass", moneroPow.id},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        harness.prefs->setInt(PreferencesKey::currentNodeId, c.storedId);
        runTask(checkNodeForWalletType(*harness.prefs, *settings, WalletType::monero, false));
        EXPECT_EQ(remembered(WalletType::monero), moneroDefault.id) << "the key is overwritten";
        EXPECT_EQ(settings->nodes.get(WalletType::monero)->id, moneroDefault.id);
        EXPECT_EQ(Node::get(moneroDefault.id)->uriRaw(), moneroDefault.uriRaw()) << "saved again, same id";
    }
}

TEST_F(CurrentNodeCheckTest, OfTwoDefaultRowsTheLowerIdWinsAndAFoundNodeIsKept) {
    const Node first = stored(WalletType::litecoin, QStringLiteral("ltc-a.example:50002"), false, true);
    const Node second = stored(WalletType::litecoin, QStringLiteral("ltc-b.example:50002"), false, true);
    ASSERT_LT(first.id, second.id);
    runTask(checkNodeForWalletType(*harness.prefs, *settings, WalletType::litecoin, false));
    EXPECT_EQ(remembered(WalletType::litecoin), first.id);

    const Node own = stored(WalletType::litecoin, QStringLiteral("ltc-own.example:50001"));
    harness.prefs->setInt(PreferencesKey::currentNodeIdLtc, own.id);
    runTask(checkNodeForWalletType(*harness.prefs, *settings, WalletType::litecoin, false));
    EXPECT_EQ(remembered(WalletType::litecoin), own.id);
    EXPECT_EQ(settings->nodes.get(WalletType::litecoin)->uriRaw(), own.uriRaw());
}

TEST_F(CurrentNodeCheckTest, TheTwoPassesNeverTouchEachOthersMapAndUnkeyedTypesAreLeftAlone) {
    const Node normal = stored(WalletType::nano, QStringLiteral("nano.example:7076"), false, true);
    const Node pow = stored(WalletType::nano, QStringLiteral("pow.example:443"), true, true);

    runTask(checkNodeForWalletType(*harness.prefs, *settings, WalletType::nano, true));
    EXPECT_EQ(settings->powNodes.get(WalletType::nano)->id, pow.id);
    EXPECT_FALSE(settings->nodes.get(WalletType::nano).has_value() &&
                 settings->nodes.get(WalletType::nano)->id == pow.id);

    settings->powNodes.remove(WalletType::nano);
    runTask(checkNodeForWalletType(*harness.prefs, *settings, WalletType::nano, false));
    EXPECT_EQ(settings->nodes.get(WalletType::nano)->id, normal.id);
    EXPECT_FALSE(settings->powNodes.get(WalletType::nano).has_value());

    for (const auto& [type, isPow] : {std::pair{WalletType::banano, false}, std::pair{WalletType::none, false},
                                      std::pair{WalletType::monero, true}}) {
        EXPECT_FALSE(currentNodeCheckKey(type, isPow).has_value());
        runTask(checkNodeForWalletType(*harness.prefs, *settings, type, isPow));
    }
    EXPECT_FALSE(settings->powNodes.get(WalletType::monero).has_value());
}

} // namespace
} // namespace qv
