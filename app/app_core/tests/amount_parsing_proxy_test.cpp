#include "qstring_printer.h"

#include "app_core/amount_parsing_proxy.h"
#include "core/qova_exception.h"
#include "forms/amount_validator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace qv {
namespace {

CryptoCurrency::Ptr entry(int raw) {
    return CryptoCurrency::deserialize(raw);
}

AmountParsingProxy proxyFor(const BitcoinAmountDisplayMode& mode) {
    return AmountParsingProxy(&mode);
}

TEST(AmountParsingProxy, UsesSatoshiOnlyForTheBitcoinEntriesTheModeNames) {
    struct Case {
        const BitcoinAmountDisplayMode* mode;
        int raw;
        bool expected;
    };
    const Case cases[] = {
        {&BitcoinAmountDisplayMode::lightningSats(), currency_raw::btc, false},
        {&BitcoinAmountDisplayMode::lightningSats(), currency_raw::btcln, true},
        {&BitcoinAmountDisplayMode::bitcoin(), currency_raw::btc, false},
        {&BitcoinAmountDisplayMode::bitcoin(), currency_raw::btcln, false},
        {&BitcoinAmountDisplayMode::sats(), currency_raw::btc, true},
        {&BitcoinAmountDisplayMode::sats(), currency_raw::btcln, true},
        {&BitcoinAmountDisplayMode::sats(), currency_raw::ltc, false},
        {&BitcoinAmountDisplayMode::sats(), currency_raw::eth, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AmountParsingProxy(c.mode).useSatoshi(*entry(c.raw)), c.expected)
            << c.mode->title().toStdString() << " " << c.raw;
    // A token that copies Bitcoin's title and decimals is still no Bitcoin entry.
    EXPECT_FALSE(
        proxyFor(BitcoinAmountDisplayMode::sats()).useSatoshi(*entry(currency_raw::btc)->copyWith()));
    EXPECT_FALSE(AmountParsingProxy(nullptr).useSatoshi(*entry(currency_raw::btcln)));
}

TEST(AmountParsingProxy, DisplaysAmountsInTheModesUnit) {
    struct Case {
        const BitcoinAmountDisplayMode* mode;
        int raw;
        const char* baseUnits;
        QString text;
        QString withSymbol;
    };
    const Case cases[] = {
        {&BitcoinAmountDisplayMode::lightningSats(), currency_raw::btc, "50000", "0.0005", "0.0005 BTC"},
        {&BitcoinAmountDisplayMode::lightningSats(), currency_raw::btcln, "50000", "50000", "50000 sats"},
        {&BitcoinAmountDisplayMode::sats(), currency_raw::btc, "50000", "50000", "50000 sats"},
        {&BitcoinAmountDisplayMode::bitcoin(), currency_raw::btcln, "150000000", "1.5", "1.5 BTC"},
        {&BitcoinAmountDisplayMode::bitcoin(), currency_raw::btc, "100000000", "1", "1 BTC"},
        {&BitcoinAmountDisplayMode::sats(), currency_raw::btc, "0", "0", "0 sats"},
        {&BitcoinAmountDisplayMode::sats(), currency_raw::btc, "-2500", "-2500", "-2500 sats"},
        // 18 decimals: cut to 8, not rounded up.
        {&BitcoinAmountDisplayMode::sats(), currency_raw::eth, "1999999999999999999", "1.99999999",
         "1.99999999 ETH"},
        {&BitcoinAmountDisplayMode::sats(), currency_raw::eth, "1000000000", "0", "0 ETH"},
    };
    for (const Case& c : cases) {
        const AmountParsingProxy proxy(c.mode);
        const Money amount(BigInt(c.baseUnits), entry(c.raw));
        EXPECT_EQ(proxy.asDisplayString(amount), c.text) << c.baseUnits;
        EXPECT_EQ(proxy.asDisplayStringWithSymbol(amount), c.withSymbol) << c.baseUnits;
        EXPECT_EQ(proxy.getDisplayCryptoString(BigInt(c.baseUnits), entry(c.raw)), c.text) << c.baseUnits;
    }
}

TEST(AmountParsingProxy, SymbolIsSatsOrTheTitleCutToEightCharacters) {
    CryptoCurrency::Fields fields;
    fields.title = QStringLiteral("LONGTOKEN99");
    fields.decimals = 6;
    const auto longTitle = std::make_shared<const CryptoCurrency>(fields);
    const AmountParsingProxy sats = proxyFor(BitcoinAmountDisplayMode::sats());
    EXPECT_EQ(sats.getCryptoSymbol(*longTitle), QStringLiteral("LONGTOKE"));
    EXPECT_EQ(sats.getCryptoSymbol(*entry(currency_raw::btc)), QStringLiteral("sats"));
    EXPECT_EQ(proxyFor(BitcoinAmountDisplayMode::lightningSats()).getCryptoSymbol(*entry(currency_raw::btc)),
              QStringLiteral("BTC"));
}

TEST(AmountParsingProxy, ParsesInTheModesUnitAndRaisesTheMoneyErrors) {
    const AmountParsingProxy sats = proxyFor(BitcoinAmountDisplayMode::sats());
    const AmountParsingProxy btc = proxyFor(BitcoinAmountDisplayMode::bitcoin());
    const CryptoCurrency::Ptr bitcoin = entry(currency_raw::btc);

    EXPECT_EQ(sats.parseCryptoString(QStringLiteral("1500"), bitcoin).amount(), BigInt(1500));
    EXPECT_EQ(btc.parseCryptoString(QStringLiteral("0.000015"), bitcoin).amount(), BigInt(1500));
    EXPECT_EQ(btc.parseCryptoString(QStringLiteral("0.000015"), bitcoin), Money(BigInt(1500), bitcoin));

    EXPECT_THROW(sats.parseCryptoString(QStringLiteral("12.5"), bitcoin), FormatException);
    EXPECT_THROW(btc.parseCryptoString(QStringLiteral("1.123456789"), bitcoin), FormatException);
    EXPECT_THROW(btc.parseCryptoString(QStringLiteral("1.2.3"), bitcoin), FormatException);
    EXPECT_FALSE(sats.tryParseCryptoString(QStringLiteral("12.5"), bitcoin));
    EXPECT_FALSE(btc.tryParseCryptoString(QStringLiteral("abc"), bitcoin));
    ASSERT_TRUE(btc.tryParseCryptoString(QStringLiteral("2"), bitcoin));
    EXPECT_EQ(btc.tryParseCryptoString(QStringLiteral("2"), bitcoin)->amount(), BigInt(200000000));
}

TEST(AmountParsingProxy, ConvertsBetweenCanonicalAndDisplayedText) {
    struct Case {
        const BitcoinAmountDisplayMode* mode;
        int raw;
        QString canonical;
        QString displayed;
    };
    // Canonical to displayed.
    const Case toDisplay[] = {
        {&BitcoinAmountDisplayMode::sats(), currency_raw::btc, "0.000015", "1500"},
        {&BitcoinAmountDisplayMode::sats(), currency_raw::btc, "0.0000150099", "1500"}, // cut to 8 first
        {&BitcoinAmountDisplayMode::sats(), currency_raw::btc, "", ""},
        {&BitcoinAmountDisplayMode::sats(), currency_raw::btc, "abc", "abc"}, // shown as typed
        {&BitcoinAmountDisplayMode::lightningSats(), currency_raw::btc, "0.123456789", "0.12345678"},
        {&BitcoinAmountDisplayMode::lightningSats(), currency_raw::btcln, "0.001", "100000"},
        {&BitcoinAmountDisplayMode::bitcoin(), currency_raw::eth, "1.1234567890123456789",
         "1.123456789012345678"},
    };
    for (const Case& c : toDisplay)
        EXPECT_EQ(AmountParsingProxy(c.mode).getDisplayCryptoAmount(c.canonical, entry(c.raw)), c.displayed)
            << c.canonical.toStdString();

    // Displayed to canonical.
    const Case toCanonical[] = {
        {&BitcoinAmountDisplayMode::sats(), currency_raw::btc, "0.000015", "1500"},
        {&BitcoinAmountDisplayMode::sats(), currency_raw::btc, "0.001", "100000"},
        {&BitcoinAmountDisplayMode::sats(), currency_raw::btc, "0", "0"},
        {&BitcoinAmountDisplayMode::sats(), currency_raw::btc, "0", "12.5"}, // not an integer
        {&BitcoinAmountDisplayMode::sats(), currency_raw::btc, "0", "1e5"},
        {&BitcoinAmountDisplayMode::sats(), currency_raw::btc, "-0.00000005", "-5"},
        {&BitcoinAmountDisplayMode::sats(), currency_raw::btc, "21", "2100000000"},
        {&BitcoinAmountDisplayMode::sats(), currency_raw::btc, "", ""},
        {&BitcoinAmountDisplayMode::bitcoin(), currency_raw::btc, "12.5", "12.5"},
        {&BitcoinAmountDisplayMode::lightningSats(), currency_raw::btc, "1500", "1500"},
    };
    for (const Case& c : toCanonical)
        EXPECT_EQ(AmountParsingProxy(c.mode).getCanonicalCryptoAmount(c.displayed, entry(c.raw)), c.canonical)
            << c.displayed.toStdString();
}

TEST(AmountParsingProxy, AmountLimitsCompareSatoshiFieldsInCoins) {
    const auto sats = std::make_shared<const AmountParsingProxy>(&BitcoinAmountDisplayMode::sats());
    const AmountValidator validator(sats, entry(currency_raw::btc), QStringLiteral("0.00001"));
    EXPECT_EQ(validator(QStringLiteral("1000")), std::nullopt);
    EXPECT_EQ(validator(QStringLiteral("999")), QStringLiteral("Amount is less than the minimum"));
    // Whole coins where the field shows coins.
    const auto coins = std::make_shared<const AmountParsingProxy>(&BitcoinAmountDisplayMode::bitcoin());
    EXPECT_EQ(
        AmountValidator(coins, entry(currency_raw::btc), QStringLiteral("0.00001"))(QStringLiteral("1000")),
        std::nullopt);
    EXPECT_EQ(AmountValidator(coins, entry(currency_raw::btc),
                              QStringLiteral("0.00001"))(QStringLiteral("0.000009")),
              QStringLiteral("Amount is less than the minimum"));
}

TEST(FiatAmount, CalculatesTheShownText) {
    struct Case {
        std::optional<double> price;
        QString amount;
        bool raw;
        QString expected;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {2, "1,5", false, "3.00"},
        {1000, "1234.5678", false, "1,234,567.80"},
        {1, "0.009", false, "< 0.01"},
        {1, "0.01", false, "< 0.01"}, // exactly one cent is still below the line
        {1, "0.019", false, "0.01"},  // cut, not rounded
        {1, "12.999", false, "12.99"},
        {0, "5", false, "\u2014"}, // no price is known: the value is unknown, not zero
        {std::nullopt, "5", false, "\u2014"},
        {1, "1.234,56", false, "1,234.56"},
        {1, "1,234.56", false, "1,234.56"},
        {2, "-3", false, "6.00"},
        {1, "abc", false, "0.00"},
        {1, "", false, "0.00"},
        {1e308, "10", false, "\u2014"},
        {inf, "1", false, "\u2014"},
        {1, "1234.567", true, "1234.57"},
        {1, "0.001", true, "0.00"},
        {1000, "1234.5678", true, "1234567.80"},
        {0, "1", true, "\u2014"},
        {std::nullopt, "0", true, "\u2014"},
        {3, "0", false, "0.00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(calculateFiatAmount(c.price, c.amount, c.raw), c.expected)
            << c.amount.toStdString() << " at " << c.price.value_or(-1) << (c.raw ? " raw" : "");
}

TEST(FiatAmount, CalculatesFeeTexts) {
    struct Case {
        std::optional<double> price;
        double amount;
        QString expected;
    };
    const Case cases[] = {
        {std::nullopt, 1, "\u2014"}, {2, 617.2835, "1,234.57"}, {1, 0.005, "< 0.01"},
        {1, 0.01, "< 0.01"},         {1, -5, "< 0.01"},         {1, 0, "0.00"},
        {1, std::nan(""), "0.00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(calculateFiatAmountRaw(c.price, c.amount), c.expected) << c.amount;
}

TEST(FiatAmount, GroupsTheWholePartAndPadsTheFraction) {
    const std::pair<QString, QString> cases[] = {
        {"1234567.8", "1,234,567.80"},
        {"12", "12"},
        {"", ""},
        {"123", "123"},
        {"1234", "1,234"},
        {"1000000.05", "1,000,000.05"},
        {"1.2.3", "1.20"},
        {"-1234.5", "-1,234.50"},
        {"5.", "5"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(formatWithCommas(text), expected) << text.toStdString();
}

TEST(FiatAmount, DecimalTextsOfDoublesArePlainAndShortest) {
    const std::pair<double, QString> shortest[] = {
        {3, "3.0"},
        {0.1, "0.1"},
        {1234567.8, "1234567.8"},
        {1.2345678901e-7, "0.00000012345678901"},
        {1e21, "1000000000000000000000.0"},
        {-2.5, "-2.5"},
    };
    for (const auto& [value, expected] : shortest)
        EXPECT_EQ(shortestDecimalText(value), expected) << value;
    EXPECT_EQ(twoDecimalText(1234.567), QStringLiteral("1234.57"));
    EXPECT_EQ(twoDecimalText(2000), QStringLiteral("2000.00"));
    EXPECT_EQ(twoDecimalText(0.004), QStringLiteral("0.00"));
}

} // namespace
} // namespace qv
