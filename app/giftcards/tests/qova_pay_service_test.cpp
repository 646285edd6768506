#include "giftcards/qova_pay_service.h"

#include "qova_pay_test_support.h"
#include "qstring_printer.h"
#include "secrets/secure_storage_key.h"

#include <securestore/memory_secure_store.h>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::failureOf;
using test::FakeQovaPay;
using test::FakeRampService;
using test::runTask;

namespace Key = SecureStorageKey;

class QovaPayServiceTest : public ::testing::Test {
protected:
    void SetUp() override { fake.apiKey = test::kQovaPayTestKey; }
    // A new service per call, as the registry makes them: only the store is shared.
    QovaPayService service() { return QovaPayService(store, QovaPayApi(test::endpointsOf(fake))); }
    void signIn() {
        runTask(service().logIn(QStringLiteral("Ann@Example.org")));
        runTask(service().verifyEmail(fake.code));
    }
    QMap<QString, QString> entries() const { return store.entries(); }

    FakeQovaPay fake;
    qvsecure::MemorySecureStore store;
};

TEST_F(QovaPayServiceTest, SignInTakesTheEmailThenTheCode) {
    EXPECT_FALSE(runTask(service().getUserEmail()));
    runTask(service().logIn(QStringLiteral("Ann@Example.org")));
    // The e-mail as the service knows it, under both names; no token yet.
    EXPECT_EQ(entries().value(Key::qovaPayEmail), QStringLiteral("ann@example.org"));
    EXPECT_EQ(entries().value(Key::qovaPayUsername), QStringLiteral("ann@example.org"));
    EXPECT_FALSE(runTask(service().isLogged()));

    runTask(service().verifyEmail(fake.code));
    EXPECT_EQ(fake.requests.last().body, "{\"email\":\"ann@example.org\",\"otp\":\"123456\"}");
    EXPECT_EQ(entries().value(Key::qovaPayUserToken), fake.issuedToken);
    EXPECT_TRUE(runTask(service().isLogged()));

    // Asking again while signed in keeps the session.
    runTask(service().logIn(QStringLiteral("bob@example.org")));
    EXPECT_TRUE(runTask(service().isLogged()));
    EXPECT_EQ(runTask(service().getUserEmail()), QStringLiteral("bob@example.org"));
}

TEST_F(QovaPayServiceTest, FailedStepsWriteNothing) {
    EXPECT_FALSE(failureOf<QovaException>(service().verifyEmail(fake.code)).isEmpty());
    EXPECT_TRUE(fake.requests.isEmpty()); // no sign-in asked for: nothing to check the code against

    fake.signInAnswer = FakeRampService::Answer{500, "{}"};
    (void)failureOf<QovaException>(service().logIn(QStringLiteral("ann@example.org")));
    EXPECT_TRUE(entries().isEmpty());

    fake.signInAnswer.reset();
    runTask(service().logIn(QStringLiteral("ann@example.org")));
    const QMap<QString, QString> requested = entries();
    EXPECT_EQ(failureOf<QovaPayResponseException>(service().verifyEmail(QStringLiteral("999999"))),
              QStringLiteral("Invalid code."));
    EXPECT_EQ(entries(), requested);
    EXPECT_FALSE(runTask(service().isLogged()));
}

TEST_F(QovaPayServiceTest, SignOutEndsTheLocalSessionAndTellsTheServiceOnlyWithAnEmail) {
    signIn();
    const qsizetype before = fake.requests.size();
    runTask(service().logout());
    EXPECT_EQ(fake.requests.size(), before);
    EXPECT_FALSE(entries().contains(Key::qovaPayUsername));
    EXPECT_FALSE(entries().contains(Key::qovaPayUserToken));
    EXPECT_EQ(runTask(service().getUserEmail()), QStringLiteral("ann@example.org"));
    EXPECT_FALSE(runTask(service().isLogged()));

    signIn();
    fake.logoutStatus = 500; // the service's failure does not reach the caller
    runTask(service().logout(QString()));
    ASSERT_EQ(fake.requestsTo("/api/accounts/logout").size(), 1);
    EXPECT_EQ(fake.requestsTo("/api/accounts/logout").last().body, "{\"email\":\"\"}");
    EXPECT_FALSE(runTask(service().isLogged()));
}

TEST_F(QovaPayServiceTest, OrdersGoOutWithTheStoredSession) {
    signIn();
    const QovaPayOrder order =
        runTask(service().createOrder(1001, QStringLiteral("25.00"), 1, true, true, true));
    const test::FakeHttpRequest& sent = fake.requestsTo("/api/orders/order").last();
    EXPECT_EQ(sent.headers.value("authorization"), "Token " + fake.issuedToken.toUtf8());
    EXPECT_TRUE(sent.body.contains("\"user_email\":\"ann@example.org\""));
    fake.orders[order.orderId].status = QStringLiteral("complete");
    EXPECT_EQ(runTask(service().findOrderById(order.orderId)).status, QStringLiteral("complete"));
}

TEST_F(QovaPayServiceTest, TheTokenGuard) {
    enum class Call { create, find };
    struct Case {
        const char* name;
        Call call;
        bool signedIn;
        std::optional<QString> storedToken; // replaces the token after sign-in
        std::optional<FakeRampService::Answer> answer;
        bool unauthorized; // else a failure of the service
        bool requestSent;
        bool sessionKept;
    };
    const std::vector<Case> cases = {
        {"no token, create", Call::create, false, std::nullopt, std::nullopt, true, false, false},
        {"no token, find", Call::find, false, std::nullopt, std::nullopt, true, false, false},
        {"empty token", Call::create, true, QString(), std::nullopt, true, false, false},
        {"rejected token, find", Call::find, true, QStringLiteral("stale"), std::nullopt, true, true, false},
        {"rejected token, create", Call::create, true, QStringLiteral("stale"), std::nullopt, true, true,
         false},
        {"server error, create", Call::create, true, std::nullopt, FakeRampService::Answer{500, "{}"}, false,
         true, true},
        {"server error, find", Call::find, true, std::nullopt, FakeRampService::Answer{500, "{}"}, false,
         true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        runTask(store.removeAll());
        fake.requests.clear();
        fake.orderFailure = c.answer;
        if (c.signedIn) {
            signIn();
        } else {
            // A sign-in asked for but never finished: e-mail and user name only.
            runTask(service().logIn(QStringLiteral("ann@example.org")));
        }
        if (c.storedToken)
            runTask(store.write(Key::qovaPayUserToken, *c.storedToken));
        const QMap<QString, QString> before = entries();
        const qsizetype requestsBefore = fake.requests.size();
        QString message;
        if (c.unauthorized) {
            message = c.call == Call::create ? failureOf<QovaPayUnauthorizedException>(service().createOrder(
                                                   1001, QStringLiteral("25"), 1, true, true, true))
                                             : failureOf<QovaPayUnauthorizedException>(
                                                   service().findOrderById(QStringLiteral("QP-1")));
            EXPECT_EQ(message, QStringLiteral("Qova Pay session is no longer valid, please log in again."));
        } else {
            message =
                c.call == Call::create
                    ? failureOf<QovaPayResponseException>(
                          service().createOrder(1001, QStringLiteral("25"), 1, true, true, true))
                    : failureOf<QovaPayResponseException>(service().findOrderById(QStringLiteral("QP-1")));
            EXPECT_FALSE(message.isEmpty());
        }
        EXPECT_EQ(fake.requests.size() > requestsBefore, c.requestSent);
        if (c.sessionKept) {
            EXPECT_EQ(entries(), before);
        } else {
            // Only the local session goes: the e-mail stays for the next sign-in.
            EXPECT_FALSE(entries().contains(Key::qovaPayUsername));
            EXPECT_FALSE(entries().contains(Key::qovaPayUserToken));
            EXPECT_EQ(entries().value(Key::qovaPayEmail), QStringLiteral("ann@example.org"));
            EXPECT_TRUE(fake.requestsTo("/api/accounts/logout").isEmpty());
        }
    }
}

} // namespace
} // namespace qv
