#include "ui/classic/app_root.h"

#include "app_core/secure_storage.h"
#include "core/app_database.h"
#include "core/app_directory.h"
#include "ui/classic/routing/navigator.h"
#include "ui/classic/routing/route_table.h"

#include "run_task.h"

#include <securestore/memory_secure_store.h>

#include <QLabel>
#include <QMainWindow>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

namespace qv {
namespace {

TEST(FirstRouteName, FollowsTheAuthenticationStateAndTheBuiltinTor) {
    struct Case {
        AuthenticationState state;
        bool tor;
        const char* route;
    };
    const Case cases[] = {
        {AuthenticationState::uninitialized, false, "/welcome"},
        {AuthenticationState::uninitialized, true, "/welcome"},
        {AuthenticationState::installed, false, "/login"},
        {AuthenticationState::installed, true, "/start_tor"},
        {AuthenticationState::allowed, false, "/login"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(firstRouteName(c.state, c.tor), QString::fromLatin1(c.route)) << c.route;
}

class AppRootTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        qputenv("QOVA_WALLET_DIR", dir.filePath(QStringLiteral("wallet")).toUtf8());
    }
    void TearDown() override {
        if (std::shared_ptr<qvbox::BoxStore> store = appBoxStore())
            store->closeAll();
        closeAppDatabase();
        qunsetenv("QOVA_WALLET_DIR");
        setRootDirFromEnv();
    }

    AppRunOptions options(std::vector<StartUpStep>* steps) {
        AppRunOptions o;
        o.startUp.secureStorage = secure;
        o.startUp.torOptions.cacheDirectory = dir.filePath(QStringLiteral("tor-cache"));
        o.startUp.onStep = [steps](StartUpStep s) { steps->push_back(s); };
        o.onStartUpError = [this](QString error, QString trace) -> QCoro::Task<> {
            reported.push_back(error + QLatin1Char('|') + trace);
            co_return;
        };
        return o;
    }

    QTemporaryDir dir;
    qvsecure::MemorySecureStore* backend = new qvsecure::MemorySecureStore;
    std::shared_ptr<DefaultSecureStorage> secure =
        std::make_shared<DefaultSecureStorage>(std::unique_ptr<qvsecure::SecureStore>(backend));
    std::vector<QString> reported;
};

// The launch page shows at once; once storage is ready the root navigator replaces it on the first
// route of a new install, and the next start of an installation opens on the login route.
TEST_F(AppRootTest, ShowsTheFirstRouteAfterStartUpAndTheInstalledRouteNextTime) {
    QMainWindow window;
    std::vector<StartUpStep> steps;
    QCoro::Task<> run = runApp(&window, options(&steps));
    ASSERT_NE(window.centralWidget(), nullptr);
    EXPECT_EQ(window.centralWidget()->objectName(), QStringLiteral("first_page"));
    test::runTask(std::move(run));

    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.front(), StartUpStep::rootDirectory);
    EXPECT_EQ(steps.back(), StartUpStep::bootstrapOffline);
    auto* navigator = qobject_cast<Navigator*>(window.centralWidget());
    ASSERT_NE(navigator, nullptr);
    EXPECT_EQ(navigator->objectName(), QStringLiteral("root_navigator"));
    EXPECT_EQ(navigator->depth(), 1);
    // The welcome page is not part of the application yet: its name gets the (unnamed) no-route page.
    auto* text = window.findChild<QLabel*>(QStringLiteral("no_route_text"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), routerNoRoute(QStringLiteral("/welcome")));
    EXPECT_TRUE(reported.empty());

    // An installation with a wallet.
    auto preferences = qvprefs::Preferences::open(dir.filePath(QStringLiteral("wallet/preferences.json")));
    preferences->setString(QStringLiteral("current_wallet_name"), QStringLiteral("Main"));
    preferences->setBool(QStringLiteral("is_new_install"), false);
    preferences.reset();
    appBoxStore()->closeAll();
    closeAppDatabase();

    QMainWindow again;
    steps.clear();
    test::runTask(runApp(&again, options(&steps)));
    auto* second = qobject_cast<Navigator*>(again.centralWidget());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->depth(), 1);
    auto* secondText = again.findChild<QLabel*>(QStringLiteral("no_route_text"));
    ASSERT_NE(secondText, nullptr);
    EXPECT_EQ(secondText->text(), routerNoRoute(QStringLiteral("/login")));
    EXPECT_TRUE(reported.empty());
}

// A failing start-up replaces the screen with the error page and still reports the error once.
TEST_F(AppRootTest, FailedStartUpShowsTheErrorPage) {
    test::runTask(secure->write(kBoxEncryptionKeyEntry, QStringLiteral("not a key")));
    QMainWindow window;
    std::vector<StartUpStep> steps;
    test::runTask(runApp(&window, options(&steps)));

    ASSERT_NE(window.centralWidget(), nullptr);
    EXPECT_EQ(window.centralWidget()->objectName(), QStringLiteral("top_level_error_page"));
    EXPECT_EQ(window.findChild<Navigator*>(), nullptr);
    auto* error = window.findChild<QLabel*>(QStringLiteral("top_level_error_text"));
    auto* trace = window.findChild<QLabel*>(QStringLiteral("top_level_stack_trace"));
    ASSERT_NE(error, nullptr);
    ASSERT_NE(trace, nullptr);
    EXPECT_TRUE(error->text().startsWith(QStringLiteral("Error:\n"))) << error->text().toStdString();
    EXPECT_GT(error->text().size(), QStringLiteral("Error:\n").size());
    EXPECT_EQ(trace->text(), QStringLiteral("Stack trace:\n#0 startUp (encryptionKey)"));
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported.front(), error->text().mid(QStringLiteral("Error:\n").size()) +
                                    QStringLiteral("|#0 startUp (encryptionKey)"));
}

TEST(TopLevelErrorPage, ShowsTheErrorAndTheTraceInAScrollingColumn) {
    std::unique_ptr<QWidget> page(
        makeTopLevelErrorPage(QStringLiteral("disk full"), QStringLiteral("#0 main")));
    EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("top_level_error_text"))->text(),
              QStringLiteral("Error:\ndisk full"));
    EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("top_level_stack_trace"))->text(),
              QStringLiteral("Stack trace:\n#0 main"));
    EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("top_level_error_text"))->font().pointSize(), 22);
    EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("top_level_stack_trace"))->font().pointSize(), 16);
}

} // namespace
} // namespace qv
