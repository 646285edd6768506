// The page a visit shows for its arguments, the explorer link of a transaction, and the send of the DEX
// pages, whose record callback lives exactly as long as one send.

#include "run_task.h"

#include "corvane/corvane_config.h"
#include "corvane/corvane_exception.h"
#include "corvane/corvane_page_choice.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::runTask;

TEST(CorvanePageChoice, TheFirstMatchingRowWins) {
    struct Case {
        const char* name;
        CorvaneOpenArgs args;
        const char* page;
        bool actions;
    };
    const auto args = [](auto set) {
        CorvaneOpenArgs a;
        set(a);
        return a;
    };
    const Case cases[] = {
        {"nothing", {}, "CorvanePage", false},
        {"wrap with twap", args([](auto& a) {
             a.wrap = a.twap = true;
             a.buy = true;
         }),
         "DexWrapPage", true},
        {"legacy range with range", args([](auto& a) { a.legacyRange = a.range = true; }), "DexRangePage",
         true},
        {"range with liquidity", args([](auto& a) { a.range = a.liquidity = true; }), "DexRangeOrdersPage",
         true},
        {"liquidity with twap", args([](auto& a) { a.liquidity = a.twap = true; }), "DexLiquidityPage", true},
        {"twap without buy", args([](auto& a) { a.twap = true; }), "DexTwapPage", true},
        {"limit without buy", args([](auto& a) { a.limit = true; }), "CorvanePage", false},
        {"buy", args([](auto& a) { a.buy = true; }), "KvnSwapPage", false},
        {"sell on WBNB", args([](auto& a) {
             a.buy = false;
             a.market = DexMarket::wbnb;
         }),
         "KvnSwapPage", false},
        {"limit sell", args([](auto& a) {
             a.buy = false;
             a.limit = true;
         }),
         "DexLimitPage", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CorvanePageKind kind = corvanePageChoice(c.args);
        EXPECT_EQ(corvanePageTypeName(kind), QLatin1String(c.page));
        EXPECT_EQ(corvanePageTakesActions(kind), c.actions);
    }
}

TEST(CorvanePageChoice, TheExplorerLinkNeedsAHostAndAHash) {
    const CorvaneConfig before = CorvaneConfig::current();
    const QString hash = QStringLiteral("0x") + QString(64, u'a');
    CorvaneConfig config = before;
    config.explorerHost.clear();
    CorvaneConfig::replace(config);
    EXPECT_FALSE(corvaneExplorerUrl(hash));
    config.explorerHost = QStringLiteral("explorer.test");
    CorvaneConfig::replace(config);
    EXPECT_EQ(corvaneExplorerUrl(hash)->toString(), QStringLiteral("https://explorer.test/tx/") + hash);
    for (const QString& bad : {QString(), QStringLiteral("0x12"),
                               QStringLiteral("0x") + QString(63, u'a') + QStringLiteral("/../x")}) {
        SCOPED_TRACE(bad.toStdString());
        EXPECT_FALSE(corvaneExplorerUrl(bad));
    }
    QList<QUrl> opened;
    EXPECT_TRUE(openCorvaneTransaction(LinkOpener{[&](const QUrl& u) {
                                           opened.push_back(u);
                                           return true;
                                       }},
                                       hash));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].path(), QStringLiteral("/tx/") + hash);
    EXPECT_FALSE(openCorvaneTransaction(LinkOpener{}, hash));
    CorvaneConfig::replace(before);
}

TEST(CorvanePageChoice, TheRecordCallbackLastsOneSendWhateverItsOutcome) {
    CorvaneBroadcastRecord installed;
    bool heldDuringSend = false;
    bool fail = false;
    auto send =
        corvaneRecordedSend([&](CorvaneBroadcastRecord record) { installed = std::move(record); },
                            [&](CorvaneCall) -> QCoro::Task<QString> {
                                heldDuringSend = static_cast<bool>(installed);
                                if (fail)
                                    throw CorvaneException(QString::fromLatin1("Transaction cancelled."));
                                co_return QString::fromLatin1("0xabc");
                            });
    const CorvaneBroadcastRecord record = [](QString) -> QCoro::Task<void> { co_return; };
    EXPECT_EQ(runTask(send(CorvaneCall{}, record)), QStringLiteral("0xabc"));
    EXPECT_TRUE(heldDuringSend);
    EXPECT_FALSE(installed);

    fail = true;
    heldDuringSend = false;
    EXPECT_THROW(runTask(send(CorvaneCall{}, record)), CorvaneException);
    EXPECT_TRUE(heldDuringSend);
    EXPECT_FALSE(installed);
}

} // namespace
} // namespace qv
