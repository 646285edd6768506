#include "buy/meld/meld_buy_provider.h"

#include "qstring_printer.h"
#include "ramps/fake_meld.h"
#include "ramps/recording_launch.h"
#include "run_task.h"
#include "settings/fiat_currency.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qv {
namespace {

using test::FakeMeld;
using test::FakeRampService;
using test::runTask;

const QString kKey = QStringLiteral("meld-key-0451");
const QString kPage = QStringLiteral("https://meld.test");

CryptoCurrency::Ptr c(int raw) {
    return CryptoCurrency::deserialize(raw);
}

const FiatCurrency* fiat(const char* code) {
    return FiatCurrency::tryDeserialize(QString::fromLatin1(code));
}

class MeldTest : public ::testing::Test {
protected:
    void SetUp() override {
        fake.apiKey = kKey;
        fake.methods = {FakeMeld::method(QStringLiteral("CREDIT_DEBIT_CARD"), QStringLiteral("Card"),
                                         QStringLiteral("https://logos.meld.test/card-dark.png")),
                        FakeMeld::method(QStringLiteral("APPLE_PAY"), QStringLiteral("Apple Pay"),
                                         QStringLiteral("https://logos.meld.test/apple-dark.png"))};
    }
    std::shared_ptr<MeldBuyProvider> provider(std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
        BuyProviderContext context;
        context.endpoints.meldApiHost = fake.url();
        context.endpoints.meldHostedPageHost = kPage;
        context.endpoints.meldApiKey = kKey;
        context.endpoints.meldPublicKey = QStringLiteral("pk_live_7f3a");
        context.endpoints.requestTimeout = timeout;
        context.linkOpener = browser.opener();
        context.ui = page.ui();
        return std::make_shared<MeldBuyProvider>(std::move(context));
    }
    std::optional<BuyProvider::Quotes> quote(MeldBuyProvider& p, std::optional<PaymentType> type,
                                             double amount = 100, bool isBuyAction = true) {
        return runTask(
            p.fetchQuote(c(currency_raw::btc), fiat("USD"), amount, isBuyAction, type, std::nullopt));
    }
    std::vector<PaymentMethod> methods(MeldBuyProvider& p) {
        return runTask(p.getAvailablePaymentTypes(QStringLiteral("EUR"), c(currency_raw::btc), true));
    }

    FakeMeld fake;
    test::RecordingBrowser browser;
    test::RecordingLaunchUi page;
};

TEST_F(MeldTest, QuoteRequestsPayFromTheSourceCurrency) {
    const auto p = provider();
    const std::optional<BuyProvider::Quotes> bought = quote(*p, PaymentType::debitCard);
    quote(*p, PaymentType::creditCard, 0.5, false);
    quote(*p, PaymentType::all);

    ASSERT_EQ(fake.requests.size(), 3);
    for (const auto& request : fake.requests) {
        EXPECT_EQ(request.method, QByteArray("POST"));
        EXPECT_EQ(request.target, QByteArray("/payments/crypto/quote"));
        EXPECT_EQ(request.headers.value("authorization"), kKey.toUtf8());
        EXPECT_EQ(request.headers.value("meld-version"), QByteArray("2023-12-19"));
        EXPECT_EQ(request.headers.value("accept"), QByteArray("application/json"));
        EXPECT_EQ(request.headers.value("content-type"), QByteArray("application/json"));
    }
    // A purchase pays fiat for crypto, a sale crypto for fiat; the amount is of the source.
    EXPECT_EQ(fake.requests[0].body, QByteArray(R"({"countryCode":null,"destinationCurrencyCode":"BTC",)"
                                                R"("sourceAmount":100.0,"sourceCurrencyCode":"USD",)"
                                                R"("paymentMethod":"debitCard"})"));
    EXPECT_EQ(fake.requests[1].body, QByteArray(R"({"countryCode":null,"destinationCurrencyCode":"USD",)"
                                                R"("sourceAmount":0.5,"sourceCurrencyCode":"BTC",)"
                                                R"("paymentMethod":"CREDIT_DEBIT_CARD"})"));
    EXPECT_EQ(fake.requests[2].body, QByteArray(R"({"countryCode":null,"destinationCurrencyCode":"BTC",)"
                                                R"("sourceAmount":100.0,"sourceCurrencyCode":"USD"})"));

    ASSERT_TRUE(bought);
    ASSERT_EQ(bought->size(), 1u);
    const BuyQuote& q = *bought->front();
    EXPECT_DOUBLE_EQ(q.rate(), 64000.5);
    EXPECT_DOUBLE_EQ(q.feeAmount(), 3.25);
    EXPECT_DOUBLE_EQ(q.networkFee(), 0.75);
    EXPECT_DOUBLE_EQ(q.transactionFee(), 2.5);
    EXPECT_DOUBLE_EQ(q.payout(), 0.0015);
    EXPECT_DOUBLE_EQ(*q.limits().min, 0);
    EXPECT_TRUE(std::isinf(*q.limits().max));
    EXPECT_EQ(q.paymentType(), PaymentType::applePay); // "apple_pay" read in upper case
    EXPECT_TRUE(q.isBuyAction());
    EXPECT_EQ(q.provider(), p);
    // An aggregator's quote without a ramp: no title, the provider's logo.
    EXPECT_EQ(q.title(), QString());
    EXPECT_EQ(q.darkIconPath(), QStringLiteral("assets/images/meld_logo.svg"));
    EXPECT_EQ(&q.fiatCurrency(), fiat("USD"));
    EXPECT_EQ(q.cryptoCurrency(), c(currency_raw::btc));
}

TEST_F(MeldTest, PaymentTypeTexts) {
    const std::pair<PaymentType, std::optional<QString>> sent[] = {
        {PaymentType::creditCard, QStringLiteral("CREDIT_DEBIT_CARD")},
        {PaymentType::achInstant, QStringLiteral("INSTANT_ACH")},
        {PaymentType::zaloBankTransfer, QStringLiteral("ZA_BANK_TRANSFER")},
        {PaymentType::Khipu, QStringLiteral("KHIPU")},
        {PaymentType::debitCard, QStringLiteral("debitCard")},
        {PaymentType::bankTransfer, QStringLiteral("bankTransfer")},
        {PaymentType::paypal, QStringLiteral("paypal")},
        {PaymentType::all, std::nullopt},
    };
    for (const auto& [type, text] : sent)
        EXPECT_EQ(meldPaymentMethodText(type), text) << paymentTypeName(type).toStdString();

    const std::pair<std::optional<QString>, PaymentType> read[] = {
        {QStringLiteral("apple_pay"), PaymentType::applePay},
        {QStringLiteral("Sepa_Instant"), PaymentType::sepaInstant},
        {QStringLiteral("ZALOPAY"), PaymentType::zaloPay},
        {QStringLiteral("BANK_TRANSFER"), PaymentType::all},
        {QStringLiteral("debitCard"), PaymentType::all},
        {std::nullopt, PaymentType::all},
    };
    for (const auto& [text, type] : read)
        EXPECT_EQ(meldPaymentTypeByString(text), type) << text.value_or(QStringLiteral("none")).toStdString();

    fake.quote.insert(QStringLiteral("paymentMethodType"), QStringLiteral("BANK_TRANSFER"));
    const auto p = provider();
    EXPECT_EQ(quote(*p, std::nullopt)->front()->paymentType(), PaymentType::all);
}

TEST_F(MeldTest, MissingNumbersCountAsZero) {
    fake.quote = {{QStringLiteral("quotes"), QJsonArray{QJsonObject{{QStringLiteral("payout"), 0.002}}}}};
    const auto p = provider();
    const std::optional<BuyProvider::Quotes> quotes = quote(*p, std::nullopt);
    ASSERT_TRUE(quotes);
    EXPECT_DOUBLE_EQ(quotes->front()->rate(), 0);
    EXPECT_DOUBLE_EQ(quotes->front()->feeAmount(), 0);
    EXPECT_DOUBLE_EQ(quotes->front()->payout(), 0.002);
    EXPECT_EQ(quotes->front()->paymentType(), PaymentType::all);
    EXPECT_EQ(quotes->front()->topLeftSubTitle(), QString());
}

TEST_F(MeldTest, PaymentMethodsOfTheFiatCurrency) {
    QJsonObject bare{{QStringLiteral("paymentMethod"), QStringLiteral("blik")},
                     {QStringLiteral("logos"), QJsonObject{}}};
    fake.methods.append(bare);
    const auto p = provider();
    const std::vector<PaymentMethod> listed = methods(*p);

    ASSERT_EQ(fake.requests.size(), 1);
    EXPECT_EQ(fake.requests[0].method, QByteArray("GET"));
    EXPECT_EQ(fake.requests[0].target,
              QByteArray("/service-providers/properties/payment-methods"
                         "?fiatCurrencies=EUR&statuses=LIVE%2CRECENTLY_ADDED%2CBUILDING"));
    EXPECT_EQ(fake.requests[0].headers.value("meld-version"), QByteArray("2023-12-19"));
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[0], PaymentMethod::make(PaymentType::creditCard, QStringLiteral("Card"),
                                             QStringLiteral("https://logos.meld.test/card-dark.png")));
    EXPECT_EQ(listed[1], PaymentMethod::make(PaymentType::applePay, QStringLiteral("Apple Pay"),
                                             QStringLiteral("https://logos.meld.test/apple-dark.png")));
    EXPECT_EQ(listed[2],
              PaymentMethod::make(PaymentType::unknown, QStringLiteral("Unknown"),
                                  QStringLiteral("assets/new-ui/buy_payment_methods/debit_card.svg")));
    EXPECT_EQ(listed[2].title, QStringLiteral("Unknown"));

    // One method without logos, and none of the list is offered.
    bare.remove(QStringLiteral("logos"));
    fake.methods.append(bare);
    EXPECT_TRUE(methods(*p).empty());
}

TEST_F(MeldTest, FailuresGiveNothing) {
    const auto p = provider(std::chrono::milliseconds(500));
    const auto nothing = [&](const char* what) {
        SCOPED_TRACE(what);
        EXPECT_FALSE(quote(*p, PaymentType::creditCard));
        EXPECT_TRUE(methods(*p).empty());
    };
    for (const auto hostile : {FakeRampService::Hostile::notJson, FakeRampService::Hostile::otherTypes,
                               FakeRampService::Hostile::missingMembers, FakeRampService::Hostile::huge,
                               FakeRampService::Hostile::stall}) {
        fake.hostile = hostile;
        nothing("hostile");
    }
    fake.hostile = FakeRampService::Hostile::none;
    fake.forcedStatus = 201;
    nothing("status 201");
    fake.forcedStatus.reset();
    fake.apiKey = QStringLiteral("another key");
    nothing("refused");
    fake.apiKey = kKey;

    const QJsonArray malformed[] = {
        {},
        {QStringLiteral("quote")},
        {QJsonObject{{QStringLiteral("exchangeRate"), QStringLiteral("many")}}},
    };
    for (const QJsonArray& quotes : malformed) {
        fake.quote.insert(QStringLiteral("quotes"), quotes);
        EXPECT_FALSE(quote(*p, std::nullopt));
    }
    fake.methods = {QStringLiteral("card")};
    EXPECT_TRUE(methods(*p).empty());
}

TEST_F(MeldTest, LaunchOpensTheHostedPage) {
    const auto p = provider();
    const std::shared_ptr<BuyQuote> bought = quote(*p, std::nullopt)->front();
    const std::shared_ptr<BuyQuote> sold = quote(*p, std::nullopt, 0.25, false)->front();
    runTask(p->launchProvider(nullptr, QStringLiteral("bc1qbuyer"), true, bought, 150));
    runTask(p->launchProvider(nullptr, QStringLiteral("bc1qseller"), false, sold, 0.25));

    ASSERT_EQ(browser.opened.size(), 2);
    EXPECT_EQ(browser.opened[0].toEncoded(),
              QByteArray("https://meld.test?publicKey=pk_live_7f3a&countryCode&sourceAmount=150.0"
                         "&sourceCurrencyCode=USD&destinationCurrencyCode=BTC&walletAddress=bc1qbuyer"
                         "&transactionType=BUY"));
    EXPECT_EQ(browser.opened[1].toEncoded(),
              QByteArray("https://meld.test?publicKey=pk_live_7f3a&countryCode&sourceAmount=0.25"
                         "&sourceCurrencyCode=USD&destinationCurrencyCode=BTC&walletAddress=bc1qseller"
                         "&transactionType=SELL"));
    EXPECT_TRUE(page.alerts.isEmpty());

    browser.opens = false;
    EXPECT_NO_THROW(runTask(p->launchProvider(nullptr, QStringLiteral("bc1qbuyer"), true, bought, 150)));
    ASSERT_EQ(page.alerts.size(), 1);
    EXPECT_EQ(page.alerts[0].title, QStringLiteral("Meld"));
    EXPECT_EQ(page.alerts[0].message,
              QStringLiteral("Provider currently unavailable.: Could not launch URL"));
}

} // namespace
} // namespace qv
