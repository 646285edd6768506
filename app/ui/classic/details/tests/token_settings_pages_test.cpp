// The home screen settings page, the token editor and the favourite-token sheet over a scripted token
// list: every answer of the view model (found token, unknown contract, whitelisted, verified by
// Jupiter after a delay, flagged, duplicate, a failing add) is set by the test.

#include "ui/classic/details/edit_token_page.h"
#include "ui/classic/details/favorite_token_modal.h"
#include "ui/classic/details/home_settings_page.h"
#include "ui/classic/details/token_settings_routes.h"

#include "ui/classic/kit/address_text_field.h"
#include "ui/classic/kit/base_text_form_field.h"
#include "ui/classic/kit/buttons.h"
#include "ui/classic/kit/checkboxes.h"
#include "ui/classic/kit/info_boxes.h"
#include "ui/classic/kit/list_sections.h"
#include "ui/classic/kit/pickers.h"
#include "ui/classic/routing/navigator.h"
#include "ui/classic/settings/settings_page_parts.h"
#include "ui/new/kit/modal_sheet.h"
#include "ui/new/kit/modal_top_bar.h"

#include "alert_language_test_support.h"
#include "kit_test_support.h"
#include "l10n_pseudo_table.h"
#include "l10n_pseudo_walk.h"
#include "page_test_support.h"

#include <QApplication>
#include <QClipboard>
#include <QCoroTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace qv {
namespace {

using test::waitUntil;

const QString kEthContract = QStringLiteral("0xdac17f958d2ee523a2206206994597c13d831ec7");
const QString kOtherContract = QStringLiteral("0x6b175474e89094c44da98b954eedeac495271d0f");
const QString kMint = QStringLiteral("EPjFWdd5AufqSSqeM2qN1xzybapC8G4wEGGkZwyTDt1v");
const QString kOtherMint = QStringLiteral("Es9vMFrzaCERmJfrF4H2FYD4KCoNkY11McCe8BenwNYB");

CryptoCurrency::Ptr token(const QString& name, const QString& title, int decimals = 6, bool enabled = true,
                          std::optional<QString> icon = std::nullopt) {
    CryptoCurrency::Fields f;
    f.name = name;
    f.title = title;
    f.decimals = decimals;
    f.enabled = enabled;
    f.iconPath = icon;
    return std::make_shared<const CryptoCurrency>(std::move(f));
}

// The scripted token list: answers by address, and a record of what the pages asked and did.
class ScriptedTokenSettings : public TokenSettingsModel {
public:
    explicit ScriptedTokenSettings(CryptoCurrency::Ptr native) : native(std::move(native)) {
        favorite.set(this->native);
    }

    CryptoCurrency::Ptr native;
    reactive::Observable<std::vector<CryptoCurrency::Ptr>> list;
    reactive::Observable<bool> combined{false};
    reactive::Observable<SortBalanceBy> sort{SortBalanceBy::GrossBalance};
    reactive::Observable<CryptoCurrency::Ptr> favorite;
    reactive::Observable<bool> adding{false};
    reactive::Observable<bool> deleting{false};
    reactive::Observable<bool> validating{false};

    std::map<QString, CryptoCurrency::Ptr> found;
    std::set<QString> whitelisted;
    std::map<QString, bool> jupiter;
    int jupiterDelayMs = 0;
    std::set<QString> flagged;
    std::set<QString> duplicates;
    std::set<QString> defaultSymbols;
    std::optional<QString> addFailure;
    std::map<const CryptoCurrency*, QString> addresses;

    QStringList searches, scamChecks, duplicateChecks;
    std::vector<SortBalanceBy> sortsSet;
    std::vector<CryptoCurrency::Ptr> favoritesSet, deleted;
    std::vector<std::pair<QString, CryptoCurrency::Ptr>> added;
    std::vector<std::pair<CryptoCurrency::Ptr, bool>> switched;

    std::vector<CryptoCurrency::Ptr> tokens() const override { return list.get(); }
    std::vector<CryptoCurrency::Ptr> enabledTokens() const override {
        std::vector<CryptoCurrency::Ptr> enabled{native};
        for (const auto& t : list.get())
            if (t->enabled())
                enabled.push_back(t);
        return enabled;
    }
    CryptoCurrency::Ptr favoriteToken() const override { return favorite.get(); }
    bool showCombinedBalance() const override { return combined.get(); }
    SortBalanceBy sortBalanceBy() const override { return sort.get(); }
    bool isAddingToken() const override { return adding.get(); }
    bool isDeletingToken() const override { return deleting.get(); }
    bool isValidatingContractAddress() const override { return validating.get(); }
    CryptoCurrency::Ptr nativeToken() const override { return native; }

    void changeSearchText(const QString& text) override { searches << text; }
    void setSortBalanceBy(SortBalanceBy sortBy) override {
        sortsSet.push_back(sortBy);
        reactive::runInAction([&] { sort.set(sortBy); });
    }
    void setShowCombinedBalance(bool value) override {
        reactive::runInAction([&] { combined.set(value); });
    }
    QCoro::Task<void> setFavoriteToken(CryptoCurrency::Ptr currency) override {
        favoritesSet.push_back(currency);
        reactive::runInAction([&] { favorite.set(currency); });
        co_return;
    }
    QCoro::Task<void> changeTokenAvailability(CryptoCurrency::Ptr t, bool value) override {
        switched.emplace_back(t, value);
        t->setEnabled(value);
        // The list is built again, as the wallet's own list is.
        reactive::runInAction([&] {
            std::vector<CryptoCurrency::Ptr> again = list.get();
            list.set({});
            list.set(again);
        });
        co_return;
    }
    QCoro::Task<CryptoCurrency::Ptr> getToken(QString address) override {
        auto it = found.find(address);
        co_return it == found.end() ? nullptr : it->second;
    }
    bool checkIfTokenIsWhitelisted(const QString& address) override { return whitelisted.count(address) > 0; }
    QCoro::Task<std::optional<bool>> checkIfTokenIsVerifiedOnJupiter(QString mint) override {
        if (jupiterDelayMs > 0) {
            QTimer timer;
            timer.setSingleShot(true);
            timer.start(jupiterDelayMs);
            co_await qCoro(timer).waitForTimeout();
        }
        auto it = jupiter.find(mint);
        if (it == jupiter.end())
            co_return std::nullopt;
        co_return it->second;
    }
    bool checkIfTokenIsAlreadyAdded(const QString& address) override {
        duplicateChecks << address;
        return duplicates.count(address) > 0;
    }
    QCoro::Task<bool> checkIfERC20TokenContractAddressIsAPotentialScamAddress(QString address) override {
        scamChecks << address;
        co_return flagged.count(address) > 0;
    }
    bool checkIfTokenSymbolMatchesDefaultToken(const QString& symbol) override {
        return defaultSymbols.count(symbol) > 0;
    }
    QCoro::Task<void> addToken(QString address, CryptoCurrency::Ptr currency) override {
        if (addFailure)
            throw std::runtime_error(addFailure->toStdString());
        added.emplace_back(address, currency);
        co_return;
    }
    QCoro::Task<void> deleteToken(CryptoCurrency::Ptr t) override {
        deleted.push_back(t);
        co_return;
    }
    std::optional<QString> getTokenAddressBasedOnWallet(const CryptoCurrency& t) const override {
        auto it = addresses.find(&t);
        if (it == addresses.end())
            return std::nullopt;
        return it->second;
    }
};

QAbstractButton* closeButtonOf(newui::ModalTopBar* bar) {
    if (auto* button = qobject_cast<QAbstractButton*>(bar->leadingSlot()))
        return button;
    return bar->leadingSlot()->findChild<QAbstractButton*>();
}

class TokenSettingsPagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        navigator = test::showNavigator(window, table, QSize(500, 900), QStringLiteral("/empty"));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        navigator->pushNamed(QStringLiteral("/opener"));
    }
    void TearDown() override { test::closeWindowAndDialogs(window); }

    void use(CryptoCurrency::Ptr native) {
        model = std::make_shared<ScriptedTokenSettings>(std::move(native));
    }
    static CryptoCurrency::Ptr eth() { return CryptoCurrency::deserialize(currency_raw::eth); }
    static CryptoCurrency::Ptr sol() { return CryptoCurrency::deserialize(currency_raw::sol); }

    template <class T> T* top() const { return qobject_cast<T*>(navigator->currentPage()); }
    template <class T> T* shown() const {
        T* page = nullptr;
        const bool ok = waitUntil([&] {
            page = top<T>();
            return page && page->isVisible();
        });
        return ok ? page : nullptr;
    }

    HomeSettingsPage* openHomeSettings() {
        navigator->pushNamed(QStringLiteral("/test_home_settings"),
                             std::shared_ptr<TokenSettingsModel>(model));
        return shown<HomeSettingsPage>();
    }
    EditTokenPage* openEditor(CryptoCurrency::Ptr t = nullptr,
                              std::optional<QString> address = std::nullopt) {
        RouteMap args;
        args.insert(QStringLiteral("homeSettingsViewModel"), std::shared_ptr<TokenSettingsModel>(model));
        if (t)
            args.insert(QStringLiteral("token"), t);
        if (address)
            args.insert(QStringLiteral("contractAddress"), *address);
        navigator->pushNamed(QStringLiteral("/edit_token"), args);
        return shown<EditTokenPage>();
    }
    static void typeContract(EditTokenPage* page, const QString& text) {
        // Typed into the field, then the focus leaves it, as a user moving on does.
        page->contractField()->field()->editor()->setFocus();
        page->contractField()->setText(text);
        page->nameField()->editor()->setFocus();
    }
    QDialog* alert(const QString& name) const {
        QDialog* found = nullptr;
        waitUntil([&] { return (found = test::shownWidget<QDialog>(name)) != nullptr; });
        return found;
    }
    bool closedOnceBackToOpener() const {
        if (!waitUntil([&] { return navigator->depth() == 2; }))
            return false;
        // A second close would come on the next turns of the event loop.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        return navigator->depth() == 2 && !top<EditTokenPage>();
    }

    std::shared_ptr<ScriptedTokenSettings> model;
    ServiceRegistry registry;
    RouteTable table{registry, [] {
                         auto routes = tokenSettingsRoutes();
                         routes.push_back(test::blankPageRoute(QStringLiteral("/empty")));
                         routes.push_back(test::blankPageRoute(QStringLiteral("/opener")));
                         routes.push_back(
                             {QStringLiteral("/test_home_settings"), PageRouteKind::standard,
                              route_flags::none,
                              [](const RouteSettings& s, ServiceRegistry&, const RouteTable&) {
                                  auto m = route_args::as<std::shared_ptr<TokenSettingsModel>>(s.arguments);
                                  return handleRouteWithPlatformAwareness(
                                      [m](QWidget* parent) { return new HomeSettingsPage(m, parent); });
                              }});
                         return routes;
                     }()};
    QMainWindow window;
    Navigator* navigator = nullptr;
};

// ---- home screen settings ----

TEST_F(TokenSettingsPagesTest, TheFavouriteRowShowsOnlyWhileBalancesAreNotCombined) {
    use(eth());
    HomeSettingsPage* page = openHomeSettings();
    ASSERT_NE(page, nullptr);
    const auto favouriteRow = [&] { return page->findChild<QWidget*>(QStringLiteral("fav token")); };
    ASSERT_TRUE(waitUntil([&] { return favouriteRow() && favouriteRow()->isVisible(); }));

    auto* toggle = page->findChild<kit::ListItemToggleWidget*>(QStringLiteral("show combined"));
    ASSERT_NE(toggle, nullptr);
    QTest::mouseClick(toggle->toggle(), Qt::LeftButton);
    EXPECT_TRUE(model->combined.get());
    ASSERT_TRUE(waitUntil([&] { return !favouriteRow(); }));

    toggle = page->findChild<kit::ListItemToggleWidget*>(QStringLiteral("show combined"));
    ASSERT_NE(toggle, nullptr);
    QTest::mouseClick(toggle->toggle(), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return favouriteRow() && favouriteRow()->isVisible(); }));
}

TEST_F(TokenSettingsPagesTest, PlusOpensTheEditorWithTheSearchTextOnlyWhenItIsAContractOfTheChain) {
    struct Case {
        QString search;
        QString title;
        QString contract;
    };
    const std::vector<Case> cases{
        {kEthContract, QStringLiteral("Edit token"), kEthContract},
        {QStringLiteral("USDT"), QStringLiteral("Add Token"), QString()},
        {kEthContract.left(20), QStringLiteral("Add Token"), QString()},
        {QString(), QStringLiteral("Add Token"), QString()},
    };
    use(eth());
    for (const Case& c : cases) {
        HomeSettingsPage* page = openHomeSettings();
        ASSERT_NE(page, nullptr);
        page->searchField()->setText(c.search);
        if (!c.search.isEmpty()) {
            EXPECT_EQ(model->searches.last(), c.search);
        }
        QTest::mouseClick(page->findChild<QPushButton*>(QStringLiteral("home_settings_add_token_button")),
                          Qt::LeftButton);
        EditTokenPage* editor = shown<EditTokenPage>();
        ASSERT_NE(editor, nullptr) << c.search.toStdString();
        EXPECT_EQ(editor->title(), c.title) << c.search.toStdString();
        EXPECT_EQ(editor->contractField()->text(), c.contract);
        navigator->pop();
        navigator->pop();
        ASSERT_TRUE(waitUntil([&] { return navigator->depth() == 2; }));
    }
}

TEST_F(TokenSettingsPagesTest, TokenCellsShowTwoLettersSwitchAndOpenTheToken) {
    use(eth());
    const auto usdt = token(QStringLiteral("Tether"), QStringLiteral("USDT"));
    const auto op = token(QStringLiteral("Optimism"), QStringLiteral("OP"), 18, false);
    const auto x = token(QStringLiteral("X Token"), QStringLiteral("X"));
    model->addresses[usdt.get()] = kEthContract;
    reactive::runInAction([&] { model->list.set({usdt, op, x}); });
    HomeSettingsPage* page = openHomeSettings();
    ASSERT_NE(page, nullptr);
    TokenSwitchListModel* rows = page->tokenListModel();
    ASSERT_EQ(rows->rowCount(), 3);
    const std::vector<std::pair<QString, QString>> expected{
        {QStringLiteral("Tether (USDT)"), QStringLiteral("US")},
        {QStringLiteral("Optimism (OP)"), QStringLiteral("OP")},
        {QStringLiteral("X Token (X)"), QStringLiteral("X")}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(rows->index(i).data(Qt::DisplayRole).toString(), expected[std::size_t(i)].first);
        EXPECT_EQ(rows->index(i).data(TokenSwitchListModel::LettersRole).toString(),
                  expected[std::size_t(i)].second);
    }

    TokenSwitchList* list = page->tokenList();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->switchRect(1).center());
    ASSERT_EQ(model->switched.size(), 1u);
    EXPECT_EQ(model->switched[0].first, op);
    EXPECT_TRUE(model->switched[0].second);
    EXPECT_TRUE(waitUntil([&] { return rows->index(1).data(TokenSwitchListModel::EnabledRole).toBool(); }));

    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualRect(rows->index(0)).topLeft() + QPoint(60, 20));
    EditTokenPage* editor = shown<EditTokenPage>();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->isEditing());
    EXPECT_EQ(editor->contractField()->text(), kEthContract);
    EXPECT_EQ(
        editor->findChild<kit::LoadingPrimaryButton*>(QStringLiteral("edit_token_left_button"))->label(),
        QStringLiteral("Delete"));
}

TEST_F(TokenSettingsPagesTest, TheSortPickerOpensOnTheStoredOrderAndTheSameChoiceKeepsIt) {
    use(eth());
    HomeSettingsPage* page = openHomeSettings();
    ASSERT_NE(page, nullptr);
    kit::PickerView* picker = page->openSortPicker();
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(waitUntil([&] { return picker->isVisible(); }));
    EXPECT_EQ(picker->shownIndexes(), (QList<int>{0, 1, 2}));
    const QPointer<kit::PickerView> first(picker);
    picker->chooseRow(1);
    ASSERT_TRUE(waitUntil([&] { return !first || !first->isVisible(); }));
    EXPECT_TRUE(model->sortsSet.empty());
    EXPECT_EQ(model->sortBalanceBy(), SortBalanceBy::GrossBalance);

    picker = page->openSortPicker();
    ASSERT_NE(picker, nullptr);
    picker->chooseRow(2);
    EXPECT_EQ(model->sortsSet, std::vector<SortBalanceBy>{SortBalanceBy::Alphabetical});
    EXPECT_TRUE(waitUntil([&] {
        auto* row = page->findChild<QWidget*>(QStringLiteral("sort balance by"));
        for (QLabel* l : row ? row->findChildren<QLabel*>() : QList<QLabel*>())
            if (l->text() == QStringLiteral("Alphabetical"))
                return true;
        return false;
    }));
}

TEST_F(TokenSettingsPagesTest, TheFavouriteSheetReturnsATappedTokenAndClosingKeepsTheFavourite) {
    use(eth());
    const auto usdt = token(QStringLiteral("Tether"), QStringLiteral("USDT"));
    reactive::runInAction([&] { model->list.set({usdt}); });
    HomeSettingsPage* page = openHomeSettings();
    ASSERT_NE(page, nullptr);

    QPointer<QWidget> sheet = page->openFavoriteSheet();
    ASSERT_TRUE(sheet);
    auto* bar = sheet->findChild<newui::ModalTopBar*>();
    ASSERT_NE(bar, nullptr);
    auto* close = closeButtonOf(bar);
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->accessibleName(), QStringLiteral("Close"));
    QTest::mouseClick(close, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !sheet || !sheet->isVisible(); }));
    EXPECT_TRUE(model->favoritesSet.empty());
    EXPECT_EQ(model->favoriteToken(), model->native);

    sheet = page->openFavoriteSheet();
    ASSERT_TRUE(sheet);
    auto* row = sheet->findChild<kit::ListItemRegularRowWidget*>(QStringLiteral("USDT_1"));
    ASSERT_NE(row, nullptr);
    QTest::mouseClick(row, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !model->favoritesSet.empty(); }));
    EXPECT_EQ(model->favoritesSet.back(), usdt);
    EXPECT_TRUE(waitUntil([&] { return !sheet || !sheet->isVisible(); }));
}

// The open page follows a language change: its title and rows, the sort order's name among them, read the
// new table; the favourite sheet opens in the language of the moment.
TEST_F(TokenSettingsPagesTest, TheHomeSettingsFollowALanguageChangeAndTheFavouriteSheetOpensInIt) {
    use(eth());
    HomeSettingsPage* page = openHomeSettings();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(waitUntil([&] { return page->findChild<QWidget*>(QStringLiteral("fav token")) != nullptr; }));
    EXPECT_FALSE(l10n::englishTextsShownIn(*page).isEmpty());
    l10n::TextTable::setCurrent(l10n::pseudoTable());
    QEvent change(QEvent::LanguageChange);
    QApplication::sendEvent(page, &change);
    EXPECT_TRUE(waitUntil([&] {
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return l10n::englishTextsShownIn(*page).isEmpty();
    })) << l10n::englishTextsShownIn(*page).join(u'|').toStdString();
    EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("page_title"))->text(),
              l10n::pseudoTable().home_screen_settings());
    QStringList shown;
    for (const QLabel* label : page->findChildren<QLabel*>())
        if (label->isVisible())
            shown << label->text();
    EXPECT_TRUE(shown.contains(sortBalanceByTitle(model->sortBalanceBy()))) << shown.join(u'|').toStdString();
    EXPECT_TRUE(sortBalanceByTitle(model->sortBalanceBy()).startsWith(QStringLiteral("⟦")));
    QPointer<QWidget> sheet = page->openFavoriteSheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->findChild<newui::ModalTopBar*>()->title(), l10n::pseudoTable().favorite_token());
    EXPECT_TRUE(l10n::englishTextsShownIn(*sheet).isEmpty());
    l10n::TextTable::setCurrent(S::base());
}

TEST(FavoriteTokenModalTest, RowsAreKeyedByTitleAndPositionAndAnEmptyListOnlyCloses) {
    struct Case {
        std::vector<CryptoCurrency::Ptr> tokens;
        QStringList keys;
    };
    const std::vector<Case> cases{
        {{}, {}},
        {{token(QStringLiteral("Tether"), QStringLiteral("USDT")),
          token(QStringLiteral("Fake"), QStringLiteral("USDT"))},
         {QStringLiteral("USDT_0"), QStringLiteral("USDT_1")}},
    };
    for (const Case& c : cases) {
        bool closed = false;
        FavoriteTokenModal modal(c.tokens, {}, [&] { closed = true; });
        QStringList keys;
        for (auto* row : modal.findChildren<kit::ListItemRegularRowWidget*>())
            keys << row->objectName();
        EXPECT_EQ(keys, c.keys);
        EXPECT_NE(modal.findChild<QLabel*>(QStringLiteral("favorite_token_description")), nullptr);
        EXPECT_EQ(modal.findChild<newui::ModalTopBar*>()->title(), QStringLiteral("Favorite token"));
        QTest::mouseClick(closeButtonOf(modal.findChild<newui::ModalTopBar*>()), Qt::LeftButton);
        EXPECT_TRUE(closed);
    }
}

// ---- the token editor ----

TEST_F(TokenSettingsPagesTest, TheTitleSaysAddOnlyWithNeitherTokenNorAddress) {
    use(eth());
    const auto usdt = token(QStringLiteral("Tether"), QStringLiteral("USDT"));
    struct Case {
        CryptoCurrency::Ptr token;
        std::optional<QString> address;
        QString title;
    };
    for (const Case& c : std::vector<Case>{{nullptr, std::nullopt, QStringLiteral("Add Token")},
                                           {usdt, std::nullopt, QStringLiteral("Edit token")},
                                           {nullptr, kEthContract, QStringLiteral("Edit token")}}) {
        EditTokenPage* page = openEditor(c.token, c.address);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->title(), c.title);
        navigator->pop();
        ASSERT_TRUE(waitUntil([&] { return navigator->depth() == 2; }));
    }
}

// The open editor, for a new and for a held token, follows a language change; its messages and its
// flagged-contract question come in the current language.
TEST_F(TokenSettingsPagesTest, TheEditorFollowsALanguageChangeAndAsksInIt) {
    use(eth());
    model->flagged = {kEthContract};
    const auto usdt = token(QStringLiteral("Tether"), QStringLiteral("USDT"));
    for (const CryptoCurrency::Ptr& held : {CryptoCurrency::Ptr(), usdt}) {
        SCOPED_TRACE(held ? "held token" : "new token");
        EditTokenPage* page = openEditor(held);
        ASSERT_NE(page, nullptr);
        EXPECT_FALSE(l10n::englishTextsShownIn(*page).isEmpty());
        l10n::TextTable::setCurrent(l10n::pseudoTable());
        QEvent change(QEvent::LanguageChange);
        QApplication::sendEvent(page, &change);
        EXPECT_EQ(l10n::englishTextsShownIn(*page), QStringList());
        EXPECT_EQ(page->nameField()->lineEdit()->placeholderText(), S::current().token_name());
        if (!held) {
            page->contractField()->setText(kEthContract);
            page->nameField()->setText(QStringLiteral("Name"));
            page->symbolField()->setText(QStringLiteral("NAME"));
            page->decimalField()->setText(QStringLiteral("0"));
            page->save();
            EXPECT_TRUE(waitUntil(
                [&] { return page->decimalField()->errorText() == S::current().decimals_cannot_be_zero(); }));
            page->decimalField()->setText(QStringLiteral("6"));
            page->save();
            QDialog* warning = alert(QStringLiteral("edit_token_contract_warning"));
            ASSERT_NE(warning, nullptr);
            EXPECT_EQ(l10n::englishTextsShownIn(*warning), QStringList());
            warning->reject();
            ASSERT_TRUE(waitUntil(
                [&] { return !test::shownWidget<QDialog>(QStringLiteral("edit_token_contract_warning")); }));
        }
        l10n::TextTable::setCurrent(S::base());
        navigator->pop();
        ASSERT_TRUE(waitUntil([&] { return navigator->depth() == 2; }));
    }
}

TEST_F(TokenSettingsPagesTest, DecimalsAreAPositiveWholeNumber) {
    const std::vector<std::pair<QString, std::optional<QString>>> cases{
        {QString(), QStringLiteral("This field is required")},
        {QStringLiteral("0"), QStringLiteral("Token decimal cannot be zero.")},
        {QStringLiteral("six"), QStringLiteral("Invalid input")},
        {QStringLiteral("1.5"), QStringLiteral("Invalid input")},
        {QStringLiteral("-3"), QStringLiteral("Invalid input")},
        {QStringLiteral("2147483648"), QStringLiteral("Invalid input")},
        {QStringLiteral("6"), std::nullopt},
        {QStringLiteral("18"), std::nullopt},
    };
    for (const auto& [text, message] : cases)
        EXPECT_EQ(validateTokenDecimals(text), message) << text.toStdString();

    // On the page the message shows under the field and nothing is stored.
    use(eth());
    EditTokenPage* page = openEditor();
    ASSERT_NE(page, nullptr);
    page->contractField()->setText(kEthContract);
    page->nameField()->setText(QStringLiteral("Tether"));
    page->symbolField()->setText(QStringLiteral("USDT"));
    page->decimalField()->setText(QStringLiteral("-3"));
    page->save();
    EXPECT_TRUE(
        waitUntil([&] { return page->decimalField()->errorText() == QStringLiteral("Invalid input"); }));
    EXPECT_TRUE(model->added.empty());
}

TEST_F(TokenSettingsPagesTest, ALookUpFillsOnlyTheEmptyFields) {
    use(eth());
    model->found[kEthContract] = token(QStringLiteral("Tether USD"), QStringLiteral("USDT"), 6, false,
                                       QStringLiteral("assets/images/usdt_icon.png"));
    model->found[kOtherContract] = token(QStringLiteral("Dai"), QStringLiteral("DAI"), 18);
    EditTokenPage* page = openEditor();
    ASSERT_NE(page, nullptr);
    page->nameField()->setText(QStringLiteral("My name"));
    typeContract(page, kEthContract);
    ASSERT_TRUE(waitUntil([&] { return page->symbolField()->text() == QStringLiteral("USDT"); }));
    EXPECT_EQ(page->nameField()->text(), QStringLiteral("My name"));
    EXPECT_EQ(page->decimalField()->text(), QStringLiteral("6"));
    EXPECT_EQ(page->iconPath(), QStringLiteral("assets/images/usdt_icon.png"));
    EXPECT_TRUE(page->showDisclaimer());

    // A press outside the fields also ends the contract's editing: its look-up runs.
    page->symbolField()->setText(QString());
    page->contractField()->field()->editor()->setFocus();
    QTest::mouseClick(page->findChild<QWidget*>(QStringLiteral("edit_token_form")), Qt::LeftButton, {},
                      QPoint(4, 4));
    ASSERT_TRUE(waitUntil([&] { return page->symbolField()->text() == QStringLiteral("USDT"); }));

    // Another contract found later replaces nothing already filled.
    typeContract(page, kOtherContract);
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(page->symbolField()->text(), QStringLiteral("USDT"));
    EXPECT_EQ(page->decimalField()->text(), QStringLiteral("6"));
    EXPECT_EQ(page->iconPath(), QStringLiteral("assets/images/usdt_icon.png"));

    // An unknown contract leaves the fields as typed.
    page->symbolField()->setText(QString());
    typeContract(page, QStringLiteral("0x0000000000000000000000000000000000000001"));
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_TRUE(page->symbolField()->text().isEmpty());
}

TEST_F(TokenSettingsPagesTest, VerificationBelongsToTheAddressItWasCheckedFor) {
    use(sol());
    model->whitelisted = {kOtherMint};
    model->jupiter[kMint] = true;
    model->jupiterDelayMs = 50;
    EditTokenPage* page = openEditor(nullptr, kMint);
    ASSERT_NE(page, nullptr);
    page->symbolField()->setText(QStringLiteral("T"));
    auto* line = page->findChild<QLabel*>(QStringLiteral("edit_token_jupiter_verified"));
    ASSERT_NE(line, nullptr);
    ASSERT_TRUE(waitUntil([&] { return line->isVisible(); }));
    EXPECT_TRUE(page->isJupiterVerifiedForCurrentAddress());

    // Another mint drops the line at once, before any answer for it.
    page->contractField()->setText(kOtherMint);
    EXPECT_FALSE(line->isVisible());
    EXPECT_FALSE(page->showsVerifiedBadge());
    // Its own check finds it whitelisted: the badge is back, the Jupiter line is not.
    page->contractField()->field()->editor()->setFocus();
    page->nameField()->editor()->setFocus();
    ASSERT_TRUE(waitUntil([&] { return page->showsVerifiedBadge(); }));
    EXPECT_FALSE(line->isVisible());
    // The whitelist answer does not follow the text to a third address.
    page->contractField()->setText(kMint.left(40));
    EXPECT_FALSE(page->showsVerifiedBadge());
}

TEST_F(TokenSettingsPagesTest, SavingMarksImitationsAndChecksOnlyUnverifiedContracts) {
    struct Case {
        const char* what;
        QString symbol;
        bool whitelisted;
        std::set<QString> defaultSymbols;
        bool mark;
    };
    // "ЕTH" starts with the Cyrillic capital Ie.
    const std::vector<Case> cases{
        {"look-alike of the native symbol", QString::fromUtf8("\xD0\x95TH"), false, {}, true},
        {"native symbol, verified", QStringLiteral("eth"), true, {}, false},
        {"built-in token symbol", QStringLiteral("usdt"), false, {QStringLiteral("USDT")}, true},
        {"own symbol", QStringLiteral("MINE"), false, {QStringLiteral("USDT")}, false},
    };
    for (const Case& c : cases) {
        use(eth());
        if (c.whitelisted)
            model->whitelisted = {kEthContract};
        model->defaultSymbols = c.defaultSymbols;
        EditTokenPage* page = openEditor();
        ASSERT_NE(page, nullptr);
        page->contractField()->setText(kEthContract);
        page->nameField()->setText(QStringLiteral("Name"));
        page->symbolField()->setText(c.symbol);
        page->decimalField()->setText(QStringLiteral("18"));
        page->save();
        ASSERT_TRUE(waitUntil([&] { return !model->added.empty(); })) << c.what;
        const CryptoCurrency::Ptr record = model->added[0].second;
        EXPECT_EQ(record->isPotentialScam(), c.mark) << c.what;
        EXPECT_EQ(record->title(), c.symbol.toUpper()) << c.what;
        EXPECT_EQ(record->decimals(), 18);
        EXPECT_EQ(record->raw(), -1);
        EXPECT_FALSE(record->enabled());
        EXPECT_EQ(model->scamChecks, c.whitelisted ? QStringList{} : QStringList{kEthContract}) << c.what;
        EXPECT_EQ(test::shownWidget<QDialog>(QStringLiteral("edit_token_contract_warning")), nullptr);
        EXPECT_TRUE(closedOnceBackToOpener()) << c.what;
    }
}

TEST_F(TokenSettingsPagesTest, AFlaggedContractAsksAndContinuingClosesOnce) {
    use(eth());
    model->flagged = {kEthContract};
    EditTokenPage* page = openEditor();
    ASSERT_NE(page, nullptr);
    page->contractField()->setText(kEthContract);
    page->nameField()->setText(QStringLiteral("Name"));
    page->symbolField()->setText(QStringLiteral("NAME"));
    page->decimalField()->setText(QStringLiteral("6"));

    page->save();
    QDialog* warning = alert(QStringLiteral("edit_token_contract_warning"));
    ASSERT_NE(warning, nullptr);
    QPushButton* cancel = nullptr;
    QPushButton* go = nullptr;
    for (QPushButton* b : warning->findChildren<QPushButton*>()) {
        if (b->text() == QStringLiteral("Cancel"))
            cancel = b;
        if (b->text() == QStringLiteral("Continue"))
            go = b;
    }
    ASSERT_TRUE(cancel && go);
    EXPECT_EQ(test::englishLeftOnTheAlertOf(cancel), QStringList()); // open while the language changes
    QTest::mouseClick(cancel, Qt::LeftButton);
    ASSERT_TRUE(waitUntil(
        [&] { return !test::shownWidget<QDialog>(QStringLiteral("edit_token_contract_warning")); }));
    EXPECT_TRUE(model->added.empty());

    page->save();
    warning = alert(QStringLiteral("edit_token_contract_warning"));
    ASSERT_NE(warning, nullptr);
    for (QPushButton* b : warning->findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("Continue"))
            QTest::mouseClick(b, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return model->added.size() == 1; }));
    EXPECT_TRUE(model->added[0].second->isPotentialScam());
    EXPECT_TRUE(closedOnceBackToOpener());
}

TEST_F(TokenSettingsPagesTest, DuplicatesAndFailuresWarnAndKeepThePage) {
    struct Case {
        const char* what;
        bool duplicate;
        std::optional<QString> failure;
        QString message;
    };
    for (const Case& c :
         std::vector<Case>{{"duplicate", true, std::nullopt, QStringLiteral("Token already exists")},
                           {"failing add", false, QStringLiteral("The node refused the token"),
                            QStringLiteral("The node refused the token")}}) {
        use(eth());
        if (c.duplicate)
            model->duplicates = {kEthContract};
        model->addFailure = c.failure;
        EditTokenPage* page = openEditor();
        ASSERT_NE(page, nullptr);
        page->contractField()->setText(kEthContract);
        page->nameField()->setText(QStringLiteral("Name"));
        page->symbolField()->setText(QStringLiteral("NAME"));
        page->decimalField()->setText(QStringLiteral("6"));
        page->save();
        QDialog* warning = alert(QStringLiteral("edit_token_warning_alert"));
        ASSERT_NE(warning, nullptr) << c.what;
        bool shown = false;
        for (QLabel* l : warning->findChildren<QLabel*>())
            shown = shown || l->text() == c.message;
        EXPECT_TRUE(shown) << c.what;
        EXPECT_TRUE(model->added.empty());
        EXPECT_EQ(page->nameField()->text(), QStringLiteral("Name"));
        EXPECT_EQ(navigator->currentPage(), page);
        EXPECT_EQ(test::englishLeftOnTheAlertOf(warning), QStringList()); // open while the language changes
        QTest::mouseClick(warning->findChild<QPushButton*>(QStringLiteral("edit_token_warning_ok_button")),
                          Qt::LeftButton);
        ASSERT_TRUE(waitUntil(
            [&] { return !test::shownWidget<QDialog>(QStringLiteral("edit_token_warning_alert")); }));
        navigator->pop();
        ASSERT_TRUE(waitUntil([&] { return navigator->depth() == 2; }));
    }
}

TEST_F(TokenSettingsPagesTest, AnEditedTokenIsNotCheckedForDuplicatesAndDeleteRemovesIt) {
    use(eth());
    const auto usdt = token(QStringLiteral("Tether"), QStringLiteral("USDT"));
    model->addresses[usdt.get()] = kEthContract;
    model->duplicates = {kEthContract};
    EditTokenPage* page = openEditor(usdt);
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->showDisclaimer());
    EXPECT_NE(page->findChild<kit::WarningBox*>(QStringLiteral("edit_token_strong_warning")), nullptr);
    page->save();
    ASSERT_TRUE(waitUntil([&] { return model->added.size() == 1; }));
    EXPECT_TRUE(model->duplicateChecks.isEmpty());
    EXPECT_TRUE(closedOnceBackToOpener());

    page = openEditor(usdt);
    ASSERT_NE(page, nullptr);
    QTest::mouseClick(page->findChild<kit::LoadingPrimaryButton*>(QStringLiteral("edit_token_left_button")),
                      Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return model->deleted.size() == 1; }));
    EXPECT_EQ(model->deleted[0], usdt);
    EXPECT_TRUE(closedOnceBackToOpener());
}

TEST_F(TokenSettingsPagesTest, APasteReplacesTheTextAndAnUntickedDisclaimerStopsSave) {
    use(eth());
    model->found[kEthContract] = token(QStringLiteral("Tether USD"), QStringLiteral("USDT"), 6);
    EditTokenPage* page = openEditor();
    ASSERT_NE(page, nullptr);
    page->contractField()->setText(QStringLiteral("something typed"));
    QGuiApplication::clipboard()->setText(kEthContract);
    page->contractField()->pasteAddress();
    EXPECT_EQ(page->contractField()->text(), kEthContract);
    ASSERT_TRUE(waitUntil([&] { return page->symbolField()->text() == QStringLiteral("USDT"); }));
    auto* disclaimer = page->findChild<kit::CheckboxWidget*>(QStringLiteral("edit_token_disclaimer"));
    ASSERT_NE(disclaimer, nullptr);
    EXPECT_TRUE(disclaimer->isVisible());

    page->save();
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_TRUE(model->added.empty());
    EXPECT_TRUE(model->duplicateChecks.isEmpty());

    QTest::mouseClick(disclaimer, Qt::LeftButton);
    page->save();
    ASSERT_TRUE(waitUntil([&] { return model->added.size() == 1; }));
    EXPECT_EQ(model->added[0].first, kEthContract);
}

} // namespace
} // namespace qv
