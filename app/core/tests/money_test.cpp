#include "core/amount_text.h"
#include "core/money.h"
#include "core/qova_exception.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace qv;

namespace {

CryptoCurrency::Ptr cur(int raw) {
    return CryptoCurrency::deserialize(raw);
}
const CryptoCurrency::Ptr& btc() {
    static const auto c = cur(currency_raw::btc);
    return c;
}
const CryptoCurrency::Ptr& gusd() { // two decimals
    static const auto c = cur(currency_raw::gusd);
    return c;
}

template <class E, class F> QString messageOf(F&& f) {
    try {
        f();
    } catch (const E& e) {
        return e.message();
    }
    return QStringLiteral("<not thrown>");
}

} // namespace

TEST(ParseFixed, Cases) {
    struct Case {
        const char* text;
        int decimals;
        const char* expected;
    };
    const Case ok[] = {
        {"1.23", 2, "123"},
        {".5", 1, "5"},
        {"-0.5", 3, "-500"},
        {"0.5 BTC", 3, "500"},
        {"12", 0, "12"},
        {"7", 8, "700000000"},
        {"0.000000000000000001", 18, "1"},
        // leading zeros are decimal, never octal
        {"0.05", 8, "5000000"},
        {"010", 0, "10"},
        {"0010.0010", 4, "100010"},
        {"340282366920938463463.374607431768211456", 18, "340282366920938463463374607431768211456"},
    };
    for (const auto& c : ok) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseFixed(c.text, c.decimals), BigInt(c.expected));
    }
    EXPECT_EQ(messageOf<FormatException>([] { parseFixed("1.234", 2); }),
              "fractional component(3) exceeds decimals(2), underflow, parseFixed");
    EXPECT_EQ(messageOf<FormatException>([] { parseFixed(".", 2); }), "missing value, value, .");
    EXPECT_EQ(messageOf<FormatException>([] { parseFixed("1.2.3", 4); }),
              "too many decimal points, value, 1.2.3");
    for (const char* bad : {"abc", "", "-", "1.5x", "1e5", "+1", "--1", " 1"})
        EXPECT_FALSE(tryParseFixed(bad, 2).has_value()) << bad;
    EXPECT_EQ(getMultiplier(3), "1000");
    EXPECT_EQ(getMultiplier(0), "1");
}

TEST(FormatFixed, Cases) {
    struct Case {
        const char* value;
        int decimals;
        std::optional<int> digits;
        bool trim;
        const char* expected;
    };
    const Case cases[] = {
        {"123456789", 8, std::nullopt, true, "1.23456789"},
        {"123456789", 8, 2, true, "1.23"},
        {"129999999", 8, 2, true, "1.29"},
        {"100000000", 8, std::nullopt, true, "1"},
        {"100000000", 8, std::nullopt, false, "1.00000000"},
        {"-5", 2, std::nullopt, true, "-0.05"},
        {"0", 8, std::nullopt, true, "0"},
        {"5", 0, std::nullopt, true, "5"},
        {"150", 2, -3, true, "1"},
        {"1000000000000000000000000000000", 18, std::nullopt, true, "1000000000000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(formatFixed(BigInt(c.value), c.decimals, c.digits, c.trim), c.expected);
    }
}

TEST(Money, ArithmeticAlignsDecimals) {
    const Money a(15, btc(), 1); // 1.5
    const Money b(25, btc(), 2); // 0.25
    const Money sum = a + b;
    EXPECT_EQ(sum.amount(), 175);
    EXPECT_EQ(sum.decimals(), 2);
    EXPECT_EQ((a - b).amount(), 125);
    EXPECT_EQ(Money(150, btc(), 2), a);
    EXPECT_EQ(Money(150, btc(), 2).hash(), a.hash());
    EXPECT_TRUE(b < a);
    EXPECT_TRUE(a > b);
    EXPECT_TRUE(a >= Money(150, btc(), 2));
    EXPECT_EQ(a.compareTo(b), 1);
    EXPECT_EQ(Money(-3, btc()).abs().amount(), 3);
    EXPECT_EQ(Money(-3, btc()).sign(), -1);
    EXPECT_TRUE(Money::zero(btc()).isZero());
    EXPECT_EQ(Money::fromInt(7, btc()).explicitDecimals(), std::nullopt);
    EXPECT_EQ(sum.explicitDecimals(), 2);
}

TEST(Money, DifferentCurrenciesAreRefused) {
    const Money b = Money::fromInt(1, btc());
    const Money l = Money::fromInt(1, cur(currency_raw::ltc));
    EXPECT_EQ(messageOf<ArgumentException>([&] { (void)(b + l); }),
              "Cannot operate with money values in different currencies.");
    EXPECT_EQ(messageOf<ArgumentException>([&] { (void)(b - l); }),
              "Cannot operate with money values in different currencies.");
    EXPECT_EQ(messageOf<ArgumentException>([&] { (void)b.compareTo(l); }),
              "Cannot operate with money values in different currencies.");
    EXPECT_EQ(messageOf<ArgumentException>([&] { (void)(b < l); }),
              "Cannot compare money in different currencies.");
    EXPECT_EQ(messageOf<ArgumentException>([&] { (void)(b >= l); }),
              "Cannot compare money in different currencies.");
    EXPECT_FALSE(b == l);
    // A copy of a table entry is another currency.
    EXPECT_FALSE(b == Money::fromInt(1, btc()->copyWith()));
}

TEST(Money, DivisionRoundsHalfAwayFromZero) {
    struct Case {
        int amount, divisor, expected;
    };
    for (const auto& c : {Case{5, 2, 3}, Case{-5, 2, -3}, Case{5, -2, -3}, Case{-5, -2, 3}, Case{4, 3, 1},
                          Case{-4, 3, -1}, Case{7, 2, 4}, Case{0, 5, 0}, Case{1, 3, 0}}) {
        SCOPED_TRACE(std::to_string(c.amount) + "/" + std::to_string(c.divisor));
        const Money q = Money(c.amount, btc(), 8) / BigInt(c.divisor);
        EXPECT_EQ(q.amount(), c.expected);
        EXPECT_EQ(q.decimals(), 8);
    }
    EXPECT_EQ(messageOf<ArgumentException>([] { (void)(Money::fromInt(5, btc()) / BigInt(0)); }),
              "Division by zero.");
}

TEST(Money, ParsingStrictAndNot) {
    const Money strict = Money::parse("1.230", gusd());
    EXPECT_EQ(strict.amount(), 123);
    EXPECT_EQ(strict.decimals(), 2);
    const Money loose = Money::parse("0.125", gusd(), false, false);
    EXPECT_EQ(loose.amount(), 125);
    EXPECT_EQ(loose.decimals(), 3);
    EXPECT_EQ(loose.toString(), "0.125");
    EXPECT_EQ(messageOf<FormatException>([] { Money::parse("0.125", gusd()); }),
              "fractional component(3) exceeds decimals(2), underflow, parseFixed");
    EXPECT_EQ(messageOf<FormatException>([] { Money::parse("1.2.3", gusd(), false, false); }),
              "Money._getActualDecimals: too many decimal points, value, 1.2.3");
    EXPECT_EQ(Money::parse("123456789", btc(), true).amount(), 123456789);
    EXPECT_EQ(Money::parse("-42", btc(), true).amount(), -42);
    EXPECT_FALSE(Money::tryParse("12abc", btc()).has_value());
    EXPECT_FALSE(Money::tryParse("1.5", btc(), true).has_value());
    EXPECT_EQ(Money::tryParse("0.00000001", btc())->amount(), 1);

    const auto safe = Money::trySafeParse("1.234567891", btc());
    ASSERT_TRUE(safe.has_value());
    EXPECT_EQ(safe->amount(), 123456789);
    EXPECT_EQ(safe->explicitDecimals(), std::nullopt);
    EXPECT_EQ(Money::trySafeParse("5", btc())->amount(), 500000000);
    EXPECT_FALSE(Money::trySafeParse("five", btc()).has_value());
}

TEST(Money, AmountsBeyondSixtyFourBitsRoundTrip) {
    const auto eth = cur(currency_raw::eth);
    const auto xno = cur(currency_raw::xno); // 30 decimals
    for (const char* text :
         {"123456789012345678901234.123456789012345678", "18446744073709551616.000000000000000001",
          "-99999999999999999999999999999.999999999999999999"}) {
        SCOPED_TRACE(text);
        const Money m = Money::parse(text, eth);
        EXPECT_EQ(m.toString(), text);
        EXPECT_EQ(Money::parse(m.toString(), eth), m);
    }
    const Money nano = Money::parse("133248297.920938463463374607431768211455", xno);
    EXPECT_EQ(nano.amount(), BigInt("133248297920938463463374607431768211455"));
    EXPECT_EQ((nano + nano).toString(), "266496595.84187692692674921486353642291");
    EXPECT_EQ((nano / BigInt(2)).amount(), BigInt("66624148960469231731687303715884105728"));
}

TEST(Money, TextForms) {
    EXPECT_EQ(Money(1234, btc()).toStringWithPrecision(2, 2), "0.000012");
    EXPECT_EQ(Money(123456789, btc()).toStringWithPrecision(2, 2), "1.23");
    EXPECT_EQ(Money(123456789, btc()).toStringWithPrecision(2, std::nullopt, true, true), "123456789");
    EXPECT_EQ(Money(0, btc()).toStringWithPrecision(2, 2), "0");
    EXPECT_EQ(Money(1, cur(currency_raw::eth)).toStringWithPrecision(2, 2), "0")
        << "at most 12 fraction digits";
    EXPECT_EQ(Money(100000000, btc()).toStringWithPrecision(2, std::nullopt, false), "1.00");
    EXPECT_EQ(Money(1255, gusd(), 3).toString(), "1.255");
    EXPECT_EQ(Money(1255, gusd(), 3).toStringWithPrecision(), "1.25") << "cut to the currency's decimals";

    EXPECT_EQ(Money(123456789, btc()).toStringWithSymbol(std::nullopt, true, true), "123456789 sats");
    EXPECT_EQ(Money(5, cur(currency_raw::btcln)).toStringWithSymbol(std::nullopt, true, true), "5 sats");
    EXPECT_EQ(Money(5, cur(currency_raw::xmr)).toStringWithSymbol(std::nullopt, true, true), "5 XMR");
    EXPECT_EQ(Money(150000000, btc()).toStringWithSymbol(), "1.5 BTC");
}

TEST(Money, CopyWith) {
    const Money btc15(150000000, btc());
    const Money moved = btc15.copyWith(BigInt(7), gusd());
    EXPECT_EQ(moved.amount(), 150);
    EXPECT_EQ(moved.decimals(), 2);
    EXPECT_EQ(moved.currency(), gusd());
    const Money replaced = btc15.copyWith(BigInt(5));
    EXPECT_EQ(replaced.amount(), 5);
    EXPECT_EQ(replaced.explicitDecimals(), 8);
    const Money sameDecimals = btc15.copyWith(std::nullopt, cur(currency_raw::ltc));
    EXPECT_EQ(sameDecimals.amount(), 150000000);
    EXPECT_EQ(sameDecimals.currency()->raw(), currency_raw::ltc);
}

TEST(Money, LocaleSeparators) {
    const Money m = Money::parse("1234567.891", btc());
    EXPECT_EQ(m.toLocalStringWithPrecision(2, "en"), "1,234,567.89");
    EXPECT_EQ(m.toLocalStringWithPrecision(2, "de"), "1.234.567,89");
    EXPECT_EQ(m.toLocalStringWithPrecision(2, "no-such-locale"), "1,234,567.89");
    EXPECT_EQ(Money::parse("-1234.5", btc()).toLocalStringWithSymbol(4, "en"), "-1,234.5 BTC");
    EXPECT_EQ(Money(123456789, btc()).toLocalStringWithSymbol(std::nullopt, "en", true), "123,456,789 sats");

    EXPECT_EQ(withLocalSeperator("< 1234.5 BTC", "en"), "< 1,234.5 BTC");
    EXPECT_EQ(withLocalSeperator("1234 XMR", "de"), "1.234 XMR");
    EXPECT_EQ(withLocalSeperator("1,234.5", "en"), "1,234.5");
    EXPECT_EQ(withLocalSeperator("0.5", "de"), "0,5");
    EXPECT_EQ(withLocalSeperator("abc", "en"), "0");
    // A value nobody knows is no number to group.
    EXPECT_EQ(withLocalSeperator(unknownValueText(), "de"), unknownValueText());
}

TEST(AmountText, Utilities) {
    struct Pair {
        const char* in;
        const char* out;
    };
    for (auto [in, out] : {Pair{"1.500", "1.5"}, Pair{"2.000", "2"}, Pair{".0", ""}, Pair{"100", "100"}})
        EXPECT_EQ(trimTrailingFractionZeros(in), out) << in;
    EXPECT_EQ(removeTrailing("100"), "1");
    EXPECT_EQ(removeTrailing("000"), "");
    EXPECT_EQ(withDecimals("5", 2), "5.00");
    EXPECT_EQ(withDecimals("1.23456", 2), "1.23");
    EXPECT_EQ(withDecimals("1.2.3", 4), "1.2300");
    EXPECT_EQ(withDecimals("7", 0), "7.");
    EXPECT_EQ(withMaxDecimals("5", 2), "5");
    EXPECT_EQ(withMaxDecimals("1.23456", 2), "1.23");
    EXPECT_EQ(withMaxDecimals("1.2.3", 4), "1.23");
    for (auto [in, out] : {Pair{"12", "12.00"}, Pair{"12.", "12.00"}, Pair{"12,", "12,00"},
                           Pair{"12,5", "12,5"}, Pair{"12.5", "12.5"}})
        EXPECT_EQ(formatAmount(in), out) << in;
    for (auto [in, out] : {Pair{"1,234.5", "1234.5"}, Pair{"1.234,5", "1234.5"}, Pair{"0,5", "0.5"},
                           Pair{"1.234.567,89", "1234567.89"}, Pair{"12", "12"}})
        EXPECT_EQ(smartAmountSanitizer(in), out) << in;
}

TEST(AmountText, AmountConverter) {
    struct Case {
        const char* in;
        int decimals;
        const char* out;
    };
    for (const auto& c :
         {Case{"1500", 3, "1.5"}, Case{"5", 3, "0.005"}, Case{"-1000", 3, "-1"}, Case{"", 3, "0"},
          Case{"12", 0, "12"}, Case{" 1000000000000000000000 ", 18, "1000"}, Case{"007", 0, "007"}})
        EXPECT_EQ(AmountConverter::fromBaseUnits(c.in, c.decimals), c.out) << c.in;
    for (const auto& c :
         {Case{"1.5", 3, "1500"}, Case{"1,000.1234", 3, "1000123"}, Case{"010.010", 3, "10010"},
          Case{"", 3, "0"}, Case{"-0.5", 2, "-50"}, Case{".25", 2, "25"}, Case{"-0.0001", 2, "0"},
          Case{"123456789012.123456789012345678", 18, "123456789012123456789012345678"}})
        EXPECT_EQ(AmountConverter::toBaseUnits(c.in, c.decimals), c.out) << c.in;
    EXPECT_THROW(AmountConverter::toBaseUnits("1.x", 2), FormatException);
    EXPECT_THROW(AmountConverter::toBaseUnits("abc", 2), FormatException);
    EXPECT_THROW(AmountConverter::fromBaseUnits("12a", 2), FormatException);
}

TEST(AmountText, FloatingPointBridges) {
    EXPECT_EQ(moneroAmountToString(1'000'000'000'000), "1.0");
    EXPECT_EQ(moneroAmountToString(0), "0.0");
    EXPECT_EQ(moneroAmountToString(1), "0.000000000001");
    EXPECT_EQ(moneroAmountToString(1'500'000'000'000), "1.5");

    EXPECT_EQ(tryToMoney(0.1, btc())->amount(), 10000000);
    EXPECT_EQ(tryToMoney(1.23456789123, btc())->amount(), 123456789);
    EXPECT_EQ(tryToMoney(-2.5, btc())->amount(), -250000000);
    EXPECT_FALSE(tryToMoney(1e22, btc()).has_value());
    EXPECT_FALSE(tryToMoney(std::nan(""), btc()).has_value());
    EXPECT_FALSE(tryToMoney(std::numeric_limits<double>::infinity(), btc()).has_value());
}
