#include "ui/classic/new_wallet/groups/wallet_group_pages.h"
#include "ui/classic/new_wallet/groups/wallet_group_routes.h"

#include "lifecycle/wallet_manager.h"
#include "lifecycle/wallet_new_vm.h"
#include "ui/classic/kit/buttons.h"
#include "ui/classic/routing/navigator.h"
#include "ui/classic/wallet_tiles/grouped_wallet_expansion_tile.h"

#include "l10n_pseudo_table.h"
#include "l10n_pseudo_walk.h"
#include "lifecycle_test_support.h"
#include "page_test_support.h"
#include "proxy_doubles.h"
#include "wait_until.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::runTask;
using test::waitUntil;

// The Bitcoin family behind the proxy doubles.
class RegisterProxyDoubles : public ::testing::Environment {
public:
    void SetUp() override {
        test::registerProxyDoubles({WalletType::bitcoin, WalletType::dogecoin, WalletType::bitcoinCash});
    }
};
[[maybe_unused]] const auto* const registered = ::testing::AddGlobalTestEnvironment(new RegisterProxyDoubles);

// The group pages over the lifecycle harness, in a navigator whose "/new_wallet", "/pre_seed_page" and
// first route are recording pages of the test's own.
class WalletGroupPagesTest : public test::LifecycleTest {
protected:
    ServiceRegistry registry;
    std::unique_ptr<RouteTable> table;
    QWidget window;
    Navigator* navigator = nullptr;
    std::vector<NewWalletArguments> newWalletPushes;
    QMap<QString, QString> phrases;
    // The view model of the display page opened last.
    std::shared_ptr<WalletGroupsDisplayViewModel> lastDisplay;

    void SetUp() override {
        test::LifecycleTest::SetUp();
        registry.registerSingleton<ThemeStore>(
            std::make_shared<ThemeStore>([] { return ThemeBrightness::light; }));
        registry.registerFactoryParam<WalletGroupsDisplayViewModel, WalletType>(
            [this](std::optional<WalletType> type) {
                lastDisplay = std::make_shared<WalletGroupsDisplayViewModel>(
                    appStore, loadingService(), std::make_shared<WalletManager>(preferences), *type);
                return lastDisplay;
            });
        std::vector<RouteEntry> routes = walletGroupRoutes();
        routes.push_back(recording(QStringLiteral("/first"), QStringLiteral("first_route_page")));
        routes.push_back(recording(QStringLiteral("/pre_seed_page"), QStringLiteral("pre_seed_page")));
        routes.push_back({QStringLiteral("/new_wallet"), PageRouteKind::standard, route_flags::none,
                          [this](const RouteSettings& s, ServiceRegistry&, const RouteTable&) {
                              newWalletPushes.push_back(route_args::as<NewWalletArguments>(s.arguments));
                              return page(QStringLiteral("new_wallet_page"));
                          }});
        table = std::make_unique<RouteTable>(registry, std::move(routes));
        navigator = test::showNavigator(window, *table, {500, 800}, QStringLiteral("/first"));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    static PageRoute page(const QString& name) {
        return handleRouteWithPlatformAwareness([name](QWidget* parent) {
            auto* w = new QWidget(parent);
            w->setObjectName(name);
            return w;
        });
    }
    static RouteEntry recording(const QString& route, const QString& name) {
        return {route, PageRouteKind::standard, route_flags::none,
                [name](const RouteSettings&, ServiceRegistry&, const RouteTable&) { return page(name); }};
    }
    QString topName() const {
        return navigator->currentPage() ? navigator->currentPage()->objectName() : QString();
    }
    template <class T = QWidget> T* find(const QString& name) const {
        return navigator->currentPage() ? navigator->currentPage()->findChild<T*>(name) : nullptr;
    }
    void click(const QString& name) {
        auto* button = find<QAbstractButton>(name);
        ASSERT_NE(button, nullptr) << name.toStdString();
        button->click();
    }
    void tap(QWidget* tile) {
        ASSERT_NE(tile, nullptr);
        QWidget* title = tile->findChild<QWidget*>(GroupedWalletExpansionTile::titleName());
        ASSERT_NE(title, nullptr);
        // Laid out, as it is by the time a user sees it.
        ASSERT_TRUE(waitUntil([&] { return !title->size().isEmpty(); }));
        QTest::mouseClick(title, Qt::LeftButton, {}, QPoint(2, 2));
    }
    kit::LoadingPrimaryButton* next() const {
        return find<kit::LoadingPrimaryButton>(WalletGroupsDisplayBody::nextButtonKey());
    }
    // A stored wallet; wallets given a group share one identifier.
    void store(const QString& name, WalletType type, int order, std::optional<QString> group = std::nullopt) {
        phrases[name] = group && phrases.contains(*group) ? phrases[*group] : test::newDoublePhrase();
        if (group && !phrases.contains(*group))
            phrases[*group] = phrases[name];
        storeWallet(name, type, order, QStringLiteral("pw-") + name, phrases[name]);
        if (group) {
            const std::shared_ptr<WalletInfo> record = WalletInfo::get(name, type);
            record->hashedWalletIdentifier = hashedWalletIdentifierOf(phrases[name]);
            record->save();
        }
    }
    void openDisplay(WalletType type) {
        navigator->pushNamed(QStringLiteral("/wallet_groups_display_page"), type);
        ASSERT_TRUE(waitUntil([&] { return topName() == QStringLiteral("wallet_groups_display_page"); }));
    }
};

TEST_F(WalletGroupPagesTest, TheDescriptionPageOffersANewPhraseOrTheGroups) {
    navigator->pushNamed(QStringLiteral("/wallet_group_description"), WalletType::dogecoin);
    ASSERT_TRUE(waitUntil([&] { return topName() == QStringLiteral("wallet_group_description_page"); }));
    // The light theme's picture.
    EXPECT_TRUE(find(QStringLiteral("hero_light"))->isVisible());
    EXPECT_FALSE(find(QStringLiteral("hero_dark"))->isVisible());
    EXPECT_TRUE(find<QLabel>(QStringLiteral("wallet_group_description_text"))
                    ->text()
                    .contains(QStringLiteral("<b>wallet group</b>")));
    click(WalletGroupDescriptionPage::createNewSeedButtonKey());
    ASSERT_TRUE(waitUntil([&] { return topName() == QStringLiteral("new_wallet_page"); }));
    ASSERT_EQ(newWalletPushes.size(), 1u);
    EXPECT_EQ(newWalletPushes[0].type, WalletType::dogecoin);
    EXPECT_EQ(newWalletPushes[0].mnemonic, std::nullopt);
    EXPECT_FALSE(newWalletPushes[0].isChildWallet);
    navigator->pop();
    click(WalletGroupDescriptionPage::chooseGroupButtonKey());
    EXPECT_TRUE(waitUntil([&] { return topName() == QStringLiteral("wallet_groups_display_page"); }));
}

TEST_F(WalletGroupPagesTest, WithNoCompatibleGroupTheEmptyStateLeadsToANewPhrase) {
    // A group that already holds a Dogecoin wallet cannot take another one.
    store(QStringLiteral("A"), WalletType::bitcoin, 0, QStringLiteral("g1"));
    store(QStringLiteral("B"), WalletType::dogecoin, 1, QStringLiteral("g1"));
    openDisplay(WalletType::dogecoin);
    EXPECT_NE(find(QStringLiteral("wallet_group_empty_state")), nullptr);
    EXPECT_EQ(next()->label(), QStringLiteral("Create New Recovery Phrase"));
    EXPECT_TRUE(next()->isEnabled());
    next()->click();
    ASSERT_TRUE(waitUntil([&] { return topName() == QStringLiteral("new_wallet_page"); }));
    EXPECT_FALSE(newWalletPushes.at(0).isChildWallet);
    EXPECT_EQ(newWalletPushes.at(0).mnemonic, std::nullopt);
}

TEST_F(WalletGroupPagesTest, NextWaitsForAChoiceAndADogecoinWalletJoinsTheChosenGroup) {
    store(QStringLiteral("A"), WalletType::bitcoin, 0, QStringLiteral("g1"));
    store(QStringLiteral("C"), WalletType::bitcoinCash, 1, QStringLiteral("g1"));
    store(QStringLiteral("E"), WalletType::bitcoin, 2, QStringLiteral("g2"));
    store(QStringLiteral("F"), WalletType::bitcoinCash, 3, QStringLiteral("g2"));
    store(QStringLiteral("Main"), WalletType::bitcoin, 4);
    openDisplay(WalletType::dogecoin);
    EXPECT_EQ(find(QStringLiteral("wallet_group_empty_state")), nullptr);
    EXPECT_EQ(next()->label(), QStringLiteral("Next"));
    EXPECT_FALSE(next()->isEnabled());
    auto* second = find<GroupedWalletExpansionTile>(WalletGroupsDisplayBody::groupTileKey(1));
    ASSERT_NE(second, nullptr);
    // An unnamed group is titled by its place in the list, counted from 1.
    EXPECT_EQ(second->title(), QStringLiteral("Wallet Group 2"));
    EXPECT_NE(second->childRow(QStringLiteral("F")), nullptr);
    tap(second);
    EXPECT_TRUE(waitUntil([&] { return next()->isEnabled(); }));
    EXPECT_TRUE(find<GroupedWalletExpansionTile>(WalletGroupsDisplayBody::groupTileKey(1))->isSelected());

    // The single Bitcoin wallet instead: its phrase goes to the new-wallet page as a child wallet.
    auto* single = find<GroupedWalletExpansionTile>(WalletGroupsDisplayBody::singleTileKey(0));
    ASSERT_NE(single, nullptr);
    EXPECT_EQ(single->title(), QStringLiteral("Main"));
    tap(single);
    ASSERT_TRUE(waitUntil([&] {
        auto* tile = find<GroupedWalletExpansionTile>(WalletGroupsDisplayBody::singleTileKey(0));
        return tile && tile->isSelected();
    }));
    EXPECT_FALSE(find<GroupedWalletExpansionTile>(WalletGroupsDisplayBody::groupTileKey(1))->isSelected());
    next()->click();
    ASSERT_TRUE(waitUntil([&] { return topName() == QStringLiteral("new_wallet_page"); }));
    ASSERT_EQ(newWalletPushes.size(), 1u);
    const NewWalletArguments arguments = newWalletPushes[0];
    EXPECT_EQ(arguments.type, WalletType::dogecoin);
    EXPECT_TRUE(arguments.isChildWallet);
    EXPECT_EQ(arguments.mnemonic, phrases[QStringLiteral("Main")]);

    // What the name form does with these arguments: the new Dogecoin wallet shares the phrase and the
    // group identifier of the Bitcoin wallet, also with the Electrum seed type chosen in the settings.
    reactive::runInAction([&] { settings->bitcoinSeedType.set(&BitcoinSeedType::electrum()); });
    WalletNewVM form(arguments, appStore, creationService(WalletType::dogecoin), seedSettings());
    reactive::runInAction([&] { form.name.set(QStringLiteral("Doge")); });
    runTask(form.create({}));
    ASSERT_EQ(form.state.get(), ExecutionState::success()) << form.state.get().text.toStdString();
    const std::shared_ptr<WalletInfo> doge = WalletInfo::get(QStringLiteral("Doge"), WalletType::dogecoin);
    ASSERT_NE(doge, nullptr);
    EXPECT_EQ(appStore->wallet.get()->seed(), phrases[QStringLiteral("Main")]);
    EXPECT_EQ(doge->hashedWalletIdentifier, hashedWalletIdentifierOf(phrases[QStringLiteral("Main")]));
}

// Left for a page pushed over it (the page lives on below) or by going back (the page is gone) while the
// phrase is read: the read ends and nothing is pushed.
class WalletGroupLeaveTest : public WalletGroupPagesTest, public ::testing::WithParamInterface<bool> {};

TEST_P(WalletGroupLeaveTest, LeavingWhileThePhraseIsReadGoesNowhere) {
    const bool back = GetParam();
    store(QStringLiteral("Main"), WalletType::bitcoin, 0);
    openDisplay(WalletType::dogecoin);
    tap(find<GroupedWalletExpansionTile>(WalletGroupsDisplayBody::singleTileKey(0)));
    ASSERT_TRUE(waitUntil([&] { return next()->isEnabled(); }));
    // The phrase is read on the next turn of the loop at the earliest; the page is left by then.
    next()->click();
    if (back)
        navigator->pop();
    else
        navigator->pushNamed(QStringLiteral("/pre_seed_page"));
    ASSERT_NE(lastDisplay, nullptr);
    ASSERT_TRUE(waitUntil([&] { return !lastDisplay->isFetchingMnemonic.get(); }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(newWalletPushes.empty());
    EXPECT_EQ(topName(), back ? QStringLiteral("first_route_page") : QStringLiteral("pre_seed_page"));
}

INSTANTIATE_TEST_SUITE_P(BackOrPageOver, WalletGroupLeaveTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("Back") : std::string("PageOver");
                         });

TEST_F(WalletGroupPagesTest, TheExistingSeedPageVerifiesOrOpensTheWallet) {
    navigator->pushNamed(QStringLiteral("/wallet_group_existing_seed_description_page"));
    ASSERT_TRUE(waitUntil(
        [&] { return topName() == QStringLiteral("wallet_group_existing_seed_description_page"); }));
    click(WalletGroupExistingSeedDescriptionPage::verifyButtonKey());
    ASSERT_TRUE(waitUntil([&] { return topName() == QStringLiteral("pre_seed_page"); }));
    navigator->pop();
    click(WalletGroupExistingSeedDescriptionPage::openWalletButtonKey());
    EXPECT_TRUE(waitUntil([&] { return navigator->depth() == 1; }));
    EXPECT_EQ(topName(), QStringLiteral("first_route_page"));
}

// Each open page, the list with a group and with none, shows its texts in the new language after a
// change: the buttons and titles, the group's numbered title, and every piece of the rich paragraphs.
TEST_F(WalletGroupPagesTest, OpenPagesShowTheirTextsInANewLanguage) {
    const S& pseudo = l10n::pseudoTable();
    struct Visit {
        QString route;
        std::optional<WalletType> type;
        QString paragraph;
        std::vector<QString> pieces;
    };
    const std::vector<Visit> visits{
        {QStringLiteral("/wallet_group_description"), WalletType::dogecoin,
         QStringLiteral("wallet_group_description_text"),
         {pseudo.wallet_group_description_one(), pseudo.wallet_group().toLower(),
          pseudo.wallet_group_description_two().replace(QLatin1Char('\n'), QStringLiteral("<br>")),
          pseudo.choose_wallet_group(), pseudo.wallet_group_description_three(), pseudo.create_new_seed(),
          pseudo.wallet_group_description_four()}},
        // Only a Bitcoin Cash wallet is stored: a Bitcoin Cash wallet finds nothing to join.
        {QStringLiteral("/wallet_groups_display_page"), WalletType::bitcoinCash,
         QStringLiteral("wallet_group_empty_state_text"),
         {pseudo.wallet_group_empty_state_text_one().replace(QLatin1Char('\n'), QStringLiteral("<br>")),
          pseudo.create_new_seed(), pseudo.wallet_group_empty_state_text_two()}},
        {QStringLiteral("/wallet_groups_display_page"), WalletType::dogecoin, QString(), {}},
        {QStringLiteral("/wallet_group_existing_seed_description_page"), std::nullopt,
         QStringLiteral("wallet_group_existing_seed_text"),
         {pseudo.wallet_group_description_existing_seed(), pseudo.wallet_group_description_open_wallet(),
          pseudo.wallet_group_description_view_seed(), pseudo.seed_display_path().toHtmlEscaped()}},
    };
    store(QStringLiteral("A"), WalletType::bitcoin, 0, QStringLiteral("g1"));
    store(QStringLiteral("C"), WalletType::bitcoinCash, 1, QStringLiteral("g1"));
    for (const Visit& visit : visits) {
        SCOPED_TRACE(visit.route.toStdString());
        if (visit.type)
            navigator->pushNamed(visit.route, *visit.type);
        else
            navigator->pushNamed(visit.route);
        QWidget* page = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            return (page = navigator->currentPage()) != nullptr && page->isVisible() &&
                   page->objectName() != QStringLiteral("first_route_page");
        }));
        EXPECT_FALSE(l10n::englishTextsShownIn(*page).isEmpty());
        l10n::TextTable::setCurrent(l10n::pseudoTable());
        QEvent change(QEvent::LanguageChange);
        QApplication::sendEvent(page, &change);
        // A rebuilt list shows its new tiles on the next turn of the loop.
        QCoreApplication::processEvents();
        EXPECT_EQ(l10n::englishTextsShownIn(*page), QStringList());
        if (!visit.paragraph.isEmpty()) {
            // The shown one: a rebuilt list leaves its old tiles hidden until they are deleted.
            QLabel* label = nullptr;
            for (QLabel* candidate : page->findChildren<QLabel*>(visit.paragraph))
                if (candidate->isVisibleTo(page))
                    label = candidate;
            ASSERT_NE(label, nullptr);
            for (const QString& piece : visit.pieces)
                EXPECT_TRUE(label->text().contains(piece)) << piece.toStdString();
        } else {
            auto* group = find<GroupedWalletExpansionTile>(WalletGroupsDisplayBody::groupTileKey(0));
            ASSERT_NE(group, nullptr);
            EXPECT_EQ(group->title(), pseudo.wallet_group() + QStringLiteral(" 1"));
            EXPECT_EQ(next()->label(), pseudo.seed_language_next());
        }
        l10n::TextTable::setCurrent(S::base());
        navigator->pop();
        ASSERT_TRUE(waitUntil([&] { return topName() == QStringLiteral("first_route_page"); }));
    }
}

} // namespace
} // namespace qv
