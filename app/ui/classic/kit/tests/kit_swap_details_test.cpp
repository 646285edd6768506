#include "ui/classic/kit/alerts.h"
#include "ui/classic/kit/buttons.h"
#include "ui/classic/kit/swap_details_sheet.h"

#include "alert_language_test_support.h"
#include "kit_test_support.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>

#include <gtest/gtest.h>

#include <stdexcept>

namespace qv::kit {
namespace {

class FakeSource : public SwapDetailsSource {
public:
    FakeSource() {
        SwapTradeView t;
        t.amount = QStringLiteral("0.5");
        t.fromTitle = QStringLiteral("BTC");
        t.receiveAmount = QStringLiteral("80");
        t.toTitle = QStringLiteral("XMR");
        t.toWalletType = WalletType::monero;
        t.payoutAddress = QStringLiteral("44AFFq5kSiGBoZ");
        t.inputAddress = QStringLiteral("bc1qdeposit");
        t.providerTitle = QStringLiteral("Provider");
        t.id = QStringLiteral("trade-9");
        trade.set(t);
        isSendable.set(true);
    }
    QString sendAmountFiatFormatted() const override { return QStringLiteral("30000 USD"); }
    QString receiveAmountFiatFormatted(const QString& amount) const override {
        return amount + QStringLiteral(" fiat");
    }
    void confirmSending() override {
        ++confirmed;
        if (!failWith.isEmpty())
            throw std::runtime_error(failWith.toStdString());
    }
    void commitTransaction() override { ++committed; }
    void cancelRefresh() override { ++cancelled; }
    void setState(ExecutionState::Kind kind, const QString& error = {}) { sendState.set({kind, error}); }

    int confirmed = 0;
    int committed = 0;
    int cancelled = 0;
    QString failWith;
};

class KitSwapDetailsTest : public ::testing::Test {
protected:
    // The source outlives the window, which still owns the sheet that reads the source as it goes.
    FakeSource source;
    QWidget window;
    int closed = 0;
    QPointer<SwapDetailsBottomSheet> sheet;

    void SetUp() override {
        window.resize(420, 900);
        window.show();
    }
    void open() {
        sheet = new SwapDetailsBottomSheet(source, [this] { ++closed; });
        ASSERT_NE(showBottomSheet(sheet, &window), nullptr);
        QApplication::processEvents();
    }
    QList<AlertWithOneAction*> openAlerts() const {
        QList<AlertWithOneAction*> open;
        for (auto* alert : window.findChildren<AlertWithOneAction*>()) {
            if (alert->isVisible())
                open << alert;
        }
        return open;
    }
};

TEST_F(KitSwapDetailsTest, ShowsTheTradeAndOffersTheSlideOnlyWithADepositAddress) {
    open();
    auto tileValue = [this](const char* tile) {
        return sheet->findChild<QWidget*>(QString::fromLatin1(tile))
            ->findChild<QLabel*>("tile_value")
            ->text();
    };
    EXPECT_EQ(tileValue("you_send_tile"), QStringLiteral("0.5 BTC"));
    EXPECT_EQ(tileValue("you_get_tile"), QStringLiteral("80 XMR"));
    EXPECT_EQ(sheet->findChild<QLabel*>("trade_id")->text(), QStringLiteral("ID: trade-9"));
    EXPECT_NE(sheet->findChild<StandardSlideButton*>("swap_details_slide_button"), nullptr);

    SwapTradeView t = source.trade.get();
    t.inputAddress.clear();
    source.trade.set(t);
    EXPECT_EQ(sheet->findChild<StandardSlideButton*>("swap_details_slide_button"), nullptr);
    EXPECT_EQ(sheet->findChild<QLabel*>("swap_inert_text")->text(), QStringLiteral("Swipe to swap"));
}

TEST_F(KitSwapDetailsTest, FullRunLoadingCommitAndSentSheet) {
    open();
    auto* slide = sheet->findChild<StandardSlideButton*>("swap_details_slide_button");
    slide->dragBy(1000);
    slide->endDrag();
    EXPECT_EQ(source.confirmed, 1);
    source.setState(ExecutionState::Kind::isExecuting);
    EXPECT_TRUE(test::waitUntil([this] { return sheet->loadingSheet() != nullptr; }));
    source.setState(ExecutionState::Kind::executedSuccessfully);
    EXPECT_TRUE(test::waitUntil([this] { return source.committed == 1; }));
    EXPECT_TRUE(test::waitUntil([this] { return sheet->loadingSheet() == nullptr; }));
    source.setState(ExecutionState::Kind::transactionCommitted);
    EXPECT_TRUE(test::waitUntil([this] { return sheet->sentSheet() != nullptr; }));
    sheet->sentSheet()->findChild<LoadingPrimaryButton*>("swap_details_sent_dialog_ok_button_key")->click();
    EXPECT_EQ(closed, 1);
}

TEST_F(KitSwapDetailsTest, QuickFailureShowsOnlyOneAlert) {
    open();
    source.setState(ExecutionState::Kind::isExecuting);
    source.setState(ExecutionState::Kind::failure, QStringLiteral("Not enough funds"));
    source.setState(ExecutionState::Kind::initial);
    source.setState(ExecutionState::Kind::failure, QStringLiteral("Again"));
    ASSERT_TRUE(test::waitUntil([this] { return !openAlerts().isEmpty(); }));
    // Past the delay of the loading sheet that the run's start armed: it stayed away, and no second
    // alert came.
    ASSERT_TRUE(test::passTimersOf(300));
    ASSERT_TRUE(test::drainPostedEvents());
    EXPECT_EQ(sheet->loadingSheet(), nullptr);
    const auto alerts = openAlerts();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0]->findChild<QLabel*>("alert_content")->text(), QStringLiteral("Not enough funds"));
    EXPECT_EQ(test::englishLeftOnTheAlertOf(alerts[0]), QStringList()); // open while the language changes
    alerts[0]->findChild<QPushButton*>("swap_details_send_failure_dialog_button_key")->click();
    EXPECT_EQ(closed, 1); // a failure during the run closes the swap sheet too
}

TEST_F(KitSwapDetailsTest, FailureAlreadyThereWhenOpenedLeavesTheSheetOpen) {
    source.setState(ExecutionState::Kind::failure, QStringLiteral("Stale failure"));
    open();
    EXPECT_TRUE(test::waitUntil([this] { return openAlerts().size() == 1; }));
    openAlerts()[0]->findChild<QPushButton*>("swap_details_send_failure_dialog_button_key")->click();
    EXPECT_EQ(closed, 0);
    EXPECT_TRUE(openAlerts().isEmpty());
}

TEST_F(KitSwapDetailsTest, ExecutionErrorIsShownAndRefreshStopsOnClose) {
    source.failWith = QStringLiteral("Node unreachable");
    open();
    auto* slide = sheet->findChild<StandardSlideButton*>("swap_details_slide_button");
    slide->dragBy(1000);
    slide->endDrag();
    const auto alerts = openAlerts();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_NE(alerts[0]->findChild<QPushButton*>("swap_details_execution_error_dialog_button_key"), nullptr);
    EXPECT_EQ(alerts[0]->findChild<QLabel*>("alert_content")->text(), QStringLiteral("Node unreachable"));
    closeBottomSheet(sheet);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(sheet.isNull());
    EXPECT_EQ(source.cancelled, 1);
}

} // namespace
} // namespace qv::kit
