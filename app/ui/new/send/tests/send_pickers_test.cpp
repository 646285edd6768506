// The send page's pickers over a real send view model: the asset picker only with a choice or in fiat
// entry, a fiat choice written to the settings, and the fee priorities with the custom rate stored rounded.
#include "ui/new/send/send_pickers.h"

#include "core/transaction_priority.h"
#include "dashboard/balance_view_model.h"
#include "settings/fiat_currency.h"
#include "ui/new/kit/modal_sheet.h"
#include "ui/new/kit/new_picker.h"

#include "run_task.h"
#include "send_parts_test.h"
#include "send_view_model_support.h"
#include "wait_until.h"

#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace qv::test {
namespace {

using namespace qv::newui;

class SendPickersTest : public SendPartsTest {
protected:
    void SetUp() override {
        SendPartsTest::SetUp();
        window.resize(420, 800);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    std::shared_ptr<SendViewModel> make(WalletType type = WalletType::bitcoin) {
        wallet = f.useWallet(type);
        balances = std::make_shared<BalanceViewModel>(f.appStore, f.fiat, f.settings);
        fees = std::make_shared<FeesViewModel>(f.appStore);
        return std::shared_ptr<SendViewModel>(f.make());
    }
    std::shared_ptr<BalanceViewModel> balances;
    std::shared_ptr<FeesViewModel> fees;
    SendFixture f;
    std::shared_ptr<ScriptedWallet> wallet;
    QWidget window;
};

} // namespace

TEST_F(SendPickersTest, CustomRatesAreStoredAsWholeNumbersHalvesAwayFromZero) {
    const std::pair<double, qint64> cases[] = {{12.5, 13}, {12.4, 12}, {12.6, 13}, {1.0, 1}, {0.5, 1}};
    for (const auto& [value, stored] : cases)
        EXPECT_EQ(roundedCustomFeeRate(value), stored) << value;
}

TEST_F(SendPickersTest, TheAssetPickerOpensOnlyWithAChoiceOrInFiatEntry) {
    auto vm = make();
    const std::shared_ptr<Output> shown = (*vm).outputs[0];
    reactive::runInAction([&] { vm->hasMultipleTokens.set(false); });
    EXPECT_EQ(presentSendCurrencyPicker(&window, vm, balances, shown), nullptr); // one currency, crypto entry

    // Fiat entry always opens the fiat picker; a choice is the application's fiat currency.
    reactive::runInAction([&] { shown->isFiatEntry.set(true); });
    ModalSheet* sheet = presentSendCurrencyPicker(&window, vm, balances, shown);
    ASSERT_TRUE(sheet);
    auto* eur = sheet->findChild<QAbstractButton*>(QStringLiteral("fiat_row_EUR"));
    ASSERT_TRUE(eur);
    eur->click();
    EXPECT_EQ(f.settings->fiatCurrency.get()->raw(), "EUR");
    EXPECT_EQ(vm->fiatCurrency.get()->raw(), "EUR");
    ASSERT_TRUE(waitUntil([&] { return !window.findChild<ModalSheet*>(); }));

    // Several currencies in crypto entry: the wallet's currency picker.
    reactive::runInAction([&] {
        shown->isFiatEntry.set(false);
        vm->hasMultipleTokens.set(true);
    });
    EXPECT_TRUE(presentSendCurrencyPicker(&window, vm, balances, shown));
}

TEST_F(SendPickersTest, APriorityChosenIsStoredAndTheCustomRateRounded) {
    // The custom rate goes up to ten times the fast one.
    bitcoinDouble()->feeRates = {{&BitcoinTransactionPriority::fast(), 12}};
    auto vm = make();
    const std::shared_ptr<Output> shown = (*vm).outputs[0];
    bool closed = false;
    // The coroutine's own parameters, not the lambda's captures, outlive the call.
    auto picking = [](QWidget* context, std::shared_ptr<FeesViewModel> f, std::shared_ptr<Output> o,
                      bool* done) -> QCoro::Task<> {
        co_await pickTransactionPriority(context, f, o);
        *done = true;
    }(&window, fees, shown, &closed);
    auto* picker = window.findChild<NewPickerView*>(QStringLiteral("send_fee_priority_picker"));
    ASSERT_TRUE(picker);
    const auto priorities = priorityForWalletType(WalletType::bitcoin);
    ASSERT_EQ(picker->entries().size(), priorities.size());

    picker->entries().front()->click();
    EXPECT_EQ(fees->transactionPriority(), priorities.front());
    EXPECT_FALSE(closed); // the sheet stays until it is closed

    const std::optional<int> custom = fees->getCustomPriorityIndex(priorities);
    ASSERT_TRUE(custom);
    if (PickerSliderPage* page = picker->openCustomPage(*custom)) {
        page->moveSliderTo(12.5);
        page->confirm();
        EXPECT_EQ(fees->customBitcoinFeeRate.get(), 13);
        EXPECT_EQ(fees->transactionPriority(), priorities[*custom]);
    } else {
        ADD_FAILURE() << "the custom rate page did not open";
    }
    window.findChild<ModalSheet*>()->close();
    // The closed sheet deletes itself, which only an event loop's turn carries out.
    ASSERT_TRUE(waitUntil([&] {
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return closed;
    }));
    bitcoinDouble()->feeRates.clear();
}

// The sheet lists the rates the fee row and the payment use, the wallet's own; with none from the server
// it says so and shows no number. The custom rate runs up to ten times the Fast rate, and without a Fast
// rate up to 100 rather than to nothing: it is then the one rate a payment can be made with.
TEST_F(SendPickersTest, TheFeeSheetShowsTheWalletsRatesOrThatThereIsNone) {
    auto vm = make();
    const std::shared_ptr<Output> shown = (*vm).outputs[0];
    const auto subtitles = [](NewPickerView* picker) {
        QStringList texts;
        for (QAbstractButton* entry : picker->entries()) {
            auto* line = entry->findChild<QLabel*>(QStringLiteral("picker_row_subtitle"));
            texts << (line ? line->text() : QStringLiteral("-"));
        }
        return texts;
    };
    struct Case {
        std::map<const TransactionPriority*, int> rates;
        QStringList subtitles; // Fast, Medium, Slow, Custom
        bool saysNoEstimate;
        double customMaximum;
        const char* shot;
    };
    const Case cases[] = {
        {{{&BitcoinTransactionPriority::slow(), 2},
          {&BitcoinTransactionPriority::medium(), 8},
          {&BitcoinTransactionPriority::fast(), 12}},
         {"12 sat/byte", "8 sat/byte", "2 sat/byte", "-"},
         false,
         120.0,
         "send_fee_picker_rates"},
        {{}, {"-", "-", "-", "-"}, true, 100.0, "send_fee_picker_no_estimate"},
    };
    for (const Case& c : cases) {
        bitcoinDouble()->feeRates = c.rates;
        bool closed = false;
        auto picking = [](QWidget* context, std::shared_ptr<FeesViewModel> fv, std::shared_ptr<Output> o,
                          bool* done) -> QCoro::Task<> {
            co_await pickTransactionPriority(context, fv, o);
            *done = true;
        }(&window, fees, shown, &closed);
        auto* picker = window.findChild<NewPickerView*>(QStringLiteral("send_fee_priority_picker"));
        ASSERT_TRUE(picker);
        EXPECT_EQ(subtitles(picker), c.subtitles);
        EXPECT_EQ(picker->findChildren<PickerSliderButton*>().size(), 1) << "the custom rate is offered";
        PickerSliderPage* page = picker->openCustomPage(3);
        ASSERT_TRUE(page);
        page->moveSliderTo(1e6);
        EXPECT_EQ(page->sliderValue(), c.customMaximum);
        page->moveSliderTo(-5);
        EXPECT_EQ(page->sliderValue(), 1.0);
        page->back();
        auto* description = picker->findChild<QLabel*>(QStringLiteral("new_picker_description"));
        ASSERT_TRUE(description);
        EXPECT_EQ(description->text() == QStringLiteral("No fee estimate is available from the server yet"),
                  c.saysNoEstimate)
            << description->text().toStdString();
        if (const QString shots = qEnvironmentVariable("SHOTS_DIR"); !shots.isEmpty()) {
            QApplication::processEvents();
            EXPECT_TRUE(window.findChild<ModalSheet*>()->grab().save(
                QDir(shots).filePath(QString::fromLatin1(c.shot) + QStringLiteral(".png"))));
        }
        window.findChild<ModalSheet*>()->close();
        ASSERT_TRUE(waitUntil([&] {
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return closed;
        }));
    }
    bitcoinDouble()->feeRates.clear();
}

} // namespace qv::test

namespace qv::test {

TEST_F(SendPickersTest, FeeSheetAsSeenInBothThemes) {
    bitcoinDouble()->feeRates = {{&BitcoinTransactionPriority::slow(), 2},
                                 {&BitcoinTransactionPriority::medium(), 8},
                                 {&BitcoinTransactionPriority::fast(), 12}};
    auto vm = make();
    const QString shots = qEnvironmentVariable("SHOTS_DIR");
    for (const auto& [theme, name] : {std::pair{ThemeList::lightTheme(), QStringLiteral("light")},
                                      std::pair{ThemeList::darkTheme(), QStringLiteral("dark")}}) {
        useTheme(theme);
        bool closed = false;
        auto picking = [](QWidget* context, std::shared_ptr<FeesViewModel> f, std::shared_ptr<Output> o,
                          bool* done) -> QCoro::Task<> {
            co_await pickTransactionPriority(context, f, o);
            *done = true;
        }(&window, fees, (*vm).outputs[0], &closed);
        auto* sheet = window.findChild<ModalSheet*>();
        ASSERT_TRUE(sheet);
        QApplication::processEvents();
        auto* picker = sheet->findChild<NewPickerView*>();
        ASSERT_TRUE(picker);
        const QRect box(picker->mapTo(sheet, QPoint(0, 0)), picker->size());
        EXPECT_TRUE(sheet->rect().contains(box));
        const QImage image = sheet->grab().toImage();
        ASSERT_FALSE(image.isNull());
        if (!shots.isEmpty()) {
            EXPECT_TRUE(image.save(QDir(shots).filePath(QStringLiteral("send_fee_picker_%1.png").arg(name))));
        }
        sheet->close();
        ASSERT_TRUE(waitUntil([&] {
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return closed;
        }));
    }
    bitcoinDouble()->feeRates.clear();
}

} // namespace qv::test
