// The swap page over the scripted exchange double: typed amounts reach the view model after their pause,
// the button's rules and label, the addresses checked before a trade, the sync gate, the trade outcome,
// the fee alert and the intake of a swap from send.

#include "swap_test_support.h"

#include "core/transaction_priority.h"
#include "send/fees_view_model.h"
#include "settings/fiat_currency.h"
#include "ui/new/swap/swap_components.h"
#include "ui/new/swap/swap_routes.h"

#include <QClipboard>

#include <algorithm>

namespace qv::test {
namespace {

using std::chrono::milliseconds;

constexpr auto kBtcAddress = "bc1qar0srrr7xfkvy5l643lydnw9re59gtzzwf5mdq";
constexpr auto kXmrAddress =
    "48edfHu7V9Z84YzzMa6fUueoELZ9ZRXq9VetWzYGzKt52XU5xvqgzYnDK9URnRoJMk1j8nLwEVsaSWJ4fhdUyZijBGUicoD";

TEST_F(SwapTest, TypedSendAmountReachesTheViewModelOnceAfterThePause) {
    show();
    QLineEdit* amount = page->depositBox()->amountField();
    type(amount, {QStringLiteral("1"), QStringLiteral("12"), QStringLiteral("125")});
    clock.advance(milliseconds(499));
    EXPECT_TRUE(vm->callsOf(QStringLiteral("changeDepositAmount")).isEmpty());
    clock.advance(milliseconds(1));
    EXPECT_EQ(vm->callsOf(QStringLiteral("changeDepositAmount")),
              QStringList{QStringLiteral("changeDepositAmount(125)")});
    EXPECT_FALSE(vm->isFixedRateMode.get());
    EXPECT_FALSE(vm->isReceiveAmountEntered.get());

    // With Chainflip selected a typed amount waits a whole second.
    vm->calls.clear();
    reactive::runInAction([&] { vm->selectedProviders.set({changeNow, chainflip}); });
    type(amount, {QStringLiteral("2"), QStringLiteral("25")});
    clock.advance(milliseconds(999));
    EXPECT_TRUE(vm->callsOf(QStringLiteral("changeDepositAmount")).isEmpty());
    clock.advance(milliseconds(1));
    EXPECT_EQ(vm->callsOf(QStringLiteral("changeDepositAmount")),
              QStringList{QStringLiteral("changeDepositAmount(25)")});
}

TEST_F(SwapTest, SendAllNeverReachesTheViewModelAsAnAmount) {
    show();
    reactive::runInAction([&] {
        vm->isSendAllEnabled.set(true);
        vm->depositAmountValue.set(QStringLiteral("0.75"));
    });
    QLineEdit* amount = page->depositBox()->amountField();
    EXPECT_EQ(amount->text(), QStringLiteral("ALL"));
    reactive::runInAction([&] { vm->depositAmountValue.set(QStringLiteral("0.76")); });
    EXPECT_EQ(amount->text(), QStringLiteral("ALL"));
    clock.advance(milliseconds(2000));
    EXPECT_TRUE(vm->callsOf(QStringLiteral("changeDepositAmount(ALL")).isEmpty());
    EXPECT_TRUE(vm->isSendAllEnabled.get());
}

TEST_F(SwapTest, TypingOnTheReceiveSideFixesTheRateAndOnTheSendSideFreesIt) {
    show();
    type(page->receiveBox()->amountField(), {QStringLiteral("3")});
    clock.advance(milliseconds(500));
    EXPECT_TRUE(vm->isFixedRateMode.get());
    EXPECT_TRUE(vm->isReceiveAmountEntered.get());
    EXPECT_EQ(vm->callsOf(QStringLiteral("changeReceiveAmount")),
              QStringList{QStringLiteral("changeReceiveAmount(3)")});
    type(page->depositBox()->amountField(), {QStringLiteral("1")});
    clock.advance(milliseconds(500));
    EXPECT_FALSE(vm->isFixedRateMode.get());
}

TEST_F(SwapTest, TypedFiatStepsAfterItsShortPause) {
    show();
    auto* box = page->depositBox();
    box->switchFiatMode();
    ASSERT_TRUE(box->isFiatMode());
    box->fiatField()->setFocus();
    ASSERT_TRUE(waitUntil([&] { return box->fiatField()->hasFocus(); }, 2000));
    reactive::runInAction([&] { vm->isFixedRateMode.set(true); });
    box->fiatField()->setText(QStringLiteral("40"));
    EXPECT_FALSE(vm->isFixedRateMode.get());
    clock.advance(milliseconds(199));
    EXPECT_TRUE(vm->callsOf(QStringLiteral("setDepositAmountFromFiat")).isEmpty());
    clock.advance(milliseconds(1));
    EXPECT_EQ(vm->callsOf(QStringLiteral("setDepositAmountFromFiat")),
              QStringList{QStringLiteral("setDepositAmountFromFiat(40)")});
    // The view model's value does not overwrite what is being typed.
    reactive::runInAction([&] { vm->depositAmountValue.set(QStringLiteral("0.001")); });
    EXPECT_EQ(box->fiatField()->text(), QStringLiteral("40"));
}

TEST_F(SwapTest, SwapButtonRulesAndLabel) {
    show();
    auto* button = page->swapButton();
    reactive::runInAction([&] {
        vm->receiveAddress.set(QString::fromLatin1(kXmrAddress));
        vm->depositAmountValue.set(QStringLiteral("0.1"));
    });
    EXPECT_FALSE(button->isDisabledState());
    EXPECT_EQ(button->label(), QStringLiteral("Swap"));
    const std::vector<std::pair<const char*, std::function<void()>>> breakers = {
        {"no receive address", [&] { vm->receiveAddress.set(QString()); }},
        {"no send amount", [&] { vm->depositAmountValue.set(QString()); }},
        {"syncing again", [&] { vm->statusValue.set(std::make_shared<SyncingSyncStatus>(5, 0.5)); }},
        {"no provider", [&] { vm->selectedProviders.set({}); }},
    };
    for (const auto& [what, breakIt] : breakers) {
        SCOPED_TRACE(what);
        reactive::runInAction([&] { breakIt(); });
        EXPECT_TRUE(button->isDisabledState());
        reactive::runInAction([&] {
            vm->receiveAddress.set(QString::fromLatin1(kXmrAddress));
            vm->depositAmountValue.set(QStringLiteral("0.1"));
            vm->statusValue.set(std::make_shared<SyncedSyncStatus>());
            vm->selectedProviders.set({changeNow});
        });
        EXPECT_FALSE(button->isDisabledState());
    }
    reactive::runInAction([&] { vm->availableValue.set(false); });
    EXPECT_EQ(button->label(), QStringLiteral("Change Selected Exchanges"));
    page->pressSwap();
    ASSERT_EQ(pushed.size(), 1u);
    EXPECT_EQ(pushed.front()->objectName(), QStringLiteral("provider_options_page"));
    EXPECT_TRUE(vm->callsOf(QStringLiteral("createTrade")).isEmpty());
    onPushedClosed();
    EXPECT_EQ(vm->callsOf(QStringLiteral("saveSelectedProviders")).size(), 1);
}

// Mended: the addresses are checked with the validator of their side's currency before a trade.
TEST_F(SwapTest, AMistypedReceiveOrRefundAddressCreatesNoTrade) {
    show();
    struct Case {
        const char* what;
        QString receive;
        QString refund;
        QString error;
    };
    const std::vector<Case> cases = {
        {"mistyped receive address", QStringLiteral("48edfHu7V9Z84YzzMa6fUue"), QString(),
         QStringLiteral("Receive address: ")},
        {"receive address of another coin", QString::fromLatin1(kBtcAddress), QString(),
         QStringLiteral("Receive address: ")},
        {"mistyped refund address", QString::fromLatin1(kXmrAddress), QStringLiteral("bc1qnotanaddress"),
         QStringLiteral("Refund address: ")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reactive::runInAction([&] {
            vm->receiveAddress.set(c.receive);
            vm->depositAddress.set(c.refund);
            vm->depositAmountValue.set(QStringLiteral("0.1"));
        });
        page->depositBox()->amountField()->setText(QStringLiteral("0.1"));
        page->pressSwap();
        EXPECT_TRUE(page->formError().startsWith(c.error)) << page->formError().toStdString();
        EXPECT_TRUE(authentications.isEmpty());
        EXPECT_TRUE(vm->callsOf(QStringLiteral("createTrade")).isEmpty());
    }
    reactive::runInAction([&] {
        vm->receiveAddress.set(QString::fromLatin1(kXmrAddress));
        vm->depositAddress.set(QString::fromLatin1(kBtcAddress));
    });
    vm->totp = true;
    page->pressSwap();
    EXPECT_EQ(page->formError(), QString());
    EXPECT_EQ(authentications, QList<bool>{true});
    EXPECT_EQ(vm->callsOf(QStringLiteral("createTrade")).size(), 1);

    // A failed authentication asks for nothing.
    authenticates = false;
    page->pressSwap();
    EXPECT_EQ(vm->callsOf(QStringLiteral("createTrade")).size(), 1);
}

TEST_F(SwapTest, AnAmountOutsideTheLimitsStopsTheStart) {
    show();
    reactive::runInAction([&] {
        vm->receiveAddress.set(QString::fromLatin1(kXmrAddress));
        vm->depositAmountValue.set(QStringLiteral("0.5"));
        vm->limits.set({1.0, 10.0});
    });
    page->depositBox()->amountField()->setText(QStringLiteral("0.5"));
    auto* pill = page->findChild<QLabel*>(QStringLiteral("swap_limit_popup"));
    ASSERT_TRUE(pill);
    EXPECT_TRUE(pill->isVisible());
    EXPECT_EQ(pill->text(), QStringLiteral("Please enter an amount greater than 1.0 BTC"));
    page->pressSwap();
    EXPECT_FALSE(page->depositBox()->errorText().isEmpty());
    EXPECT_TRUE(authentications.isEmpty());
    reactive::runInAction([&] { vm->depositAmountValue.set(QString()); });
    EXPECT_FALSE(pill->isVisible());

    // With animations on, the pill fades in and grows, then fades out and goes.
    const double scale = newui::setAnimationScale(1);
    auto* limitPill = qobject_cast<newui::SwapLimitPopup*>(pill);
    ASSERT_TRUE(limitPill);
    reactive::runInAction([&] { vm->depositAmountValue.set(QStringLiteral("12")); });
    EXPECT_TRUE(pill->isVisible());
    EXPECT_LT(limitPill->opacity(), 0.5) << "it starts faint";
    EXPECT_TRUE(waitUntil([&] { return limitPill->opacity() == 1.0 && pill->height() > 20; }, 3000));
    EXPECT_EQ(pill->text(), QStringLiteral("Please enter an amount less than 10.0 BTC"));
    reactive::runInAction([&] { vm->depositAmountValue.set(QStringLiteral("5")); });
    EXPECT_TRUE(pill->isVisible()) << "it fades before it goes";
    EXPECT_TRUE(waitUntil([&] { return !pill->isVisible(); }, 3000));
    newui::setAnimationScale(scale);
}

// An amount box keeps what was typed or pasted as it is, with the amount message under it while it is
// no amount; the swap does not start on such an amount and says why; a fiat text that is no amount does
// not reach the view model.
TEST_F(SwapTest, AnAmountIsKeptAsTypedAndOneThatIsNoneIsNamed) {
    show();
    const QString numbers = QStringLiteral("Amount can only contain numbers");
    const QString places = QStringLiteral("Too many decimal places");
    const struct {
        QString text;
        std::optional<QString> error;
    } cases[] = {
        {"0.5", std::nullopt},
        {"0,5", std::nullopt},
        {"1e308", numbers},
        {"-5", numbers},
        {"0x10", numbers},
        {QStringLiteral("\u200E5"), numbers},
        {QStringLiteral("\u0661\u0660"), numbers},
        {"0.000000001", places},
    };
    reactive::runInAction([&] { vm->receiveAddress.set(QString::fromLatin1(kXmrAddress)); });
    auto* box = page->depositBox();
    QLineEdit* amount = box->amountField();
    for (const bool pasted : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE((pasted ? "pasted " : "typed ") + c.text.toStdString());
            amount->clear();
            if (pasted) {
                QApplication::clipboard()->setText(c.text);
                amount->paste();
            } else if (std::ranges::all_of(c.text,
                                           [](QChar ch) { return ch.unicode() < 0x80 && ch.isPrint(); })) {
                QTest::keyClicks(amount, c.text);
            } else {
                // Keys are typed in ASCII only: other text (a direction mark, Arabic-Indic digits) comes as
                // an input method would put it.
                amount->insert(c.text);
            }
            EXPECT_EQ(amount->text(), c.text) << "the field holds what was entered";
            EXPECT_EQ(box->errorText(), c.error.value_or(QString()));
            reactive::runInAction([&] { vm->depositAmountValue.set(c.text); });
            authentications.clear();
            page->pressSwap();
            EXPECT_EQ(box->errorText(), c.error.value_or(QString())) << "at the start of the swap";
            EXPECT_EQ(authentications.isEmpty(), c.error.has_value());
        }
    }

    // In fiat: the same messages, and only an amount goes on to the view model. Pasted whole: each text
    // typed on the way (such as "1" of "1e5") is an amount of its own, taken after the pause.
    box->switchFiatMode();
    ASSERT_TRUE(box->isFiatMode());
    box->fiatField()->setFocus();
    ASSERT_TRUE(waitUntil([&] { return box->fiatField()->hasFocus(); }, 2000));
    for (const auto& [text, error] : {std::pair{QStringLiteral("1e5"), std::optional{numbers}},
                                      std::pair{QStringLiteral("12.345"), std::optional{places}},
                                      std::pair{QStringLiteral("12,5"), std::optional<QString>{}}}) {
        SCOPED_TRACE(text.toStdString());
        vm->calls.clear();
        box->fiatField()->clear();
        QApplication::clipboard()->setText(text);
        box->fiatField()->paste();
        EXPECT_EQ(box->fiatField()->text(), text);
        EXPECT_EQ(box->errorText(), error.value_or(QString()));
        clock.advance(milliseconds(2000));
        EXPECT_EQ(vm->callsOf(QStringLiteral("setDepositAmountFromFiat")),
                  error ? QStringList{} : QStringList{QStringLiteral("setDepositAmountFromFiat(12.5)")});
    }
}

TEST_F(SwapTest, TradeFailureShowsItsAlertAndSuccessOpensOneSheet) {
    // The deposit comes from the current wallet: the sheet has the trade's deposit built at once.
    vm->sameWalletAddress = [](const CryptoCurrency::Ptr&) { return true; };
    show();
    reactive::runInAction([&] {
        vm->tradeState.set({ExchangeTradeStateKind::tradeIsCreatedFailure,
                            QStringLiteral("Trade not created"),
                            QStringLiteral("None of the selected providers can make this swap")});
    });
    ASSERT_TRUE(waitUntil([&] { return shownAlerts() == 1; }, 3000));
    auto* ok = shownWidget<QPushButton>(QStringLiteral("swap_trade_error_ok"));
    ASSERT_TRUE(ok);
    ok->click();
    ASSERT_TRUE(waitUntil([&] { return shownAlerts() == 0; }, 3000));

    Trade t;
    t.id = QStringLiteral("abcdefghijklmnopqr");
    t.amount = QStringLiteral("0.1");
    t.setProvider(ExchangeProviderDescription::changeNow());
    reactive::runInAction([&] { trade->trade.set(t); });
    page->receiveBox()->amountField()->setText(QStringLiteral("12.123456789012"));
    reactive::runInAction([&] {
        vm->tradeState.set({ExchangeTradeStateKind::tradeIsCreatedSuccessfully, {}, {}});
    });
    ASSERT_TRUE(waitUntil([] { return shownWidget(QStringLiteral("swap_confirm_sheet")) != nullptr; }, 3000));
    EXPECT_TRUE(vm->tradeStarted.get());
    EXPECT_EQ(trade->confirmCalls, 1);
    // A second success while the sheet is open opens nothing more.
    reactive::runInAction([&] { vm->tradeState.set({}); });
    reactive::runInAction([&] {
        vm->tradeState.set({ExchangeTradeStateKind::tradeIsCreatedSuccessfully, {}, {}});
    });
    EXPECT_EQ(tradeViewModelsMade, 1);
    auto* value = shownWidget<QLabel>(QStringLiteral("swap_detail_receive_value_value"));
    ASSERT_TRUE(value);
    EXPECT_EQ(value->text(), QStringLiteral("12.12345678 XMR"));
    // Closing the sheet leaves the page as well.
    QWidget* sheet = shownWidget(QStringLiteral("swap_confirm_sheet"));
    while (sheet && !qobject_cast<QDialog*>(sheet))
        sheet = sheet->parentWidget();
    ASSERT_NE(sheet, nullptr);
    static_cast<QDialog*>(sheet)->reject();
    ASSERT_TRUE(waitUntil([&] { return closes == 1; }, 3000));
    EXPECT_FALSE(vm->tradeStarted.get());
}

TEST_F(SwapTest, LowFeeAlertOneSecondAfterOpeningAndNoneOnceClosed) {
    FeesViewModel fees(appStore);
    fees.setTransactionPriority(&BitcoinTransactionPriority::slow());
    ASSERT_TRUE(fees.isLowFee());
    vm->fees = &fees;
    show();
    clock.advance(milliseconds(999));
    EXPECT_EQ(shownAlerts(), 0);
    clock.advance(milliseconds(1));
    ASSERT_TRUE(waitUntil([&] { return shownAlerts() == 1; }, 3000));
    auto* suggested = shownWidget<QPushButton>(QStringLiteral("swap_low_fee_use_suggested"));
    ASSERT_TRUE(suggested);
    suggested->click();
    EXPECT_FALSE(fees.isLowFee());
    ASSERT_TRUE(waitUntil([&] { return shownAlerts() == 0; }, 3000));

    fees.setTransactionPriority(&BitcoinTransactionPriority::slow());
    delete page;
    page = nullptr;
    show();
    delete page;
    page = nullptr;
    clock.advance(milliseconds(1500));
    QApplication::processEvents();
    EXPECT_EQ(shownAlerts(), 0);
}

TEST_F(SwapTest, CurrencyChangeFillsOrEmptiesTheSendAddress) {
    vm->sameWalletAddress = [](const CryptoCurrency::Ptr& c) {
        return c == CryptoCurrency::deserialize(currency_raw::btc);
    };
    show();
    EXPECT_FALSE(vm->isSendFromExternal.get());
    reactive::runInAction([&] { vm->changeDepositCurrency(CryptoCurrency::deserialize(currency_raw::eth)); });
    EXPECT_TRUE(vm->isSendFromExternal.get());
    EXPECT_EQ(vm->depositAddress.get(), QString());
}

TEST_F(SwapTest, PaymentRequestAndSwapFromSendIntake) {
    auto a = args();
    PaymentRequest request;
    request.scheme = QStringLiteral("monero");
    request.address = QString::fromLatin1(kXmrAddress);
    request.amount = QStringLiteral("1.5");
    a.paymentRequest = request;
    show(a);
    EXPECT_EQ(vm->receiveAddress.get(), QString::fromLatin1(kXmrAddress));
    EXPECT_TRUE(vm->calls.contains(QStringLiteral("setCanonicalReceiveAmount(1.5)")));
    delete page;

    // A scheme that names no currency leaves the receive side as it was.
    vm->calls.clear();
    reactive::runInAction([&] { vm->receiveAddress.set(QString()); });
    request.scheme = QStringLiteral("nosuchcoin");
    a.paymentRequest = request;
    show(a);
    EXPECT_EQ(vm->receiveAddress.get(), QString());
    EXPECT_TRUE(vm->callsOf(QStringLiteral("changeReceiveCurrency")).isEmpty());
    EXPECT_FALSE(page->swapButton()->isHidden());
}

} // namespace
} // namespace qv::test

namespace qv::test {
namespace {

SwapFromSendArgs fromSendTo(const QString& address, std::optional<Money> amount) {
    AnyPaySwapIntent intent;
    intent.request.paymentRequest.address = address;
    intent.currency = CryptoCurrency::deserialize(currency_raw::xmr);
    intent.walletType = WalletType::monero;
    intent.amount = std::move(amount);
    return SwapFromSendArgs::fromIntent(intent);
}

TEST_F(SwapTest, SwapFromSendFillsTheReceiveSideAndFixesTheRate) {
    const auto xmr = CryptoCurrency::deserialize(currency_raw::xmr);
    auto a = args();
    a.fromSend = fromSendTo(QString::fromLatin1(kXmrAddress), Money::parse(QStringLiteral("1.25"), xmr));
    show(a);
    EXPECT_EQ(vm->receiveAddress.get(), QString::fromLatin1(kXmrAddress));
    EXPECT_TRUE(vm->isFixedRateMode.get());
    const QStringList ordered = {
        QStringLiteral("changeReceiveCurrency(XMR)"), QStringLiteral("enableFixedRateMode()"),
        QStringLiteral("setCanonicalReceiveAmount(1.25)"), QStringLiteral("calculateBestRate()")};
    qsizetype at = -1;
    for (const QString& call : ordered) {
        const qsizetype found = vm->calls.indexOf(call, at + 1);
        EXPECT_GT(found, at) << call.toStdString();
        at = found;
    }
    // The swap from send shows the headers and the footer, no options, and no fixed-rate line.
    EXPECT_TRUE(page->findChild<QWidget*>(QStringLiteral("swap_source_selector")));
    EXPECT_TRUE(page->findChild<QWidget*>(QStringLiteral("any_pay_swap_footer")));
    EXPECT_FALSE(page->findChild<QWidget*>(QStringLiteral("swap_provider_preview")));
    EXPECT_FALSE(page->findChild<QWidget*>(QStringLiteral("swap_options_button")));
    EXPECT_EQ(page->findChildren<QWidget*>(QStringLiteral("swap_section_header")).size(), 2);
    // Both headers carry their wallet type's symbol, tinted.
    EXPECT_EQ(page->findChildren<QWidget*>(QStringLiteral("swap_section_header_tinted_icon")).size(), 2);
    EXPECT_FALSE(page->findChild<QWidget*>(QStringLiteral("swap_fixed_rate_line"))->isVisible());
    delete page;

    // Without an amount the receive amount stays empty.
    vm->calls.clear();
    a.fromSend = fromSendTo(QString::fromLatin1(kXmrAddress), std::nullopt);
    show(a);
    EXPECT_TRUE(vm->callsOf(QStringLiteral("setCanonicalReceiveAmount")).isEmpty());
    EXPECT_EQ(vm->callsOf(QStringLiteral("calculateBestRate")).size(), 1);
}

TEST_F(SwapTest, FixedRateLineOnlyInTheOrdinarySwap) {
    show();
    auto* line = page->findChild<QWidget*>(QStringLiteral("swap_fixed_rate_line"));
    EXPECT_FALSE(line->isVisible());
    reactive::runInAction([&] { vm->isFixedRateMode.set(true); });
    EXPECT_TRUE(line->isVisible());
}

TEST_F(SwapTest, SwapFromSendFooterShowsAmountFiatAndProvider) {
    vm->fiat = &FiatCurrency::usd();
    auto a = args();
    a.fromSend = fromSendTo(QString::fromLatin1(kXmrAddress), std::nullopt);
    show(a);
    auto* amount = page->findChild<QLabel*>(QStringLiteral("any_pay_swap_footer_amount"));
    auto* none = page->findChild<QLabel*>(QStringLiteral("any_pay_swap_footer_no_provider"));
    EXPECT_FALSE(amount->isVisible());
    reactive::runInAction([&] {
        vm->depositAmountValue.set(QStringLiteral("0.01"));
        vm->depositFiatValue.set(QStringLiteral("630.05"));
    });
    EXPECT_TRUE(amount->isVisible());
    EXPECT_EQ(amount->text(), QStringLiteral("0.01 BTC  ≈ USD 630.05"));
    EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("any_pay_swap_footer_provider"))->text(),
              QStringLiteral("Finding provider..."));
    reactive::runInAction([&] { vm->forcedProvider.set(chainflip); });
    EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("any_pay_swap_footer_provider"))->text(),
              QStringLiteral("Chainflip"));
    reactive::runInAction([&] { vm->noProviderForPair.set(true); });
    EXPECT_TRUE(none->isVisible());
    EXPECT_FALSE(amount->isVisible());
}

TEST_F(SwapTest, BalancesOfTheSourceSelector) {
    const auto btc = wallet->currency();
    wallet->setBalance(btc,
                       std::make_shared<Balance>(Money::parse(QStringLiteral("0.5"), btc), Money(0, btc)));
    BalanceViewModel balances(appStore, std::make_shared<FiatConversionStore>(), settings);
    EXPECT_EQ(newui::depositBalanceByAsset(nullptr), std::nullopt);
    const auto map = newui::depositBalanceByAsset(&balances);
    ASSERT_TRUE(map);
    ASSERT_EQ(map->size(), 1u);
    EXPECT_EQ(map->front().first, btc);
    EXPECT_EQ(map->front().second.amountText,
              balances.formattedBalances.get().front().availableBalance + QStringLiteral(" BTC"));
    reactive::runInAction([&] { settings->fiatApiMode.set(&FiatApiMode::disabled()); });
    const auto fiatOff = newui::depositBalanceByAsset(&balances);
    ASSERT_TRUE(fiatOff);
    EXPECT_EQ(fiatOff->front().second.fiatText, std::nullopt);
    EXPECT_EQ(fiatOff->front().second.fiatValue, std::nullopt);
}

// An open page shows every text in the new language after a change, in both layouts; a send-all amount
// reads the new word and still means all, and the memo input under the receive address follows too.
TEST_F(SwapTest, AnOpenPageShowsItsTextsInANewLanguage) {
    for (const bool fromSend : {false, true}) {
        auto a = args();
        if (fromSend)
            a.fromSend = fromSendTo(QString::fromLatin1(kXmrAddress), std::nullopt);
        show(a);
        reactive::runInAction([&] {
            vm->isSendAllEnabled.set(true);
            vm->depositAmountValue.set(QStringLiteral("0.5"));
            if (!fromSend)
                vm->receiveCurrency.set(CryptoCurrency::deserialize(currency_raw::xrp));
        });
        // The fixed-rate line shows too.
        reactive::runInAction([&] { vm->isFixedRateMode.set(true); });
        if (!fromSend) {
            EXPECT_EQ(page->depositBox()->amountField()->text(), S::current().all());
        }
        const QStringList left = englishLeftAfterALanguageChange(*page);
        EXPECT_EQ(left, QStringList()) << fromSend;
        clock.advance(milliseconds(2000));
        EXPECT_TRUE(vm->isSendAllEnabled.get());
        EXPECT_TRUE(vm->callsOf(QStringLiteral("changeDepositAmount(") + S::current().all()).isEmpty());
        if (!fromSend) {
            EXPECT_EQ(page->depositBox()->amountField()->text(), S::current().all());
            auto* input = page->findChild<QWidget*>(QStringLiteral("swap_extra_id_input"));
            ASSERT_TRUE(input);
            EXPECT_TRUE(input->isVisible());
        } else {
            EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("swap_section_header_label"))->text(),
                      S::current().from());
        }
        l10n::TextTable::setCurrent(S::base());
        delete page;
    }
}

} // namespace
} // namespace qv::test
