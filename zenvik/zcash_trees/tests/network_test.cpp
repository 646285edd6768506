// Network parameters: upgrade heights per network kind, the assets flag from the database path, the
// prefixes that follow the network type, and the connect options of a database file.

#include "zcash_trees/network.h"

#include <gtest/gtest.h>

using namespace zcash_trees;

namespace {

TEST(Network, ContextNumbersGiveTheirNetworksAndTheAssetsFlagComesFromThePath) {
    const struct {
        std::uint32_t coin;
        const char* path;
        Network::Kind kind;
        bool zsa;
    } cases[] = {
        {0, "/w/zec.db", Network::Kind::Main, false},
        {1, "/w/zsa.db", Network::Kind::Test, false},
        {2, "/w/regtest.db", Network::Kind::Regtest, false},
        {2, "/w/MyZSAwallet.db", Network::Kind::Regtest, true},
        {2, "/data/zsa/wallet.db", Network::Kind::Regtest, true},
        {2, "/w/z-s-a.db", Network::Kind::Regtest, false},
        {2, "/w/zs_a.db", Network::Kind::Regtest, false},
        {3, "/w/any.db", Network::Kind::ZsaTest, true},
        {4, "/w/zsa.db", Network::Kind::Main, false},
        {0xffffffff, "", Network::Kind::Main, false},
    };
    for (const auto& c : cases) {
        const Network n = Network::from_coin(c.coin, c.path);
        EXPECT_EQ(n.kind, c.kind) << c.coin << " " << c.path;
        EXPECT_EQ(n.zsa, c.zsa) << c.coin << " " << c.path;
    }
}

TEST(Network, UpgradesActivateAtTheirHeightsAndNotOneBlockEarlier) {
    const struct {
        Network net;
        NetworkUpgrade upgrade;
        std::optional<std::uint32_t> height;
    } cases[] = {
        {Network::main(), NetworkUpgrade::Overwinter, 347500},
        {Network::main(), NetworkUpgrade::Sapling, 419200},
        {Network::main(), NetworkUpgrade::Blossom, 653600},
        {Network::main(), NetworkUpgrade::Heartwood, 903000},
        {Network::main(), NetworkUpgrade::Canopy, 1046400},
        {Network::main(), NetworkUpgrade::Nu5, 1687104},
        {Network::main(), NetworkUpgrade::Nu6, 2726400},
        {Network::main(), NetworkUpgrade::Nu6_1, 3146400},
        {Network::main(), NetworkUpgrade::Nu6_2, 3364600},
        {Network::main(), NetworkUpgrade::Nu6_3, 3428143},
        {Network::main(), NetworkUpgrade::Nu7, std::nullopt},
        {Network::test(), NetworkUpgrade::Overwinter, 207500},
        {Network::test(), NetworkUpgrade::Sapling, 280000},
        {Network::test(), NetworkUpgrade::Blossom, 584000},
        {Network::test(), NetworkUpgrade::Heartwood, 903800},
        {Network::test(), NetworkUpgrade::Canopy, 1028500},
        {Network::test(), NetworkUpgrade::Nu5, 1842420},
        {Network::test(), NetworkUpgrade::Nu6, 2976000},
        {Network::test(), NetworkUpgrade::Nu6_1, 3536500},
        {Network::test(), NetworkUpgrade::Nu6_2, 4052000},
        {Network::test(), NetworkUpgrade::Nu6_3, 4134000},
        {Network::test(), NetworkUpgrade::Nu7, std::nullopt},
        {Network::regtest(false), NetworkUpgrade::Overwinter, 1},
        {Network::regtest(false), NetworkUpgrade::Nu6_2, 1},
        {Network::regtest(false), NetworkUpgrade::Nu6_3, 250},
        {Network::regtest(true), NetworkUpgrade::Nu7, std::nullopt},
        {Network::zsa_test(), NetworkUpgrade::Nu6_2, 1},
        {Network::zsa_test(), NetworkUpgrade::Nu6_3, std::nullopt},
        {Network::zsa_test(), NetworkUpgrade::Nu7, 1},
    };
    for (const auto& c : cases) {
        const auto label = ::testing::Message() << int(c.net.kind) << "/" << int(c.upgrade);
        // Asked the way the protocol code asks, through its parameters interface.
        const zcash_protocol::ConsensusParameters& params = c.net;
        EXPECT_EQ(params.activation_height(c.upgrade), c.height) << label;
        if (c.height) {
            EXPECT_TRUE(params.is_nu_active(c.upgrade, *c.height)) << label;
            EXPECT_TRUE(params.is_nu_active(c.upgrade, *c.height + 1000000)) << label;
            EXPECT_FALSE(params.is_nu_active(c.upgrade, *c.height - 1)) << label;
        } else {
            EXPECT_FALSE(params.is_nu_active(c.upgrade, 0xffffffff)) << label;
        }
    }
    // An upgrade number outside the table has no height.
    EXPECT_EQ(Network::main().activation_height(NetworkUpgrade(11)), std::nullopt);
    // Heights stored in a public network's record are not consulted.
    Network odd = Network::main();
    odd.heights[std::size_t(NetworkUpgrade::Nu7)] = 5;
    EXPECT_FALSE(odd.is_nu_active(NetworkUpgrade::Nu7, 10));
}

TEST(Network, BothLocalKindsUseTheRegtestConstants) {
    EXPECT_EQ(Network::main().network_type(), NetworkType::Main);
    EXPECT_EQ(Network::test().network_type(), NetworkType::Test);
    EXPECT_EQ(Network::regtest(false).network_type(), NetworkType::Regtest);
    EXPECT_EQ(Network::zsa_test().network_type(), NetworkType::Regtest);
    const struct {
        Network net;
        const char* xsk;
        const char* xfvk;
        const char* ua;
        std::uint32_t coin_type;
    } cases[] = {
        {Network::main(), "secret-extended-key-main", "zxviews", "u", 133},
        {Network::test(), "secret-extended-key-test", "zxviewtestsapling", "utest", 1},
        {Network::regtest(true), "secret-extended-key-regtest", "zxviewregtestsapling", "uregtest", 1},
        {Network::zsa_test(), "secret-extended-key-regtest", "zxviewregtestsapling", "uregtest", 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.net.constants().hrp_sapling_extended_spending_key, c.xsk);
        EXPECT_EQ(c.net.constants().hrp_sapling_extended_full_viewing_key, c.xfvk);
        EXPECT_EQ(c.net.constants().hrp_unified_address, c.ua);
        EXPECT_EQ(c.net.constants().coin_type, c.coin_type);
    }
}

TEST(Network, ConnectOptionsKeyTheFileOnlyWhenAPasswordIsGiven) {
    const struct {
        std::optional<std::string> password;
        std::optional<std::string> key;
    } cases[] = {
        {std::nullopt, std::nullopt},        {std::string(), "''"},
        {std::string("secret"), "'secret'"}, {std::string("it's"), "'it''s'"},
        {std::string("'';--"), "''''';--'"},
    };
    for (const auto& c : cases) {
        const auto o = get_connect_options("/w/zec.db", c.password);
        EXPECT_EQ(o.filename, "/w/zec.db");
        EXPECT_TRUE(o.create_if_missing);
        if (c.key) {
            ASSERT_EQ(o.pragmas.size(), 1u);
            EXPECT_EQ(o.pragmas[0].first, "key");
            EXPECT_EQ(o.pragmas[0].second, *c.key);
        } else {
            EXPECT_TRUE(o.pragmas.empty());
        }
    }
}

} // namespace
