#include "settings/money_settings.h"
#include "settings/settings_store.h"
#include "ui/new/kit/currency_symbol_text.h"
#include "ui/new/kit/digit_input.h"
#include "ui/new/kit/floating_amount_input.h"
#include "ui/new/kit/money_text.h"

#include "kit_test_support.h"
#include "new_kit_test_support.h"
#include "settings_test_support.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QLineEdit>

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
        money = std::make_unique<MoneySettingsCubit>(*store);
    }
    static CryptoCurrency::Ptr btc() { return CryptoCurrency::deserialize(currency_raw::btc); }
    static CryptoCurrency::Ptr btcln() { return CryptoCurrency::deserialize(currency_raw::btcln); }
    static CryptoCurrency::Ptr eth() { return CryptoCurrency::deserialize(currency_raw::eth); }

    test::SettingsHarness harness;
    std::unique_ptr<SettingsStore> store;
    std::unique_ptr<MoneySettingsCubit> money;
};

TEST_F(NewKitInputs, AmountFieldRefusesAnEditThatBreaksTheAmount) {
    test::SettingsHarness harness;
    std::unique_ptr<SettingsStore> store = harness.load();
    MoneySettingsCubit money(*store);
    QStringList changes;
    FloatingAmountInput input(
        money, CryptoCurrency::deserialize(currency_raw::btc), [&changes](const QString& t) { changes << t; },
        &window);
    input.show();
    QLineEdit* field = input.field();
    for (const QString& ok :
         {QStringLiteral("0,5"), QStringLiteral("0.5"), QStringLiteral(".5"), QStringLiteral("12.")}) {
        field->clear();
        QTest::keyClicks(field, ok);
        EXPECT_EQ(field->text(), ok);
    }
    field->clear();
    QTest::keyClicks(field, QStringLiteral("1.2"));
    // A second separator, or a letter, keeps the amount and the cursor.
    QTest::keyClicks(field, QStringLiteral("."));
    QTest::keyClicks(field, QStringLiteral(","));
    QTest::keyClicks(field, QStringLiteral("e"));
    EXPECT_EQ(field->text(), QStringLiteral("1.2"));
    EXPECT_EQ(field->cursorPosition(), 3);
    field->setCursorPosition(1);
    QTest::keyClicks(field, QStringLiteral(","));
    EXPECT_EQ(field->text(), QStringLiteral("1.2"));
    EXPECT_EQ(field->cursorPosition(), 1);
    EXPECT_EQ(changes.last(), QStringLiteral("1.2"));
    EXPECT_EQ(input.symbol()->text(), QStringLiteral("BTC"));
}

TEST_F(NewKitInputs, AmountHintOnlyWhileUnfocusedAndEmpty) {
    test::SettingsHarness harness;
    std::unique_ptr<SettingsStore> store = harness.load();
    MoneySettingsCubit money(*store);
    FloatingAmountInput input(money, CryptoCurrency::deserialize(currency_raw::eth), {}, &window);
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
    auto a = money->watchBaseUnit({btc()}, [&] { ++btcNotices; });
    auto b = money->watchBaseUnit({btcln()}, [&] { ++lnNotices; });
    auto c = money->watchBaseUnit({eth()}, [&] { ++ethNotices; });
    auto d = money->watchBaseUnit({}, [&] { ++anyNotices; });
    auto e = money->listen([&](const MoneySettingsState&, const MoneySettingsState&) { ++states; });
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
    EXPECT_TRUE(money->state().isHidden());
    money->close();
    store->displayAmountsInSatoshi.set(&BitcoinAmountDisplayMode::bitcoin());
    EXPECT_EQ(states, 3);
}

TEST_F(NewKitMoney, SymbolTextIsCutToEightAndRefreshesOnlyForItsCurrency) {
    store->displayAmountsInSatoshi.set(&BitcoinAmountDisplayMode::bitcoin());
    CryptoCurrency::Fields longToken;
    longToken.title = QStringLiteral("LONGSYMBOL1");
    longToken.name = QStringLiteral("longsymbol1");
    longToken.decimals = 18;
    auto token = std::make_shared<CryptoCurrency>(longToken);
    CurrencySymbolText longText(*money, token, &window);
    CurrencySymbolText lnText(*money, btcln(), &window);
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
        MoneyText text(*money, Money(150000, c.lightning ? btcln() : btc()),
                       MoneyText::Options{8, true, QString::fromUtf8(c.locale)}, &window);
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
        MoneyText text(*money, Money::parse(c.amount, btc()),
                       MoneyText::Options{c.digits, c.symbol, QStringLiteral("en")}, &window);
        EXPECT_EQ(text.text(), QString::fromUtf8(c.text)) << c.amount.toStdString();
    }
    CryptoCurrency::Fields longToken;
    longToken.title = QStringLiteral("LONGSYMBOL1");
    longToken.name = QStringLiteral("longsymbol1");
    longToken.decimals = 2;
    MoneyText token(*money, Money(250, std::make_shared<CryptoCurrency>(longToken)),
                    MoneyText::Options{8, true, QStringLiteral("en")}, &window);
    EXPECT_EQ(token.text(), QStringLiteral("2.5 LONGSYMBOL1"));

    MoneyText ln(*money, Money(1000, btcln()), MoneyText::Options{8, true, QStringLiteral("en")}, &window);
    MoneyText eth(*money, Money::parse(QStringLiteral("2"), NewKitMoney::eth()),
                  MoneyText::Options{8, true, QStringLiteral("en")}, &window);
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

    std::unique_ptr<QWidget> none(MoneyText::optional(*money, std::nullopt));
    EXPECT_EQ(none->sizeHint().isValid() ? none->maximumSize() : QSize(0, 0), QSize(0, 0));
}

} // namespace
} // namespace qv::newui
