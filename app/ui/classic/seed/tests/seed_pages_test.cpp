#include "ui/classic/seed/seed_phrase_grid_widget.h"
#include "ui/classic/seed/seed_routes.h"
#include "ui/classic/seed/seed_verification_page.h"
#include "ui/classic/seed/wallet_seed_page.h"

#include "app_core/exception_handler.h"
#include "ui/classic/kit/buttons.h"
#include "ui/classic/kit/file_dialogs.h"
#include "ui/classic/routing/navigator.h"

#include "page_test_support.h"
#include "proxy_doubles.h"
#include "settings_test_support.h"
#include "stub_wallet.h"
#include "wait_until.h"
#include "wallet_engine_double.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::waitUntil;

// The closing screen asks the Bitcoin proxy whether the build has Lightning.
const bool kDoubles = [] {
    test::registerProxyDoubles({WalletType::bitcoin});
    return true;
}();

const QString kPhrase = QStringLiteral(
    "Abandon ability able about above absent absorb abstract absurd abuse access accident account accuse "
    "achieve acid acoustic acquire across act action actor actress actual");

std::shared_ptr<WalletBase> walletNamed(const QString& name, WalletType type,
                                        const QString& phrase = kPhrase) {
    static auto engine = std::make_shared<test::WalletEngineDouble>();
    return std::make_shared<test::DoubleWallet>(engine, test::walletInfoFor(name, type), type,
                                                test::DoubleWallet::Contents{phrase, {}, {}, {}}, QString());
}

// A window holding a navigator over the seed routes, with a first page below them.
class SeedPagesTest : public ::testing::Test {
protected:
    // The application database, where the wallet record's reminder flag is stored.
    test::SettingsHarness harness;
    std::shared_ptr<WalletBase> wallet = walletNamed(QStringLiteral("Main"), WalletType::bitcoin);
    // Every verification page gets a view model that asks the positions the test sets.
    std::vector<int> askedPositions = {0, 10};
    ServiceRegistry registry;
    std::unique_ptr<RouteTable> table;
    QWidget window;
    Navigator* navigator = nullptr;
    std::shared_ptr<kit::ScriptedFileDialogs> dialogs = std::make_shared<kit::ScriptedFileDialogs>();
    QTemporaryDir dir;

    void SetUp() override {
        ExceptionHandlerEnvironment handler;
        handler.errorFilePath = dir.filePath(QStringLiteral("error.txt"));
        ExceptionHandler::install(std::move(handler));
        registry.registerFactory<WalletSeedViewModel>([this] {
            auto vm = std::make_shared<WalletSeedViewModel>(wallet);
            // Positions fixed for the test; the options are drawn for them.
            reactive::runInAction([&] {
                vm->verificationIndices.clear();
                vm->verificationIndices.append(askedPositions);
            });
            vm->generateOptions();
            return vm;
        });
        registry.registerSingleton<ThemeStore>(
            std::make_shared<ThemeStore>([] { return ThemeBrightness::light; }));
        std::vector<RouteEntry> routes = seedRoutes();
        routes.push_back({QStringLiteral("/first"), PageRouteKind::standard, route_flags::none,
                          [](const RouteSettings&, ServiceRegistry&, const RouteTable&) {
                              return handleRouteWithPlatformAwareness([](QWidget* parent) {
                                  auto* first = new QWidget(parent);
                                  first->setObjectName(QStringLiteral("first_route_page"));
                                  return first;
                              });
                          }});
        table = std::make_unique<RouteTable>(registry, std::move(routes));
        navigator = test::showNavigator(window, *table, {500, 800}, QStringLiteral("/first"));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        kit::setFileDialogs(dialogs);
    }
    void TearDown() override { kit::setFileDialogs(nullptr); }

    template <class T = QWidget> T* find(const QString& name) const {
        QWidget* page = navigator->currentPage();
        return page ? page->findChild<T*>(name) : nullptr;
    }
    template <class Page> Page* top() const { return qobject_cast<Page*>(navigator->currentPage()); }
    void click(const QString& name) {
        auto* button = find<QAbstractButton>(name);
        ASSERT_NE(button, nullptr) << name.toStdString();
        button->click();
    }
    void openSeed(bool isNewWalletFlow) {
        navigator->pushNamed(QStringLiteral("/seed"), isNewWalletFlow);
        ASSERT_TRUE(waitUntil([&] { return top<WalletSeedPage>() != nullptr; }));
    }
    void openQuiz() {
        openSeed(true);
        click(WalletSeedPage::verifyButtonKey());
        ASSERT_TRUE(waitUntil([&] { return top<SeedVerificationPage>() != nullptr; }));
    }
    QString wordAt(int position) const { return kPhrase.split(QLatin1Char(' ')).at(position); }
    QString wrongWordFor(int position) const {
        for (const QString& option : top<SeedVerificationPage>()->viewModel().currentOptions.values())
            if (option != wordAt(position))
                return option;
        return {};
    }
};

TEST(SeedPhraseGrid, ColumnsFollowTheWindowWidth) {
    struct Case {
        int width;
        int columns;
    };
    for (const Case c : {Case{500, 4}, Case{300, 2}, Case{100, 1}, Case{251, 1}, Case{252, 2}, Case{2000, 4}})
        EXPECT_EQ(SeedPhraseGridWidget::columnCount(c.width), c.columns) << c.width;

    QWidget window;
    auto* grid = new SeedPhraseGridWidget(&window);
    grid->setWords(kPhrase.split(QLatin1Char(' ')));
    window.resize(300, 600);
    grid->resize(280, 500);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(grid->columns(), 2);
    window.resize(500, 600);
    EXPECT_TRUE(waitUntil([&] { return grid->columns() == 4; }));
    // Tile 0 shows 1 and the word with a lower-case first letter; tiles are 2.6 times as wide as high.
    EXPECT_EQ(grid->tile(0)->accessibleName(), QStringLiteral("1 abandon"));
    EXPECT_EQ(SeedPhraseGridWidget::tileWord(QStringLiteral("ÉCOLE")), QStringLiteral("éCOLE"));
    EXPECT_EQ(grid->tile(23)->accessibleName(), QStringLiteral("24 actual"));
    EXPECT_EQ(grid->tile(24), nullptr);
}

TEST(SeedVerificationOrdinals, EnglishSuffixes) {
    const std::vector<std::pair<int, QString>> cases = {
        {1, "1st"},   {2, "2nd"},   {3, "3rd"},   {4, "4th"},     {11, "11th"},   {12, "12th"},
        {13, "13th"}, {21, "21st"}, {22, "22nd"}, {111, "111th"}, {101, "101st"}, {23, "23rd"}};
    for (const auto& [number, text] : cases)
        EXPECT_EQ(englishOrdinal(number), text);
}

TEST_F(SeedPagesTest, TheSeedPageShowsThePhraseAndCopiesOnlyInTheNewWalletFlow) {
    openSeed(false);
    EXPECT_EQ(find<QAbstractButton>(WalletSeedPage::copyButtonKey()), nullptr);
    EXPECT_EQ(find<QLabel>(WalletSeedPage::nameKey())->text(), QStringLiteral("Main"));
    EXPECT_NE(find<QLabel>(QStringLiteral("seed_phrase_tile_23")), nullptr);
    navigator->pop();

    openSeed(true);
    QApplication::clipboard()->clear();
    click(WalletSeedPage::copyButtonKey());
    EXPECT_EQ(QApplication::clipboard()->text(), kPhrase);
    EXPECT_TRUE(waitUntil([&] {
        const auto bars = window.findChildren<QLabel*>();
        return std::any_of(bars.begin(), bars.end(), [](QLabel* l) {
            return l->isVisible() && l->text() == QStringLiteral("Copied to Clipboard");
        });
    }));
    QApplication::clipboard()->clear();
}

TEST_F(SeedPagesTest, SavingWritesExactlyThePhraseAndACancelledDialogWritesNothing) {
    openSeed(false);
    const QString target = dir.filePath(QStringLiteral("chosen.txt"));
    dialogs->answers = {std::nullopt, target};
    click(WalletSeedPage::saveButtonKey());
    ASSERT_EQ(dialogs->requests.size(), 1u);
    EXPECT_EQ(dialogs->requests[0].title, QStringLiteral("Save seed as"));
    EXPECT_EQ(dialogs->requests[0].suggestedName, QStringLiteral("Main-seed.txt"));
    EXPECT_FALSE(QFile::exists(target));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList());

    click(WalletSeedPage::saveButtonKey());
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), kPhrase.toUtf8());
}

TEST_F(SeedPagesTest, TheQuizAsksOrdinalsAndTwoWrongChoicesReturnToThePhrase) {
    askedPositions = {21, 0};
    openQuiz();
    auto* question = find<QLabel>(QStringLiteral("seed_verification_question"));
    EXPECT_TRUE(question->text().contains(QStringLiteral("<b>22nd</b>")));
    EXPECT_TRUE(find(SeedVerificationPage::stepViewKey())->isVisible());
    // Each option is a chip keyed by its word; six words of the phrase, the right one among them.
    const auto options = top<SeedVerificationPage>()->viewModel().currentOptions.values();
    EXPECT_EQ(options.size(), 6u);
    for (const QString& word : options)
        EXPECT_NE(find<QPushButton>(SeedVerificationPage::optionKey(word)), nullptr);

    click(SeedVerificationPage::optionKey(wrongWordFor(21)));
    EXPECT_TRUE(waitUntil([&] {
        for (QLabel* l : window.findChildren<QLabel*>())
            if (l->isVisible() && l->text() == SeedVerificationPage::incorrectText())
                return true;
        return false;
    }));
    EXPECT_NE(top<SeedVerificationPage>(), nullptr);
    click(SeedVerificationPage::optionKey(wrongWordFor(21)));
    EXPECT_TRUE(waitUntil([&] {
        for (QLabel* l : window.findChildren<QLabel*>())
            if (l->isVisible() && l->text() == SeedVerificationPage::incorrectBackText())
                return true;
        return false;
    }));
    // Once the bar has gone the quiz closes, back on the phrase.
    EXPECT_TRUE(waitUntil([&] { return top<WalletSeedPage>() != nullptr; }));
}

TEST_F(SeedPagesTest, APassClearsTheReminderAndTheClosingButtonFollowsTheFlowAndType) {
    struct Case {
        WalletType type;
        bool isNewWalletFlow;
        bool buildHasLightning;
        QString label;
    };
    const Case cases[] = {{WalletType::bitcoin, true, true, QStringLiteral("Continue")},
                          {WalletType::bitcoin, true, false, QStringLiteral("Open Wallet")},
                          {WalletType::monero, true, true, QStringLiteral("Open Wallet")},
                          {WalletType::bitcoin, false, true, QStringLiteral("Open Wallet")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label.toStdString() + (c.buildHasLightning ? "" : ", no Lightning in the build"));
        test::bitcoinDouble()->lightningAvailable = c.buildHasLightning;
        wallet = walletNamed(QStringLiteral("Main"), c.type);
        wallet->walletInfo()->showSeedBackupReminder = true;
        askedPositions = {0, 10};
        openSeed(c.isNewWalletFlow);
        click(WalletSeedPage::verifyButtonKey());
        ASSERT_TRUE(waitUntil([&] { return top<SeedVerificationPage>() != nullptr; }));
        EXPECT_TRUE(find<QLabel>(QStringLiteral("seed_verification_question"))
                        ->text()
                        .contains(QStringLiteral("1st")));
        click(SeedVerificationPage::optionKey(wordAt(0)));
        EXPECT_TRUE(find<QLabel>(QStringLiteral("seed_verification_question"))
                        ->text()
                        .contains(QStringLiteral("11th")));
        click(SeedVerificationPage::optionKey(wordAt(10)));
        EXPECT_TRUE(find(SeedVerificationPage::successViewKey())->isVisible());
        EXPECT_FALSE(wallet->walletInfo()->showSeedBackupReminder);
        auto* open = find<kit::PrimaryButton>(SeedVerificationPage::openWalletButtonKey());
        EXPECT_EQ(open->text(), c.label);
        open->click();
        // A new Bitcoin wallet goes on to its Lightning user name (no page of this table), right over the
        // first route, where the build has Lightning; every other case goes back to the first route.
        if (c.type == WalletType::bitcoin && c.isNewWalletFlow && c.buildHasLightning) {
            EXPECT_TRUE(waitUntil([&] { return navigator->depth() == 2; }));
            EXPECT_EQ(navigator->currentPage()->objectName(), QStringLiteral("no_route_page"));
            navigator->pop();
        }
        EXPECT_TRUE(waitUntil([&] { return navigator->depth() == 1; }));
        EXPECT_EQ(navigator->currentPage()->objectName(), QStringLiteral("first_route_page"));
    }
    test::bitcoinDouble()->lightningAvailable = true;
}

} // namespace
} // namespace qv
