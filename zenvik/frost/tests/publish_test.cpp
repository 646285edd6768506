// FROST messages leave as one transaction of zero-value shielded outputs paid by the funding account: the
// lightwalletd fake checks its signatures and balance, and the recipients find each message in a memo.

#include "frost/messages.h"
#include "frost/publish.h"
#include "pay/tests/pay_fixture.h"

#include <gtest/gtest.h>

using namespace zenvik;
using namespace zenvik::test;
namespace zf = zenvik::frost;

namespace {

struct FrostTestEngine : ::testing::Test {
    void SetUp() override { pay::testing::install(); }
    void TearDown() override {
        pay::install_prover(nullptr);
        coin::set_server_admission(nullptr);
    }
};

TEST_F(FrostTestEngine, MessagesArriveAsMemosOfOneTransaction) {
    PayFixture f;
    f.fund({200000});
    const Wallet a(21), b(22);
    const zf::Recipients messages{
        {f.orchard_ua(a.orchard_address()), zf::encode_with_prefix(zf::FrostMessage{1, {1, 2}}, "DK11")},
        {f.orchard_ua(b.orchard_address()), zf::encode_with_prefix(zf::FrostMessage{1, {3}}, "DK21")},
        {f.orchard_ua(b.orchard_address()),
         zf::encode_with_prefix(zf::FrostMessage{1, zf::Bytes(zf::kMaxDkgPayload, 7)}, "DK21")},
    };
    const std::string id =
        f(zf::publish(f.network, f.db.c, *f.client, f.account, f.server.tip_height(), messages));
    ASSERT_EQ(id.size(), 64u) << id;
    f.scan();
    const auto to_a = f.received_by(a, id);
    ASSERT_EQ(to_a.size(), 1u);
    EXPECT_EQ(to_a[0].value, 0u);
    const auto memo = zf::to_arb_memo(messages[0].second);
    EXPECT_EQ(to_a[0].memo, std::string(memo.begin(), memo.end()));
    // Two messages to one address are two outputs.
    const auto to_b = f.received_by(b, id);
    ASSERT_EQ(to_b.size(), 2u);
    EXPECT_EQ(to_b[0].memo.size() + to_b[1].memo.size(), 1u + 4 + 1 + 8 + 1 + 512);
    EXPECT_LT(f.unspent(4), 200000u) << "the fee came from the funding account";

    // A payload one byte beyond the limit makes a memo the planner refuses.
    const zf::Recipients too_long{
        {f.orchard_ua(a.orchard_address()),
         zf::encode_with_prefix(zf::FrostMessage{1, zf::Bytes(zf::kMaxDkgPayload + 1, 7)}, "DK11")}};
    const std::string error = error_of(
        [&] { f(zf::publish(f.network, f.db.c, *f.client, f.account, f.server.tip_height(), too_long)); });
    EXPECT_EQ(error.rfind("plan_transaction in DKG publish", 0), 0u) << error;
    EXPECT_NE(error.find("Memo too long"), std::string::npos) << error;
}

TEST(FrostPublish, TheReleaseEngineStopsAtTheProof) {
    PayFixture f;
    f.fund({200000});
    const Wallet a(23);
    const zf::Recipients messages{
        {f.orchard_ua(a.orchard_address()), zf::encode_with_prefix(zf::FrostMessage{1, {1}}, "DK00")}};
    const std::string error = error_of(
        [&] { f(zf::publish(f.network, f.db.c, *f.client, f.account, f.server.tip_height(), messages)); });
    EXPECT_EQ(error.rfind("sign_transaction in DKG publish", 0), 0u) << error;
    EXPECT_NE(error.find(pay::kNoProverText), std::string::npos) << error;
}

} // namespace
