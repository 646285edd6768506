// The block-height entry: what a typed height reports, how a picked date becomes a height by the
// type's table, and what the block shows for a restore and for a silent-payments scan.

#include "ui/classic/restore/blockchain_height_widget.h"

#include "app_core/exception_handler.h"
#include "core_services/block_heights.h"
#include "ui/classic/kit/base_text_form_field.h"
#include "ui/classic/kit/checkboxes.h"
#include "ui/classic/kit/date_picker.h"

#include "file_search.h"
#include "kit_window_test.h"
#include "run_task.h"
#include "wait_until.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace qv {
namespace {

struct Reports {
    QList<int> heights;
    QList<bool> entered;
};

class BlockchainHeightWidgetTest : public test::KitWindowTest {
protected:
    void SetUp() override {
        test::KitWindowTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        ExceptionHandlerEnvironment handler;
        handler.errorFilePath = dir.filePath(QStringLiteral("error.txt"));
        ExceptionHandler::install(std::move(handler));
    }

    BlockchainHeightWidget* make(BlockchainHeightOptions options) {
        options.onHeightChange = [this](int h) { reports.heights.append(h); };
        options.onHeightOrDateEntered = [this](bool e) { reports.entered.append(e); };
        options.now = [] { return QDateTime(QDate(2026, 3, 10), QTime(12, 0)); };
        auto* widget = new BlockchainHeightWidget(std::move(options), &window);
        widget->resize(400, 400);
        widget->show();
        return widget;
    }

    static void type(BlockchainHeightWidget* widget, const QString& text) {
        QLineEdit* edit = widget->heightField()->lineEdit();
        edit->setFocus();
        edit->selectAll();
        if (text.isEmpty())
            QTest::keyClick(edit, Qt::Key_Backspace);
        else
            QTest::keyClicks(edit, text);
    }

    // Taps the date field, picks the date in the calendar and confirms (or cancels).
    void pickDate(BlockchainHeightWidget* widget, QDate date, bool confirm = true) {
        QTest::mouseClick(widget->dateField()->editor(), Qt::LeftButton);
        QApplication::processEvents();
        auto* dialog = window.findChild<kit::DatePickerDialog*>(QStringLiteral("date_picker_key"));
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->calendar()->selectedDate(), QDate(2026, 3, 9)) << "a day before now";
        EXPECT_EQ(dialog->calendar()->minimumDate(), QDate(2014, 5, 1));
        EXPECT_EQ(dialog->calendar()->maximumDate(), QDate(2026, 3, 10));
        dialog->calendar()->setSelectedDate(date);
        (confirm ? dialog->okButton() : dialog->cancelButton())->click();
        ASSERT_TRUE(test::waitUntil(
            [&] { return !window.findChild<kit::DatePickerDialog*>(QStringLiteral("date_picker_key")); }));
    }

    QString errorFile() const { return test::fileText(dir.filePath(QStringLiteral("error.txt"))); }

    QTemporaryDir dir;
    Reports reports;
};

TEST_F(BlockchainHeightWidgetTest, TypedTextReportsItsDigits) {
    struct Case {
        const char* typed;
        int height;
    };
    const Case cases[] = {
        {"840000", 840000}, {"840,000", 840000}, {"8 4a0.0", 8400},
        {"abc", 0},         {"99999999999", 0}, // beyond the range of a height
        {"0042", 42},
    };
    BlockchainHeightWidget* widget = make({});
    for (const Case& c : cases) {
        type(widget, QString::fromLatin1(c.typed));
        EXPECT_EQ(widget->height(), c.height) << c.typed;
        ASSERT_FALSE(reports.heights.isEmpty());
        EXPECT_EQ(reports.heights.last(), c.height) << c.typed;
        EXPECT_EQ(reports.entered.last(), true) << c.typed;
        // The field keeps what was typed; only the report is filtered.
        EXPECT_EQ(widget->heightField()->text(), QString::fromLatin1(c.typed));
    }
}

TEST_F(BlockchainHeightWidgetTest, ClearingReportsNothingEnteredAndEmptiesTheDate) {
    BlockchainHeightWidget* widget = make({true, WalletType::monero});
    pickDate(widget, QDate(2020, 1, 15));
    ASSERT_FALSE(widget->dateField()->text().isEmpty());
    // Editing the height keeps the date until the height is empty.
    type(widget, QStringLiteral("12"));
    EXPECT_EQ(widget->dateField()->text(), QStringLiteral("2020-01-15"));
    reports = {};
    widget->heightField()->lineEdit()->clear();
    EXPECT_EQ(reports.entered, QList<bool>{false});
    EXPECT_EQ(reports.heights, QList<int>{0});
    EXPECT_EQ(widget->height(), 0);
    EXPECT_TRUE(widget->dateField()->text().isEmpty());
}

TEST_F(BlockchainHeightWidgetTest, APickedDateFillsBothFieldsWithTheTypesHeight) {
    const QDate date(2021, 6, 1);
    struct Case {
        WalletType type;
        std::int64_t height;
    };
    const Case cases[] = {
        {WalletType::monero, getMoneroHeigthByDate(date.startOfDay())},
        {WalletType::zcash, ZcashHeight::getBlockHeightByTime(date.startOfDay())},
    };
    for (const Case& c : cases) {
        reports = {};
        BlockchainHeightWidget* widget = make({true, c.type});
        ASSERT_GT(c.height, 1000000);
        pickDate(widget, date);
        EXPECT_EQ(widget->dateField()->text(), QStringLiteral("2021-06-01"));
        EXPECT_EQ(widget->heightField()->text(), QString::number(c.height));
        EXPECT_EQ(widget->height(), c.height);
        // Once through the field's listener and once more after the lookup.
        EXPECT_EQ(reports.heights, (QList<int>{int(c.height), int(c.height)}));
        EXPECT_EQ(reports.entered, QList<bool>{true});
        delete widget;
    }
    // The Monero table answers for the day before the date.
    EXPECT_LT(getMoneroHeigthByDate(date.startOfDay()),
              MoneroHeight::getBlockHeightByTime(date.startOfDay()));
}

TEST_F(BlockchainHeightWidgetTest, CancellingThePickerChangesNothing) {
    BlockchainHeightWidget* widget = make({true, WalletType::monero});
    type(widget, QStringLiteral("5"));
    reports = {};
    pickDate(widget, QDate(2020, 1, 15), false);
    EXPECT_EQ(widget->heightField()->text(), QStringLiteral("5"));
    EXPECT_TRUE(widget->dateField()->text().isEmpty());
    EXPECT_TRUE(reports.heights.isEmpty());
}

TEST_F(BlockchainHeightWidgetTest, ADateForATypeWithoutTableReachesTheErrorHandler) {
    BlockchainHeightWidget* widget = make({true, WalletType::litecoin});
    type(widget, QStringLiteral("77"));
    pickDate(widget, QDate(2020, 1, 15));
    ASSERT_TRUE(test::waitUntil([&] { return errorFile().contains(QStringLiteral("unknown currency")); }))
        << errorFile().toStdString();
    EXPECT_TRUE(errorFile().contains(QStringLiteral("unknown currency in BlockchainHeightWidget")));
    EXPECT_EQ(widget->heightField()->text(), QStringLiteral("77"));
    EXPECT_TRUE(widget->dateField()->text().isEmpty());
    EXPECT_THROW(test::runTask(BlockchainHeightWidget::heightByDate(QDate(2020, 1, 15), WalletType::ethereum,
                                                                    false, {})),
                 BadWalletTypeException);
}

TEST_F(BlockchainHeightWidgetTest, TextsForARestoreAndForASilentPaymentsScan) {
    BlockchainHeightWidget* plain = make({});
    EXPECT_EQ(plain->heightField()->options().hintText, QStringLiteral("Restore from blockheight"));
    EXPECT_EQ(plain->dateField(), nullptr);
    EXPECT_EQ(plain->findChild<QLabel*>(QStringLiteral("blockchain_height_note")), nullptr);

    BlockchainHeightWidget* restore = make({true, WalletType::monero});
    EXPECT_EQ(restore->dateField()->options().hintText, QStringLiteral("Restore from date"));
    EXPECT_EQ(restore->singleScanSwitch(), nullptr);
    EXPECT_TRUE(restore->findChild<QLabel*>(QStringLiteral("blockchain_height_note"))
                    ->text()
                    .startsWith(QStringLiteral("Please enter a date a few days before")));

    int toggles = 0;
    BlockchainHeightOptions options{true, WalletType::bitcoin};
    options.isSilentPaymentsScan = true;
    options.blockHeightTextFieldKey = QStringLiteral("rescan_height_key");
    options.toggleSingleScan = [&toggles] { ++toggles; };
    BlockchainHeightWidget* scan = make(options);
    EXPECT_EQ(scan->heightField()->objectName(), QStringLiteral("rescan_height_key"));
    EXPECT_EQ(scan->heightField()->options().hintText, QStringLiteral("Scan from block height"));
    EXPECT_EQ(scan->dateField()->options().hintText, QStringLiteral("Scan from date"));
    ASSERT_NE(scan->singleScanSwitch(), nullptr);
    EXPECT_EQ(scan->findChild<QLabel*>(QStringLiteral("blockchain_height_single_scan_label"))->text(),
              QStringLiteral("Scan one block"));
    scan->singleScanSwitch()->click();
    EXPECT_EQ(toggles, 1);
    // The switch shows what its owner decides.
    EXPECT_FALSE(scan->singleScanSwitch()->value());
    scan->setDoSingleScan(true);
    EXPECT_TRUE(scan->singleScanSwitch()->value());
    EXPECT_TRUE(scan->findChild<QLabel*>(QStringLiteral("blockchain_height_note"))
                    ->text()
                    .contains(QStringLiteral("incoming Silent Payments")));
}

} // namespace
} // namespace qv
