#include "qstring_printer.h"

#include "forms/amount_validator.h"

#include "core/money.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

namespace cr = currency_raw;

CryptoCurrency::Ptr entry(int raw) {
    return CryptoCurrency::deserialize(raw);
}

// Shows amounts as they are: canonical text in, canonical text out.
class ShownAsCoins final : public CanonicalAmountSource {
public:
    QString getCanonicalCryptoAmount(const QString& displayed, const CryptoCurrency::Ptr&) const override {
        return displayed;
    }
};

AmountValidator validatorFor(std::optional<QString> minimum, std::optional<QString> maximum = std::nullopt,
                             bool isAutovalidate = false) {
    return AmountValidator(std::make_shared<ShownAsCoins>(), entry(cr::btc), std::move(minimum),
                           isAutovalidate, std::move(maximum));
}

TEST(AmountValidator, AnswersTheFormatErrorFirstThenTheLimits) {
    const QString numbers = QStringLiteral("Amount can only contain numbers");
    const QString decimals = QStringLiteral("Too many decimal places");
    const QString below = QStringLiteral("Amount is less than the minimum");
    const QString above = QStringLiteral("Amount is more than the maximum");
    struct Case {
        QString text;
        std::optional<QString> minimum;
        std::optional<QString> maximum;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {"1,5", std::nullopt, std::nullopt, std::nullopt},
        {"1.5", std::nullopt, std::nullopt, std::nullopt},
        {".5", std::nullopt, std::nullopt, std::nullopt},
        {",5", std::nullopt, std::nullopt, std::nullopt},
        {"5", std::nullopt, std::nullopt, std::nullopt},
        {"5.", std::nullopt, std::nullopt, numbers},
        {"1.2.3", std::nullopt, std::nullopt, numbers},
        {"-1", std::nullopt, std::nullopt, numbers},
        {"1e5", std::nullopt, std::nullopt, numbers},
        {" 5", std::nullopt, std::nullopt, numbers},
        {"1 5", std::nullopt, std::nullopt, numbers},
        {"5\n", std::nullopt, std::nullopt, numbers},
        {"", std::nullopt, std::nullopt, numbers},
        {"0.12345678", std::nullopt, std::nullopt, std::nullopt},
        {"0.123456789", std::nullopt, std::nullopt, decimals},
        {"0.00001", "0.00001", std::nullopt, std::nullopt},
        {"0,00001", "0.00001", std::nullopt, std::nullopt},
        {"0.000009", "0.00001", std::nullopt, below},
        {"0.000009", "0,00001", std::nullopt, below},
        {"abc", "0.00001", std::nullopt, numbers}, // the format error wins
        {"0.0000099999", "0.00001", std::nullopt, decimals},
        {"5", std::nullopt, "null", std::nullopt},
        {"5", "null", std::nullopt, std::nullopt},
        {"5", std::nullopt, "5", std::nullopt},
        {"5.00000001", std::nullopt, "5", above},
        {"21000000.5", "0.0001", "21000000", above},
        // Beyond what a double tells apart.
        {"12345678901234567.1", "12345678901234567.2", std::nullopt, below},
        {"5", "not a number", std::nullopt, below},
    };
    for (const Case& c : cases)
        EXPECT_EQ(validatorFor(c.minimum, c.maximum)(c.text), c.expected)
            << c.text.toStdString() << " min " << c.minimum.value_or("-").toStdString() << " max "
            << c.maximum.value_or("-").toStdString();
}

TEST(AmountValidator, AnEmptyFieldIsAnErrorEvenWhenAutovalidating) {
    EXPECT_EQ(validatorFor(std::nullopt, std::nullopt, true)(QString()),
              QStringLiteral("Amount can only contain numbers"));
    EXPECT_TRUE(DecimalAmountValidator(*entry(cr::btc), true).isValid(QString()));
    EXPECT_FALSE(DecimalAmountValidator(*entry(cr::btc), false).isValid(QString()));
    EXPECT_TRUE(AmountMinValidator(nullptr, entry(cr::btc), true, QStringLiteral("1")).isValid(QString()));
    EXPECT_FALSE(AmountMaxValidator(nullptr, entry(cr::btc), false, QStringLiteral("1")).isValid(QString()));
}

TEST(AmountValidator, DecimalsFollowTheCurrency) {
    CryptoCurrency::Fields whole;
    whole.title = QStringLiteral("WHOLE");
    whole.decimals = 0;
    const CryptoCurrency wholeUnits(whole);
    struct Case {
        const CryptoCurrency* currency;
        QString text;
        bool valid;
    };
    const Case cases[] = {
        {entry(cr::eth).get(), "0." + QString(18, QLatin1Char('1')), true},
        {entry(cr::eth).get(), "0." + QString(19, QLatin1Char('1')), false},
        {entry(cr::xmr).get(), ",123456789012", true},
        {entry(cr::xmr).get(), ",1234567890123", false},
        {&wholeUnits, "42", true},
        {&wholeUnits, "4.2", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecimalAmountValidator(*c.currency).isValid(c.text), c.valid) << c.text.toStdString();
}

// A field that shows base units takes whole numbers only, whatever the currency's own decimals.
class ShownInBaseUnits final : public CanonicalAmountSource {
public:
    QString getCanonicalCryptoAmount(const QString& displayed, const CryptoCurrency::Ptr& c) const override {
        return formatFixed(tryParseFixed(displayed, 0).value_or(0), c->decimals());
    }
    int displayDecimals(const CryptoCurrency&) const override { return 0; }
};

TEST(AmountValidator, DecimalsFollowTheUnitTheFieldShows) {
    const AmountValidator sats(std::make_shared<ShownInBaseUnits>(), entry(cr::btc), std::nullopt);
    EXPECT_EQ(sats(QStringLiteral("150.5")), QStringLiteral("Too many decimal places"));
    EXPECT_EQ(sats(QStringLiteral("150")), std::nullopt);
    const AmountValidator capped(std::make_shared<ShownInBaseUnits>(), entry(cr::btc), std::nullopt, false,
                                 QStringLiteral("21000000"));
    EXPECT_EQ(capped(QStringLiteral("2100000000000000")), std::nullopt);
    EXPECT_EQ(capped(QStringLiteral("2100000000000001")), QStringLiteral("Amount is more than the maximum"));
}

TEST(AmountValidator, AWrittenAmountIsCheckedForItsFormatOnly) {
    const QString numbers = QStringLiteral("Amount can only contain numbers");
    const QString places = QStringLiteral("Too many decimal places");
    const struct {
        QString text;
        std::optional<QString> error;
    } cases[] = {
        {"", std::nullopt},
        {"0.5", std::nullopt},
        {"0,5", std::nullopt},
        {QString(40, QLatin1Char('9')), std::nullopt},
        {"1e400", numbers},
        {"-5", numbers},
        {"0x10", numbers},
        {QStringLiteral("\u200E5"), numbers},
        {QStringLiteral("\u0661\u0660"), numbers},
        {"0.000000001", places},
    };
    for (const auto& c : cases)
        EXPECT_EQ(writtenAmountError(c.text, 8), c.error) << c.text.toStdString();
}

TEST(AllAmountValidator, FindsTheKeywordCaseSensitively) {
    const AllAmountValidator all;
    EXPECT_TRUE(all.isValid(QStringLiteral("ALL")));
    EXPECT_TRUE(all.isValid(QStringLiteral("SEND ALL")));
    EXPECT_FALSE(all.isValid(QStringLiteral("all")));
    EXPECT_EQ(all(QStringLiteral("5")), QStringLiteral("Amount can only contain numbers"));
}

} // namespace
} // namespace qv
