// The pool trades card: which body shows for which flags, the rows as written, the footer's update
// time, and opening a trade on the explorer.

#include "ui/classic/corvane/kvn_recent_trades.h"

#include "corvane/corvane_config.h"
#include "ui/classic/auth/corvane_colors.h"

#include "kit_themed_test.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace qv {
namespace {

const QDateTime kNow = QDateTime::fromSecsSinceEpoch(1767225600, Qt::UTC);

KvnPoolTrade trade(const QString& id, bool buy, qint64 secondsAgo, double volume, double price) {
    KvnPoolTrade t;
    t.id = id;
    t.txHash = QStringLiteral("0x") + QString(64, QLatin1Char('a'));
    t.trader = QStringLiteral("0x00000000000000000000000000000000001234ab");
    t.blockTimestamp = kNow.addSecs(-secondsAgo);
    t.isBuy = buy;
    t.volumeUsd = volume;
    t.priceUsd = price;
    return t;
}

class KvnRecentTradesTest : public test::ThemedTest {
protected:
    void SetUp() override {
        test::ThemedTest::SetUp();
        before = CorvaneConfig::current();
        CorvaneConfig config = before;
        config.explorerHost = QStringLiteral("explorer.test");
        CorvaneConfig::replace(config);
        card = std::make_unique<KvnRecentTrades>([this] { ++retries; },
                                                 [this](const QUrl& url) {
                                                     opened.push_back(url);
                                                     return opens;
                                                 },
                                                 nullptr, [] { return kNow; });
        card->resize(420, 600);
        card->show();
    }
    void TearDown() override { CorvaneConfig::replace(before); }
    template <class T = QLabel> T* find(const QString& key) const { return card->findChild<T*>(key); }
    bool shown(const QString& key) const {
        QWidget* w = find<QWidget>(key);
        return w && w->isVisibleTo(card.get());
    }
    QString textOf(const QString& key) const { return find(key) ? find(key)->text() : QString(); }

    CorvaneConfig before;
    std::unique_ptr<KvnRecentTrades> card;
    std::vector<QUrl> opened;
    bool opens = true;
    int retries = 0;
};

TEST_F(KvnRecentTradesTest, TheBodyFollowsTheFlags) {
    const QList<KvnPoolTrade> old = {trade(QStringLiteral("bsc_1"), true, 30, 5, 0.01)};
    struct Case {
        const char* name;
        std::optional<QList<KvnPoolTrade>> trades;
        bool loading, failed, disabled;
        QString message; // empty: none shown
        bool retry, spinner, empty, rows;
    };
    const Case cases[] = {
        {"disabled ignores trades", old, false, true, true,
         QStringLiteral("Enable market data in settings to see trades."), false, false, false, false},
        {"first load", std::nullopt, true, false, false, {}, false, true, false, false},
        {"nothing yet", std::nullopt, false, false, false, {}, false, false, false, false},
        {"failed without trades", std::nullopt, false, true, false,
         QStringLiteral("Trades are unavailable. Try again."), true, false, false, false},
        {"failed with previous", old, true, true, false,
         QStringLiteral("Could not refresh. Showing previously loaded trades."), true, false, false, true},
        {"empty", QList<KvnPoolTrade>{}, false, false, false, {}, false, false, true, false},
        {"loading over trades", old, true, false, false, {}, false, false, false, true},
    };
    for (const Case& c : cases) {
        KvnRecentTradesInputs inputs;
        inputs.trades = c.trades;
        inputs.loading = c.loading;
        inputs.failed = c.failed;
        inputs.disabled = c.disabled;
        card->setInputs(inputs);
        EXPECT_EQ(shown(QStringLiteral("kvn-trades-message")), !c.message.isEmpty()) << c.name;
        if (!c.message.isEmpty()) {
            EXPECT_EQ(textOf(QStringLiteral("kvn-trades-message")), c.message) << c.name;
        }
        EXPECT_EQ(shown(QStringLiteral("kvn-trades-retry")), c.retry) << c.name;
        EXPECT_EQ(shown(QStringLiteral("kvn-trades-spinner")), c.spinner) << c.name;
        EXPECT_EQ(shown(QStringLiteral("kvn-trades-empty")), c.empty) << c.name;
        EXPECT_EQ(shown(QStringLiteral("kvn-trade-bsc_1")), c.rows) << c.name;
        EXPECT_EQ(textOf(QStringLiteral("kvn-trades-title")), QStringLiteral("Recent trades")) << c.name;
        EXPECT_EQ(textOf(QStringLiteral("kvn-trades-footer")),
                  QStringLiteral("GeckoTerminal · Latest 10 trades / 24h"));
    }
    EXPECT_EQ(textOf(QStringLiteral("kvn-trades-empty")), QStringLiteral("No trades in the last 24 hours."));
    // The retry is disabled while the page refreshes.
    KvnRecentTradesInputs failed;
    failed.failed = true;
    failed.trades = old;
    failed.loading = true;
    card->setInputs(failed);
    EXPECT_FALSE(find<QPushButton>(QStringLiteral("kvn-trades-retry"))->isEnabled());
    failed.loading = false;
    card->setInputs(failed);
    find<QPushButton>(QStringLiteral("kvn-trades-retry"))->click();
    EXPECT_EQ(retries, 1);
}

TEST_F(KvnRecentTradesTest, RowsShowSideAgeDollarsAndTrader) {
    struct Case {
        KvnPoolTrade trade;
        QString side, age, usd, price;
    };
    const Case cases[] = {
        {trade(QStringLiteral("bsc_a"), true, 59, 0.004, 0.000123456), "Buy", "now", "<$0.01", "$0.00012346"},
        {trade(QStringLiteral("bsc_b"), false, 61, 1234.5, 0.0123), "Sell", "1m", "$1,234.50", "$0.012300"},
        {trade(QStringLiteral("bsc_c"), true, 59 * 60, 0.01, 1.5), "Buy", "59m", "$0.01", "$1.5000"},
        {trade(QStringLiteral("bsc_d"), false, 23 * 3600 + 59 * 60, 5, 2), "Sell", "23h", "$5.00", "$2.0000"},
        {trade(QStringLiteral("bsc_e"), true, 25 * 3600, 5, 2), "Buy", "1d", "$5.00", "$2.0000"},
        {trade(QStringLiteral("bsc_f"), true, -120, 5, 2), "Buy", "now", "$5.00", "$2.0000"},
    };
    QList<KvnPoolTrade> list;
    for (const Case& c : cases)
        list.append(c.trade);
    KvnRecentTradesInputs inputs;
    inputs.trades = list;
    inputs.updatedAt = QDateTime(QDate(2026, 1, 1), QTime(13, 5));
    card->setInputs(inputs);
    const QColor buy = CorvaneColors::current().brightness() == CorvaneColors::Brightness::dark
                           ? QColor(92, 232, 208)
                           : QColor(0, 105, 95);
    for (const Case& c : cases) {
        QWidget* row = find<QWidget>(QStringLiteral("kvn-trade-") + c.trade.id);
        ASSERT_TRUE(row) << c.trade.id.toStdString();
        const auto cell = [row](const char* key) {
            return row->findChild<QLabel*>(QString::fromLatin1(key))->text();
        };
        EXPECT_EQ(cell("kvn-trade-side"), c.side);
        EXPECT_EQ(cell("kvn-trade-age"), c.age) << c.trade.id.toStdString();
        EXPECT_EQ(cell("kvn-trade-usd"), c.usd);
        EXPECT_EQ(cell("kvn-trade-price"), c.price);
        EXPECT_EQ(cell("kvn-trade-trader"), QStringLiteral("…1234ab"));
        EXPECT_EQ(row->toolTip().split(QLatin1Char('\n')).size(), 3);
        EXPECT_TRUE(row->toolTip().endsWith(c.trade.txHash));
    }
    const QLabel* side = find<QWidget>(QStringLiteral("kvn-trade-bsc_a"))
                             ->findChild<QLabel*>(QStringLiteral("kvn-trade-side"));
    EXPECT_EQ(side->palette().color(QPalette::WindowText), buy);
    EXPECT_TRUE(shown(QStringLiteral("kvn-trades-updated")));
    EXPECT_EQ(textOf(QStringLiteral("kvn-trades-updated")), QStringLiteral("Updated: 13:05"));
    EXPECT_GE(find<QWidget>(QStringLiteral("kvn-trades-table"))->minimumWidth(),
              KvnRecentTrades::kMinimumTableWidth);
    inputs.disabled = true;
    card->setInputs(inputs);
    EXPECT_FALSE(shown(QStringLiteral("kvn-trades-updated")));

    inputs.disabled = false;
    inputs.russian = true;
    card->setInputs(inputs);
    EXPECT_EQ(textOf(QStringLiteral("kvn-trades-updated")), QStringLiteral("Обновлено: 13:05"));
    EXPECT_EQ(find<QWidget>(QStringLiteral("kvn-trade-bsc_e"))
                  ->findChild<QLabel*>(QStringLiteral("kvn-trade-age"))
                  ->text(),
              QStringLiteral("1д"));
}

TEST_F(KvnRecentTradesTest, ATapOpensTheTransactionOrSaysItCouldNot) {
    KvnRecentTradesInputs inputs;
    inputs.trades = QList<KvnPoolTrade>{trade(QStringLiteral("bsc_1"), true, 30, 5, 0.01)};
    card->setInputs(inputs);
    QWidget* row = find<QWidget>(QStringLiteral("kvn-trade-bsc_1"));
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(10, row->height() / 2));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], QUrl(QStringLiteral("https://explorer.test/tx/0x") + QString(64, QLatin1Char('a'))));
    const auto barShown = [] {
        for (QWidget* top : QApplication::topLevelWidgets())
            for (QLabel* label : top->findChildren<QLabel*>())
                if (label->isVisible() && label->text() == QStringLiteral("Could not open BscScan."))
                    return true;
        return false;
    };
    EXPECT_FALSE(barShown());
    opens = false;
    row->setFocus();
    QTest::keyClick(row, Qt::Key_Return);
    EXPECT_EQ(opened.size(), 2u);
    EXPECT_TRUE(barShown());
}

} // namespace
} // namespace qv
