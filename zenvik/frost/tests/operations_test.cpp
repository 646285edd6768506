// The FROST operations of the bridge on an engine database opened as the application opens it, with the
// chain tip from the lightwalletd fake.

#include "account/account.h"
#include "bridge_ops.h"
#include "coin/coin.h"
#include "fake_lightwalletd.h"
#include "frost_test_support.h"
#include "temp_dir.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>

#include <gtest/gtest.h>

using namespace zenvik;
namespace asio = boost::asio;
namespace api = zenvik::api;

using zenvik::frost::tests::error_of;
using zenvik::frost::tests::run_task;

namespace {

TEST(FrostOperations, SetUpAndCancelAKeyGenerationAndASigningSession) {
    test::TempDir dir;
    test::FakeLightwalletd server{test::ZcashChain(zcash_trees::Network::regtest(false))};
    wire::Coin c;
    c.coin = 2;
    c.url = server.url();
    c = coin::open_database(c, dir.file("wallet.db"), std::nullopt);
    wire::NewAccount na;
    na.name = "funds";
    na.restore = true;
    na.birth = 1;
    {
        auto conn = coin::get_connection(c);
        c.account = account::new_account(coin::network(c), *conn, na);
    }

    EXPECT_FALSE(api::frost::has_dkg_params(c));
    EXPECT_EQ(error_of([&] { run_task(api::frost::set_dkg_params("shared", 4, 3, 2, c.account, c)); }),
              "Invalid DKG parameters");
    EXPECT_FALSE(api::frost::has_dkg_params(c));
    run_task(api::frost::set_dkg_params("shared", 1, 3, 2, c.account, c));
    EXPECT_TRUE(api::frost::has_dkg_params(c));
    api::frost::init_dkg(c);
    api::frost::set_dkg_address(2, "u1two", c);
    EXPECT_FALSE(api::frost::has_dkg_addresses(c));
    api::frost::set_dkg_address(3, "u1three", c);
    EXPECT_TRUE(api::frost::has_dkg_addresses(c));
    const auto addresses = api::frost::get_dkg_addresses(c);
    ASSERT_EQ(addresses.size(), 3u);
    EXPECT_FALSE(addresses[0].empty());
    EXPECT_EQ(addresses[2], "u1three");

    EXPECT_EQ(api::frost::frost_sign_params_default(), (wire::FrostSignParams{0, 0, 0}));
    EXPECT_FALSE(api::frost::is_signing_in_progress(c));
    wire::PcztPackage package;
    package.pczt = {1, 2, 3};
    api::frost::init_sign(1, c.account, package, c);
    EXPECT_TRUE(api::frost::is_signing_in_progress(c));
    EXPECT_EQ(error_of([&] { api::frost::init_sign(1, c.account, package, c); }),
              "A signing session is already in progress");

    // Cancelling the key generation ends the signing session too.
    api::frost::cancel_dkg(c);
    EXPECT_FALSE(api::frost::has_dkg_params(c));
    EXPECT_FALSE(api::frost::is_signing_in_progress(c));
    EXPECT_NE(error_of([&] { api::frost::cancel_dkg(c); }), "(no error)") << "nothing left to cancel";
    api::frost::reset_sign(c);
    coin::close_pool(c.dbFilepath);
}

} // namespace
