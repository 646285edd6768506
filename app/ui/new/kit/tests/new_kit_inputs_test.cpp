#include "settings/money_settings.h"
#include "settings/settings_store.h"
#include "ui/new/kit/base_unit.h"
#include "ui/new/kit/currency_symbol_text.h"
#include "ui/new/kit/digit_input.h"
#include "ui/new/kit/floating_amount_input.h"
#include "ui/new/kit/modal_sheet.h"
#include "ui/new/kit/money_settings_provider.h"
#include "ui/new/kit/money_text.h"

#include "kit_test_support.h"
#include "new_kit_test_support.h"
#include "settings_test_support.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace qv::newui {
namespace {

class NewKitInputs : public test::NewKitTest {
protected:
    QString shown(const DigitInput& input) const {
        QString out;
        for (int i = 0; i < DigitInput::kDigits; ++i)
            out += input.pill(i)->digit().isEmpty() ? QStringLiteral("_") : input.pill(i)->digit();
        return out;
    }
    int activePill(const DigitInput& input) const {
        for (int i = 0; i < DigitInput::kDigits; ++i) {
            if (input.pill(i)->isActive())
                return i;
        }
        return -1;
    }
    void commit(QWidget* w, const QString& text) {
        QInputMethodEvent event;
        event.setCommitString(text);
        QApplication::sendEvent(w, &event);
    }
};

TEST_F(NewKitInputs, DigitInputTakesDigitsOnlyAndAtMostSix) {
    DigitInputController controller;
    int notices = 0;
    controller.addListener([&notices] { ++notices; });
    DigitInput input(controller, &window);
    input.show();
    EXPECT_EQ(shown(input), QStringLiteral("______"));
    EXPECT_EQ(activePill(input), 0);
    QTest::keyClicks(&input, QStringLiteral("123"));
    EXPECT_EQ(controller.text(), QStringLiteral("123"));
    EXPECT_EQ(activePill(input), 3);
    QTest::keyClick(&input, Qt::Key_Backspace);
    EXPECT_EQ(shown(input), QStringLiteral("12____"));
    EXPECT_EQ(activePill(input), 2);
    // A letter, by key or by the input method, is refused.
    QTest::keyClicks(&input, QStringLiteral("a"));
    commit(&input, QStringLiteral("x"));
    EXPECT_EQ(controller.text(), QStringLiteral("12"));
    QApplication::clipboard()->setText(QStringLiteral("3a4"));
    QTest::keyClick(&input, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(controller.text(), QStringLiteral("12"));
    commit(&input, QStringLiteral("3456"));
    EXPECT_EQ(shown(input), QStringLiteral("123456"));
    EXPECT_EQ(activePill(input), -1);
    const int before = notices;
    QTest::keyClicks(&input, QStringLiteral("7"));
    EXPECT_EQ(controller.text(), QStringLiteral("123456"));
    EXPECT_EQ(notices, before);
    // The input method is told the kept text.
    EXPECT_EQ(input.inputMethodQuery(Qt::ImSurroundingText).toString(), QStringLiteral("123456"));
    EXPECT_TRUE(input.inputMethodQuery(Qt::ImHints).toInt() & Qt::ImhDigitsOnly);
}

TEST_F(NewKitInputs, DigitInputPastesSixAtOnceAndFollowsItsOwner) {
    DigitInputController controller;
    DigitInput input(controller, &window);
    input.show();
    QApplication::clipboard()->setText(QStringLiteral("908172"));
    QTest::keyClick(&input, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(shown(input), QStringLiteral("908172"));
    controller.setText(QString());
    EXPECT_EQ(shown(input), QStringLiteral("______"));
    EXPECT_EQ(activePill(input), 0);
    // Two groups of three with the wider gap between them.
    EXPECT_EQ(input.pill(1)->x() - input.pill(0)->geometry().right() - 1, 4);
    EXPECT_EQ(input.pill(3)->x() - input.pill(2)->geometry().right() - 1, 16);
    EXPECT_EQ(input.height(), 84);
}

class NewKitMoney : public test::NewKitTest {
protected:
    void SetUp() override {
        test::NewKitTest::SetUp();
        store = harness.load();
        page = new QWidget;
        provider = new MoneySettingsProvider(page, *store, &window);
        provider->show();
    }
    BaseUnit& unit() { return provider->scope()->unit(); }
    static CryptoCurrency::Ptr btc() { return CryptoCurrency::deserialize(currency_raw::btc); }
    static CryptoCurrency::Ptr btcln() { return CryptoCurrency::deserialize(currency_raw::btcln); }
    static CryptoCurrency::Ptr eth() { return CryptoCurrency::deserialize(currency_raw::eth); }

    test::SettingsHarness harness;
    std::unique_ptr<SettingsStore> store;
    // Owned by the window.
    MoneySettingsProvider* provider = nullptr;
    QWidget* page = nullptr;
};

// Nothing typed is dropped: a filter that drops a key turns "1e308" into 1308. The field says instead
// which text is no amount.
TEST_F(NewKitInputs, AmountFieldKeepsWhatWasTypedAndNamesWhatIsNoAmount) {
    test::SettingsHarness harness;
    std::unique_ptr<SettingsStore> store = harness.load();
    MoneySettingsProvider provider(new QWidget, *store, &window);
    QStringList changes;
    FloatingAmountInput input(
        CryptoCurrency::deserialize(currency_raw::btc), [&changes](const QString& t) { changes << t; },
        provider.scope()->child());
    input.show();
    QLineEdit* field = input.field();
    const QString numbers = QStringLiteral("Amount can only contain numbers");
    const struct {
        QString typed;
        std::optional<QString> error;
    } cases[] = {
        {"0,5", std::nullopt}, {"0.5", std::nullopt},
        {".5", std::nullopt},  {"1e308", numbers},
        {"1.2.", numbers},     {"-5", numbers},
        {"0x10", numbers},     {"0.000000001", QStringLiteral("Too many decimal places")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        field->clear();
        QTest::keyClicks(field, c.typed);
        EXPECT_EQ(field->text(), c.typed);
        EXPECT_EQ(changes.last(), c.typed);
        EXPECT_EQ(input.amountError(), c.error);
    }
    field->clear();
    EXPECT_EQ(input.amountError(), std::nullopt) << "an empty field is no error";
    EXPECT_EQ(input.symbol()->text(), QStringLiteral("BTC"));
}

TEST_F(NewKitInputs, AmountHintOnlyWhileUnfocusedAndEmpty) {
    FloatingAmountInput input(CryptoCurrency::deserialize(currency_raw::eth), {}, &window);
    input.show();
    window.activateWindow();
    EXPECT_EQ(input.field()->placeholderText(), QStringLiteral("0.00"));
    input.field()->setFocus();
    ASSERT_TRUE(test::waitUntil([&] { return input.hasFocus(); }));
    EXPECT_EQ(input.field()->placeholderText(), QString());
    input.field()->clearFocus();
    EXPECT_EQ(input.field()->placeholderText(), QStringLiteral("0.00"));
    input.field()->setText(QStringLiteral("3"));
    EXPECT_EQ(input.field()->placeholderText(), QString());
}

TEST_F(NewKitMoney, BaseUnitAndSymbolByMode) {
    struct Case {
        const BitcoinAmountDisplayMode* mode;
        bool btcSats, lnSats;
    };
    for (const Case& c : {Case{&BitcoinAmountDisplayMode::lightningSats(), false, true},
                          Case{&BitcoinAmountDisplayMode::bitcoin(), false, false},
                          Case{&BitcoinAmountDisplayMode::sats(), true, true}}) {
        const MoneySettingsState state{c.mode, &BalanceDisplayMode::fullBalance()};
        EXPECT_EQ(state.useBaseUnit(*btc()), c.btcSats) << c.mode->title().toStdString();
        EXPECT_EQ(state.useBaseUnit(*btcln()), c.lnSats);
        EXPECT_FALSE(state.useBaseUnit(*eth()));
        EXPECT_EQ(state.getSymbol(*btc()), c.btcSats ? QStringLiteral("sats") : btc()->symbol());
        EXPECT_EQ(state.getSymbol(*eth()), QStringLiteral("ETH"));
    }
}

TEST_F(NewKitMoney, AModeChangeTellsOnlyTheCurrenciesWhoseAnswerChanged) {
    store->displayAmountsInSatoshi.set(&BitcoinAmountDisplayMode::bitcoin());
    int btcNotices = 0, lnNotices = 0, ethNotices = 0, anyNotices = 0, states = 0;
    ASSERT_EQ(BaseUnit::of(page), &unit());
    auto a = unit().depend({btc()}, [&] { ++btcNotices; });
    auto b = unit().depend({btcln()}, [&] { ++lnNotices; });
    auto c = unit().depend({eth()}, [&] { ++ethNotices; });
    auto d = unit().depend({}, [&] { ++anyNotices; });
    auto e = unit().listen([&](const MoneySettingsState&, const MoneySettingsState&) { ++states; });
    // BTC -> sats (LN): only Lightning changes.
    store->displayAmountsInSatoshi.set(&BitcoinAmountDisplayMode::lightningSats());
    EXPECT_EQ(std::tuple(btcNotices, lnNotices, ethNotices, anyNotices), std::tuple(0, 1, 0, 1));
    // sats (LN) -> sats: only on-chain Bitcoin changes.
    store->displayAmountsInSatoshi.set(&BitcoinAmountDisplayMode::sats());
    EXPECT_EQ(std::tuple(btcNotices, lnNotices, ethNotices, anyNotices), std::tuple(1, 1, 0, 2));
    // The balance mode alone tells no unit watcher, but is a new state.
    store->balanceDisplayMode.set(&BalanceDisplayMode::hiddenBalance());
    EXPECT_EQ(std::tuple(btcNotices, lnNotices, ethNotices, anyNotices), std::tuple(1, 1, 0, 2));
    EXPECT_EQ(states, 3);
    EXPECT_TRUE(unit().state().isHidden());
    provider->cubit().close();
    store->displayAmountsInSatoshi.set(&BitcoinAmountDisplayMode::bitcoin());
    EXPECT_EQ(states, 3);
}

TEST_F(NewKitMoney, TextsFollowTheNearestProviderAboveThem) {
    store->displayAmountsInSatoshi.set(&BitcoinAmountDisplayMode::sats());
    test::SettingsHarness otherHarness;
    std::unique_ptr<SettingsStore> other = otherHarness.load();
    other->displayAmountsInSatoshi.set(&BitcoinAmountDisplayMode::bitcoin());
    auto* otherPage = new QWidget;
    MoneySettingsProvider otherProvider(otherPage, *other, &window);

    // Below no provider there is nothing to show, hidden balances included.
    MoneyText text(Money(150000, btc()), MoneyText::Options{8, true, QStringLiteral("en")});
    EXPECT_EQ(text.text(), QString());
    text.setParent(page);
    EXPECT_EQ(text.text(), QStringLiteral("150,000 sats"));
    // Moved below another provider: its settings, and only its settings, from then on.
    text.setParent(otherPage);
    EXPECT_EQ(text.text(), QStringLiteral("0.0015 BTC"));
    const int refreshes = text.refreshCount();
    store->displayAmountsInSatoshi.set(&BitcoinAmountDisplayMode::bitcoin());
    EXPECT_EQ(text.refreshCount(), refreshes);
    other->balanceDisplayMode.set(&BalanceDisplayMode::hiddenBalance());
    EXPECT_EQ(text.text(), QString::fromUtf8(MoneyText::kHiddenMask));
    // A widget moved inside a container shown again finds its new place too.
    auto* holder = new QWidget(otherPage);
    CurrencySymbolText symbol(btcln(), holder);
    EXPECT_EQ(symbol.text(), QStringLiteral("BTC"));
    store->displayAmountsInSatoshi.set(&BitcoinAmountDisplayMode::sats());
    holder->setParent(page);
    holder->show();
    EXPECT_EQ(symbol.text(), QStringLiteral("sats"));
    symbol.setParent(nullptr);
    EXPECT_EQ(symbol.text(), QString());
}

TEST_F(NewKitMoney, ASheetOverTheWindowUsesTheWindowsProvider) {
    QMainWindow main;
    // As the application's root holds it: somewhere inside the window's content.
    auto* content = new QWidget;
    (new QVBoxLayout(content))->addWidget(new MoneySettingsProvider(new QWidget, *store));
    main.setCentralWidget(content);
    main.resize(400, 600);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    store->displayAmountsInSatoshi.set(&BitcoinAmountDisplayMode::lightningSats());
    QPointer<MoneyText> inSheet;
    QPointer<ModalSheet> sheet = showModalSheet(main.centralWidget(), [&](ModalSheet&) {
        inSheet = new MoneyText(Money(2500, btcln()), MoneyText::Options{8, true, QStringLiteral("en")});
        return inSheet.data();
    });
    ASSERT_TRUE(sheet && inSheet);
    EXPECT_EQ(inSheet->text(), QStringLiteral("2,500 sats"));
    store->displayAmountsInSatoshi.set(&BitcoinAmountDisplayMode::bitcoin());
    EXPECT_EQ(inSheet->text(), QStringLiteral("0.000025 BTC"));
    sheet->reject();
}

TEST_F(NewKitMoney, SymbolTextIsCutToEightAndRefreshesOnlyForItsCurrency) {
    store->displayAmountsInSatoshi.set(&BitcoinAmountDisplayMode::bitcoin());
    CryptoCurrency::Fields longToken;
    longToken.title = QStringLiteral("LONGSYMBOL1");
    longToken.name = QStringLiteral("longsymbol1");
    longToken.decimals = 18;
    auto token = std::make_shared<CryptoCurrency>(longToken);
    CurrencySymbolText longText(token, page);
    CurrencySymbolText lnText(btcln(), page);
    EXPECT_EQ(longText.text(), QStringLiteral("LONGSYMB"));
    const int longRefreshes = longText.refreshCount();
    store->displayAmountsInSatoshi.set(&BitcoinAmountDisplayMode::lightningSats());
    EXPECT_EQ(lnText.text(), QStringLiteral("sats"));
    EXPECT_EQ(longText.refreshCount(), longRefreshes);
    store->balanceDisplayMode.set(&BalanceDisplayMode::hiddenBalance());
    EXPECT_EQ(lnText.text(), QStringLiteral("sats"));
}

TEST_F(NewKitMoney, MoneyTextByModeCurrencyAndLocale) {
    struct Case {
        const BitcoinAmountDisplayMode* mode;
        bool lightning;
        const char* locale;
        const char* text;
    };
    const Case cases[] = {
        {&BitcoinAmountDisplayMode::lightningSats(), true, "en", "150,000 sats"},
        {&BitcoinAmountDisplayMode::lightningSats(), false, "en", "0.0015 BTC"},
        {&BitcoinAmountDisplayMode::lightningSats(), true, "de", "150.000 sats"},
        {&BitcoinAmountDisplayMode::lightningSats(), false, "de", "0,0015 BTC"},
        {&BitcoinAmountDisplayMode::sats(), true, "en", "150,000 sats"},
        {&BitcoinAmountDisplayMode::sats(), false, "en", "150,000 sats"},
        {&BitcoinAmountDisplayMode::sats(), false, "de", "150.000 sats"},
        {&BitcoinAmountDisplayMode::bitcoin(), true, "en", "0.0015 BTC"},
        {&BitcoinAmountDisplayMode::bitcoin(), false, "en", "0.0015 BTC"},
        {&BitcoinAmountDisplayMode::bitcoin(), true, "de", "0,0015 BTC"},
    };
    for (const Case& c : cases) {
        store->displayAmountsInSatoshi.set(c.mode);
        MoneyText text(Money(150000, c.lightning ? btcln() : btc()),
                       MoneyText::Options{8, true, QString::fromUtf8(c.locale)}, page);
        EXPECT_EQ(text.text(), QString::fromUtf8(c.text))
            << c.mode->title().toStdString() << c.lightning << c.locale;
        EXPECT_TRUE(text.accessibleName().isEmpty());
    }
}

TEST_F(NewKitMoney, MoneyTextCutsGroupsHidesAndKeepsLongSymbols) {
    store->displayAmountsInSatoshi.set(&BitcoinAmountDisplayMode::bitcoin());
    struct Case {
        QString amount;
        int digits;
        bool symbol;
        const char* text;
    };
    for (const Case& c :
         {Case{QStringLiteral("1.23456789"), 2, false, "1.23"}, Case{QStringLiteral("1.50"), 8, false, "1.5"},
          Case{QStringLiteral("1234.5"), 8, false, "1,234.5"}}) {
        MoneyText text(Money::parse(c.amount, btc()),
                       MoneyText::Options{c.digits, c.symbol, QStringLiteral("en")}, page);
        EXPECT_EQ(text.text(), QString::fromUtf8(c.text)) << c.amount.toStdString();
    }
    CryptoCurrency::Fields longToken;
    longToken.title = QStringLiteral("LONGSYMBOL1");
    longToken.name = QStringLiteral("longsymbol1");
    longToken.decimals = 2;
    MoneyText token(Money(250, std::make_shared<CryptoCurrency>(longToken)),
                    MoneyText::Options{8, true, QStringLiteral("en")}, page);
    EXPECT_EQ(token.text(), QStringLiteral("2.5 LONGSYMBOL1"));

    MoneyText ln(Money(1000, btcln()), MoneyText::Options{8, true, QStringLiteral("en")}, page);
    MoneyText eth(Money::parse(QStringLiteral("2"), NewKitMoney::eth()),
                  MoneyText::Options{8, true, QStringLiteral("en")}, page);
    const int lnBefore = ln.refreshCount();
    const int ethBefore = eth.refreshCount();
    // Only Lightning's answer changes between "BTC" and "sats (LN)".
    store->displayAmountsInSatoshi.set(&BitcoinAmountDisplayMode::lightningSats());
    EXPECT_EQ(ln.refreshCount(), lnBefore + 1);
    EXPECT_EQ(eth.refreshCount(), ethBefore);
    EXPECT_EQ(ln.text(), QStringLiteral("1,000 sats"));
    store->balanceDisplayMode.set(&BalanceDisplayMode::hiddenBalance());
    EXPECT_EQ(eth.text(), QString::fromUtf8(MoneyText::kHiddenMask));
    EXPECT_EQ(eth.accessibleName(), QStringLiteral("Amount hidden"));
    // Another mode that is not hidden leaves the mask as it came and goes.
    const int hiddenRefreshes = eth.refreshCount();
    store->balanceDisplayMode.set(&BalanceDisplayMode::availableBalance());
    EXPECT_EQ(eth.refreshCount(), hiddenRefreshes + 1);
    store->balanceDisplayMode.set(&BalanceDisplayMode::fullBalance());
    EXPECT_EQ(eth.refreshCount(), hiddenRefreshes + 1);
    EXPECT_EQ(eth.text(), QStringLiteral("2 ETH"));

    std::unique_ptr<QWidget> none(MoneyText::optional(std::nullopt));
    EXPECT_EQ(none->sizeHint().isValid() ? none->maximumSize() : QSize(0, 0), QSize(0, 0));
}

} // namespace
} // namespace qv::newui
