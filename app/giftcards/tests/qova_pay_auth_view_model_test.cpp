#include "giftcards/qova_pay_auth_view_model.h"

#include "qova_pay_test_support.h"
#include "qstring_printer.h"
#include "secrets/secure_storage_key.h"

#include <securestore/memory_secure_store.h>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <vector>

namespace qv {

// Readable states in failure messages.
void PrintTo(const QovaPayUserVerificationState& s, std::ostream* os) {
    *os << "user(" << int(s.kind) << ", " << s.error.toStdString() << ")";
}
void PrintTo(const QovaPayOtpState& s, std::ostream* os) {
    *os << "otp(" << int(s.kind) << ", " << s.error.toStdString() << ")";
}

namespace {

using test::FakeQovaPay;
using test::FakeRampService;
using test::runTask;
using UserKind = QovaPayUserVerificationState::Kind;
using OtpKind = QovaPayOtpState::Kind;

class QovaPayAuthViewModelTest : public ::testing::Test {
protected:
    void SetUp() override { fake.apiKey = test::kQovaPayTestKey; }

    // A new view model over a new service, as each page gets one: only the store is shared.
    std::shared_ptr<QovaPayAuthViewModel> viewModel() {
        return std::make_shared<QovaPayAuthViewModel>(
            std::make_shared<QovaPayService>(store, QovaPayApi(test::endpointsOf(fake))));
    }

    // Every state the view model passes through while the task runs (tasks start when called).
    template <class State>
    std::vector<State> statesDuring(reactive::Observable<State>& observable,
                                    const std::function<QCoro::Task<>()>& start) {
        std::vector<State> seen;
        const reactive::Disposer watching =
            reactive::reaction([&] { return observable.get(); }, [&](const State& s) { seen.push_back(s); });
        runTask(start());
        return seen;
    }

    FakeQovaPay fake;
    qvsecure::MemorySecureStore store;
};

TEST_F(QovaPayAuthViewModelTest, StartsWithNothingAskedAndTheCodeNotSendable) {
    const auto model = viewModel();
    EXPECT_EQ(model->userVerificationState.get(), QovaPayUserVerificationState::initial());
    EXPECT_EQ(model->otpState.get(), QovaPayOtpState::sendDisabled());
    EXPECT_TRUE(model->email.get().isEmpty());
    EXPECT_TRUE(model->otp.get().isEmpty());
}

TEST_F(QovaPayAuthViewModelTest, SignInRequestLoadsThenSucceedsOrCarriesTheRefusal) {
    const auto model = viewModel();
    EXPECT_EQ(
        statesDuring(model->userVerificationState,
                     [&] { return model->logIn(QStringLiteral("ann@example.org")); }),
        (std::vector{QovaPayUserVerificationState::loading(), QovaPayUserVerificationState::success()}));
    EXPECT_EQ(store.entries().value(SecureStorageKey::qovaPayEmail), QStringLiteral("ann@example.org"));

    // A refused address: the failure's own text reaches the state, and nothing new is stored.
    const auto stored = store.entries();
    fake.signInAnswer = FakeRampService::Answer{400, R"({"detail":"Enter a valid email address."})"};
    const auto refused =
        statesDuring(model->userVerificationState, [&] { return model->logIn(QStringLiteral("x@y.zz")); });
    ASSERT_EQ(refused.size(), 2u);
    EXPECT_EQ(refused[0], QovaPayUserVerificationState::loading());
    EXPECT_EQ(refused[1].kind, UserKind::failure);
    EXPECT_TRUE(refused[1].error.startsWith(QStringLiteral("Failed to authenticate user with error: ")))
        << refused[1].error.toStdString();
    EXPECT_EQ(store.entries(), stored);

    // A later request goes back through loading.
    fake.signInAnswer.reset();
    EXPECT_EQ(
        statesDuring(model->userVerificationState,
                     [&] { return model->logIn(QStringLiteral("ann@example.org")); }),
        (std::vector{QovaPayUserVerificationState::loading(), QovaPayUserVerificationState::success()}));
}

TEST_F(QovaPayAuthViewModelTest, CodeCheckAcceptsTheRightCodeAndReadsTheSameForEveryFailure) {
    const auto failed = QovaPayOtpState::failure(QStringLiteral("Invalid OTP. Try again"));
    const std::vector validatingThen = [](QovaPayOtpState end) {
        return std::vector{QovaPayOtpState::validating(), std::move(end)};
    }(failed);

    // No sign-in asked for yet: the service refuses before any request, and the user reads the same.
    {
        const auto model = viewModel();
        EXPECT_EQ(statesDuring(model->otpState, [&] { return model->verifyEmail(fake.code); }),
                  validatingThen);
    }
    EXPECT_TRUE(fake.requests.isEmpty());

    runTask(viewModel()->logIn(QStringLiteral("ann@example.org")));
    // The code page has a view model of its own: the session in the store is what joins the two.
    const auto codePage = viewModel();
    EXPECT_EQ(
        statesDuring(codePage->otpState, [&] { return codePage->verifyEmail(QStringLiteral("999999")); }),
        validatingThen);
    fake.verifyAnswer = FakeRampService::Answer{500, "<html>down</html>", "text/html"};
    EXPECT_EQ(statesDuring(codePage->otpState, [&] { return codePage->verifyEmail(fake.code); }),
              validatingThen);
    EXPECT_FALSE(store.entries().contains(SecureStorageKey::qovaPayUserToken));

    fake.verifyAnswer.reset();
    EXPECT_EQ(statesDuring(codePage->otpState, [&] { return codePage->verifyEmail(fake.code); }),
              (std::vector{QovaPayOtpState::validating(), QovaPayOtpState::success()}));
    EXPECT_EQ(store.entries().value(SecureStorageKey::qovaPayUserToken), fake.issuedToken);
}

TEST_F(QovaPayAuthViewModelTest, CodeBecomesSendableAtSixCharacters) {
    struct Case {
        const char* text;
        OtpKind expected;
    };
    const Case cases[] = {
        {"", OtpKind::sendDisabled},      {"1", OtpKind::sendDisabled},      {"12345", OtpKind::sendDisabled},
        {"123456", OtpKind::sendEnabled}, {"1234567", OtpKind::sendEnabled}, {"12.4,6", OtpKind::sendEnabled},
        {"12345", OtpKind::sendDisabled},
    };
    const auto model = viewModel();
    for (const Case& c : cases) {
        model->otpChanged(QString::fromUtf8(c.text));
        EXPECT_EQ(model->otp.get(), QString::fromUtf8(c.text));
        EXPECT_EQ(model->otpState.get().kind, c.expected) << c.text;
    }
    // Typing ends a failure or a check in progress.
    for (const QovaPayOtpState& before : {QovaPayOtpState::failure(QStringLiteral("Invalid OTP. Try again")),
                                          QovaPayOtpState::validating()}) {
        model->otpState.set(before);
        model->otpChanged(QStringLiteral("65432"));
        EXPECT_EQ(model->otpState.get(), QovaPayOtpState::sendDisabled());
        model->otpState.set(before);
        model->otpChanged(QStringLiteral("654321"));
        EXPECT_EQ(model->otpState.get(), QovaPayOtpState::sendEnabled());
    }
}

TEST_F(QovaPayAuthViewModelTest, EmailCheckWantsThreeCharactersAfterTheAtSign) {
    struct Case {
        const char* text;
        bool valid;
    };
    const Case cases[] = {
        {"", false},
        {"ann", false},
        {"@example.org", false}, // nothing before the at sign
        {"ann@", false},
        {"ann@e", false},  // one character after it
        {"ann@ex", false}, // two
        {"ann@exa", true}, // three suffice, no dot needed
        {"ann@e.o", true},
        {"ann@example.org", true},
        {"ann@e@o", true},                  // the middle character may be anything, even an at sign
        {"ann@@xy", false},                 // but not right after the first one
        {"ann@ex@", false},                 // nor the last
        {"ann@example.org trailing", true}, // anchored at the start only
        {" ann@exa", true},
    };
    for (const Case& c : cases) {
        const std::optional<QString> error = QovaPayAuthViewModel::validateEmail(QString::fromUtf8(c.text));
        EXPECT_EQ(!error.has_value(), c.valid) << c.text;
        if (error) {
            EXPECT_EQ(*error, QStringLiteral("Invalid email address")) << c.text;
        }
    }
}

} // namespace
} // namespace qv
