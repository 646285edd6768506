#include "ui/classic/giftcards/giftcard_routes.h"
#include "ui/classic/giftcards/qova_pay_account_page.h"

#include "giftcards/fake_qova_pay.h"
#include "secrets/secure_storage_key.h"
#include "ui/classic/kit/buttons.h"
#include "ui/classic/routing/navigator.h"

#include "kit_themed_test.h"
#include "page_test_support.h"
#include "run_task.h"
#include "wait_until.h"

#include <securestore/memory_secure_store.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>

#include "l10n_pseudo_table.h"
#include "l10n_pseudo_walk.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::FakeQovaPay;
using test::waitUntil;

const QString kAppKey = QStringLiteral("qp-app-key-ui-4");
const QString kAccount = QStringLiteral("/qova_pay_account_page");
const QString kDashboard = QStringLiteral("/dashboard");

class GiftCardAccountPageTest : public test::ThemedTest {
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
        routes.push_back({kDashboard, PageRouteKind::standard, route_flags::none,
                          [](const RouteSettings&, ServiceRegistry&, const RouteTable&) {
                              return handleRouteWithPlatformAwareness([](QWidget* parent) {
                                  auto* page = new QWidget(parent);
                                  page->setObjectName(QStringLiteral("dashboard"));
                                  return page;
                              });
                          }});
        table = std::make_unique<RouteTable>(registry, std::move(routes));
        navigator = new Navigator([this](const RouteSettings& s) { return table->createRoute(s); });
        window.setCentralWidget(navigator);
        window.resize(420, 800);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        navigator->pushNamed(QStringLiteral("/opener"));
    }
    void TearDown() override { test::closeWindowAndDialogs(window); }

    void signIn(const QString& email) {
        test::runTask(store.write(SecureStorageKey::qovaPayEmail, email));
        test::runTask(store.write(SecureStorageKey::qovaPayUsername, QStringLiteral("ann")));
        test::runTask(store.write(SecureStorageKey::qovaPayUserToken, fake.issuedToken));
    }
    QovaPayAccountPage* openAccount() {
        navigator->pushNamed(kAccount);
        QovaPayAccountPage* page = nullptr;
        EXPECT_TRUE(waitUntil([&] {
            page = qobject_cast<QovaPayAccountPage*>(navigator->currentPage());
            return page && page->isVisible();
        }));
        return page;
    }
    bool onDashboardAlone() const {
        return !navigator->canPop() && navigator->currentPage() &&
               navigator->currentPage()->objectName() == QStringLiteral("dashboard");
    }
    static QovaPayTile* emailTile(QWidget* page) {
        return page->findChild<QovaPayTile*>(QString::fromLatin1(QovaPayAccountPage::kEmailTileName));
    }
    static QPushButton* logoutButton(QWidget* page) {
        return page->findChild<QPushButton*>(QString::fromLatin1(QovaPayAccountPage::kLogoutButtonName));
    }

    FakeQovaPay fake;
    qvsecure::MemorySecureStore store;
    ServiceRegistry registry;
    std::unique_ptr<RouteTable> table;
    QMainWindow window;
    Navigator* navigator = nullptr;
};

TEST_F(GiftCardAccountPageTest, ShowsTheStoredEmailInItsOwnWords) {
    signIn(QStringLiteral("ann@example.org"));
    QovaPayAccountPage* page = openAccount();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("page_title"))->text(), QStringLiteral("Account"));
    ASSERT_NE(page->backButton(), nullptr);
    EXPECT_EQ(page->backButton()->accessibleName(), QStringLiteral("Go back"));
    QovaPayTile* tile = emailTile(page);
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->caption(), QStringLiteral("Email Address"));
    EXPECT_TRUE(waitUntil([&] { return tile->value() == QStringLiteral("ann@example.org"); }));
    EXPECT_EQ(logoutButton(page)->text(), QStringLiteral("Logout"));
    const QRect button(logoutButton(page)->mapTo(&window, QPoint(0, 0)), logoutButton(page)->size());
    EXPECT_TRUE(window.rect().contains(button));
    EXPECT_GT(button.top(), tile->mapTo(&window, QPoint(0, 0)).y());

    // The back button closes the page.
    page->backButton()->click();
    EXPECT_TRUE(waitUntil([&] { return !navigator->canPop(); }));
}

// The open page shows its texts in the new language after a change.
TEST_F(GiftCardAccountPageTest, TheOpenPageShowsItsTextsInANewLanguage) {
    QovaPayAccountPage* page = openAccount();
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(l10n::englishTextsShownIn(*page).isEmpty());
    l10n::TextTable::setCurrent(l10n::pseudoTable());
    QEvent change(QEvent::LanguageChange);
    QApplication::sendEvent(page, &change);
    EXPECT_EQ(l10n::englishTextsShownIn(*page), QStringList());
    EXPECT_EQ(logoutButton(page)->text(), l10n::pseudoTable().logout());
    l10n::TextTable::setCurrent(S::base());
}

TEST_F(GiftCardAccountPageTest, NoStoredEmailShowsAnEmptyValue) {
    QovaPayAccountPage* page = openAccount();
    ASSERT_NE(page, nullptr);
    QApplication::processEvents();
    EXPECT_TRUE(emailTile(page)->value().isEmpty());
}

// Logging out returns to the dashboard alone at once and ends the session with the shown address (also an
// empty one); the e-mail stays stored.
TEST_F(GiftCardAccountPageTest, LogoutOpensTheDashboardAndEndsTheSessionWithTheShownEmail) {
    for (const QString& email : {QStringLiteral("ann@example.org"), QString()}) {
        SCOPED_TRACE(email.toStdString());
        const qsizetype before = fake.requestsTo("/api/accounts/logout").size();
        if (email.isEmpty()) {
            test::runTask(store.write(SecureStorageKey::qovaPayUsername, QStringLiteral("ann")));
            test::runTask(store.write(SecureStorageKey::qovaPayUserToken, fake.issuedToken));
            test::runTask(store.remove(SecureStorageKey::qovaPayEmail));
        } else {
            signIn(email);
        }
        QovaPayAccountPage* page = openAccount();
        ASSERT_NE(page, nullptr);
        QovaPayTile* tile = emailTile(page);
        ASSERT_TRUE(waitUntil([&] { return tile->value() == email; }));
        QApplication::processEvents();
        logoutButton(page)->click();
        ASSERT_TRUE(waitUntil([&] { return onDashboardAlone(); }));
        ASSERT_TRUE(waitUntil([&] { return fake.requestsTo("/api/accounts/logout").size() == before + 1; }));
        EXPECT_EQ(fake.requestsTo("/api/accounts/logout").last().body,
                  QStringLiteral("{\"email\":\"%1\"}").arg(email).toUtf8());
        EXPECT_FALSE(store.entries().contains(SecureStorageKey::qovaPayUserToken));
        EXPECT_FALSE(store.entries().contains(SecureStorageKey::qovaPayUsername));
        EXPECT_EQ(store.entries().contains(SecureStorageKey::qovaPayEmail), !email.isEmpty());
        navigator->pushNamedAndRemoveUntil(QStringLiteral("/opener"), {}, {});
        ASSERT_TRUE(waitUntil([&] { return !onDashboardAlone(); }));
    }
}

// Not a check: saves the page in the light and dark themes, phone- and desktop-sized, when QV_ROAD_SHOTS
// names a folder.
TEST_F(GiftCardAccountPageTest, PicturesForReview) {
    const QString folder = qEnvironmentVariable("QV_ROAD_SHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "QV_ROAD_SHOTS not set";
    ASSERT_TRUE(QDir().mkpath(folder));
    signIn(QStringLiteral("annabel.longname-for-layout@example.org"));
    for (const auto& [theme, themeName] :
         {std::pair{ThemeList::lightTheme(), "light"}, std::pair{ThemeList::darkTheme(), "dark"}}) {
        useTheme(theme);
        for (const QSize size : {QSize(420, 800), QSize(1024, 720)}) {
            window.resize(size);
            QovaPayAccountPage* page = openAccount();
            ASSERT_NE(page, nullptr);
            ASSERT_TRUE(waitUntil([&] { return !emailTile(page)->value().isEmpty(); }));
            logoutButton(page)->setFocus(Qt::TabFocusReason);
            QApplication::processEvents();
            EXPECT_TRUE(window.grab().save(
                folder + QStringLiteral("/giftcard_account_%1_%2.png").arg(QLatin1String(themeName)).arg(size.width())));
            navigator->maybePop();
            ASSERT_TRUE(waitUntil([&] { return !navigator->canPop(); }));
        }
    }
}

} // namespace
} // namespace qv
