#include "giftcards/qova_pay_api.h"

#include "buy/buy_exceptions.h"
#include "core_services/network_errors.h"
#include "qova_pay_test_support.h"
#include "qstring_printer.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

namespace qv {
namespace {

using test::failureOf;
using test::FakeHttpRequest;
using test::FakeQovaPay;
using test::FakeRampService;
using test::runTask;

class QovaPayApiTest : public ::testing::Test {
protected:
    void SetUp() override {
        fake.apiKey = test::kQovaPayTestKey;
        ::testing::internal::CaptureStdout();
    }
    void TearDown() override {
        // Neither the key nor a token ever reaches the log.
        const std::string logged = m_log + ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(logged.find(test::kQovaPayTestKey.toStdString()), std::string::npos);
        EXPECT_EQ(logged.find(fake.issuedToken.toStdString()), std::string::npos);
    }
    std::string log() {
        m_log += ::testing::internal::GetCapturedStdout();
        ::testing::internal::CaptureStdout();
        return m_log;
    }
    QovaPayApi api(std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
        return QovaPayApi(test::endpointsOf(fake, timeout));
    }
    QByteArray lastQuery() const {
        const QByteArray target = fake.requests.last().target;
        return target.mid(target.indexOf('?') + 1);
    }
    QovaPayOrder newOrder() {
        return runTask(api().createOrder(1001, QStringLiteral("25.00"), 1, QStringLiteral("ann@example.org"),
                                         fake.issuedToken, true, true, true));
    }

    FakeQovaPay fake;
    std::string m_log;
};

TEST_F(QovaPayApiTest, VendorQueriesSendTheCardKindsOnlyWhenOneIsLeftOut) {
    struct Case {
        bool gift, prepaid;
        int page;
        QString search;
        QByteArray query;
    };
    const std::vector<Case> cases = {
        {true, true, 1, {}, "page=1&country_code=DE"},
        {false, true, 1, {}, "page=1&country_code=DE&gift_cards=false&prepaid_cards=true"},
        {true, false, 2, QStringLiteral("thames books"),
         "page=2&country_code=DE&search=thames+books&gift_cards=true&prepaid_cards=false"},
        {true, true, 1, QStringLiteral("a+b&c=d"), "page=1&country_code=DE&search=a%2Bb%26c%3Dd"},
        {true, true, 1, QStringLiteral("caf\u00e9"), "page=1&country_code=DE&search=caf%C3%A9"},
    };
    for (const Case& c : cases) {
        (void)runTask(api().getVendors(QStringLiteral("DE"), c.gift, c.page, c.prepaid, c.search));
        EXPECT_EQ(lastQuery(), c.query);
        EXPECT_EQ(FakeRampService::pathOf(fake.requests.last()), "/api/marketplace/vendors");
    }
    const auto& headers = fake.requests.last().headers;
    EXPECT_EQ(headers.value("accept"), "application/json; charset=UTF-8");
    EXPECT_EQ(headers.value("content-type"), "application/json; charset=UTF-8");
    EXPECT_EQ(headers.value("authorization"), "Api-Key " + test::kQovaPayTestKey.toUtf8());
    // The service's search: the blank arrived as one.
    EXPECT_EQ(
        runTask(api().getVendors(QStringLiteral("GB"), true, 2, true, QStringLiteral("thames books"))).size(),
        1u);
}

TEST_F(QovaPayApiTest, AnEmptyKeyStillSendsTheKeyHeader) {
    fake.apiKey.clear();
    QovaPayEndpoints endpoints = test::endpointsOf(fake);
    endpoints.apiKey.clear();
    const std::vector<QovaPayVendor> vendors =
        runTask(QovaPayApi(endpoints).getVendors(QStringLiteral("DE"), true, 1, true, {}));
    EXPECT_EQ(vendors.size(), 3u);
    // The header went out: the fake's parser drops its trailing blank.
    EXPECT_EQ(fake.requests.last().headers.value("authorization"), "Api-Key");
}

TEST_F(QovaPayApiTest, VendorAnswersAndFailures) {
    const std::vector<QovaPayVendor> first =
        runTask(api().getVendors(QStringLiteral("DE"), true, 1, true, {}));
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(first[1].name, QStringLiteral("Lumen Prepaid"));
    EXPECT_EQ(first[1].card->prepaidRanges.size(), 3u);

    // Past the last page the message carries the service's answer, which ends the catalogue.
    const QString pastTheEnd =
        failureOf<QovaPayResponseException>(api().getVendors(QStringLiteral("DE"), false, 3, true, {}));
    EXPECT_EQ(pastTheEnd,
              QStringLiteral("Failed to fetch vendors: statusCode - 404, queryParams -{page: 3, "
                             "country_code: DE, gift_cards: false, prepaid_cards: true}, response - "
                             "{\"detail\":\"Invalid page.\"}"));
    EXPECT_TRUE(pastTheEnd.contains(QStringLiteral("detail\":\"Invalid page.\"")));

    fake.vendorsAnswer = FakeRampService::Answer{200, "[]"};
    EXPECT_TRUE(runTask(api().getVendors(QStringLiteral("DE"), true, 1, true, {})).empty());
    fake.vendorsAnswer = FakeRampService::Answer{200, "{\"count\":0}"};
    EXPECT_FALSE(
        failureOf<QovaPayTypeError>(api().getVendors(QStringLiteral("DE"), true, 1, true, {})).isEmpty());
    // An answer that names the key does not bring it into the error text.
    fake.vendorsAnswer =
        FakeRampService::Answer{500, "bad key " + test::kQovaPayTestKey.toUtf8(), "text/plain"};
    const QString echoed =
        failureOf<QovaPayResponseException>(api().getVendors(QStringLiteral("DE"), true, 1, true, {}));
    EXPECT_TRUE(echoed.endsWith(QStringLiteral("response - bad key ***"))) << echoed.toStdString();
}

TEST_F(QovaPayApiTest, HostileAnswersFailWithoutHanging) {
    using Hostile = FakeRampService::Hostile;
    struct Case {
        Hostile hostile;
        std::function<bool(const std::exception&)> expected;
    };
    const std::vector<Case> cases = {
        {Hostile::notJson,
         [](const std::exception& e) { return dynamic_cast<const ServerResponseException*>(&e); }},
        {Hostile::otherTypes,
         [](const std::exception& e) { return dynamic_cast<const QovaPayTypeError*>(&e); }},
        {Hostile::missingMembers,
         [](const std::exception& e) { return dynamic_cast<const QovaPayTypeError*>(&e); }},
        {Hostile::huge,
         [](const std::exception& e) { return dynamic_cast<const ResponseTooLargeException*>(&e); }},
        {Hostile::stall, [](const std::exception& e) { return dynamic_cast<const TimeoutException*>(&e); }},
    };
    for (const Case& c : cases) {
        fake.hostile = c.hostile;
        bool failed = false;
        try {
            (void)runTask(
                api(std::chrono::milliseconds(1500)).getVendors(QStringLiteral("DE"), true, 1, true, {}));
        } catch (const std::exception& e) {
            failed = true;
            EXPECT_TRUE(c.expected(e)) << int(c.hostile) << ": " << e.what();
        }
        EXPECT_TRUE(failed) << int(c.hostile);
    }
}

TEST_F(QovaPayApiTest, BodiesAreReadInTheirCharacterSet) {
    struct Case {
        const char* contentType;
        QByteArray body;
        QString text;
    };
    const std::vector<Case> cases = {
        {"application/json", "caf\xc3\xa9", QStringLiteral("caf\u00e9")},
        {"application/json; charset=iso-8859-1", "caf\xe9", QStringLiteral("caf\u00e9")},
        {"application/json; charset=\"UTF-8\"", "caf\xc3\xa9", QStringLiteral("caf\u00e9")},
        // Anything else without a character set is Latin-1.
        {"text/html", "caf\xc3\xa9", QStringLiteral("caf\u00c3\u00a9")},
        {nullptr, "caf\xe9", QStringLiteral("caf\u00e9")},
    };
    for (const Case& c : cases) {
        HttpResponse response;
        if (c.contentType)
            response.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray(c.contentType)));
        response.body = c.body;
        EXPECT_EQ(QovaPayApi::responseText(response), c.text) << (c.contentType ? c.contentType : "none");
    }
    // A whole answer in Latin-1.
    fake.latin1 = true;
    fake.vendorPages[1][0] = [&] {
        QJsonObject vendor = fake.vendorPages[1][0].toObject();
        vendor.insert(QStringLiteral("name"), QStringLiteral("Caf\u00e9 cr\u00e8me"));
        return vendor;
    }();
    EXPECT_EQ(runTask(api().getVendors(QStringLiteral("DE"), true, 1, true, {}))[0].name,
              QStringLiteral("Caf\u00e9 cr\u00e8me"));
}

TEST_F(QovaPayApiTest, SignInAnswersTheServicesEmailAndRewrapsEveryFailure) {
    EXPECT_EQ(runTask(api().authenticateUser(QStringLiteral("Ann@Example.org"))),
              QStringLiteral("ann@example.org"));
    const FakeHttpRequest& sent = fake.requests.last();
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(FakeRampService::pathOf(sent), "/api/accounts/auth");
    EXPECT_EQ(sent.body, "{\"email\":\"Ann@Example.org\"}");
    EXPECT_EQ(sent.headers.value("accept"), "application/json");
    EXPECT_EQ(sent.headers.value("content-type"), "application/json");
    EXPECT_EQ(sent.headers.value("authorization"), "Api-Key " + test::kQovaPayTestKey.toUtf8());

    const QString prefix = QStringLiteral("Failed to authenticate user with error: ");
    struct Case {
        std::optional<FakeRampService::Answer> answer;
        FakeRampService::Hostile hostile;
        QString message; // after the prefix; a leading "~" only requires that start
    };
    const std::vector<Case> cases = {
        {FakeRampService::Answer{500, "{}"}, FakeRampService::Hostile::none,
         QStringLiteral("Unexpected http status: 500")},
        {FakeRampService::Answer{200, "{\"user\":{\"email\":null}}"}, FakeRampService::Hostile::none,
         prefix + QStringLiteral("{\"user\":{\"email\":null}}")},
        {FakeRampService::Answer{200, "{\"detail\":\"no\"}"}, FakeRampService::Hostile::none,
         prefix + QStringLiteral("{\"detail\":\"no\"}")},
        {FakeRampService::Answer{200, "{\"user\":{\"email\":7}}"}, FakeRampService::Hostile::none,
         QStringLiteral("~Type error")},
        {std::nullopt, FakeRampService::Hostile::notJson, QStringLiteral("~Invalid JSON")},
        {std::nullopt, FakeRampService::Hostile::stall, QString()},
    };
    for (const Case& c : cases) {
        fake.signInAnswer = c.answer;
        fake.hostile = c.hostile;
        const QString message = failureOf<BuySellProviderResponseException>(
            api(std::chrono::milliseconds(1500)).authenticateUser(QStringLiteral("ann@example.org")));
        ASSERT_TRUE(message.startsWith(prefix)) << message.toStdString();
        if (c.message.startsWith(QLatin1Char('~'))) {
            EXPECT_TRUE(message.mid(prefix.size()).startsWith(c.message.mid(1))) << message.toStdString();
        } else if (!c.message.isEmpty()) {
            EXPECT_EQ(message.mid(prefix.size()), c.message);
        }
    }
}

TEST_F(QovaPayApiTest, CodeCheckAnswersCredentialsOrTheServicesError) {
    const QovaPayUserCredentials credentials =
        runTask(api().verifyEmail(QStringLiteral("123456"), QStringLiteral("ann@example.org")));
    EXPECT_EQ(credentials.email, QStringLiteral("ann@example.org"));
    EXPECT_EQ(credentials.token, fake.issuedToken);
    EXPECT_EQ(fake.requests.last().body, "{\"email\":\"ann@example.org\",\"otp\":\"123456\"}");
    EXPECT_EQ(FakeRampService::pathOf(fake.requests.last()), "/api/accounts/auth/verify");

    struct Case {
        QString code;
        std::optional<FakeRampService::Answer> answer;
        QString message;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("000000"), std::nullopt, QStringLiteral("Invalid code.")},
        // The error wins over a token beside it.
        {QStringLiteral("123456"),
         FakeRampService::Answer{200, "{\"error\":\"Code expired.\",\"token\":\"t\"}"},
         QStringLiteral("Code expired.")},
        {QStringLiteral("123456"), FakeRampService::Answer{200, "{}"},
         QStringLiteral("E-mail verification failed.")},
        {QStringLiteral("123456"), FakeRampService::Answer{502, "{\"token\":\"t\"}"},
         QStringLiteral("Unexpected http status: 502")},
    };
    for (const Case& c : cases) {
        fake.verifyAnswer = c.answer;
        EXPECT_EQ(
            failureOf<QovaPayResponseException>(api().verifyEmail(c.code, QStringLiteral("ann@example.org"))),
            c.message);
    }
}

TEST_F(QovaPayApiTest, SignOutNeverFails) {
    runTask(api().logoutUser(QStringLiteral("ann@example.org")));
    EXPECT_EQ(fake.requests.last().body, "{\"email\":\"ann@example.org\"}");
    EXPECT_EQ(FakeRampService::pathOf(fake.requests.last()), "/api/accounts/logout");
    fake.logoutStatus = 500;
    EXPECT_NO_THROW(runTask(api().logoutUser(QStringLiteral("ann@example.org"))));
    EXPECT_NE(log().find("Caught exception: Unexpected http status: 500"), std::string::npos);
    fake.hostile = FakeRampService::Hostile::stall;
    EXPECT_NO_THROW(
        runTask(api(std::chrono::milliseconds(1000)).logoutUser(QStringLiteral("ann@example.org"))));
    fake.stopListening();
    EXPECT_NO_THROW(runTask(api().logoutUser(QString())));
}

TEST_F(QovaPayApiTest, OrdersAreCreatedWithTheTokenAndTheConfirmations) {
    const QovaPayOrder order =
        runTask(api().createOrder(1001, QStringLiteral("25.00"), 2, QStringLiteral("ann@example.org"),
                                  fake.issuedToken, true, false, true));
    const FakeHttpRequest& sent = fake.requests.last();
    EXPECT_EQ(sent.body,
              "{\"card_id\":1001,\"price\":\"25.00\",\"quantity\":2,\"user_email\":\"ann@example.org\","
              "\"send_email\":true,\"confirms_no_vpn\":true,\"confirms_voided_refund\":false,"
              "\"confirms_terms_agreed\":true}");
    EXPECT_EQ(sent.headers.value("authorization"), "Token " + fake.issuedToken.toUtf8());
    EXPECT_EQ(sent.headers.value("accept"), "application/json");
    EXPECT_EQ(order.orderId, QStringLiteral("QP-1"));
    EXPECT_EQ(order.quantity, 2);
    EXPECT_EQ(order.status, QStringLiteral("new"));
    EXPECT_EQ(order.externalId, QStringLiteral("ext-QP-1"));
    const auto btc = QovaPayOrder::getPaymentDataFor(QovaPayPaymentMethod::BTC, &order);
    ASSERT_TRUE(btc);
    EXPECT_EQ(btc->address, fake.paymentAddresses.at(QStringLiteral("BTC")));
    EXPECT_EQ(btc->price, QStringLiteral("0.00021000"));
    EXPECT_EQ(QovaPayOrder::getPaymentDataFor(QovaPayPaymentMethod::XMR, &order)->address,
              fake.paymentAddresses.at(QStringLiteral("XMR")));

    // A link that names another amount than the order's price is not paid.
    fake.linkAmount = QStringLiteral("0.021");
    const QovaPayOrder disagreeing = newOrder();
    EXPECT_FALSE(QovaPayOrder::getPaymentDataFor(QovaPayPaymentMethod::BTC, &disagreeing));
    EXPECT_TRUE(QovaPayOrder::getPaymentDataFor(QovaPayPaymentMethod::XMR, &disagreeing));
}

TEST_F(QovaPayApiTest, OrderFailuresCarryTheServicesMessage) {
    EXPECT_EQ(failureOf<QovaPayUnauthorizedException>(
                  api().createOrder(1001, QStringLiteral("25"), 1, QStringLiteral("ann@example.org"),
                                    QStringLiteral("stale"), true, true, true)),
              QStringLiteral("Qova Pay session is no longer valid, please log in again."));
    struct Case {
        FakeRampService::Answer answer;
        QString message;
    };
    const std::vector<Case> cases = {
        {{400, "[\"Card is sold out.\",\"other\"]"}, QStringLiteral("Card is sold out.")},
        {{400, "{\"detail\":\"Price below the minimum.\"}"}, QStringLiteral("Price below the minimum.")},
        {{400, "<html><body>Bad Request</body></html>", "text/html"}, QStringLiteral("Server error 400")},
        {{400, "{\"code\":7}"}, QStringLiteral("{\"code\":7}")},
        {{400, "[]"}, QStringLiteral("[]")},
        {{400, "{\"detail\":null}"}, QStringLiteral("{\"detail\":null}")},
        {{400, "\"Sold out\"", "application/json"}, QStringLiteral("Sold out")},
        // Looks like JSON but is not: the status only.
        {{500, "{oops", "text/plain"}, QStringLiteral("Server error 500")},
        {{400, "  [\"Too many orders.\"]", "text/plain"}, QStringLiteral("Too many orders.")},
        {{400, "{\"detail\":\"no " + fake.issuedToken.toUtf8() + "\"}"}, QStringLiteral("no ***")},
    };
    for (const Case& c : cases) {
        fake.orderFailure = c.answer;
        EXPECT_EQ(failureOf<QovaPayResponseException>(api().createOrder(1001, QStringLiteral("25"), 1,
                                                                        QStringLiteral("ann@example.org"),
                                                                        fake.issuedToken, true, true, true)),
                  c.message)
            << c.answer.body.toStdString();
    }
}

TEST_F(QovaPayApiTest, OrdersAreLookedUpWithTheirCurrentState) {
    const QovaPayOrder made = newOrder();
    fake.orders[made.orderId].status = QStringLiteral("paid");
    const QovaPayOrder found = runTask(api().getOrderById(made.orderId, fake.issuedToken));
    EXPECT_EQ(found.status, QStringLiteral("paid"));
    EXPECT_EQ(FakeRampService::pathOf(fake.requests.last()), "/api/orders/order/" + made.orderId.toUtf8());
    EXPECT_EQ(fake.requests.last().headers.value("authorization"), "Token " + fake.issuedToken.toUtf8());

    EXPECT_EQ(
        failureOf<QovaPayUnauthorizedException>(api().getOrderById(made.orderId, QStringLiteral("stale"))),
        QStringLiteral("Qova Pay session is no longer valid, please log in again."));
    EXPECT_EQ(
        failureOf<QovaPayResponseException>(api().getOrderById(QStringLiteral("QP-404"), fake.issuedToken)),
        QStringLiteral("Unexpected http status: 404"));
    // An id cannot reach another path.
    (void)failureOf<QovaPayResponseException>(api().getOrderById(QStringLiteral("../x?y"), fake.issuedToken));
    EXPECT_EQ(FakeRampService::pathOf(fake.requests.last()), "/api/orders/order/..%2Fx%3Fy");
}

} // namespace
} // namespace qv
