#include "buy/buy_exceptions.h"
#include "buy/buy_quote.h"
#include "buy/provider_type.h"
#include "buy/trade_pair.h"
#include "core/erc20_token.h"
#include "core_services/service_registry.h"
#include "settings/fiat_currency.h"

#include "qstring_printer.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace qv {
namespace {

class TitledProvider : public BuyProvider {
public:
    TitledProvider(QString title, bool aggregates) : m_title(std::move(title)), m_aggregates(aggregates) {}
    QString title() const override { return m_title; }
    QString lightIcon() const override { return m_title + QStringLiteral("_light.svg"); }
    QString darkIcon() const override { return m_title + QStringLiteral("_dark.svg"); }
    bool aggregatesRamps() const override { return m_aggregates; }

private:
    QString m_title;
    bool m_aggregates;
};

const CryptoCurrency::Ptr& btc() {
    static const CryptoCurrency::Ptr currency = CryptoCurrency::deserialize(currency_raw::btc);
    return currency;
}

std::shared_ptr<BuyQuote> quoteOf(std::shared_ptr<BuyProvider> provider, BuyQuote::Values values = {}) {
    values.provider = std::move(provider);
    auto quote = std::make_shared<BuyQuote>(std::move(values));
    quote->setCryptoCurrency(btc());
    quote->setFiatCurrency(FiatCurrency::deserialize(QStringLiteral("EUR")));
    return quote;
}

// Which texts and icons a row shows: the ramp's for an aggregating provider, the provider's otherwise.
TEST(BuyQuote, TitleAndIconsFollowTheProviderKind) {
    struct Case {
        bool aggregates;
        std::optional<QString> rampName, rampIcon;
        QString title, light, dark;
    };
    const Case cases[] = {
        {true, QStringLiteral("Ramp A"), QStringLiteral("https://x/a.png"), QStringLiteral("Ramp A"),
         QStringLiteral("https://x/a.png"), QStringLiteral("https://x/a.png")},
        {true, std::nullopt, std::nullopt, QString(), QStringLiteral("Agg_light.svg"), QStringLiteral("Agg_dark.svg")},
        // An empty icon counts as given.
        {true, QStringLiteral("R"), QString(), QStringLiteral("R"), QString(), QString()},
        {false, QStringLiteral("Ramp A"), QStringLiteral("https://x/a.png"), QStringLiteral("Agg"),
         QStringLiteral("Agg_light.svg"), QStringLiteral("Agg_dark.svg")},
    };
    for (const Case& c : cases) {
        BuyQuote::Values values;
        values.rampName = c.rampName;
        values.rampIconPath = c.rampIcon;
        const auto quote = quoteOf(std::make_shared<TitledProvider>(QStringLiteral("Agg"), c.aggregates), values);
        EXPECT_EQ(quote->title(), c.title);
        EXPECT_EQ(quote->lightIconPath(), c.light);
        EXPECT_EQ(quote->darkIconPath(), c.dark);
    }
}

TEST(BuyQuote, SubtitleGroupsTheRoundedRateAndIsEmptyWithoutAPositiveRate) {
    const std::pair<double, QString> cases[] = {
        {64321.5, QStringLiteral("1 BTC = 64,321.50 EUR")},
        {1234.567, QStringLiteral("1 BTC = 1,234.57 EUR")},
        {1234567.004, QStringLiteral("1 BTC = 1,234,567.00 EUR")},
        {0.5, QStringLiteral("1 BTC = 0.50 EUR")},
        {0, QString()},
        {-3, QString()},
        {std::nan(""), QString()},
    };
    for (const auto& [rate, text] : cases) {
        BuyQuote::Values values;
        values.rate = rate;
        EXPECT_EQ(quoteOf(std::make_shared<TitledProvider>(QStringLiteral("P"), false), values)->topLeftSubTitle(),
                  text)
            << rate;
    }
}

TEST(BuyQuote, BadgesKeepTheRecommendationOrderAndGrowWithTheViewModelsBadge) {
    BuyQuote::Values values;
    values.recommendations = {ProviderRecommendation::lowKyc};
    const auto quote = quoteOf(std::make_shared<TitledProvider>(QStringLiteral("P"), false), values);
    quote->addRecommendation(ProviderRecommendation::bestRate);
    EXPECT_EQ(quote->badges(), (QStringList{QStringLiteral("Low KYC"), QStringLiteral("Best Rate")}));
    EXPECT_EQ(recommendationTitle(ProviderRecommendation::successRate), QStringLiteral("Highest success rate"));
}

TEST(BuyQuote, TextFormWritesEveryValueInItsOwnForm) {
    BuyQuote::Values values;
    values.rate = 64321.5;
    values.feeAmount = 2;
    values.networkFee = 0.25;
    values.transactionFee = 1.75;
    values.payout = 0.0015;
    values.paymentType = PaymentType::sepaInstant;
    values.quoteId = QStringLiteral("q-1");
    values.recommendations = {ProviderRecommendation::bestRate, ProviderRecommendation::lowKyc};
    values.isBuyAction = false;
    values.rampName = QStringLiteral("Ramp");
    values.limits = {20.0, std::numeric_limits<double>::infinity()};
    const auto quote = quoteOf(std::make_shared<TitledProvider>(QStringLiteral("Onramper"), true), values);
    EXPECT_EQ(quote->toString(),
              QStringLiteral("Quote: rate: 64321.5, feeAmount: 2.0, networkFee: 0.25, transactionFee: 1.75, "
                             "payout: 0.0015, paymentType: PaymentType.sepaInstant, provider: Onramper, quoteId: "
                             "q-1, recommendations: [ProviderRecommendation.bestRate, "
                             "ProviderRecommendation.lowKyc], isBuyAction: false, rampId: null, rampName: Ramp, "
                             "rampIconPath: null, [limits: min: 20.0, max: Infinity]"));
}

TEST(BuyQuote, CurrenciesAreSetOnceAndReadOnlyOnceSet) {
    BuyQuote quote({});
    EXPECT_THROW(quote.fiatCurrency(), std::logic_error);
    EXPECT_THROW(quote.cryptoCurrency(), std::logic_error);
    quote.setCryptoCurrency(btc());
    EXPECT_THROW(quote.setCryptoCurrency(btc()), std::logic_error);
    EXPECT_EQ(quote.cryptoCurrency(), btc());
}

TEST(BuyQuote, NumberReaderTakesNumbersAndNumericTextsOnly) {
    const std::pair<QJsonValue, std::optional<double>> cases[] = {
        {QJsonValue(5), 5.0},
        {QJsonValue(2.5), 2.5},
        {QJsonValue(QStringLiteral("2.5")), 2.5},
        {QJsonValue(QStringLiteral("abc")), std::nullopt},
        {QJsonValue(true), std::nullopt},
        {QJsonValue(QJsonArray{1}), std::nullopt},
        {QJsonValue(QJsonObject{{QStringLiteral("a"), 1}}), std::nullopt},
        {QJsonValue(), std::nullopt},
    };
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(BuyQuote::toDouble(value), expected) << value.toVariant().toString().toStdString();
}

TEST(PaymentMethod, TitleAndIconsComeFromTheTableWithTheProvidersAsFallback) {
    struct Case {
        PaymentType type;
        QString title, dark, light;
        bool mono;
    };
    const QString folder = QStringLiteral("assets/new-ui/buy_payment_methods/");
    const Case cases[] = {
        {PaymentType::unknown, QStringLiteral("Given"), QStringLiteral("given.png"), QStringLiteral("given.png"),
         false},
        {PaymentType::googlePay, QStringLiteral("Google Pay"), folder + QStringLiteral("google_pay.svg"),
         QStringLiteral("given.png"), false},
        {PaymentType::paypal, QStringLiteral("PayPal"), folder + QStringLiteral("paypal.svg"),
         QStringLiteral("given.png"), false},
        {PaymentType::bankTransfer, QStringLiteral("Bank Transfer"), folder + QStringLiteral("bank_transfer.svg"),
         QStringLiteral("assets/images/bank_light.svg"), true},
        {PaymentType::yellowCardBankTransfer, QStringLiteral("Yellow Card Bank Transfer"),
         folder + QStringLiteral("debit_card.svg"), folder + QStringLiteral("debit_card.svg"), true},
        {PaymentType::revolutPay, QStringLiteral("Revolut Pay"), QStringLiteral("assets/images/revolut_dark.svg"),
         QStringLiteral("assets/images/revolut_light.svg"), false},
        {PaymentType::sepa, QStringLiteral("SEPA"), QStringLiteral("given.png"), QStringLiteral("given.png"), false},
    };
    for (const Case& c : cases) {
        const PaymentMethod method =
            PaymentMethod::make(c.type, QStringLiteral("Given"), QStringLiteral("given.png"), QStringLiteral("id"));
        EXPECT_EQ(method.title, c.title) << paymentTypeName(c.type).toStdString();
        EXPECT_EQ(method.darkIconPath, c.dark) << paymentTypeName(c.type).toStdString();
        EXPECT_EQ(method.lightIconPath, c.light) << paymentTypeName(c.type).toStdString();
        EXPECT_EQ(method.isMonochrome, c.mono) << paymentTypeName(c.type).toStdString();
        EXPECT_EQ(method.givenTitle, QStringLiteral("Given"));
        EXPECT_EQ(method.customPaymentMethodType, QStringLiteral("id"));
    }
    const PaymentMethod all = PaymentMethod::all();
    EXPECT_EQ(all.title, QStringLiteral("All Payment Methods"));
    EXPECT_EQ(all.darkIconPath, folder + QStringLiteral("all_methods.svg"));
    EXPECT_EQ(all.lightIconPath, QStringLiteral("assets/images/usd_round_light.svg"));
    EXPECT_TRUE(all.isMonochrome);
    EXPECT_EQ(paymentTypeText(PaymentType::Khipu), QStringLiteral("PaymentType.Khipu"));
}

TEST(PaymentMethod, ProviderIdsMapInAnyCase) {
    const std::pair<std::optional<QString>, std::optional<PaymentType>> cases[] = {
        {QStringLiteral("SEPA_INSTANT"), PaymentType::sepaInstant},
        {QStringLiteral("yellow_card_bank_transfer"), PaymentType::bankTransfer},
        {QStringLiteral("Bank"), PaymentType::bankTransfer},
        {QStringLiteral("credit_debit_card"), PaymentType::creditCard},
        {QStringLiteral("iach"), PaymentType::achInstant},
        {QStringLiteral("za_bank_transfer"), PaymentType::zaloBankTransfer},
        {QStringLiteral("khipu"), PaymentType::Khipu},
        {QStringLiteral("palomabanktransfer"), PaymentType::palomaBanktTansfer},
        {QStringLiteral("pix"), PaymentType::pixPay},
        {QStringLiteral("gbp_open_banking_payment"), std::nullopt},
        {QString(), std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto& [id, type] : cases)
        EXPECT_EQ(PaymentMethod::getPaymentTypeId(id), type) << id.value_or(QStringLiteral("(none)")).toStdString();
}

TEST(TradePairs, BuildersKeepTheTableOrdersLessTheLeftOut) {
    const auto& currencies = CryptoCurrency::all();
    const auto& fiats = FiatCurrency::all();
    const auto fiatToCrypto = supportedFiatToCryptoPairs({}, {});
    ASSERT_EQ(fiatToCrypto.size(), currencies.size() * std::size_t(fiats.size()));
    for (std::size_t i = 0; i < currencies.size(); ++i) {
        EXPECT_EQ(fiatToCrypto[i].first, fiats.front());
        EXPECT_EQ(fiatToCrypto[i].second, currencies[i]);
    }
    EXPECT_EQ(fiatToCrypto[currencies.size()].first, fiats.at(1));
    const auto cryptoToFiat = supportedCryptoToFiatPairs({}, {});
    ASSERT_EQ(cryptoToFiat.size(), fiatToCrypto.size());
    EXPECT_EQ(cryptoToFiat[1].first, currencies.front());
    EXPECT_EQ(cryptoToFiat[1].second, fiats.at(1));

    const FiatCurrency& eur = FiatCurrency::deserialize(QStringLiteral("EUR"));
    const SupportedPairs served({btc()}, {&eur});
    EXPECT_EQ(served.fiatToCrypto().size(), (currencies.size() - 1) * std::size_t(fiats.size() - 1));
    EXPECT_EQ(served.cryptoToFiat().size(), served.fiatToCrypto().size());
    for (const auto& pair : served.cryptoToFiat()) {
        EXPECT_NE(pair.first, btc());
        EXPECT_NE(pair.second, &eur);
    }
    EXPECT_FALSE(served.contains(*btc(), FiatCurrency::usd()));
    EXPECT_FALSE(served.contains(*CryptoCurrency::deserialize(currency_raw::eth), eur));
    EXPECT_TRUE(served.contains(*CryptoCurrency::deserialize(currency_raw::eth), FiatCurrency::usd()));
}

// A wallet's token is served when the table has its symbol on its network, and only there.
TEST(TradePairs, TokensMatchByTheirSymbolAndNetwork) {
    const SupportedPairs served({}, {});
    const auto token = [](QString symbol, std::optional<QString> tag) {
        Erc20Token::Args args;
        args.contractAddress = QStringLiteral("0xdac17f958d2ee523a2206206994597c13d831ec7");
        args.decimal = 6;
        args.name = QStringLiteral("Tether");
        args.symbol = std::move(symbol);
        args.tag = std::move(tag);
        return std::make_shared<Erc20Token>(std::move(args));
    };
    const FiatCurrency& usd = FiatCurrency::usd();
    EXPECT_TRUE(served.contains(*token(QStringLiteral("USDT"), QStringLiteral("ETH")), usd));
    EXPECT_FALSE(served.contains(*token(QStringLiteral("USDT"), QStringLiteral("BASE")), usd));
    EXPECT_FALSE(served.contains(*token(QStringLiteral("NOTINTABLE"), QStringLiteral("ETH")), usd));

    const SupportedPairs withoutUsdtOnEthereum({CryptoCurrency::deserialize(currency_raw::usdterc20)}, {});
    EXPECT_FALSE(withoutUsdtOnEthereum.contains(*token(QStringLiteral("USDT"), QStringLiteral("ETH")), usd));
    EXPECT_TRUE(withoutUsdtOnEthereum.contains(*CryptoCurrency::deserialize(currency_raw::usdttrc20), usd));
}

TEST(TradePairs, AKindsListsAreBuiltOncePerProcess) {
    const auto first = SupportedPairs::shared(QStringLiteral("test-kind"), {btc()}, {});
    const auto second = SupportedPairs::shared(QStringLiteral("test-kind"), {}, {});
    EXPECT_EQ(first, second);
    EXPECT_FALSE(second->contains(*btc(), FiatCurrency::usd()));
    EXPECT_NE(SupportedPairs::shared(QStringLiteral("other-kind"), {}, {}), first);
}

TEST(ProviderKinds, ListsTextsAndLookUpByKind) {
    EXPECT_EQ(ProvidersHelper::getAvailableBuyProviderTypes(),
              (std::vector<ProviderType>{ProviderType::robinhood, ProviderType::dfx, ProviderType::onramper,
                                         ProviderType::moonpay, ProviderType::kriptonim}));
    EXPECT_EQ(ProvidersHelper::getAvailableSellProviderTypes(),
              (std::vector<ProviderType>{ProviderType::dfx, ProviderType::onramper, ProviderType::moonpay,
                                         ProviderType::kriptonim}));
    EXPECT_EQ(providerTypeText(ProviderType::kriptonim), QStringLiteral("ProviderType.kriptonim"));

    // Meld is in neither list and is still made by kind, anew at every look-up.
    ServiceRegistry registry;
    registry.registerFactory<BuyProvider>(
        [] { return std::make_shared<TitledProvider>(QStringLiteral("Meld"), true); },
        providerTypeName(ProviderType::meld));
    const auto first = ProvidersHelper::getProviderByType(registry, ProviderType::meld);
    const auto second = ProvidersHelper::getProviderByType(registry, ProviderType::meld);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->title(), QStringLiteral("Meld"));
    EXPECT_NE(first, second);
    EXPECT_THROW(ProvidersHelper::getProviderByType(registry, ProviderType::dfx), ServiceRegistryException);
}

TEST(BuyExceptions, TextForms) {
    EXPECT_EQ(BuyException(QString(), QStringLiteral("Order not found")).message(),
              QStringLiteral(": Order not found"));
    EXPECT_EQ(OnramperSignatureException(QStringLiteral("bad")).message(),
              QStringLiteral("OnramperSignatureException: bad"));
}

} // namespace
} // namespace qv
