#include "exchange/exchange_errors.h"
#include "exchange/provider_conventions.h"

#include <gtest/gtest.h>

#include <QJsonArray>

#include <type_traits>

namespace qv {
namespace {

using D = ExchangeProviderDescription;

CryptoCurrency::Ptr currency(int raw) {
    return CryptoCurrency::deserialize(raw);
}

TEST(ExchangeErrors, TextsAndFamilies) {
    const TradeNotCreatedException notCreated(D::sideShift(), QStringLiteral("amount too low"));
    const TradeNotFoundException notFound(QStringLiteral("ab12"), D::exolix());
    const RateNotFoundException noRate(currency(currency_raw::btc), currency(currency_raw::xmr),
                                       D::stealthEx(), QStringLiteral("pair closed"));
    const std::vector<std::pair<QString, QString>> cases = {
        {notCreated.message(), QStringLiteral("Trade for SideShift is not created. amount too low")},
        {TradeNotCreatedException(D::letsExchange()).message(),
         QStringLiteral("Trade for LetsExchange is not created. ")},
        {notFound.message(), QStringLiteral("Trade ab12 of Exolix not found. ")},
        {noRate.message(), QStringLiteral("no rate BTC -> XMR at StealthEx, pair closed")},
        {unexpectedHttpStatus(418), QStringLiteral("Unexpected http status: 418")}};
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(text, expected);

    // Callers that pass every answer error on rely on these kinds.
    const ExchangeProviderResponseCodeException code(QStringLiteral("bad"));
    EXPECT_NE(dynamic_cast<const ServerResponseException*>(&code), nullptr);
    EXPECT_NE(dynamic_cast<const ExchangeProviderResponseException*>(&notFound), nullptr);
    EXPECT_NE(dynamic_cast<const ExchangeProviderResponseException*>(&noRate), nullptr);
    EXPECT_FALSE((std::is_base_of_v<ExchangeProviderResponseException, TradeNotCreatedException>));
    EXPECT_FALSE((std::is_base_of_v<ServerResponseException, BadCurrencyPairException>));
    EXPECT_FALSE((std::is_base_of_v<ServerResponseException, CurrencyParseException>));
    const BadCurrencyPairException pair(QStringLiteral("no pair"));
    EXPECT_EQ(pair.toString(), QStringLiteral("no pair"));
}

TEST(ProviderConventions, BodiesKeepTheirMemberOrder) {
    const OrderedJson body = {{QStringLiteral("zeta"), QStringLiteral("a\"b")},
                              {QStringLiteral("alpha"), 1.5},
                              {QStringLiteral("mid"), true},
                              {QStringLiteral("list"), QJsonArray{1, QStringLiteral("x")}},
                              {QStringLiteral("none"), QJsonValue()}};
    EXPECT_EQ(orderedJsonText(body),
              QByteArray(R"({"zeta":"a\"b","alpha":1.5,"mid":true,"list":[1,"x"],"none":null})"));
    EXPECT_EQ(orderedJsonText({}), QByteArray("{}"));
    EXPECT_EQ(orderedJsonMap(body).value(QStringLiteral("zeta")).toString(), QStringLiteral("a\"b"));
}

TEST(ProviderConventions, UrlsKeepTheHostPathAndTheQueryOrder) {
    const QUrl url = serviceUrl(
        QStringLiteral("https://127.0.0.1:8443/base/"), QStringLiteral("/v2/pair"),
        {{QStringLiteral("z"), QStringLiteral("a b")}, {QStringLiteral("a"), QStringLiteral("&=+")}});
    EXPECT_EQ(url.toString(QUrl::FullyEncoded),
              QStringLiteral("https://127.0.0.1:8443/base/v2/pair?z=a%20b&a=%26%3D%2B"));
    // An id from outside stays one segment.
    EXPECT_EQ(
        serviceUrl(QStringLiteral("https://h"), QStringLiteral("/t/") + pathSegment(QStringLiteral("../x?y")))
            .toString(QUrl::FullyEncoded),
        QStringLiteral("https://h/t/..%2Fx%3Fy"));
}

TEST(ProviderConventions, AnswerMembersAreReadByType) {
    const QJsonObject o = answerObject(R"({"t":"x","n":2.5,"b":true,"z":null,"s":"1.25"})");
    EXPECT_EQ(optionalText(o, QStringLiteral("t")), QStringLiteral("x"));
    EXPECT_EQ(optionalText(o, QStringLiteral("z")), std::nullopt);
    EXPECT_EQ(optionalText(o, QStringLiteral("missing")), std::nullopt);
    EXPECT_EQ(optionalNumber(o, QStringLiteral("n")), 2.5);
    EXPECT_EQ(optionalBool(o, QStringLiteral("b")), true);
    EXPECT_EQ(realFromText(optionalText(o, QStringLiteral("s"))), 1.25);
    EXPECT_EQ(realFromText(QStringLiteral("abc")), std::nullopt);
    EXPECT_THROW(optionalText(o, QStringLiteral("n")), ExchangeProviderResponseException);
    EXPECT_THROW(requiredText(o, QStringLiteral("missing")), ExchangeProviderResponseException);
    EXPECT_THROW(optionalNumber(o, QStringLiteral("s")), ExchangeProviderResponseException);
    EXPECT_THROW(optionalBool(o, QStringLiteral("t")), ExchangeProviderResponseException);
    for (const QByteArray& hostile :
         {QByteArray("[1]"), QByteArray("null"), QByteArray("<html>"), QByteArray()})
        EXPECT_THROW(answerObject(hostile), ExchangeProviderResponseException) << hostile.constData();
}

TEST(ProviderConventions, CurrencyNetworkAndAmountTexts) {
    const std::map<QString, QString> table = {{QStringLiteral("ETH"), QStringLiteral("ethereum")}};
    const auto usdtErc20 = currency(currency_raw::usdterc20);
    const auto usdtBsc = currency(currency_raw::usdtbsc);
    EXPECT_EQ(providerCoinCode(*currency(currency_raw::btc)), QStringLiteral("btc"));
    EXPECT_EQ(providerNetworkCode(*currency(currency_raw::btc), table, QStringLiteral("mainnet")),
              QStringLiteral("mainnet"));
    EXPECT_EQ(providerNetworkCode(*usdtErc20, table, QStringLiteral("mainnet")), QStringLiteral("ethereum"));
    EXPECT_EQ(providerNetworkCode(*usdtBsc, table, QStringLiteral("mainnet")), usdtBsc->tag()->toLower());
    EXPECT_EQ(currencyFromServiceCodes(QStringLiteral("usdt"), QStringLiteral("ETH")), usdtErc20);
    EXPECT_EQ(currencyFromServiceCodes(QStringLiteral("nosuchcoin"), std::nullopt), nullptr);
    EXPECT_EQ(amountText(2), QStringLiteral("2.0"));
    EXPECT_EQ(amountText(1e-7), QStringLiteral("1e-7"));
}

TEST(ProviderConventions, NumberTokensTellWholeNumbersFromReals) {
    const QByteArray body = R"({"inner":{"n":7},"s":"\"n\":9","n" : 5,"r":5.0,"e":1e-3,"t":"5"})";
    EXPECT_EQ(topLevelNumberToken(body, QStringLiteral("n")),
              QByteArray("5")); // not the nested or quoted one
    EXPECT_EQ(topLevelNumberToken(body, QStringLiteral("r")), QByteArray("5.0"));
    EXPECT_EQ(topLevelNumberToken(body, QStringLiteral("e")), QByteArray("1e-3"));
    EXPECT_EQ(topLevelNumberToken(body, QStringLiteral("t")), std::nullopt);
    EXPECT_EQ(topLevelNumberToken(body, QStringLiteral("missing")), std::nullopt);
    EXPECT_EQ(tolerantNumber(QJsonValue(QStringLiteral("2.5"))), 2.5);
    EXPECT_EQ(tolerantNumber(QJsonValue(4)), 4.0);
    EXPECT_EQ(tolerantNumber(QJsonValue(true)), std::nullopt);
    EXPECT_EQ(tolerantNumber(QJsonValue(QStringLiteral("x"))), std::nullopt);
}

TEST(ProviderConventions, SecretsNeverLeaveInErrorTexts) {
    const ProviderHttp http({QStringLiteral("k+y/1"), QString()});
    EXPECT_EQ(http.redact(QStringLiteral("GET https://h/x?api_key=k%2By%2F1 failed: k+y/1")),
              QStringLiteral("GET https://h/x?api_key=*** failed: ***"));
    EXPECT_EQ(http.redact(QStringLiteral("plain")), QStringLiteral("plain"));
}

} // namespace
} // namespace qv
