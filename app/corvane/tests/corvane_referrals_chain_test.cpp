// The referral network reads on ganache: pages of direct referrals with their figures, the sponsor chain
// from an address up to the wallet with its cycle and depth limits, and a member's deposit positions.

#include "programme_test_chain.h"

#include "corvane/corvane_exception.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::dollars;
using test::runTask;

// Distinct addresses for members that never sign: 0x…<tag><n>.
QString memberAddress(int tag, int n) {
    return QStringLiteral("0x") +
           QStringLiteral("%1%2").arg(tag, 8, 16, QChar(u'0')).arg(n, 32, 16, QChar(u'0'));
}

class ReferralClientTest : public test::ProgrammeChainTest {
protected:
    ChainBlock latest() { return runTask(client->block()); }
};

TEST_F(ReferralClientTest, DirectReferralsComeTenAPageWithTheirFigures) {
    join();
    for (int n = 0; n < 25; ++n)
        c().setMember(memberAddress(1, n), chain->maker);
    const QString fifth = memberAddress(1, 4);
    c().setMemberValue("memberRank", fifth, 2);
    c().setMemberValue("depositedLifetimeUsd", fifth, dollars(1500));
    c().setMemberValue("groupSalesUsd", fifth, dollars(7));
    c().setMemberValue("networkWeightUsd", fifth, dollars(8));
    c().setGrant(fifth, 1, 10, 20, dollars(1), true, false, 0);
    c().setGrant(fifth, 2, 30, 0, 0, false, true, 0);
    const ChainBlock at = latest();
    for (const auto& [offset, count] :
         {std::pair{0, 10}, std::pair{10, 10}, std::pair{20, 5}, std::pair{30, 0}}) {
        const QList<QVariantMap> page = runTask(client->referrals(chain->maker, at, offset));
        ASSERT_EQ(page.size(), count) << offset;
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(page[i][QStringLiteral("address")].toString(), memberAddress(1, offset + i));
    }
    const QVariantMap record = runTask(client->referrals(chain->maker, at, 0))[4];
    EXPECT_EQ(integerOf(record[QStringLiteral("memberRank")]), 2);
    EXPECT_EQ(integerOf(record[QStringLiteral("depositedLifetimeUsd")]), dollars(1500));
    EXPECT_EQ(integerOf(record[QStringLiteral("groupSalesUsd")]), dollars(7));
    EXPECT_EQ(integerOf(record[QStringLiteral("networkWeightUsd")]), dollars(8));
    const QVariantList grants = record[QStringLiteral("grants")].toList();
    ASSERT_EQ(grants.size(), 2);
    EXPECT_EQ(integerOf(grants[0].toMap()[QStringLiteral("kind")]), 1);
    EXPECT_EQ(integerOf(grants[0].toMap()[QStringLiteral("activatedAt")]), 20);
    EXPECT_TRUE(grants[0].toMap()[QStringLiteral("isActivated")].toBool());
    EXPECT_EQ(integerOf(grants[1].toMap()[QStringLiteral("kind")]), 2);
    EXPECT_TRUE(grants[1].toMap()[QStringLiteral("isRevoked")].toBool());

    // One read of the list, then six per referral, one after another.
    relay->clearMethods();
    runTask(client->referrals(chain->maker, at, 0));
    EXPECT_EQ(relay->methods().size(), 61u);
}

TEST_F(ReferralClientTest, ThePathRunsFromTheWalletDownToAMemberBelowIt) {
    join();
    const QString a = memberAddress(2, 1), b = memberAddress(2, 2), outsider = memberAddress(2, 3);
    c().setMember(a, chain->maker);
    c().setMember(b, a);
    c().setMember(outsider, c().root);
    const ChainBlock at = latest();
    EXPECT_EQ(runTask(client->referralPath(
                  chain->maker.toUpper().replace(QStringLiteral("0X"), QStringLiteral("0x")), at)),
              QStringList{maker()});
    EXPECT_EQ(runTask(client->referralPath(b, at)), (QStringList{maker(), a, b}));
    EXPECT_EQ(runTask(client->referralPath(outsider, at)), std::nullopt);
    EXPECT_EQ(runTask(client->referralPath(memberAddress(2, 9), at)), std::nullopt); // no member at all
    for (const QString& typed : {QStringLiteral("0x123"), QString(), a.mid(2)})
        EXPECT_EQ(failureOf([&] { runTask(client->referralPath(typed, at)); }),
                  QStringLiteral("Enter a valid wallet address."));

    // Two members sponsoring each other, reached from below.
    const QString x = memberAddress(3, 1), y = memberAddress(3, 2), below = memberAddress(3, 3);
    c().setMember(x, y);
    c().setMember(y, x);
    c().setMember(below, x);
    EXPECT_EQ(failureOf([&] { runTask(client->referralPath(below, latest())); }),
              QStringLiteral("Referral cycle detected."));
}

TEST_F(ReferralClientTest, ThePathStopsAfterTwoHundredFiftySixSponsors) {
    join();
    QString sponsor = chain->maker;
    QStringList chainBelow;
    for (int n = 1; n <= 257; ++n) {
        const QString member = memberAddress(4, n);
        c().setMember(member, sponsor);
        chainBelow.append(member);
        sponsor = member;
    }
    const ChainBlock at = latest();
    const std::optional<QStringList> deepest = runTask(client->referralPath(chainBelow[255], at));
    ASSERT_TRUE(deepest);
    EXPECT_EQ(deepest->size(), 257);
    EXPECT_EQ(deepest->front(), maker());
    EXPECT_EQ(deepest->back(), chainBelow[255]);
    EXPECT_EQ(failureOf([&] { runTask(client->referralPath(chainBelow[256], at)); }),
              QStringLiteral("Referral search depth limit reached."));
}

TEST_F(ReferralClientTest, AMembersDepositPositionsComeTenAPage) {
    const QString member = memberAddress(5, 1);
    c().setMember(member, c().root);
    for (int id = 0; id < 11; ++id)
        c().addLot(member, dollars(100 + id), 1700000000 + id, dollars(id), id % 3, id != 1, dollars(id + 2));
    const ChainBlock at = latest();
    const QList<QVariantMap> first = runTask(client->referralLots(member, at, 0));
    ASSERT_EQ(first.size(), 10);
    EXPECT_EQ(integerOf(first[1][QStringLiteral("id")]), 1);
    EXPECT_EQ(integerOf(first[1][QStringLiteral("principalUsd")]), dollars(101));
    EXPECT_EQ(integerOf(first[1][QStringLiteral("harvestedUsd")]), dollars(1));
    EXPECT_EQ(integerOf(first[1][QStringLiteral("due")]), dollars(3));
    EXPECT_FALSE(first[1][QStringLiteral("isCommitted")].toBool());
    EXPECT_EQ(integerOf(first[1][QStringLiteral("maturesAt")]), 1700000001 + 60 * 86400);
    const QList<QVariantMap> second = runTask(client->referralLots(member, at, 1));
    ASSERT_EQ(second.size(), 1);
    EXPECT_EQ(integerOf(second[0][QStringLiteral("id")]), 10);
    EXPECT_TRUE(runTask(client->referralLots(member, at, 2)).isEmpty());
    EXPECT_TRUE(runTask(client->referralLots(memberAddress(5, 2), at, 0)).isEmpty());
    EXPECT_EQ(failureOf([&] { runTask(client->referralLots(member, at, -1)); }),
              QStringLiteral("Invalid referral page."));
    EXPECT_EQ(failureOf([&] { runTask(client->referralLots(QStringLiteral("0x123"), at, 0)); }),
              QStringLiteral("Invalid referral page."));
}

} // namespace
} // namespace qv
