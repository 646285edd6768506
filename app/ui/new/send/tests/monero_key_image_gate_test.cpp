// The Monero gate before a payment over the proxy double: a wallet with its spend key goes straight on;
// one that lacks key images shows its exported outputs on the sync route, waits until that is closed
// and a second more, then goes on only when it can spend the total; a hidden page pushes nothing; a
// failed export is not swallowed.
#include "ui/new/send/monero_key_image_gate.h"

#include "core/crypto_currency.h"
#include "ui/classic/routing/navigator.h"

#include "proxy_doubles.h"
#include "run_task.h"
#include "stub_wallet.h"
#include "wait_until.h"

#include <qvreactive/scheduler.h>

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <optional>

namespace qv::test {
namespace {

using namespace std::chrono_literals;

QCoro::Task<> into(QCoro::Task<bool> task, std::optional<bool>* answer) {
    *answer = co_await std::move(task);
}

class MoneroKeyImageGateTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_previous = reactive::setDefaultScheduler(&clock);
        navigator = new Navigator(
            [this](const RouteSettings& settings) {
                if (settings.name == QStringLiteral("/device/sync_key_images")) {
                    syncArguments = std::any_cast<QVariantMap>(settings.arguments);
                    ++syncPushes;
                }
                const QString name = settings.name.value_or(QString());
                return handleRouteWithPlatformAwareness(
                    [name](QWidget* parent) { return new QLabel(name, parent); }, false, settings);
            },
            &window);
        auto* column = new QVBoxLayout(&window);
        column->addWidget(navigator);
        navigator->pushNamed(QStringLiteral("/"));
        page = navigator->currentPage();
        window.resize(300, 300);
        proxy.exportedOutputs = {{QStringLiteral("Outputs (partial)"), QStringLiteral("ur:xmr-output/1-2/p")},
                                 {QStringLiteral("Outputs (all)"), QStringLiteral("ur:xmr-output/1-2/a")}};
    }
    void TearDown() override { reactive::setDefaultScheduler(m_previous); }

    Money xmr(const char* amount) const {
        return Money::parse(QString::fromLatin1(amount), CryptoCurrency::deserialize(currency_raw::xmr));
    }
    QCoro::Task<bool> gate(const char* total) {
        return newui::moneroOutputsReadyToSpend(QPointer<QWidget>(page), proxy, wallet, xmr(total));
    }

    reactive::ManualScheduler clock;
    QWidget window;
    Navigator* navigator = nullptr;
    QWidget* page = nullptr;
    MoneroProxyDouble proxy;
    std::shared_ptr<WalletBase> wallet = std::make_shared<StubWallet>(
        walletInfoFor(QStringLiteral("Cold"), WalletType::monero), nullptr, WalletType::monero, std::nullopt);
    std::optional<QVariantMap> syncArguments;
    int syncPushes = 0;

private:
    reactive::Scheduler* m_previous = nullptr;
};

TEST_F(MoneroKeyImageGateTest, AWalletWithItsSpendKeyOrKnownImagesGoesStraightOn) {
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const struct {
        bool viewOnly;
        const char* viewOnlyBalance;
        const char* total;
        bool ready;
    } cases[] = {
        {false, "0", "5", true},
        {true, "2", "1.5", true},
        {true, "1", "1.5", false}, // known images, but too little seen as unspent by the signer
    };
    for (const auto& c : cases) {
        proxy.viewOnly = c.viewOnly;
        proxy.viewOnlyBalance = xmr(c.viewOnlyBalance);
        EXPECT_EQ(runTask(gate(c.total)), c.ready) << c.total;
    }
    EXPECT_EQ(syncPushes, 0);
    EXPECT_EQ(proxy.outputExports, 0);
}

TEST_F(MoneroKeyImageGateTest, UnknownImagesShowTheOutputsUntilTheSyncIsClosedThenASecondMore) {
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    proxy.viewOnly = true;
    proxy.viewOnlyBalance = xmr("3");
    for (const bool imported : {true, false}) {
        SCOPED_TRACE(imported ? "the signer's images imported" : "nothing imported");
        proxy.unknownKeyImages = true;
        syncArguments.reset();
        std::optional<bool> ready;
        QCoro::Task<> run = into(gate("2"), &ready);
        ASSERT_TRUE(waitUntil([&] { return syncArguments.has_value(); }));
        EXPECT_EQ(*syncArguments, (QVariantMap{{QStringLiteral("Outputs (partial)"), "ur:xmr-output/1-2/p"},
                                               {QStringLiteral("Outputs (all)"), "ur:xmr-output/1-2/a"}}));
        EXPECT_EQ(navigator->depth(), 2);
        QApplication::processEvents();
        EXPECT_FALSE(ready) << "waits while the sync page is shown";

        proxy.unknownKeyImages = !imported;
        navigator->pop();
        ASSERT_TRUE(waitUntil([&] { return clock.pendingCount() == 1; })) << "the second's wait starts";
        clock.advance(999ms);
        QApplication::processEvents();
        EXPECT_FALSE(ready) << "a second passes after the sync page closes";
        clock.advance(1ms);
        ASSERT_TRUE(waitUntil([&] { return ready.has_value(); }));
        EXPECT_EQ(*ready, imported);
        EXPECT_EQ(proxy.exportChecks.last(), xmr("2"));
    }
    EXPECT_EQ(syncPushes, 2);
}

TEST_F(MoneroKeyImageGateTest, AHiddenPagePushesNothingAndStops) {
    proxy.viewOnly = true;
    proxy.viewOnlyBalance = xmr("3");
    proxy.unknownKeyImages = true;
    EXPECT_FALSE(runTask(gate("1")));
    EXPECT_EQ(syncPushes, 0);
    EXPECT_EQ(proxy.outputExports, 0);
    EXPECT_EQ(navigator->depth(), 1);
}

TEST_F(MoneroKeyImageGateTest, AFailedExportReachesTheCaller) {
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    proxy.viewOnly = true;
    proxy.unknownKeyImages = true;
    proxy.exportError = QStringLiteral("wallet is busy");
    try {
        (void)runTask(gate("1"));
        ADD_FAILURE() << "the export failure was swallowed";
    } catch (const std::exception& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("unable to export outputs: wallet is busy"));
    }
    EXPECT_EQ(syncPushes, 0);
}

} // namespace
} // namespace qv::test
