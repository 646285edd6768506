// Planning and committing a Zcash payment against scripted engine answers: what the engine is asked
// (recipients, pools, who pays the fee), the one send-all retry, the fee fallbacks, the broadcast answer's
// id rule and what a commit does after it.

#include "qstring_printer.h"
#include "run_task.h"
#include "wallets/zcash/tests/zcash_history_support.h"

#include "core/transaction_exceptions.h"
#include "wallets/zcash/pending_zcash_transaction.h"
#include "wallets/zcash/zenvik_api/bridge_errors.h"

#include <gtest/gtest.h>

#include <coroutine>

// Cases name only the fields they are about.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

using namespace qv;
using namespace qv::zcashwallet;
using namespace qv::zcashwallet::test;
using qv::test::runTask;
namespace zv = qv::zenvik;

namespace {

constexpr std::uint64_t kCoin = 100000000;
const QString kHash64 = QStringLiteral("00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff");

Money zat(std::uint64_t v) {
    return Money::fromInt(BigInt(v), zec());
}

OutputInfo output(std::uint64_t amount, QString address = QStringLiteral("utest1recipient"),
                  bool sendAll = false) {
    OutputInfo o{zat(amount), std::move(address), std::nullopt, sendAll, false, std::nullopt, {}};
    return o;
}

std::shared_ptr<const ZcashTransactionCredentials> credentials(QList<OutputInfo> outputs) {
    return std::make_shared<ZcashTransactionCredentials>(std::move(outputs),
                                                         &MoneroTransactionPriority::automatic());
}

// A wallet whose engine answers from the fixture's script and records what it was asked.
class ZcashSend : public ::testing::Test {
protected:
    std::shared_ptr<ZcashPaymentWallet> wallet() {
        auto w = std::make_shared<ZcashPaymentWallet>();
        w->currency = zec();
        w->updateBalance = [this]() -> QCoro::Task<void> {
            calls.push_back("updateBalance");
            co_return;
        };
        w->updateTransactions = [this]() -> QCoro::Task<void> {
            calls.push_back("updateTransactions");
            co_return;
        };
        w->available = [this]() -> std::optional<Money> {
            if (!available)
                return std::nullopt;
            return zat(*available);
        };
        w->runWithCoin = [this](std::function<QCoro::Task<void>(zv::Coin)> work) -> QCoro::Task<void> {
            ++sections;
            zv::Coin coin{};
            coin.account = 7;
            auto section = work(coin);
            co_await std::move(section);
        };
        w->rememberPendingOutgoingAmount = [this](QString id, Money amount) {
            remembered.emplace_back(id, amount.amount());
        };
        w->isIronwoodActive = [this](zv::Coin) -> QCoro::Task<bool> { co_return ironwood; };
        w->prepare = [this](std::vector<zv::Recipient> recipients, zv::PaymentOptions options,
                            zv::Coin coin) -> QCoro::Task<zv::PcztPackage> {
            EXPECT_EQ(coin.account, 7u);
            asked.push_back({recipients, options});
            if (asked.size() <= prepareErrors.size() && !prepareErrors[asked.size() - 1].empty())
                throw zv::EngineException(prepareErrors[asked.size() - 1]);
            zv::PcztPackage package{};
            package.pczt = {std::uint8_t(asked.size())};
            co_return package;
        };
        w->toPlan = [this](zv::PcztPackage, zv::Coin) -> zv::TxPlan {
            if (!planFee)
                throw zv::EngineException("The package holds no plan");
            zv::TxPlan plan{};
            plan.fee = *planFee;
            return plan;
        };
        w->signTransaction = [this](zv::PcztPackage package, zv::Coin) -> QCoro::Task<zv::PcztPackage> {
            calls.push_back("sign");
            if (!signError.empty())
                throw zv::EngineException(signError);
            package.pczt.push_back(0x5e);
            co_return package;
        };
        w->extractTransaction = [this](zv::PcztPackage package) -> QCoro::Task<std::vector<std::uint8_t>> {
            calls.push_back("extract");
            co_return package.pczt;
        };
        w->getCurrentHeight = [this](zv::Coin) -> QCoro::Task<std::uint32_t> {
            calls.push_back("height");
            co_return std::uint32_t(321);
        };
        w->broadcastTransaction = [this](std::uint32_t height, std::vector<std::uint8_t> raw,
                                         zv::Coin) -> QCoro::Task<std::string> {
            calls.push_back("broadcast");
            broadcastHeight = height;
            broadcastRaw = raw;
            co_return answer;
        };
        return w;
    }

    std::shared_ptr<PendingZcashTransaction> create(QList<OutputInfo> outputs) {
        return runTask(ZcashPayment::_createTransaction(wallet(), credentials(std::move(outputs))));
    }
    QString createError(QList<OutputInfo> outputs) {
        try {
            create(std::move(outputs));
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
        return QStringLiteral("(no error)");
    }

    struct Asked {
        std::vector<zv::Recipient> recipients;
        zv::PaymentOptions options;
    };
    std::optional<std::uint64_t> available = kCoin;
    bool ironwood = false;
    std::vector<std::string> prepareErrors;
    std::optional<std::uint64_t> planFee = 10000;
    std::string signError;
    std::string answer = kHash64.toStdString();
    std::vector<Asked> asked;
    std::vector<std::string> calls;
    std::vector<std::pair<QString, BigInt>> remembered;
    std::uint32_t broadcastHeight = 0;
    std::vector<std::uint8_t> broadcastRaw;
    int sections = 0;
};

TEST_F(ZcashSend, ASendAllShortByANamedAmountIsPlannedOnceMoreShrunkByIt) {
    prepareErrors = {"Not enough funds, 0.0001 more ZEC required"};
    planFee.reset();
    auto pending = create({output(0, QStringLiteral("utest1all"), true)});

    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].recipients.at(0).amount, kCoin);
    EXPECT_EQ(asked[1].recipients.at(0).amount, 99990000u);
    EXPECT_TRUE(asked[1].options.recipientPaysFee);
    // The plan cannot be read: the shrink of the retry stands as the fee.
    EXPECT_EQ(pending->fee().amount(), BigInt(10000));
    EXPECT_EQ(pending->balance().amount(), BigInt(kCoin));
    // What the recipient gets: the shrunk output less the fee it pays.
    EXPECT_EQ(pending->amount().amount(), BigInt(99980000));
    EXPECT_EQ(pending->id(), QString());
    EXPECT_EQ(sections, 2);
}

TEST_F(ZcashSend, ASendAllBesideAFixedOutputShrinksByItAndTheRecipientsGetTheBalanceLessTheFee) {
    available = 50000000;
    prepareErrors = {"Not enough funds, 0.01 more ZEC required"};
    planFee = 15000;
    auto pending = create({output(0, QStringLiteral("utest1all"), true), output(1000000)});

    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].recipients.at(0).amount, 50000000u);
    EXPECT_EQ(asked[1].recipients.at(0).amount, 49000000u);
    EXPECT_EQ(asked[1].recipients.at(1).amount, 1000000u);
    EXPECT_TRUE(asked[1].options.recipientPaysFee);
    EXPECT_EQ(pending->fee().amount(), BigInt(15000));
    EXPECT_EQ(pending->amount().amount(), BigInt(50000000 - 15000));
}

TEST_F(ZcashSend, TheRetryHappensOnceAndOnlyForANamedShortfall) {
    struct Case {
        const char* name;
        std::vector<std::string> errors;
        bool sendAll;
        std::size_t plans;
        QString error;
        std::uint64_t secondAmount = 0;
    };
    const std::vector<Case> cases = {
        {"a fixed amount fails again with the engine's text",
         {"Not enough funds, 0.5 more ZEC required", "Not enough funds, 0.5 more ZEC required"},
         false,
         2,
         QStringLiteral("Not enough funds, 0.5 more ZEC required"),
         40000000},
        {"the second failure is passed on unchanged",
         {"Not enough funds, 0.00000001 more ZEC required", "Memo too long"},
         true,
         2,
         QStringLiteral("Memo too long"),
         99999999},
        {"a shortfall in many digits is rounded up to a zatoshi",
         {"Not enough funds, 0.123456781 more ZEC required", "x"},
         true,
         2,
         QStringLiteral("x"),
         87654321},
        {"another error is not retried", {"Memo too long"}, true, 1, QStringLiteral("Memo too long")},
        {"a number that does not read",
         {"Not enough funds, some more ZEC required"},
         true,
         1,
         QStringLiteral("Not enough funds, some more ZEC required")},
        {"no closing text",
         {"Not enough funds, 0.1 ZEC"},
         true,
         1,
         QStringLiteral("Not enough funds, 0.1 ZEC")},
        {"a shortfall of the whole balance cannot shrink a send-all",
         {"Not enough funds, 1 more ZEC required"},
         true,
         1,
         QStringLiteral("Not enough funds, 1 more ZEC required")},
        {"a shortfall that is no positive amount",
         {"Not enough funds, -0.1 more ZEC required"},
         true,
         1,
         QStringLiteral("Not enough funds, -0.1 more ZEC required")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        asked.clear();
        prepareErrors = c.errors;
        EXPECT_EQ(createError({c.sendAll ? output(0, QStringLiteral("utest1all"), true) : output(40000000)}),
                  c.error);
        ASSERT_EQ(asked.size(), c.plans);
        if (c.plans == 2) {
            EXPECT_EQ(asked[1].recipients.at(0).amount, c.secondAmount);
        }
    }
}

TEST_F(ZcashSend, TheRecipientsAndThePoolTheEngineIsAskedFor) {
    OutputInfo named = output(30000000, QStringLiteral("alice@example.com"));
    named.isParsedAddress = true;
    named.extractedAddress = QStringLiteral("utest1resolved");
    named.memo = QStringLiteral("for the rent");
    OutputInfo typed = output(70000000, QStringLiteral("ztestsapling1typed"));
    typed.extractedAddress = QStringLiteral("utest1notused");

    // Two outputs adding up to the balance: the recipients pay the fee though neither sends all.
    auto pending = create({named, typed});
    ASSERT_EQ(asked.size(), 1u);
    const auto& r = asked[0].recipients;
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].address, "utest1resolved");
    EXPECT_EQ(r[0].amount, 30000000u);
    EXPECT_EQ(r[0].memo, std::optional<std::string>("for the rent"));
    EXPECT_EQ(r[0].asset, std::vector<std::uint8_t>(32, 0));
    EXPECT_FALSE(r[0].pools.has_value());
    EXPECT_EQ(r[1].address, "ztestsapling1typed");
    EXPECT_FALSE(r[1].memo.has_value());
    EXPECT_TRUE(asked[0].options.recipientPaysFee);
    EXPECT_EQ(asked[0].options.srcPools, 4);
    EXPECT_FALSE(asked[0].options.migration);
    EXPECT_EQ(asked[0].options.mode, 0);
    EXPECT_FALSE(asked[0].options.category.has_value());
    EXPECT_EQ(pending->amount().amount(), BigInt(kCoin));
    EXPECT_EQ(pending->fee().amount(), BigInt(10000));
    EXPECT_EQ(calls, std::vector<std::string>{"updateBalance"});

    // Less than the balance: the sender pays; once Ironwood is active only its notes are drawn on.
    asked.clear();
    ironwood = true;
    planFee = 15000;
    pending = create({output(20000000)});
    EXPECT_FALSE(asked.at(0).options.recipientPaysFee);
    EXPECT_EQ(asked.at(0).options.srcPools, 8);
    EXPECT_EQ(pending->fee().amount(), BigInt(15000));
    EXPECT_EQ(pending->amount().amount(), BigInt(20000000));
    EXPECT_EQ(pending->amountFormatted(), QStringLiteral("0.2"));

    // No balance entry reads as zero: a send-all asks for nothing and the Automatic fee is the fallback.
    asked.clear();
    available.reset();
    planFee.reset();
    pending = create({output(0, QStringLiteral("utest1all"), true)});
    EXPECT_EQ(asked.at(0).recipients.at(0).amount, 0u);
    EXPECT_EQ(pending->fee().amount(), BigInt(10000));
    EXPECT_EQ(pending->amount().amount(), BigInt(0));
}

TEST_F(ZcashSend, ACommitSignsExtractsAndBroadcastsThenRefreshes) {
    answer = kHash64.toUpper().toStdString() + "\n";
    auto pending = create({output(25000000)});
    calls.clear();
    runTask(pending->commit());

    EXPECT_EQ(calls, (std::vector<std::string>{"sign", "extract", "height", "broadcast", "updateTransactions",
                                               "updateBalance"}));
    EXPECT_EQ(broadcastHeight, 321u);
    EXPECT_EQ(broadcastRaw, (std::vector<std::uint8_t>{1, 0x5e}));
    EXPECT_EQ(pending->id(), kHash64);
    EXPECT_EQ(pending->hex(), QStringLiteral("015e"));
    ASSERT_EQ(remembered.size(), 1u);
    EXPECT_EQ(remembered[0].first, kHash64);
    EXPECT_EQ(remembered[0].second, BigInt(25000000));
}

TEST_F(ZcashSend, ABroadcastAnswerThatIsNoTransactionIdFailsTheCommit) {
    const std::vector<std::pair<std::string, QString>> cases = {
        {"abc123", QStringLiteral("abc123")},
        {kHash64.toStdString() + "00", kHash64 + QStringLiteral("00")},
        {"", QStringLiteral("unknown error")},
    };
    for (const auto& [given, message] : cases) {
        SCOPED_TRACE(given);
        answer = given;
        auto pending = create({output(25000000)});
        calls.clear();
        try {
            runTask(pending->commit());
            ADD_FAILURE() << "the commit succeeded";
        } catch (const TransactionCommitFailed& e) {
            EXPECT_EQ(e.message(), message);
            EXPECT_EQ(e.errorMessage().value_or(QString()), given.empty() ? QString() : message);
        }
        EXPECT_EQ(pending->id(), QString());
        EXPECT_TRUE(remembered.empty());
        EXPECT_EQ(calls.back(), "broadcast"); // no refresh after a refusal
    }
}

TEST_F(ZcashSend, AFailedSignatureReachesTheCallerAndURIsNotOffered) {
    signError = "Shielded proof creation is not available in this build";
    auto pending = create({output(25000000)});
    try {
        runTask(pending->commit());
        ADD_FAILURE() << "the commit succeeded";
    } catch (const zv::EngineException& e) {
        EXPECT_EQ(e.text(), signError);
    }
    EXPECT_EQ(pending->id(), QString());
    EXPECT_TRUE(remembered.empty());
    EXPECT_FALSE(pending->shouldCommitUR());
    try {
        runTask(pending->commitUR());
        ADD_FAILURE() << "commitUR succeeded";
    } catch (const UnimplementedError& e) {
        EXPECT_STREQ(e.what(), "UR not supported for Zcash");
    }
}

TEST(ZcashSendFees, TheFeeTableByPriorityWhateverTheAmount) {
    const std::vector<std::pair<const TransactionPriority*, qint64>> table = {
        {&MoneroTransactionPriority::automatic(), 10000}, {&MoneroTransactionPriority::slow(), 10000},
        {&MoneroTransactionPriority::medium(), 20000},    {&MoneroTransactionPriority::fast(), 40000},
        {&MoneroTransactionPriority::fastest(), 100000},  {&BitcoinTransactionPriority::fast(), 10000},
    };
    for (const auto& [priority, fee] : table) {
        SCOPED_TRACE(priority->title().toStdString());
        EXPECT_EQ(ZcashPayment::internalCalculateEstimatedFee(*priority), fee);
    }
}

TEST(ZcashSendFees, TheShortfallNamedByTheEngine) {
    const std::vector<std::pair<QString, std::optional<std::uint64_t>>> table = {
        {QStringLiteral("Not enough funds, 0.0001 more ZEC required"), 10000},
        {QStringLiteral("EngineError: Not enough funds, 2 more ZEC required (caused by: x)"), 200000000},
        {QStringLiteral("Not enough funds, 0.000000001 more ZEC required"), 1},
        // Exact where a double is not: 0.00000007 · 10^8 is 7.000000000000001 as a double.
        {QStringLiteral("Not enough funds, 0.00000007 more ZEC required"), 7},
        {QStringLiteral("Not enough funds, 0.00000029 more ZEC required"), 29},
        {QStringLiteral("Not enough funds, 20999999.99999999 more ZEC required"), 2099999999999999},
        {QStringLiteral("Not enough funds, 1.000000010 more ZEC required"), 100000001},
        {QStringLiteral("Not enough funds, 1.0000000100001 more ZEC required"), 100000002},
        {QStringLiteral("Not enough funds, 1e-4 more ZEC required"), std::nullopt},
        {QStringLiteral("Not enough funds, -1 more ZEC required"), std::nullopt},
        {QStringLiteral(" more ZEC required Not enough funds, 0.1"), std::nullopt},
        {QStringLiteral("Not enough funds, 0 more ZEC required"), std::nullopt},
        {QStringLiteral("Not enough funds, inf more ZEC required"), std::nullopt},
    };
    for (const auto& [text, shortfall] : table) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(ZcashPayment::shortfallOf(text), shortfall);
    }
}

} // namespace
