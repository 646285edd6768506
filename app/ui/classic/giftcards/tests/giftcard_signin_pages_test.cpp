#include "ui/classic/giftcards/giftcard_routes.h"
#include "ui/classic/giftcards/qova_pay_verify_otp_page.h"
#include "ui/classic/giftcards/qova_pay_welcome_page.h"

#include "giftcards/fake_qova_pay.h"
#include "giftcards/qova_pay_auth_view_model.h"
#include "secrets/secure_storage_key.h"
#include "ui/classic/auth/page_navigation.h"
#include "ui/classic/kit/base_text_form_field.h"
#include "ui/classic/kit/buttons.h"
#include "ui/classic/routing/navigator.h"

#include "alert_language_test_support.h"
#include "kit_themed_test.h"
#include "page_test_support.h"
#include "run_task.h"
#include "wait_until.h"

#include <securestore/memory_secure_store.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "l10n_pseudo_table.h"
#include "l10n_pseudo_walk.h"

#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <optional>
#include <vector>

namespace qv {
namespace {

using test::FakeQovaPay;
using test::FakeRampService;
using test::waitUntil;

const QString kAppKey = QStringLiteral("qp-app-key-ui-3");
const QString kWelcome = QStringLiteral("/qova_pay_welcome_page");
const QString kCodePage = QStringLiteral("/qova_pay_verify_otp_page");

class GiftCardSignInPagesTest : public test::ThemedTest {
protected:
    void SetUp() override {
        ThemedTest::SetUp();
        fake.apiKey = kAppKey;
        registry.registerFactory<QovaPayService>([this] {
            QovaPayEndpoints endpoints;
            endpoints.host = fake.url();
            endpoints.apiKey = kAppKey;
            endpoints.requestTimeout = std::chrono::seconds(20);
            return std::make_shared<QovaPayService>(store, QovaPayApi(endpoints));
        });
        RegistrySetup setup(registry);
        giftCardPagesModule().registerServices(setup);
        std::vector<RouteEntry> routes = giftCardRoutes();
        routes.push_back(test::blankPageRoute(QStringLiteral("/opener")));
        table = std::make_unique<RouteTable>(registry, std::move(routes));
        navigator = new Navigator([this](const RouteSettings& s) { return table->createRoute(s); });
        window.setCentralWidget(navigator);
        window.resize(420, 800);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        navigator->pushNamed(QStringLiteral("/opener"));
    }

    void TearDown() override { test::closeWindowAndDialogs(window); }

    // Opens the welcome page as the catalogue does, noting what it hands back.
    QovaPayWelcomePage* openWelcome() {
        // The result lives as long as the wait: a page still open when the test ends answers after it.
        auto waiting = [](Navigator* n, std::shared_ptr<std::optional<std::any>> into) -> QCoro::Task<> {
            *into = co_await pushForResult(n, kWelcome);
        };
        welcomeTask.emplace(waiting(navigator, welcomeResultHolder));
        QovaPayWelcomePage* page = nullptr;
        EXPECT_TRUE(waitUntil([&] { return (page = onTop<QovaPayWelcomePage>()) != nullptr; }));
        return page;
    }

    template <class P> P* onTop() const {
        auto* page = qobject_cast<P*>(navigator->currentPage());
        return page && page->isVisible() ? page : nullptr;
    }
    template <class T = QWidget> T* child(const char* name) const {
        return navigator->currentPage()->findChild<T*>(QString::fromLatin1(name));
    }
    // The alert of that name while it is shown.
    QDialog* shownAlert(const char* name) const {
        for (QDialog* d : window.findChildren<QDialog*>(QString::fromLatin1(name)))
            if (d->isVisible())
                return d;
        return nullptr;
    }
    static QString labelText(const QWidget* in, const char* name) {
        const auto* label = in->findChild<QLabel*>(QString::fromLatin1(name));
        return label ? label->text() : QStringLiteral("<none>");
    }
    static void type(kit::BaseTextFormField* field, const QString& text) {
        field->lineEdit()->setFocus();
        test::typeText(field->lineEdit(), text);
        QApplication::processEvents();
    }
    static void submit(kit::BaseTextFormField* field) {
        field->lineEdit()->setFocus();
        QTest::keyClick(field->lineEdit(), Qt::Key_Return);
        QApplication::processEvents();
    }
    qsizetype requestsTo(const char* path) const { return fake.requestsTo(path).size(); }

    // Signs in up to the code page, whose view model the welcome page's e-mail reached.
    QovaPayVerifyOtpPage* openCodePage() {
        QovaPayWelcomePage* welcome = openWelcome();
        if (!welcome)
            return nullptr;
        type(child<kit::BaseTextFormField>(QovaPayWelcomePage::kEmailFieldName),
             QStringLiteral("ann@example.org"));
        child<QPushButton>(QovaPayWelcomePage::kLoginButtonName)->click();
        QovaPayVerifyOtpPage* page = nullptr;
        EXPECT_TRUE(waitUntil([&] { return (page = onTop<QovaPayVerifyOtpPage>()) != nullptr; }));
        return page;
    }

    FakeQovaPay fake;
    qvsecure::MemorySecureStore store;
    ServiceRegistry registry;
    std::unique_ptr<RouteTable> table;
    QMainWindow window;
    Navigator* navigator = nullptr;
    std::optional<QCoro::Task<>> welcomeTask;
    std::shared_ptr<std::optional<std::any>> welcomeResultHolder = std::make_shared<std::optional<std::any>>();
    std::optional<std::any>& welcomeResult = *welcomeResultHolder;
};

// The welcome and the code page, each open, show their texts in the new language after a change.
TEST_F(GiftCardSignInPagesTest, OpenPagesShowTheirTextsInANewLanguage) {
    for (bool codePage : {false, true}) {
        SCOPED_TRACE(codePage ? "code page" : "welcome page");
        QWidget* page = codePage ? static_cast<QWidget*>(openCodePage()) : openWelcome();
        ASSERT_NE(page, nullptr);
        EXPECT_FALSE(l10n::englishTextsShownIn(*page).isEmpty());
        l10n::TextTable::setCurrent(l10n::pseudoTable());
        QEvent change(QEvent::LanguageChange);
        QApplication::sendEvent(page, &change);
        EXPECT_EQ(l10n::englishTextsShownIn(*page), QStringList());
        l10n::TextTable::setCurrent(S::base());
        navigator->pop();
        if (codePage)
            navigator->pop();
        QApplication::processEvents();
    }
}

TEST_F(GiftCardSignInPagesTest, WelcomePageAsksForTheEmailInItsOwnWords) {
    QovaPayWelcomePage* page = openWelcome();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(labelText(page, "page_title"), QStringLiteral("Welcome to Qova Pay!"));
    auto* field = child<kit::BaseTextFormField>(QovaPayWelcomePage::kEmailFieldName);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->lineEdit()->placeholderText(), QStringLiteral("Email Address"));
    EXPECT_EQ(field->options().keyboardType, kit::KeyboardType::email);
    EXPECT_EQ(labelText(page, "qova_pay_welcome_page_about"),
              QStringLiteral("Qova Pay allows you to easily buy gift cards with virtual assets, spendable "
                             "instantly at over 150,000 merchants."));
    EXPECT_EQ(labelText(page, "qova_pay_welcome_page_account_note"),
              QStringLiteral("Sign up with just an email address to see and purchase cards. Some are even "
                             "available at a discount!"));
    auto* login = child<kit::LoadingPrimaryButton>(QovaPayWelcomePage::kLoginButtonName);
    EXPECT_EQ(login->label(), QStringLiteral("Login"));
    EXPECT_FALSE(login->isDisabledState());
    // Field, text and button top to bottom, all inside the window.
    const auto top = [&](const QWidget* w) { return w->mapTo(&window, QPoint(0, 0)).y(); };
    EXPECT_LT(top(field), top(page->findChild<QLabel*>(QStringLiteral("qova_pay_welcome_page_about"))));
    EXPECT_TRUE(window.rect().contains(QRect(login->mapTo(&window, QPoint(0, 0)), login->size())));
}

TEST_F(GiftCardSignInPagesTest, AnAddressThatDoesNotValidateSendsNothing) {
    ASSERT_NE(openWelcome(), nullptr);
    auto* field = child<kit::BaseTextFormField>(QovaPayWelcomePage::kEmailFieldName);
    auto* login = child<QPushButton>(QovaPayWelcomePage::kLoginButtonName);
    // Not checked while typing: only a press or the field's submission shows the error.
    type(field, QStringLiteral("ann@ex"));
    EXPECT_TRUE(field->errorText().isEmpty());
    login->click();
    QApplication::processEvents();
    EXPECT_EQ(field->errorText(), QStringLiteral("Invalid email address"));
    submit(field);
    EXPECT_EQ(requestsTo("/api/accounts/auth"), 0);
    EXPECT_NE(onTop<QovaPayWelcomePage>(), nullptr);

    // The third character after the at sign makes it an address; submitting the field sends it.
    type(field, QStringLiteral("a"));
    submit(field);
    EXPECT_TRUE(waitUntil([&] { return onTop<QovaPayVerifyOtpPage>() != nullptr; }));
    EXPECT_EQ(requestsTo("/api/accounts/auth"), 1);
    EXPECT_EQ(store.entries().value(SecureStorageKey::qovaPayEmail), QStringLiteral("ann@exa"));
}

TEST_F(GiftCardSignInPagesTest, RefusedSignInShowsTheFailureAndStaysOnThePage) {
    fake.signInAnswer = FakeRampService::Answer{400, R"({"detail":"Enter a valid email address."})"};
    ASSERT_NE(openWelcome(), nullptr);
    type(child<kit::BaseTextFormField>(QovaPayWelcomePage::kEmailFieldName),
         QStringLiteral("ann@example.org"));
    child<QPushButton>(QovaPayWelcomePage::kLoginButtonName)->click();
    QDialog* alert = nullptr;
    ASSERT_TRUE(
        waitUntil([&] { return (alert = shownAlert(QovaPayWelcomePage::kFailureAlertName)) != nullptr; }));
    EXPECT_EQ(labelText(alert, "alert_title"), QStringLiteral("Login"));
    EXPECT_TRUE(labelText(alert, "alert_content")
                    .startsWith(QStringLiteral("Failed to authenticate user with error: ")))
        << labelText(alert, "alert_content").toStdString();
    auto* ok =
        alert->findChild<QPushButton*>(QString::fromLatin1(QovaPayWelcomePage::kFailureAlertButtonName));
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->text(), QStringLiteral("OK"));
    EXPECT_EQ(test::englishLeftOnTheAlertOf(ok), QStringList()); // open while the language changes
    ok->click();
    EXPECT_TRUE(waitUntil([&] { return shownAlert(QovaPayWelcomePage::kFailureAlertName) == nullptr; }));
    EXPECT_NE(onTop<QovaPayWelcomePage>(), nullptr);
    EXPECT_FALSE(child<kit::LoadingPrimaryButton>(QovaPayWelcomePage::kLoginButtonName)->isLoading());
    EXPECT_TRUE(store.entries().isEmpty());
}

TEST_F(GiftCardSignInPagesTest, CodePageSendsOnlyFromSixCharactersAndReadsTheSameForEveryRefusal) {
    QovaPayVerifyOtpPage* page = openCodePage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(labelText(page, "page_title"), QStringLiteral("Verification"));
    auto* field = child<kit::BaseTextFormField>(QovaPayVerifyOtpPage::kCodeFieldName);
    EXPECT_EQ(field->lineEdit()->placeholderText(), QStringLiteral("Enter code"));
    EXPECT_EQ(field->options().keyboardType, kit::KeyboardType::decimal);
    EXPECT_EQ(labelText(page, "qova_pay_verify_otp_page_note"),
              QStringLiteral("Please fill in the verification code provided to your email"));
    EXPECT_EQ(labelText(page, "qova_pay_verify_otp_page_didnt_get_code"), QStringLiteral("Didn't get code?"));
    EXPECT_EQ(child<QPushButton>(QovaPayVerifyOtpPage::kResendButtonName)->text(),
              QStringLiteral("Please resend it"));
    auto* button = child<kit::LoadingPrimaryButton>(QovaPayVerifyOtpPage::kContinueButtonName);
    EXPECT_EQ(button->label(), QStringLiteral("Continue"));

    EXPECT_TRUE(button->isDisabledState());
    type(field, QStringLiteral("99999"));
    EXPECT_TRUE(button->isDisabledState());
    type(field, QStringLiteral("9"));
    EXPECT_FALSE(button->isDisabledState());
    QTest::keyClick(field->lineEdit(), Qt::Key_Backspace);
    QApplication::processEvents();
    EXPECT_TRUE(button->isDisabledState());
    type(field, QStringLiteral("9"));

    // A wrong code twice: the alert each time, and the page stays.
    for (int attempt = 0; attempt < 2; ++attempt) {
        button->click();
        QDialog* alert = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            return (alert = shownAlert(QovaPayVerifyOtpPage::kFailureAlertName)) != nullptr;
        })) << attempt;
        EXPECT_EQ(labelText(alert, "alert_title"), QStringLiteral("Verification"));
        EXPECT_EQ(labelText(alert, "alert_content"), QStringLiteral("Invalid OTP. Try again"));
        auto* ok = alert->findChild<QPushButton*>(
            QString::fromLatin1(QovaPayVerifyOtpPage::kFailureAlertButtonName));
        EXPECT_EQ(ok->text(), QStringLiteral("OK"));
        EXPECT_EQ(test::englishLeftOnTheAlertOf(ok), QStringList()); // open while the language changes
        ok->click();
        EXPECT_TRUE(
            waitUntil([&] { return shownAlert(QovaPayVerifyOtpPage::kFailureAlertName) == nullptr; }));
        EXPECT_EQ(onTop<QovaPayVerifyOtpPage>(), page);
    }
    EXPECT_EQ(requestsTo("/api/accounts/auth/verify"), 2);

    // A failed connection reads the same.
    fake.verifyAnswer = FakeRampService::Answer{500, "<html>down</html>", "text/html"};
    submit(field);
    ASSERT_TRUE(waitUntil([&] { return shownAlert(QovaPayVerifyOtpPage::kFailureAlertName) != nullptr; }));
    EXPECT_EQ(labelText(shownAlert(QovaPayVerifyOtpPage::kFailureAlertName), "alert_content"),
              QStringLiteral("Invalid OTP. Try again"));
    EXPECT_FALSE(store.entries().contains(SecureStorageKey::qovaPayUserToken));
}

TEST_F(GiftCardSignInPagesTest, AcceptedCodeClosesBothPagesWithTrueForTheOpener) {
    ASSERT_NE(openCodePage(), nullptr);
    auto* field = child<kit::BaseTextFormField>(QovaPayVerifyOtpPage::kCodeFieldName);
    // Submitting checks whatever was typed, even a short code (refused here).
    type(field, QStringLiteral("12"));
    submit(field);
    ASSERT_TRUE(waitUntil([&] { return shownAlert(QovaPayVerifyOtpPage::kFailureAlertName) != nullptr; }));
    shownAlert(QovaPayVerifyOtpPage::kFailureAlertName)->close();
    EXPECT_EQ(requestsTo("/api/accounts/auth/verify"), 1);

    field->lineEdit()->clear();
    type(field, fake.code);
    child<QPushButton>(QovaPayVerifyOtpPage::kContinueButtonName)->click();
    ASSERT_TRUE(waitUntil([&] { return welcomeResult.has_value(); }));
    const bool* accepted = std::any_cast<bool>(&*welcomeResult);
    ASSERT_NE(accepted, nullptr);
    EXPECT_TRUE(*accepted);
    EXPECT_TRUE(waitUntil([&] { return navigator->canPop() == false; }));
    EXPECT_EQ(store.entries().value(SecureStorageKey::qovaPayUserToken), fake.issuedToken);
}

TEST_F(GiftCardSignInPagesTest, BackFromTheCodePageLeavesTheWelcomePageOpen) {
    QovaPayVerifyOtpPage* page = openCodePage();
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->backButton(), nullptr);
    page->backButton()->click();
    EXPECT_TRUE(waitUntil([&] { return onTop<QovaPayWelcomePage>() != nullptr; }));
    QApplication::processEvents();
    EXPECT_FALSE(welcomeResult.has_value());
}

TEST_F(GiftCardSignInPagesTest, ResendAsksForANewCodeAndShowsNothing) {
    ASSERT_NE(openCodePage(), nullptr);
    EXPECT_EQ(requestsTo("/api/accounts/auth"), 1);
    fake.signInAnswer = FakeRampService::Answer{500, "{}"};
    child<QPushButton>(QovaPayVerifyOtpPage::kResendButtonName)->click();
    EXPECT_TRUE(waitUntil([&] { return requestsTo("/api/accounts/auth") == 2; }));
    EXPECT_EQ(fake.requestsTo("/api/accounts/auth").last().body, "{\"email\":\"ann@example.org\"}");
    QApplication::processEvents();
    EXPECT_NE(onTop<QovaPayVerifyOtpPage>(), nullptr);
    EXPECT_EQ(window.findChild<QDialog*>(), nullptr);
}

TEST_F(GiftCardSignInPagesTest, CodePageWantsTheEmailAndAFlag) {
    const auto opens = [&](std::any arguments) {
        try {
            (void)table->createRoute(RouteSettings{kCodePage, std::move(arguments)});
            return true;
        } catch (const std::exception&) {
            return false;
        }
    };
    EXPECT_TRUE(opens(RouteList{QStringLiteral("ann@example.org"), true}));
    EXPECT_TRUE(opens(RouteList{QStringLiteral("ann@example.org"), false}));
    EXPECT_FALSE(opens(RouteList{QStringLiteral("ann@example.org"), QStringLiteral("true")}));
    EXPECT_FALSE(opens(RouteList{QStringLiteral("ann@example.org")}));
    EXPECT_FALSE(opens(QStringLiteral("ann@example.org")));
}

// The keyboard alone reaches every control of the code page, in reading order.
TEST_F(GiftCardSignInPagesTest, KeyboardReachesEveryControlInReadingOrder) {
    // What Tab reaches from the focused widget, one press after another.
    const auto tabs = [](int presses) {
        std::vector<QString> reached;
        for (int i = 0; i < presses; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QApplication::processEvents();
            reached.push_back(QApplication::focusWidget() ? QApplication::focusWidget()->objectName()
                                                          : QString());
        }
        return reached;
    };
    ASSERT_NE(openWelcome(), nullptr);
    child<kit::BaseTextFormField>(QovaPayWelcomePage::kEmailFieldName)
        ->lineEdit()
        ->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(tabs(1), std::vector<QString>{QString::fromLatin1(QovaPayWelcomePage::kLoginButtonName)});

    navigator->maybePop();
    ASSERT_TRUE(waitUntil([&] { return !navigator->canPop(); }));
    ASSERT_NE(openCodePage(), nullptr);
    auto* field = child<kit::BaseTextFormField>(QovaPayVerifyOtpPage::kCodeFieldName);
    type(field, fake.code);
    field->lineEdit()->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(tabs(2),
              (std::vector<QString>{QString::fromLatin1(QovaPayVerifyOtpPage::kResendButtonName),
                                    QString::fromLatin1(QovaPayVerifyOtpPage::kContinueButtonName)}));
}

// Not a check: saves both pages (empty, with an error, with their alerts) in the light and dark themes, in
// a phone-sized and a desktop-sized window, when QV_ROAD_SHOTS names a folder.
TEST_F(GiftCardSignInPagesTest, PicturesForReview) {
    const QString folder = qEnvironmentVariable("QV_ROAD_SHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "QV_ROAD_SHOTS not set";
    ASSERT_TRUE(QDir().mkpath(folder));
    const auto save = [&](const QString& name) {
        QApplication::processEvents();
        EXPECT_TRUE(window.grab().save(folder + QStringLiteral("/%1.png").arg(name))) << name.toStdString();
    };
    for (const auto& [theme, themeName] :
         {std::pair{ThemeList::lightTheme(), "light"}, std::pair{ThemeList::darkTheme(), "dark"}}) {
        useTheme(theme);
        for (const QSize size : {QSize(420, 800), QSize(1024, 720)}) {
            window.resize(size);
            QApplication::processEvents();
            const QString suffix = QStringLiteral("%1_%2").arg(QLatin1String(themeName)).arg(size.width());
            ASSERT_NE(openWelcome(), nullptr);
            auto* email = child<kit::BaseTextFormField>(QovaPayWelcomePage::kEmailFieldName);
            save(QStringLiteral("giftcard_welcome_") + suffix);
            type(email, QStringLiteral("ann@ex"));
            submit(email);
            save(QStringLiteral("giftcard_welcome_invalid_") + suffix);
            fake.signInAnswer = FakeRampService::Answer{400, R"({"detail":"Enter a valid email address."})"};
            type(email, QStringLiteral("ample.org"));
            submit(email);
            ASSERT_TRUE(
                waitUntil([&] { return shownAlert(QovaPayWelcomePage::kFailureAlertName) != nullptr; }));
            save(QStringLiteral("giftcard_welcome_refused_") + suffix);
            shownAlert(QovaPayWelcomePage::kFailureAlertName)->close();
            fake.signInAnswer.reset();
            submit(email);
            ASSERT_TRUE(waitUntil([&] { return onTop<QovaPayVerifyOtpPage>() != nullptr; }));
            save(QStringLiteral("giftcard_code_empty_") + suffix);
            auto* code = child<kit::BaseTextFormField>(QovaPayVerifyOtpPage::kCodeFieldName);
            type(code, QStringLiteral("654321"));
            child<QWidget>(QovaPayVerifyOtpPage::kResendButtonName)->setFocus(Qt::TabFocusReason);
            save(QStringLiteral("giftcard_code_filled_") + suffix);
            submit(code);
            ASSERT_TRUE(
                waitUntil([&] { return shownAlert(QovaPayVerifyOtpPage::kFailureAlertName) != nullptr; }));
            save(QStringLiteral("giftcard_code_refused_") + suffix);
            shownAlert(QovaPayVerifyOtpPage::kFailureAlertName)->close();
            // Back to the opener for the next round.
            navigator->maybePop();
            ASSERT_TRUE(waitUntil([&] { return onTop<QovaPayWelcomePage>() != nullptr; }));
            navigator->maybePop();
            ASSERT_TRUE(waitUntil([&] { return !navigator->canPop(); }));
            QApplication::processEvents();
        }
    }
}

} // namespace
} // namespace qv
