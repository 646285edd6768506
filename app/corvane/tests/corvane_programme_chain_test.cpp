// The programme operations of the chain client on ganache: the snapshot reads back what the contract
// holds at one block and costs what one page should; each preparing operation refuses what the
// contract would refuse with the user's text and otherwise prepares the call whose sending moves the
// tokens and BNB the description names.

#include "programme_test_chain.h"

#include "corvane/corvane_exception.h"

#include <gtest/gtest.h>

#include <functional>

namespace qv {
namespace {

using test::dollars;
using test::kE18;
using test::kZeroAddress;
using test::runTask;

BigInt numberOf(const QVariant& value) {
    return integerOf(value);
}

class ProgrammeClientTest : public test::ProgrammeChainTest {};

TEST_F(ProgrammeClientTest, EveryKeyOfTheSnapshotIsWhatTheContractHolds) {
    auto& p = c();
    join();
    const std::vector<std::pair<std::string, long long>> stored{{"claimableUsd", 101},
                                                                {"committedCapitalUsd", 102},
                                                                {"yieldLifetimeUsd", 103},
                                                                {"matchingLifetimeUsd", 104},
                                                                {"milestoneLifetimeUsd", 105},
                                                                {"paidLifetimeUsd", 106},
                                                                {"redeemedLifetimeUsd", 107},
                                                                {"sponsoredVolumeUsd", 108},
                                                                {"processedMilestones", 9},
                                                                {"matchingLevelLimit", 7},
                                                                {"memberRank", 3},
                                                                {"groupSalesUsd", 111},
                                                                {"depositedLifetimeUsd", 112},
                                                                {"availableGrantVolumeUsd", 113},
                                                                {"grantVolumeUsedUsd", 114},
                                                                {"networkWeightUsd", 115}};
    for (const auto& [name, value] : stored)
        p.setMemberValue(name, chain->maker,
                         name == "processedMilestones" || name == "matchingLevelLimit" || name == "memberRank"
                             ? BigInt(value)
                             : dollars(value));
    const qint64 opened = 1700000000;
    for (int id = 0; id < 12; ++id)
        p.addLot(chain->maker, dollars(100 + id), opened + id, dollars(id), id % 3, id != 4, dollars(id + 1));
    p.setGrant(chain->maker, 1, 1700000100, 0, dollars(3), false, false, dollars(20));
    p.setGrant(chain->maker, 2, 1700000200, 1700000300, dollars(4), true, false, dollars(30));
    p.setPosition(chain->maker, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, true, true);
    p.send(p.tracker, "setDividends(address,uint256)",
           {test::addressArg(chain->maker), test::amountArg(kE18 / 4)},
           QStringLiteral("0x3782dace9d900000")); // 4 BNB

    const CorvaneSnapshot s = runTask(client->snapshot(0));
    EXPECT_EQ(s.block.number, chain->latestNumber());
    for (const auto& [name, value] : stored)
        EXPECT_EQ(s.number(QString::fromStdString(name)),
                  name == "processedMilestones" || name == "matchingLevelLimit" || name == "memberRank"
                      ? BigInt(value)
                      : dollars(value))
            << name;
    const std::vector<std::pair<const char*, BigInt>> constants{
        {"paymentUnitScale", 1},
        {"capitalTokenUnit", kE18},
        {"MINIMUM_CAPITAL_USD", dollars(50)},
        {"MINIMUM_PAYOUT_USD", dollars(10)},
        {"HARVEST_BATCH_LIMIT", 20},
        {"NETWORK_THRESHOLD_USD", dollars(1000)},
        {"launchedAt", 1700000000},
        {"SALES_MILESTONE_USD", dollars(25000)},
        {"MILESTONE_REWARD_USD", dollars(500)},
        {"lotCount", 12},
        // Both grants' due yield, and that with the twelve positions' 1 + 2 + … + 12 dollars.
        {"grantYieldDue", dollars(50)},
        {"accountYieldDue", dollars(50 + 78)},
        {"paymentDecimals", 18},
        {"capitalDecimals", 18},
        {"paymentBalance", dollars(10000)},
        {"capitalBalance", 0},
        {"bnbRewards", kE18 / 4},
        {"bnbBalance", bnbBalance(chain->maker)}};
    for (const auto& [key, value] : constants)
        EXPECT_EQ(s.number(QLatin1String(key)), value) << key;
    EXPECT_EQ(s.values.value(QStringLiteral("paymentAsset")).toString(), p.usdt);
    EXPECT_EQ(s.values.value(QStringLiteral("capitalAsset")).toString(), p.kvn);
    EXPECT_EQ(s.values.value(QStringLiteral("frlpGateway")).toString(), p.gateway);
    EXPECT_EQ(s.address(), p.root);
    EXPECT_TRUE(s.flag(QStringLiteral("isMember")));
    EXPECT_FALSE(s.flag(QStringLiteral("isSuspended")));
    EXPECT_FALSE(s.flag(QStringLiteral("frlpPaused")));
    EXPECT_FALSE(s.flag(QStringLiteral("no such key")));
    EXPECT_FALSE(s.flag(QStringLiteral("lotCount"))); // an integer is no flag
    const QVariantList terms = s.values.value(QStringLiteral("terms")).toList();
    ASSERT_EQ(terms.size(), 3);
    EXPECT_EQ(numberOf(terms[0]), 30 * 86400);
    EXPECT_EQ(numberOf(terms[2]), 90 * 86400);

    ASSERT_EQ(s.positions.size(), 10);
    for (int id = 0; id < 10; ++id) {
        const QVariantMap& lot = s.positions[id];
        EXPECT_EQ(numberOf(lot[QStringLiteral("id")]), id);
        EXPECT_EQ(numberOf(lot[QStringLiteral("principalUsd")]), dollars(100 + id));
        EXPECT_EQ(numberOf(lot[QStringLiteral("harvestedUsd")]), dollars(id));
        EXPECT_EQ(numberOf(lot[QStringLiteral("due")]), dollars(id + 1));
        EXPECT_EQ(numberOf(lot[QStringLiteral("strategy")]), id % 3);
        EXPECT_EQ(lot[QStringLiteral("isCommitted")].toBool(), id != 4);
        EXPECT_EQ(numberOf(lot[QStringLiteral("maturesAt")]), opened + id + (id % 3 + 1) * 30 * 86400);
    }
    const QVariantMap frlp = s.positions[3][QStringLiteral("frlp")].toMap();
    EXPECT_EQ(numberOf(frlp[QStringLiteral("initialKvn")]), 1);
    EXPECT_EQ(numberOf(frlp[QStringLiteral("bnbAccrued")]), 4);
    EXPECT_EQ(numberOf(frlp[QStringLiteral("ladderSteps")]), 10);
    EXPECT_TRUE(frlp[QStringLiteral("entered")].toBool());
    EXPECT_TRUE(frlp[QStringLiteral("paused")].toBool());
    EXPECT_FALSE(s.positions[2][QStringLiteral("frlp")].toMap()[QStringLiteral("entered")].toBool());

    ASSERT_EQ(s.grants.size(), 2);
    EXPECT_EQ(numberOf(s.grants[0][QStringLiteral("kind")]), 2);
    EXPECT_EQ(numberOf(s.grants[0][QStringLiteral("principal")]), dollars(1000));
    EXPECT_EQ(numberOf(s.grants[0][QStringLiteral("due")]), dollars(30));
    EXPECT_EQ(numberOf(s.grants[0][QStringLiteral("activatedAt")]), 1700000300);
    EXPECT_TRUE(s.grants[0][QStringLiteral("isActivated")].toBool());
    EXPECT_EQ(numberOf(s.grants[1][QStringLiteral("kind")]), 1);
    EXPECT_EQ(numberOf(s.grants[1][QStringLiteral("principal")]), dollars(5000));
    EXPECT_EQ(numberOf(s.grants[1][QStringLiteral("harvestedUsd")]), dollars(3));
    EXPECT_FALSE(s.grants[1][QStringLiteral("isActivated")].toBool());

    const CorvaneSnapshot second = runTask(client->snapshot(1));
    ASSERT_EQ(second.positions.size(), 2);
    EXPECT_EQ(numberOf(second.positions[1][QStringLiteral("id")]), 11);
    EXPECT_TRUE(runTask(client->snapshot(2)).positions.isEmpty());
}

TEST_F(ProgrammeClientTest, OnePageOfTenWithATrackerCostsEightyFourRequests) {
    join();
    for (int id = 0; id < 12; ++id)
        c().addLot(chain->maker, dollars(100), 1700000000, 0, 0, true, 0);
    relay->clearMethods();
    runTask(client->snapshot(0));
    const std::vector<std::string> methods = relay->methods();
    EXPECT_EQ(methods.size(), 84u);
    ASSERT_GE(methods.size(), 3u);
    EXPECT_EQ(methods[0], "eth_chainId");
    EXPECT_EQ(methods[1], "eth_getBlockByNumber");
    EXPECT_EQ(methods[2], "eth_getCode");
    EXPECT_EQ(std::count(methods.begin(), methods.end(), "eth_getBalance"), 1);
    EXPECT_EQ(std::count(methods.begin(), methods.end(), "eth_call"), 80);

    // No tracker: its reward is not read. No position: none is read.
    c().send(c().kvn, "configure(address,address,address)",
             {test::addressArg(c().router), test::addressArg(c().pair), test::addressArg(kZeroAddress)});
    auto outsider =
        std::make_shared<test::NodeSession>(QString::fromStdString(relay->address()), chain->helper);
    CorvaneClient other(outsider);
    relay->clearMethods();
    const CorvaneSnapshot empty = runTask(other.snapshot(0));
    EXPECT_EQ(relay->methods().size(), 84u - 1 - 30);
    EXPECT_TRUE(empty.positions.isEmpty());
    EXPECT_EQ(empty.number(QStringLiteral("bnbRewards")), 0);
    EXPECT_FALSE(empty.flag(QStringLiteral("isMember")));
}

// Notes how many node calls were open when each one started.
class OverlapSession : public test::NodeSession {
public:
    using NodeSession::NodeSession;
    QCoro::Task<QJsonValue> rpc(QString method, QJsonArray params) override {
        openWhenStarted.push_back(++open);
        QCoro::Task<QJsonValue> real = NodeSession::rpc(method, params);
        QJsonValue answer = co_await std::move(real);
        --open;
        co_return answer;
    }
    int open = 0;
    std::vector<int> openWhenStarted;
};

TEST_F(ProgrammeClientTest, TheSnapshotReadsConstantsAndMemberValuesFourAtATimeAndTheTermsTogether) {
    join();
    c().addLot(chain->maker, dollars(100), 1700000000, 0, 0, true, 0);
    auto overlap = std::make_shared<OverlapSession>(chain->node.hostPort(), chain->maker);
    CorvaneClient watched(overlap);
    runTask(watched.snapshot(0));
    std::vector<int> expected{1, 1, 1}; // the block's two calls and the code
    for (int group = 0; group < 8; ++group)
        expected.insert(expected.end(), {1, 2, 3, 4});
    expected.insert(expected.end(), {1, 2, 1, 1, 2, 3}); // the last two member values, the pause, the terms
    // Assets, BNB, tracker and reward, six grant reads, three for the one position: one at a time.
    expected.insert(expected.end(), 4 + 1 + 2 + 6 + 3, 1);
    EXPECT_EQ(overlap->openWhenStarted, expected);
}

TEST_F(ProgrammeClientTest, AMissingProgrammeContractIsUnavailable) {
    CorvaneConfig config = CorvaneConfig::current();
    config.programme = QStringLiteral("0x00000000000000000000000000000000000000ab");
    CorvaneConfig::replace(config);
    EXPECT_EQ(failureOf([&] { runTask(client->snapshot(0)); }),
              QStringLiteral("Corvane v10 is unavailable on this node."));
}

TEST_F(ProgrammeClientTest, RegistrationTakesTheSponsorOfALinkOrAnAddress) {
    const QString sponsor = QStringLiteral("0x00000000000000000000000000000000000000bb");
    const QString other = QStringLiteral("0x00000000000000000000000000000000000000cc");
    c().setMember(sponsor, c().root);
    c().setMember(other, c().root);
    const QString sponsorLine = QStringLiteral("Register in Corvane\nSponsor: ");
    struct Case {
        QString typed;
        QString sponsor;     // the call's argument; empty: a failure
        QString description; // or the failure
    };
    const QString mixed = QStringLiteral("0x00000000000000000000000000000000000000bB");
    const std::vector<Case> cases{
        {QStringLiteral("https://corvane.test/dapp/?ref=") + other + QStringLiteral("&invite=") + sponsor,
         sponsor, sponsorLine + sponsor},
        {QStringLiteral("  https://CORVANE.test/dapp/?ref=") + other + QStringLiteral(" "), other,
         sponsorLine + other},
        {QStringLiteral("https://other.test/dapp/?invite=") + sponsor,
         {},
         QStringLiteral("Enter a valid sponsor address or Corvane referral link.")},
        {QStringLiteral("https://corvane.test/dapp/"),
         {},
         QStringLiteral("Enter a valid sponsor address or Corvane referral link.")},
        {mixed, sponsor, sponsorLine + mixed},
        {QString(), c().root, QStringLiteral("Register in Corvane")},
        {c().root.toUpper().replace(QStringLiteral("0X"), QStringLiteral("0x")), c().root,
         QStringLiteral("Register in Corvane")},
        {kZeroAddress, {}, QStringLiteral("Enter a valid sponsor address or Corvane referral link.")},
        {QStringLiteral("0x123"),
         {},
         QStringLiteral("Enter a valid sponsor address or Corvane referral link.")},
        {chain->maker.toUpper().replace(QStringLiteral("0X"), QStringLiteral("0x")),
         {},
         QStringLiteral("You cannot sponsor yourself.")},
        {QStringLiteral("0x00000000000000000000000000000000000000dd"),
         {},
         QStringLiteral("Sponsor is not registered.")},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.typed.toStdString());
        if (test.sponsor.isEmpty()) {
            EXPECT_EQ(failureOf([&] { runTask(client->enroll(test.typed)); }), test.description);
            continue;
        }
        const CorvaneCall call = runTask(client->enroll(test.typed));
        EXPECT_EQ(call.to, c().programme);
        EXPECT_EQ(call.function, QStringLiteral("enroll"));
        ASSERT_EQ(call.arguments.size(), 1);
        EXPECT_EQ(call.arguments[0].toString().toLower(), test.sponsor);
        EXPECT_EQ(call.description, test.description);
    }

    sendAsMaker(runTask(client->enroll(QStringLiteral("https://corvane.test/dapp/?invite=") + sponsor)));
    const CorvaneSnapshot s = runTask(client->snapshot(0));
    EXPECT_TRUE(s.flag(QStringLiteral("isMember")));
    EXPECT_EQ(s.address(), sponsor);
    EXPECT_EQ(failureOf([&] { runTask(client->enroll(sponsor)); }),
              QStringLiteral("This wallet is already registered."));
}

TEST_F(ProgrammeClientTest, ADepositApprovesExactlyAfterAResetAndThenOpensAtTheMarketMinimum) {
    join();
    EXPECT_EQ(failureOf([&] { runTask(client->deposit(QStringLiteral("100"), 3)); }),
              QStringLiteral("Choose a valid plan."));
    EXPECT_EQ(failureOf([&] { runTask(client->deposit(QStringLiteral("abc"), 0)); }),
              QStringLiteral("Enter a positive decimal amount."));
    EXPECT_EQ(failureOf([&] { runTask(client->deposit(QStringLiteral("49.99"), 0)); }),
              QStringLiteral("Minimum deposit: $50."));
    EXPECT_EQ(failureOf([&] { runTask(client->deposit(QStringLiteral("10000.01"), 0)); }),
              QStringLiteral("Insufficient USDT balance on BSC."));

    // No allowance: the exact amount.
    const CorvaneCall exact = runTask(client->deposit(QStringLiteral("100"), 1));
    EXPECT_EQ(exact.to, c().usdt);
    EXPECT_EQ(exact.function, QStringLiteral("approve"));
    EXPECT_EQ(exact.arguments[0].toString(), c().programme);
    EXPECT_EQ(numberOf(exact.arguments[1]), dollars(100));
    EXPECT_EQ(exact.description,
              QStringLiteral(
                  "Approve exactly $100 USDT for Corvane v10.\nContinue the deposit after confirmation."));
    // Too small an allowance: a reset first.
    sendAsMaker(
        client->call(QStringLiteral("approve"), {c().programme, bigIntValue(dollars(60))}, {}, c().usdt));
    const CorvaneCall reset = runTask(client->deposit(QStringLiteral("100"), 1));
    EXPECT_EQ(reset.function, QStringLiteral("approve"));
    EXPECT_EQ(numberOf(reset.arguments[1]), 0);
    EXPECT_EQ(
        reset.description,
        QStringLiteral("Reset the existing USDT allowance to 0.\nContinue the deposit after confirmation."));
    sendAsMaker(reset);
    sendAsMaker(runTask(client->deposit(QStringLiteral("100"), 1)));

    // Enough: the deposit, whose minimum is 95 % of the router's quote for 85 % of the USDT, rounded up.
    const CorvaneCall deposit = runTask(client->deposit(QStringLiteral("100"), 1));
    const BigInt quote = routerOut(dollars(85), {c().usdt, c().wbnb, c().kvn});
    const BigInt minimum = BigInt((quote * 95 + 99) / 100);
    ASSERT_NE(BigInt(quote * 95 % 100), 0) << "the quote should need rounding";
    EXPECT_EQ(deposit.function, QStringLiteral("openLotWithSlippage"));
    ASSERT_EQ(deposit.arguments.size(), 5);
    EXPECT_EQ(numberOf(deposit.arguments[0]), dollars(100));
    EXPECT_EQ(numberOf(deposit.arguments[1]), 1);
    EXPECT_EQ(numberOf(deposit.arguments[2]), dollars(100));
    EXPECT_EQ(numberOf(deposit.arguments[3]), minimum);
    ASSERT_TRUE(deposit.deadline);
    EXPECT_EQ(numberOf(deposit.arguments[4]), *deposit.deadline);
    EXPECT_EQ(*deposit.deadline, chain->latestTimestamp() + 600);
    EXPECT_EQ(deposit.description,
              QStringLiteral("Deposit $100 USDT • Beta\nMinimum KVN bought into reserve: ") +
                  units(minimum, 18, 18) + QStringLiteral("\nTotal price tolerance: 5% (includes KVN tax)."));
    const BigInt before = tokenBalance(c().usdt, chain->maker);
    sendAsMaker(deposit);
    EXPECT_EQ(tokenBalance(c().usdt, chain->maker), BigInt(before - dollars(100)));
    const CorvaneSnapshot s = runTask(client->snapshot(0));
    EXPECT_EQ(s.number(QStringLiteral("lotCount")), 1);
    EXPECT_EQ(s.number(QStringLiteral("paymentBalance")), BigInt(before - dollars(100)));
}

TEST_F(ProgrammeClientTest, LargeDepositsTakeTheTwapRoutesWithoutAQuote) {
    join();
    sendAsMaker(
        client->call(QStringLiteral("approve"), {c().programme, bigIntValue(dollars(10000))}, {}, c().usdt));
    const QString tail =
        QStringLiteral("\nThree-hour TWAP; unspent funds retry with fresh 5% limits. Income starts "
                       "when the deposit opens. Shared LP does not replace FRLP withdrawals.");
    const std::vector<std::tuple<QString, int, QString>> cases{
        {QStringLiteral("1200"), 0, QStringLiteral("Deposit $1200 USDT • Gamma\n85%: KVN TWAP to Gateway.")},
        {QStringLiteral("4999.99"), 2,
         QStringLiteral("Deposit $4999.99 USDT • Alpha\n85%: KVN TWAP to Gateway.")},
        {QStringLiteral("5000"), 2,
         QStringLiteral(
             "Deposit $5000 USDT • Alpha\n85%: WBNB TWAP, then KVN/WBNB V2 liquidity to Gateway.")},
    };
    for (const auto& [amount, plan, description] : cases) {
        const CorvaneCall call = runTask(client->deposit(amount, plan));
        EXPECT_EQ(call.function, QStringLiteral("openLotWithSlippage"));
        EXPECT_EQ(numberOf(call.arguments[3]), 1) << amount.toStdString();
        EXPECT_EQ(call.description, description + tail);
    }
    // Just below the large path the market is asked.
    EXPECT_NE(numberOf(runTask(client->deposit(QStringLiteral("1199.99"), 0)).arguments[3]), 1);
    sendAsMaker(runTask(client->deposit(QStringLiteral("1200"), 0)));
    EXPECT_EQ(tokenBalance(c().usdt, chain->maker), dollars(10000 - 1200));
}

TEST_F(ProgrammeClientTest, AWithdrawalQuoteKeepsToTheCreditAndPaysAtLeastItsMinimum) {
    join();
    c().setMemberValue("claimableUsd", chain->maker, dollars(100));
    const QString outside = QStringLiteral("Withdrawal is below the minimum or above the available credit.");
    EXPECT_EQ(failureOf([&] { runTask(client->withdrawalQuote(QStringLiteral("9.99"), true)); }), outside);
    EXPECT_EQ(failureOf([&] { runTask(client->withdrawalQuote(QStringLiteral("100.01"), true)); }), outside);

    // In KVN at 20 USD a token: the tokens themselves, less 5 % rounded up.
    for (const char* credit : {"10", "100"}) {
        const WithdrawalQuote q = runTask(client->withdrawalQuote(QString::fromLatin1(credit), true));
        const BigInt tokens = dollars(QByteArray(credit).toLongLong()) / 20;
        EXPECT_EQ(q.expected, tokens);
        EXPECT_EQ(q.minimumReceived, BigInt((tokens * 9500 + 9999) / 10000));
        EXPECT_EQ(q.decimals, 18);
        EXPECT_EQ(q.deadline, chain->latestTimestamp() + 120);
    }
    const WithdrawalQuote inKvn = runTask(client->withdrawalQuote(QStringLiteral("40"), true));
    const CorvaneCall kvnCall = runTask(client->withdraw(inKvn));
    EXPECT_EQ(kvnCall.function, QStringLiteral("cashOutAsset"));
    ASSERT_TRUE(kvnCall.deadline);
    EXPECT_EQ(*kvnCall.deadline, inKvn.deadline);
    EXPECT_EQ(kvnCall.description,
              QStringLiteral("Withdraw $40 credit\nExpected: 2 KVN\nMinimum received: 1.9 KVN\n"
                             "To your wallet: ") +
                  chain->maker);
    const BigInt kvnBefore = tokenBalance(c().kvn, chain->maker);
    sendAsMaker(kvnCall);
    EXPECT_EQ(tokenBalance(c().kvn, chain->maker), BigInt(kvnBefore + dollars(2)));

    // In USDT: the market for the tokens less 3 %, and 95 % of the market for all of them as the minimum.
    const WithdrawalQuote inUsdt = runTask(client->withdrawalQuote(QStringLiteral("60"), false));
    const BigInt tokens = dollars(3);
    EXPECT_EQ(inUsdt.expected,
              routerOut(BigInt(tokens - tokens * 300 / 10000), {c().kvn, c().wbnb, c().usdt}));
    EXPECT_EQ(inUsdt.minimumReceived,
              BigInt((routerOut(tokens, {c().kvn, c().wbnb, c().usdt}) * 9500 + 9999) / 10000));
    const BigInt usdtBefore = tokenBalance(c().usdt, chain->maker);
    sendAsMaker(runTask(client->withdraw(inUsdt)));
    const BigInt received = BigInt(tokenBalance(c().usdt, chain->maker) - usdtBefore);
    EXPECT_GE(received, inUsdt.minimumReceived);
    EXPECT_EQ(received, inUsdt.expected);
    EXPECT_EQ(runTask(client->snapshot(0)).number(QStringLiteral("claimableUsd")), 0);
}

TEST_F(ProgrammeClientTest, AWithdrawalRefusesAnExpiredQuoteOrChangedCreditAndOddPrices) {
    join();
    c().setMemberValue("claimableUsd", chain->maker, dollars(100));
    const WithdrawalQuote quote = runTask(client->withdrawalQuote(QStringLiteral("50"), true));
    c().setMemberValue("claimableUsd", chain->maker, dollars(49));
    EXPECT_EQ(failureOf([&] { runTask(client->withdraw(quote)); }),
              QStringLiteral("Available credit has changed."));
    c().setMemberValue("claimableUsd", chain->maker, dollars(50));
    c().mineAt(quote.deadline - 1);
    EXPECT_EQ(runTask(client->withdraw(quote)).function, QStringLiteral("cashOutAsset"));
    c().mineAt(quote.deadline);
    EXPECT_EQ(failureOf([&] { runTask(client->withdraw(quote)); }),
              QStringLiteral("Quote expired. Request a new quote."));

    c().setConstant("capitalQuoteUsd", 0);
    EXPECT_EQ(failureOf([&] { runTask(client->withdrawalQuote(QStringLiteral("20"), true)); }),
              QStringLiteral("A valid KVN price is required."));
    c().setConstant("capitalQuoteUsd", dollars(100));
    c().setConstant("capitalTokenUnit", 1);
    EXPECT_EQ(failureOf([&] { runTask(client->withdrawalQuote(QStringLiteral("20"), true)); }),
              QStringLiteral("Withdrawal is below one token unit."));
}

TEST_F(ProgrammeClientTest, EveryWriteButRewardsNeedsAnActiveMember) {
    const CorvaneCall harvest = client->call(QStringLiteral("harvest"), {}, {});
    const std::vector<std::pair<const char*, std::function<void()>>> operations{
        {"deposit", [&] { runTask(client->deposit(QStringLiteral("100"), 0)); }},
        {"withdrawalQuote", [&] { runTask(client->withdrawalQuote(QStringLiteral("10"), true)); }},
        {"withdraw", [&] { runTask(client->withdraw(WithdrawalQuote{})); }},
        {"planClaims", [&] { runTask(client->planClaims()); }},
        {"stillClaimable", [&] { runTask(client->stillClaimable(harvest)); }},
        {"activateGrant", [&] { runTask(client->activateGrant(1)); }},
        {"frlpAction", [&] { runTask(client->frlpAction(0, QStringLiteral("withdraw"))); }},
    };
    for (const auto& [name, run] : operations)
        EXPECT_EQ(failureOf(run), QStringLiteral("Register this wallet first.")) << name;
    join();
    c().send(c().programme, "setSuspended(address,bool)",
             {test::addressArg(chain->maker), qvcommon::abi::Value::boolean(true)});
    for (const auto& [name, run] : operations)
        EXPECT_EQ(failureOf(run), QStringLiteral("This Corvane account is suspended.")) << name;
}

TEST_F(ProgrammeClientTest, HolderRewardsAreClaimedWithoutMembership) {
    EXPECT_EQ(failureOf([&] { runTask(client->claimBnb()); }), QStringLiteral("No BNB rewards available."));
    c().send(c().tracker, "setDividends(address,uint256)",
             {test::addressArg(chain->maker), test::amountArg(BigInt("123456789012345678"))},
             QStringLiteral("0x1bc16d674ec80000"));
    const CorvaneCall claim = runTask(client->claimBnb());
    EXPECT_EQ(claim.to, c().tracker);
    EXPECT_EQ(claim.function, QStringLiteral("withdrawDividends"));
    EXPECT_EQ(claim.description, QStringLiteral("Claim 0.123456789 BNB holder rewards."));
    const BigInt trackerBefore = bnbBalance(c().tracker);
    sendAsMaker(claim);
    EXPECT_EQ(bnbBalance(c().tracker), BigInt(trackerBefore - BigInt("123456789012345678")));
    EXPECT_EQ(runTask(client->snapshot(0)).number(QStringLiteral("bnbRewards")), 0);

    c().send(c().kvn, "configure(address,address,address)",
             {test::addressArg(c().router), test::addressArg(c().pair), test::addressArg(kZeroAddress)});
    EXPECT_EQ(failureOf([&] { runTask(client->claimBnb()); }),
              QStringLiteral("BNB rewards are not available."));
}

struct PlannedCall {
    QString function;
    QVariantList arguments;
    QString description;
};

TEST_F(ProgrammeClientTest, YieldIsCollectedInOneHarvestOrInBatchesThatReachTheMinimum) {
    join();
    // Dues of 6, 6, 1, 2 and 30 dollars; the grants 4 + 7.
    for (const long long due : {6, 6, 1, 2, 30})
        c().addLot(chain->maker, dollars(100), 1700000000, 0, 0, true, dollars(due));
    c().setGrant(chain->maker, 1, 1, 0, 0, false, false, dollars(4));
    c().setGrant(chain->maker, 2, 1, 0, 0, false, false, dollars(7));
    const auto big = [](long long n) { return bigIntValue(BigInt(n)); };
    struct Case {
        long long limit;
        long long minimum;
        std::vector<PlannedCall> plan;
    };
    const std::vector<Case> cases{
        {5, 10, {{"harvest", {}, "Collect all position and grant yield into USD credit."}}},
        {20, 56, {{"harvest", {}, "Collect all position and grant yield into USD credit."}}},
        {20, 57, {}},
        {2,
         10,
         {{"harvestLots", {big(0), big(2)}, "Collect yield from positions 1–2 into USD credit."},
          {"harvestLots", {big(4), big(5)}, "Collect yield from positions 5–5 into USD credit."},
          {"harvestGrant", {}, "Collect yield from both grants into USD credit."}}},
        {4,
         12,
         {{"harvestLots", {big(0), big(4)}, "Collect yield from positions 1–4 into USD credit."},
          {"harvestLots", {big(4), big(5)}, "Collect yield from positions 5–5 into USD credit."}}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.limit * 1000 + test.minimum);
        c().setConstant("HARVEST_BATCH_LIMIT", test.limit);
        c().setConstant("MINIMUM_PAYOUT_USD", dollars(test.minimum));
        const QList<CorvaneCall> plan = runTask(client->planClaims());
        ASSERT_EQ(plan.size(), qsizetype(test.plan.size()));
        for (qsizetype i = 0; i < plan.size(); ++i) {
            EXPECT_EQ(plan[i].to, c().programme);
            EXPECT_EQ(plan[i].function, test.plan[i].function);
            ASSERT_EQ(plan[i].arguments.size(), test.plan[i].arguments.size());
            for (qsizetype a = 0; a < plan[i].arguments.size(); ++a)
                EXPECT_EQ(numberOf(plan[i].arguments[a]), numberOf(test.plan[i].arguments[a]));
            EXPECT_EQ(plan[i].description, test.plan[i].description);
        }
    }
    c().setConstant("HARVEST_BATCH_LIMIT", 0);
    EXPECT_EQ(failureOf([&] { runTask(client->planClaims()); }), QStringLiteral("Invalid harvest limit."));

    // Collected batch by batch, each checked again right before: a collected batch is no longer claimable.
    c().setConstant("HARVEST_BATCH_LIMIT", 2);
    c().setConstant("MINIMUM_PAYOUT_USD", dollars(10));
    const QList<CorvaneCall> plan = runTask(client->planClaims());
    ASSERT_EQ(plan.size(), 3);
    for (const CorvaneCall& call : plan) {
        ASSERT_TRUE(runTask(client->stillClaimable(call)));
        sendAsMaker(call);
        EXPECT_FALSE(runTask(client->stillClaimable(call))) << call.description.toStdString();
    }
    const CorvaneSnapshot s = runTask(client->snapshot(0));
    EXPECT_EQ(s.number(QStringLiteral("claimableUsd")), dollars(12 + 30 + 11));
    EXPECT_EQ(s.number(QStringLiteral("accountYieldDue")), dollars(3));
}

TEST_F(ProgrammeClientTest, AWholeHarvestIsRefusedOncePositionsOutgrowOneBatch) {
    join();
    for (int id = 0; id < 3; ++id)
        c().addLot(chain->maker, dollars(100), 1700000000, 0, 0, true, dollars(5));
    const QList<CorvaneCall> plan = runTask(client->planClaims());
    ASSERT_EQ(plan.size(), 1);
    EXPECT_TRUE(runTask(client->stillClaimable(plan[0])));
    c().setConstant("MINIMUM_PAYOUT_USD", dollars(16));
    EXPECT_FALSE(runTask(client->stillClaimable(plan[0])));
    c().setConstant("HARVEST_BATCH_LIMIT", 2);
    EXPECT_EQ(failureOf([&] { runTask(client->stillClaimable(plan[0])); }),
              QStringLiteral("Positions changed. Start collecting again."));
}

TEST_F(ProgrammeClientTest, AGrantIsActivatedOnceItsThresholdsAreMet) {
    join();
    const QString army =
        QStringLiteral("Requires $1000 personal deposits and $1000 available direct volume.");
    c().setMemberValue("depositedLifetimeUsd", chain->maker, dollars(999));
    c().setMemberValue("availableGrantVolumeUsd", chain->maker, dollars(1000));
    EXPECT_EQ(failureOf([&] { runTask(client->activateGrant(3)); }), QStringLiteral("Invalid grant."));
    EXPECT_EQ(failureOf([&] { runTask(client->activateGrant(0)); }), QStringLiteral("Invalid grant."));
    EXPECT_EQ(failureOf([&] { runTask(client->activateGrant(2)); }), army);
    c().setMemberValue("depositedLifetimeUsd", chain->maker, dollars(1000));
    EXPECT_EQ(failureOf([&] { runTask(client->activateGrant(1)); }),
              QStringLiteral("Requires $1000 personal deposits and $5000 available direct volume."));
    c().setGrant(chain->maker, 1, 1, 0, 0, false, true, 0);
    EXPECT_EQ(failureOf([&] { runTask(client->activateGrant(1)); }),
              QStringLiteral("This grant cannot be activated again."));

    const CorvaneCall call = runTask(client->activateGrant(2));
    EXPECT_EQ(call.function, QStringLiteral("activateGrant"));
    EXPECT_EQ(numberOf(call.arguments[0]), 2);
    EXPECT_EQ(call.description,
              QStringLiteral("Activate Army grant\nUses $1000 of available direct volume. Grant "
                             "principal cannot be withdrawn."));
    sendAsMaker(call);
    const CorvaneSnapshot s = runTask(client->snapshot(0));
    EXPECT_TRUE(s.grants[0][QStringLiteral("isActivated")].toBool());
    EXPECT_EQ(s.number(QStringLiteral("availableGrantVolumeUsd")), 0);
    EXPECT_EQ(s.number(QStringLiteral("grantVolumeUsedUsd")), dollars(1000));
    EXPECT_EQ(failureOf([&] { runTask(client->activateGrant(2)); }),
              QStringLiteral("This grant cannot be activated again."));
}

TEST_F(ProgrammeClientTest, FrlpIsEnteredFromTheSecondTheTermEndsAndPaysItsBnb) {
    join();
    const qint64 term = 30 * 86400;
    const qint64 opened = chain->latestTimestamp() - term + 100;
    c().addLot(chain->maker, dollars(500), opened, 0, 0, true, 0);
    c().addLot(chain->maker, dollars(500), 1000, 0, 0, false, 0);
    // Long matured, for the checks that follow: later blocks need not keep to the mined times.
    c().addLot(chain->maker, dollars(500), 1000, 0, 0, true, 0);
    EXPECT_EQ(failureOf([&] { runTask(client->frlpAction(-1, QStringLiteral("enter"))); }),
              QStringLiteral("Invalid FRLP action."));
    EXPECT_EQ(failureOf([&] { runTask(client->frlpAction(0, QStringLiteral("exit"))); }),
              QStringLiteral("Invalid FRLP action."));
    const QString locked = QStringLiteral("Capital is still locked or already entered FRLP.");
    c().mineAt(opened + term - 1);
    EXPECT_EQ(failureOf([&] { runTask(client->redeem(0)); }), locked);
    c().mineAt(opened + term);
    EXPECT_EQ(runTask(client->redeem(0)).function, QStringLiteral("enterFRLP"));
    EXPECT_EQ(failureOf([&] { runTask(client->redeem(1)); }), locked); // not committed
    EXPECT_EQ(failureOf([&] { runTask(client->frlpAction(2, QStringLiteral("withdraw"))); }),
              QStringLiteral("No BNB available yet."));

    const QString paused = QStringLiteral("FRLP entry is paused. Try again later.");
    for (const auto& [configured, isPaused] : {std::pair{true, true}, std::pair{false, false}}) {
        c().send(c().gateway, "setState(bool,bool)",
                 {qvcommon::abi::Value::boolean(configured), qvcommon::abi::Value::boolean(isPaused)});
        EXPECT_EQ(failureOf([&] { runTask(client->redeem(2)); }), paused);
    }
    c().send(c().gateway, "setState(bool,bool)",
             {qvcommon::abi::Value::boolean(true), qvcommon::abi::Value::boolean(false)});
    c().send(c().gateway, "setApplication(address)", {test::addressArg(c().vault)});
    EXPECT_EQ(failureOf([&] { runTask(client->frlpAction(2, QStringLiteral("withdraw"))); }),
              QStringLiteral("FRLP application mismatch."));
    c().send(c().gateway, "setApplication(address)", {test::addressArg(c().programme)});

    // 500 USD at 20 USD a token: 25 KVN, 1 % less as the minimum.
    const CorvaneCall enter = runTask(client->redeem(2));
    EXPECT_EQ(enter.to, c().programme);
    EXPECT_EQ(enter.function, QStringLiteral("enterFRLP"));
    EXPECT_EQ(numberOf(enter.arguments[1]), BigInt("24750000000000000000"));
    EXPECT_EQ(enter.description,
              QStringLiteral(
                  "FRLP position #3\nMinimum KVN capital sent to custody: 24.75 KVN (1% tolerance).\nKVN "
                  "stays locked in FRLP and is sold gradually on a +10% to +30% price ladder. Accumulated "
                  "BNB is withdrawn manually. No fixed completion date or renewal is required."));
    sendAsMaker(enter);
    EXPECT_EQ(tokenBalance(c().kvn, c().gateway), dollars(25));
    EXPECT_EQ(failureOf([&] { runTask(client->redeem(2)); }), locked);
    EXPECT_EQ(failureOf([&] { runTask(client->frlpAction(2, QStringLiteral("withdraw"))); }),
              QStringLiteral("No BNB available yet."));

    const BigInt accrued("1500000000000000000");
    c().setPosition(chain->maker, 2, {dollars(25), dollars(25), 0, accrued, 0, 0, 0, 0, 0, 0}, true, false,
                    accrued);
    const CorvaneCall withdraw = runTask(client->frlpAction(2, QStringLiteral("withdraw")));
    EXPECT_EQ(withdraw.to, c().gateway);
    EXPECT_EQ(withdraw.function, QStringLiteral("withdrawBnb"));
    EXPECT_EQ(withdraw.description,
              QStringLiteral("FRLP position #3\nClaim accumulated 1.5 BNB to your wallet.\nKVN "
                             "stays locked in FRLP. The price ladder is unchanged."));
    sendAsMaker(withdraw);
    const QVariantMap after = runTask(client->snapshot(0)).positions[2][QStringLiteral("frlp")].toMap();
    EXPECT_EQ(numberOf(after[QStringLiteral("bnbAccrued")]), 0);
    EXPECT_EQ(numberOf(after[QStringLiteral("bnbWithdrawn")]), accrued);
    EXPECT_EQ(bnbBalance(c().gateway), 0);
}

TEST_F(ProgrammeClientTest, FrlpEntryNeedsAPriceAndAnAmount) {
    join();
    c().addLot(chain->maker, 1, 1000, 0, 0, true, 0);
    c().setConstant("capitalQuoteUsd", 0);
    EXPECT_EQ(failureOf([&] { runTask(client->redeem(0)); }),
              QStringLiteral("A valid KVN price is required."));
    c().setConstant("capitalQuoteUsd", dollars(20));
    EXPECT_EQ(failureOf([&] { runTask(client->redeem(0)); }), QStringLiteral("FRLP amount is too small."));
}

} // namespace
} // namespace qv
