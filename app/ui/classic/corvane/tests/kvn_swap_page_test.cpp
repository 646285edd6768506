// The KVN swap page without a reachable node: what it shows and leaves usable, a pending transaction's
// block, an unconfigured market, and its Russian texts.

#include "ui/classic/corvane/kvn_swap_page.h"

#include "kit_themed_test.h"
#include "wait_until.h"

#include "corvane/corvane_client.h"
#include "corvane/corvane_config.h"
#include "corvane/corvane_session.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <stdexcept>
#include <tuple>

namespace qv {
namespace {

using test::waitUntil;

// A visit whose node cannot be reached; the pending record is the test's.
class UnreachableSession : public CorvaneSession {
public:
    std::optional<QString> pending;
    QString maker() const override { return QStringLiteral("0x1111111111111111111111111111111111111111"); }
    QCoro::Task<QJsonValue> rpc(QString, QJsonArray) override {
        throw std::runtime_error("connection refused");
    }
    void assertCurrent() override {}
    QCoro::Task<std::optional<QString>> pendingHash() override {
        std::optional<QString> hash = pending;
        co_return hash;
    }
    QCoro::Task<void> clearPending() override { co_return; }
    QCoro::Task<QString> send(CorvaneCall) override { throw std::logic_error("nothing is sent here"); }
    QCoro::Task<QJsonObject> dexRequest(QString, QString, std::optional<QMap<QString, QString>>,
                                        std::optional<QJsonObject>) override {
        throw std::logic_error("no backend here");
    }
};

class KvnSwapPageTest : public test::ThemedTest {
protected:
    void SetUp() override {
        test::ThemedTest::SetUp();
        before = CorvaneConfig::current();
        CorvaneConfig config;
        config.programme = QStringLiteral("0x2222222222222222222222222222222222222222");
        config.kvnToken = QStringLiteral("0x3333333333333333333333333333333333333333");
        config.usdtToken = QStringLiteral("0x4444444444444444444444444444444444444444");
        config.wbnbToken = QStringLiteral("0x5555555555555555555555555555555555555555");
        CorvaneConfig::replace(config);
    }
    void TearDown() override {
        CorvaneConfig::replace(before);
        test::ThemedTest::TearDown();
    }
    std::unique_ptr<KvnSwapPage> open(bool russian = false) {
        KvnSwapPageArguments arguments;
        arguments.swap = std::make_shared<KvnSwapClient>(std::make_shared<CorvaneClient>(session),
                                                         CorvaneConfig::current().usdtToken);
        arguments.buy = true;
        arguments.russian = russian;
        auto page = std::make_unique<KvnSwapPage>(std::move(arguments));
        page->resize(420, 760);
        page->show();
        return page;
    }
    template <class W> static W* find(const KvnSwapPage& page, const QString& key) {
        return page.findChild<W*>(key);
    }

    CorvaneConfig before;
    std::shared_ptr<UnreachableSession> session = std::make_shared<UnreachableSession>();
};

TEST_F(KvnSwapPageTest, WithoutANodeTheBalanceIsUnknownAndNothingCanBeReviewed) {
    const auto page = open();
    ASSERT_TRUE(waitUntil([&] { return !page->loading(); }));
    EXPECT_EQ(find<QLabel>(*page, KvnSwapPage::balanceKey())->text(), QStringLiteral("In wallet: — USDT"));
    EXPECT_EQ(find<QLabel>(*page, KvnSwapPage::errorKey())->text(),
              QStringLiteral("Could not complete the request. Check your BSC connection."));
    for (const QString& key : {KvnSwapPage::amountKey(), KvnSwapPage::maxKey(), KvnSwapPage::reviewKey()})
        EXPECT_FALSE(find<QWidget>(*page, key)->isEnabled()) << key.toStdString();
    // Wrapping needs no balance.
    EXPECT_TRUE(find<QWidget>(*page, KvnSwapPage::wrapKey())->isEnabled());
    EXPECT_FALSE(find<QWidget>(*page, KvnSwapPage::pendingKey())->isVisible());
    EXPECT_TRUE(find<QWidget>(*page, KvnSwapPage::refreshKey())->isVisible());
    EXPECT_EQ(page->title(), QStringLiteral("Buy KVN"));
}

TEST_F(KvnSwapPageTest, APendingTransactionDisablesTheControlsAndIsShown) {
    const QString hash = QStringLiteral("0x") + QString(64, u'c');
    session->pending = hash;
    const auto page = open();
    ASSERT_TRUE(waitUntil([&] { return !page->loading(); }));
    EXPECT_TRUE(find<QWidget>(*page, KvnSwapPage::pendingKey())->isVisible());
    EXPECT_EQ(find<QPlainTextEdit>(*page, QStringLiteral("kvn_swap_pending_hash"))->toPlainText(), hash);
    for (const QString& key :
         {KvnSwapPage::amountKey(), KvnSwapPage::maxKey(), KvnSwapPage::reviewKey(), KvnSwapPage::wrapKey()})
        EXPECT_FALSE(find<QWidget>(*page, key)->isEnabled()) << key.toStdString();
    EXPECT_TRUE(find<QWidget>(*page, KvnSwapPage::checkKey())->isEnabled());
}

TEST_F(KvnSwapPageTest, TheTextsAreRussianWhenAsked) {
    const auto page = open(true);
    ASSERT_TRUE(waitUntil([&] { return !page->loading(); }));
    EXPECT_EQ(page->title(), QStringLiteral("Купить KVN"));
    EXPECT_EQ(find<QPushButton>(*page, KvnSwapPage::reviewKey())->text(), QStringLiteral("Рассчитать обмен"));
    EXPECT_EQ(find<QLabel>(*page, KvnSwapPage::balanceKey())->text(), QStringLiteral("В кошельке: — USDT"));
    EXPECT_EQ(find<QLabel>(*page, KvnSwapPage::errorKey())->text(),
              QStringLiteral("Не удалось выполнить запрос. Проверьте подключение к BSC."));
}

TEST_F(KvnSwapPageTest, AnUnconfiguredMarketOffersNothing) {
    // The unknown quote token is named "—", KVN by its name, on either side.
    for (const auto& [buy, heading, pays] :
         {std::tuple{true, "— → KVN", "You pay (—)"}, std::tuple{false, "KVN → —", "You pay (KVN)"}}) {
        SCOPED_TRACE(buy);
        KvnSwapPageArguments arguments;
        arguments.swapError = QStringLiteral("Unsupported swap token");
        arguments.buy = buy;
        KvnSwapPage page(std::move(arguments));
        page.show();
        EXPECT_FALSE(page.loading());
        EXPECT_EQ(find<QLabel>(page, KvnSwapPage::errorKey())->text(), QStringLiteral("Unsupported swap token"));
        for (const QString& key :
             {KvnSwapPage::amountKey(), KvnSwapPage::maxKey(), KvnSwapPage::reviewKey(), KvnSwapPage::wrapKey()})
            EXPECT_FALSE(find<QWidget>(page, key)->isEnabled()) << key.toStdString();
        QStringList texts;
        for (const QLabel* label : page.findChildren<QLabel*>())
            texts << label->text();
        EXPECT_TRUE(texts.contains(QString::fromUtf8(heading))) << texts.join(u'|').toStdString();
        EXPECT_TRUE(texts.contains(QString::fromUtf8(pays))) << texts.join(u'|').toStdString();
    }
}

// Not a check: the page in both brightnesses when QV_ROAD_SHOTS names a folder.
TEST_F(KvnSwapPageTest, PicturesForReview) {
    const QString folder = qEnvironmentVariable("QV_ROAD_SHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "QV_ROAD_SHOTS not set";
    session->pending = QStringLiteral("0x") + QString(64, u'c');
    for (const auto& [theme, name] :
         {std::pair{ThemeList::lightTheme(), "light"}, std::pair{ThemeList::darkTheme(), "dark"}}) {
        useTheme(theme);
        const auto page = open();
        ASSERT_TRUE(waitUntil([&] { return !page->loading(); }));
        EXPECT_TRUE(
            page->grab().save(folder + QStringLiteral("/kvn_swap_pending_%1.png").arg(QLatin1String(name))));
        // The pending box's buttons run below the fold: the page scrolled to its end shows them whole.
        QScrollBar* bar = page->findChild<QScrollArea*>()->verticalScrollBar();
        // The range follows the layout a turn later: scroll until the end stays the end.
        ASSERT_TRUE(waitUntil([&] {
            QApplication::processEvents();
            const bool atEnd = bar->value() == bar->maximum() && bar->maximum() > 0;
            bar->setValue(bar->maximum());
            return atEnd;
        }));
        QApplication::processEvents();
        EXPECT_TRUE(page->grab().save(
            folder + QStringLiteral("/kvn_swap_pending_end_%1.png").arg(QLatin1String(name))));
    }
}

} // namespace
} // namespace qv
