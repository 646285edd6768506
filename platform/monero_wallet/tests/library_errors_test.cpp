// What the wallet library raises reaches the layer as an EngineError of the right kind, carrying what
// the layer prints of it.

#include "library_errors.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <stdexcept>

namespace {

using monero_wallet::EngineError;
using monero_wallet::guarded;
namespace error = tools::error;

EngineError caught(const std::function<void()>& raise) {
    try {
        guarded(raise);
    } catch (const EngineError& e) {
        return e;
    }
    ADD_FAILURE() << "nothing was raised";
    return EngineError(EngineError::Kind::Standard, "");
}

TEST(MoneroLibraryErrors, EachKindCarriesItsFields) {
    const EngineError poor = caught([] { throw error::not_enough_money("here", 5, 7, 1); });
    EXPECT_EQ(poor.kind, EngineError::Kind::NotEnoughMoney);
    EXPECT_STREQ(poor.what(), "not enough money");
    EXPECT_EQ(poor.available, 5u);
    EXPECT_EQ(poor.amount, 7u);
    EXPECT_NE(poor.details.find("here"), std::string::npos);

    const EngineError locked = caught([] { throw error::not_enough_unlocked_money("here", 3, 4, 1); });
    EXPECT_EQ(locked.kind, EngineError::Kind::NotEnoughUnlockedMoney);
    EXPECT_EQ(locked.available, 3u);

    const EngineError impossible = caught([] { throw error::tx_not_possible("here", 1, 2, 3); });
    EXPECT_EQ(impossible.kind, EngineError::Kind::TxNotPossible);
    EXPECT_EQ(impossible.fee, 3u);

    const EngineError mix = caught([] {
        throw error::not_enough_outs_to_mix("here", {{10, 1}, {20, 2}}, 15);
    });
    EXPECT_EQ(mix.kind, EngineError::Kind::NotEnoughOutsToMix);
    EXPECT_EQ(mix.scantOutputs, 2u);
    EXPECT_EQ(mix.mixinCount, 15u);
    ASSERT_EQ(mix.scantTable.size(), 2u);
    std::set<std::pair<uint64_t, uint64_t>> scant(mix.scantTable.begin(), mix.scantTable.end());
    EXPECT_EQ(scant, (std::set<std::pair<uint64_t, uint64_t>>{{10, 1}, {20, 2}}));

    const EngineError rejected =
        caught([] { throw error::tx_rejected("here", cryptonote::transaction(), "Failed", "double spend"); });
    EXPECT_EQ(rejected.kind, EngineError::Kind::TxRejected);
    EXPECT_EQ(rejected.daemonStatus, "Failed");
    EXPECT_EQ(rejected.reason, "double spend");
    EXPECT_EQ(rejected.txHash.size(), 64u);
}

TEST(MoneroLibraryErrors, OtherErrorsKeepTheirText) {
    const struct {
        std::function<void()> raise;
        EngineError::Kind kind;
        const char* what;
    } cases[] = {
        {[] { throw error::daemon_busy("here", "/getinfo"); }, EngineError::Kind::DaemonBusy,
         "daemon is busy"},
        {[] { throw error::no_connection_to_daemon("here", "/getinfo"); },
         EngineError::Kind::NoConnectionToDaemon, "no connection to daemon"},
        {[] { throw error::invalid_password("here"); }, EngineError::Kind::InvalidPassword,
         "invalid password"},
        {[] { throw error::is_key_image_spent_error("here", "/is_key_image_spent"); },
         EngineError::Kind::WalletRpc, "error from is_key_image_spent call"},
        {[] { throw error::get_outs_error("here", "BUSY"); }, EngineError::Kind::GetOuts,
         "failed to get random outs"},
        {[] { throw error::zero_amount("here"); }, EngineError::Kind::ZeroAmount,
         "destination amount is zero"},
        {[] { throw error::zero_destination("here"); }, EngineError::Kind::ZeroDestination,
         "transaction has no destination"},
        {[] { throw error::tx_too_big("here", 100, 50); }, EngineError::Kind::TxTooBig,
         "transaction would be too big"},
        {[] {
             throw error::failed_rpc_request<error::transfer_error, error::get_hashes_error_message_index>(
                 "here", "BUSY");
         },
         EngineError::Kind::Transfer, "failed to get hashes"},
        {[] { throw error::wallet_internal_error("here", "inner"); }, EngineError::Kind::WalletInternal,
         "inner"},
        {[] { throw error::invalid_priority("here"); }, EngineError::Kind::Wallet, "invalid priority"},
        {[] { throw std::runtime_error("plain"); }, EngineError::Kind::Standard, "plain"},
        {[] { throw 42; }, EngineError::Kind::NonStandard, "unknown error"},
    };
    for (const auto& c : cases) {
        const EngineError e = caught(c.raise);
        EXPECT_EQ(e.kind, c.kind) << c.what;
        EXPECT_STREQ(e.what(), c.what);
    }
}

} // namespace
