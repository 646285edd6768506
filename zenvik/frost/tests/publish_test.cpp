// FROST messages leave as one transaction of zero-value shielded outputs paid by the funding account: the
// lightwalletd fake checks its signatures and balance, and the recipients find each message in a memo.

#include "frost/messages.h"
#include "frost/publish.h"
#include "frost/signing.h"
#include "pay/tests/pay_fixture.h"

#include "zcash_protocol/reddsa.h"
#include "zcash_protocol/transaction.h"

#include <gtest/gtest.h>

using namespace zenvik;
using namespace zenvik::test;
namespace zf = zenvik::frost;

namespace {

// A signature's place in the memo, filled so that no byte of it reads as padding.
const std::optional<std::array<std::uint8_t, 64>> kSignature = [] {
    std::array<std::uint8_t, 64> s{};
    s.fill(0x5A);
    return s;
}();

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
        {f.orchard_ua(a.orchard_address()),
         zf::encode_with_prefix(zf::FrostMessage{1, {1, 2}, std::nullopt}, "DK11")},
        {f.orchard_ua(b.orchard_address()),
         zf::encode_with_prefix(zf::FrostMessage{1, {3}, std::nullopt}, "DK21")},
        {f.orchard_ua(b.orchard_address()),
         zf::encode_with_prefix(zf::FrostMessage{1, zf::Bytes(zf::kMaxDkgPayload, 7), kSignature}, "DK21")},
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
    // One Orchard spend and four outputs (three messages and the change) are four actions at 5,000.
    EXPECT_EQ(f.unspent(2), 200000u - 20000u)
        << "the fee came from the funding account, the change came back";

    // A payload one byte beyond the limit makes a memo the planner refuses.
    const zf::Recipients too_long{
        {f.orchard_ua(a.orchard_address()),
         zf::encode_with_prefix(zf::FrostMessage{1, zf::Bytes(zf::kMaxDkgPayload + 1, 7), kSignature},
                                "DK11")}};
    const std::string error = error_of(
        [&] { f(zf::publish(f.network, f.db.c, *f.client, f.account, f.server.tip_height(), too_long)); });
    EXPECT_EQ(error.rfind("plan_transaction in DKG publish", 0), 0u) << error;
    EXPECT_NE(error.find("Memo too long"), std::string::npos) << error;
}

TEST(FrostPublish, TheReleaseEngineStopsAtTheProof) {
    PayFixture f;
    f.fund({200000});
    const Wallet a(23);
    const zf::Recipients messages{{f.orchard_ua(a.orchard_address()),
                                   zf::encode_with_prefix(zf::FrostMessage{1, {1}, std::nullopt}, "DK00")}};
    const std::string error = error_of(
        [&] { f(zf::publish(f.network, f.db.c, *f.client, f.account, f.server.tip_height(), messages)); });
    EXPECT_EQ(error.rfind("sign_transaction in DKG publish", 0), 0u) << error;
    EXPECT_NE(error.find(pay::kNoProverText), std::string::npos) << error;
}

// The session digest is the one the account's own spend authorisations sign.
TEST_F(FrostTestEngine, TheSessionDigestIsWhatTheSpendsSign) {
    PayFixture f;
    f.fund({300000});
    const Wallet a(24);
    wire::Recipient r;
    r.address = f.orchard_ua(a.orchard_address());
    r.amount = 1000;
    const auto package = f.plan({r});
    const auto sighash = zf::get_sighash(f.network, package);
    const auto signed_package = pay::sign_transaction(f.network, f.db.c, f.account, package);
    const auto raw = pay::extract_transaction(signed_package);
    const auto tx = zp::read_transaction(raw, f.network.consensus_branch_id(f.server.tip_height() + 1));
    ASSERT_TRUE(tx.orchard);
    ASSERT_FALSE(package.orchardIndices.empty());
    const auto& action = tx.orchard->actions.at(package.orchardIndices[0]);
    EXPECT_TRUE(zp::redpallas::verify(zp::SigKind::SpendAuth, action.rk, sighash, action.spend_auth_sig));
    auto other = sighash;
    other[0] ^= 1;
    EXPECT_FALSE(zp::redpallas::verify(zp::SigKind::SpendAuth, action.rk, other, action.spend_auth_sig));
    wire::PcztPackage broken = package;
    broken.pczt.resize(10);
    EXPECT_NE(error_of([&] { zf::get_sighash(f.network, broken); }), "");
}

} // namespace
