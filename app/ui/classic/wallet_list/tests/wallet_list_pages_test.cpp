#include "ui/classic/wallet_list/wallet_edit_page.h"
#include "ui/classic/wallet_list/wallet_list_page.h"
#include "ui/classic/wallet_list/wallet_list_routes.h"
#include "ui/classic/wallet_tiles/grouped_wallet_expansion_tile.h"

#include "auth/reset_service.h"
#include "core_services/hardware/connect_device_params.h"
#include "settings/preferences_key.h"
#include "ui/classic/kit/base_text_form_field.h"
#include "ui/classic/kit/buttons.h"
#include "ui/classic/kit/filter_popups.h"
#include "ui/classic/kit/responsive_layout.h"
#include "ui/classic/routing/navigator.h"

#include "alert_language_test_support.h"
#include "alert_test_support.h"
#include "kit_test_support.h"
#include "l10n_pseudo_table.h"
#include "l10n_pseudo_walk.h"
#include "lifecycle_test_support.h"
#include "page_test_support.h"
#include "scripted_auth_navigation.h"
#include "wallet_list_pages_fixture.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::runTask;
using test::waitUntil;

using test::ScriptedAuthPage;

class WalletListPagesTest : public test::WalletListPagesFixture<test::LifecycleTest> {
protected:
    static void SetUpTestSuite() {
        static const bool once = [] {
            test::registerProxyDoubles(
                {WalletType::bitcoin, WalletType::monero, WalletType::dogecoin, WalletType::bitcoinCash});
            return true;
        }();
        (void)once;
    }

    void SetUp() override {
        LifecycleTest::SetUp();
        phrase = test::newDoublePhrase();
        store(QStringLiteral("Alpha"), WalletType::bitcoin, 0, QStringLiteral("g1"));
        store(QStringLiteral("Beta"), WalletType::dogecoin, 1, QStringLiteral("g1"));
        store(QStringLiteral("Cedar"), WalletType::bitcoin, 2);
        store(QStringLiteral("Delta"), WalletType::monero, 3);
        store(QStringLiteral("Echo"), WalletType::bitcoinCash, 4);
        runTask(appStore->changeCurrentWallet(runTask(loadingService()->load(WalletType::bitcoin, "Alpha"))));

        std::vector<RouteEntry> routes;
        for (const char* name : {"/restore_options", "/new_wallet_type", "/new_wallet", "/address_book"})
            routes.push_back(test::blankPageRoute(QString::fromLatin1(name),
                                                  route_flags::named | route_flags::keepsArguments));
        routes.push_back({QStringLiteral("/device/connect"), PageRouteKind::standard, route_flags::none,
                          [this](const RouteSettings& s, ServiceRegistry&, const RouteTable&) {
                              deviceParams = route_args::as<ConnectDevicePageParams>(s.arguments);
                              return handleRouteWithPlatformAwareness([this](QWidget* parent) {
                                  devicePage = new QWidget(parent);
                                  return devicePage.data();
                              });
                          }});
        showPages(std::move(routes));
    }

    void store(const QString& name, WalletType type, int order, std::optional<QString> group = std::nullopt) {
        storeWallet(name, type, order, QStringLiteral("pw-") + name,
                    group ? phrase : test::newDoublePhrase());
        if (!group)
            return;
        for (const auto& record : WalletInfo::getAll()) {
            if (record->name == name) {
                record->hashedWalletIdentifier = group;
                record->save();
            }
        }
    }

    // The PIN is not asked within the lock time.
    void unlocked() {
        auth->saveLastAuthTime();
        ASSERT_TRUE(waitUntil([&] { return !runTask(auth->requireAuth()); }));
    }

    // The title of a single wallet's tile, or of the group tile at that index.
    static QWidget* tileTitle(QWidget* page, const QString& tileName) {
        auto* tile = page->findChild<GroupedWalletExpansionTile*>(tileName);
        return tile ? tile->findChild<QWidget*>(GroupedWalletExpansionTile::titleName()) : nullptr;
    }
    static QStringList singles(WalletListPage* page) {
        QStringList names;
        for (int i = 0;; ++i) {
            auto* tile = page->findChild<GroupedWalletExpansionTile*>(
                QStringLiteral("single_wallets_expansion_tile_widget_") + QString::number(i));
            if (!tile)
                return names;
            names << tile->title();
        }
    }

    QString phrase;
    std::optional<ConnectDevicePageParams> deviceParams;
    QPointer<QWidget> devicePage;
};

TEST_F(WalletListPagesTest, HeadingsMarkTheCurrentWalletWithoutEditButtonAndExpandItsGroup) {
    WalletListPage* page = openList();
    ASSERT_NE(page, nullptr);
    QStringList headings;
    for (QLabel* label : page->findChildren<QLabel*>())
        headings << label->text();
    EXPECT_TRUE(headings.contains(QStringLiteral("Shared Seed Wallets")));
    EXPECT_TRUE(headings.contains(QStringLiteral("Single Seed Wallets")));
    EXPECT_EQ(singles(page), (QStringList{"Cedar", "Delta", "Echo"}));

    auto* group =
        page->findChild<GroupedWalletExpansionTile*>(QStringLiteral("group_wallets_expansion_tile_widget_0"));
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->title(), QStringLiteral("Wallet Group 1"));
    EXPECT_TRUE(group->isExpanded());
    ASSERT_NE(group->childRow(QStringLiteral("Alpha")), nullptr);
    EXPECT_NE(group->childRow(QStringLiteral("Alpha"))
                  ->findChild<QWidget*>(GroupedWalletExpansionTile::pointerName()),
              nullptr);
    EXPECT_EQ(page->findChild<QWidget*>(QStringLiteral("wallet_list_edit_Alpha_button_key")), nullptr);
    for (const char* other : {"Beta", "Cedar", "Delta", "Echo"})
        EXPECT_NE(page->findChild<QWidget*>(QStringLiteral("wallet_list_edit_%1_button_key").arg(other)),
                  nullptr)
            << other;
    // Tapping the current wallet does nothing.
    tap(group->childRow(QStringLiteral("Alpha")));
    ASSERT_TRUE(test::drainPostedEvents());
    EXPECT_FALSE(page->isLoadingWallet());
    EXPECT_EQ(navigator->currentPage(), page);

    // A named group shows its name; the arrow of its edit button follows the tile.
    WalletManager manager(preferences);
    manager.updateWalletGroups();
    manager.setGroupName(QStringLiteral("g1"), QStringLiteral("Family"));
    runTask(list->updateList());
    ASSERT_TRUE(waitUntil([&] {
        auto* tile = page->findChild<GroupedWalletExpansionTile*>(
            QStringLiteral("group_wallets_expansion_tile_widget_0"));
        return tile && tile->title() == QStringLiteral("Family");
    }));
}

// The open list and the edit page above it show every text in the new language after a change.
TEST_F(WalletListPagesTest, OpenPagesShowTheirTextsInANewLanguage) {
    WalletListPage* page = openList();
    ASSERT_NE(page, nullptr);
    WalletEditPage* edit = openEdit(page, QStringLiteral("wallet_list_edit_Cedar_button_key"));
    ASSERT_NE(edit, nullptr);
    l10n::TextTable::setCurrent(l10n::pseudoTable());
    QEvent change(QEvent::LanguageChange);
    QApplication::sendEvent(page, &change);
    QApplication::sendEvent(edit, &change);
    EXPECT_EQ(l10n::englishTextsShownIn(*page), QStringList());
    EXPECT_EQ(l10n::englishTextsShownIn(*edit), QStringList());
    l10n::TextTable::setCurrent(S::base());
}

TEST_F(WalletListPagesTest, WithoutAnyWalletOnlyTheProgressIndicatorShows) {
    for (const auto& record : WalletInfo::getAll())
        WalletInfo::delete_(*record);
    runTask(list->updateList());
    navigator->pushNamed(QStringLiteral("/view_model.wallet_list"));
    ASSERT_TRUE(waitUntil(
        [&] { return test::shownWidget(QStringLiteral("wallet_list_page_progress_indicator")) != nullptr; }));
    EXPECT_EQ(navigator->currentPage()->findChild<GroupedWalletExpansionTile*>(), nullptr);
}

TEST_F(WalletListPagesTest, ATapOpensAnotherWalletBehindPinAndTotpWithItsLoadingBar) {
    reactive::runInAction([&] {
        settings->useTOTP2FA.set(true);
        settings->shouldRequireTOTP2FAForAccessingWallet.set(true);
    });
    WalletListPage* page = openList();
    ASSERT_NE(page, nullptr);

    // Refused at the PIN: nothing opens, and the list takes taps again.
    tap(tileTitle(page, QStringLiteral("single_wallets_expansion_tile_widget_0")));
    ASSERT_TRUE(waitUntil([&] { return navigator->pinPage.has_value(); }));
    ScriptedAuthPage refused;
    (*navigator->pinPage)(false, refused);
    EXPECT_TRUE(waitUntil([&] { return !page->isLoadingWallet(); }));
    EXPECT_EQ(current(), QStringLiteral("Alpha"));

    navigator->pinPage.reset();
    tap(tileTitle(page, QStringLiteral("single_wallets_expansion_tile_widget_0")));
    ASSERT_TRUE(waitUntil([&] { return navigator->pinPage.has_value(); }));
    ScriptedAuthPage pin;
    (*navigator->pinPage)(true, pin);
    ASSERT_EQ(pin.replacedWith, (std::vector<QString>{"/totp_auth_code_page"}));
    ASSERT_TRUE(pin.totp.has_value());
    bool sawLoadingBar = false;
    ScriptedAuthPage totpPage;
    pin.totp->onTotpAuthenticationFinished(true, totpPage);
    ASSERT_TRUE(waitUntil([&] {
        sawLoadingBar = sawLoadingBar || page->progressText() == QStringLiteral("Loading Cedar wallet");
        return current() == QStringLiteral("Cedar") && !page->isLoadingWallet();
    }));
    EXPECT_TRUE(sawLoadingBar);
    EXPECT_EQ(totpPage.pops, 1);
    EXPECT_TRUE(waitUntil([&] { return page->progressText().isEmpty(); }));
    // The desktop layout keeps the list open; the mark moved.
    EXPECT_EQ(navigator->currentPage(), page);
    EXPECT_TRUE(waitUntil([&] {
        return page->findChild<QWidget*>(QStringLiteral("wallet_list_edit_Cedar_button_key")) == nullptr &&
               page->findChild<QWidget*>(QStringLiteral("wallet_list_edit_Alpha_button_key")) != nullptr;
    }));
}

TEST_F(WalletListPagesTest, AFailedOpeningShowsItsErrorAndKeepsTheCurrentWallet) {
    unlocked();
    // A failure the recovery pass leaves to the caller: the device's own status.
    engine->script.ledgerError.insert(QStringLiteral("Echo"));
    WalletListPage* page = openList();
    ASSERT_NE(page, nullptr);
    tap(tileTitle(page, QStringLiteral("single_wallets_expansion_tile_widget_2")));
    const QString expected =
        QStringLiteral("Failed to load Echo wallet. ") + QString::fromLatin1(test::kDoubleLedgerError);
    ASSERT_TRUE(waitUntil([&] { return page->progressText() == expected; }));
    EXPECT_TRUE(waitUntil([&] { return !page->isLoadingWallet(); }));
    EXPECT_EQ(current(), QStringLiteral("Alpha"));
    EXPECT_EQ(navigator->pinPages, 0);
    // The bar stays until the next one replaces it: nothing left queued by the opening takes it away.
    ASSERT_TRUE(test::drainPostedEvents());
    EXPECT_EQ(page->progressText(), expected);
}

TEST_F(WalletListPagesTest, OnlyALedgerMoneroWalletGoesThroughTheDevicePage) {
    unlocked();
    engine->script.needsDevice.insert(QStringLiteral("Delta"));
    WalletListPage* page = openList();
    ASSERT_NE(page, nullptr);

    // Left without a device: nothing opens.
    tap(tileTitle(page, QStringLiteral("single_wallets_expansion_tile_widget_1")));
    ASSERT_TRUE(waitUntil([&] { return devicePage != nullptr && navigator->currentPage() == devicePage; }));
    ASSERT_TRUE(deviceParams.has_value());
    EXPECT_EQ(deviceParams->walletType, WalletType::monero);
    EXPECT_EQ(deviceParams->hardwareWalletType, HardwareWalletType::ledger);
    EXPECT_TRUE(deviceParams->isReconnect);
    navigator->pop();
    EXPECT_TRUE(waitUntil([&] { return !page->isLoadingWallet(); }));
    EXPECT_EQ(test::shownWidget(QStringLiteral("wallet_list_proceed_on_device_alert")), nullptr);

    deviceParams.reset();
    tap(tileTitle(page, QStringLiteral("single_wallets_expansion_tile_widget_1")));
    ASSERT_TRUE(
        waitUntil([&] { return deviceParams.has_value() && navigator->currentPage() == devicePage; }));
    EXPECT_TRUE(page->isLoadingWallet());
    deviceParams->onConnectDevice(devicePage, std::any());
    ASSERT_TRUE(waitUntil(
        [&] { return test::shownWidget(QStringLiteral("wallet_list_proceed_on_device_alert")) != nullptr; }));
    EXPECT_EQ(navigator->currentPage(), page);
    // The double refuses to open a wallet whose device it was not given.
    ASSERT_TRUE(waitUntil(
        [&] { return page->progressText().startsWith(QStringLiteral("Failed to load Delta wallet. ")); }));
    EXPECT_TRUE(waitUntil([&] { return !page->isLoadingWallet(); }));
    EXPECT_EQ(current(), QStringLiteral("Alpha"));
    EXPECT_TRUE(test::alertFollowsALanguageChange(
        window, "wallet_list_proceed_on_device_alert")); // open while the language changes
    EXPECT_TRUE(test::pressAlertButton(window, "wallet_list_proceed_on_device_alert",
                                       "wallet_list_proceed_on_device_cancel"));
}

TEST_F(WalletListPagesTest, ASecondTapWhileAWalletIsOpeningIsIgnored) {
    unlocked();
    WalletListPage* page = openList();
    ASSERT_NE(page, nullptr);
    tap(tileTitle(page, QStringLiteral("single_wallets_expansion_tile_widget_0")));
    EXPECT_TRUE(page->isLoadingWallet());
    tap(tileTitle(page, QStringLiteral("single_wallets_expansion_tile_widget_2")));
    ASSERT_TRUE(waitUntil([&] { return current() == QStringLiteral("Cedar") && !page->isLoadingWallet(); }));
    ASSERT_TRUE(test::drainPostedEvents());
    EXPECT_EQ(engine->opens(QStringLiteral("Echo")), 0);
    EXPECT_EQ(current(), QStringLiteral("Cedar"));
    // Once done, the list opens wallets again.
    tap(tileTitle(page, QStringLiteral("single_wallets_expansion_tile_widget_2")));
    EXPECT_TRUE(waitUntil([&] { return current() == QStringLiteral("Echo") && !page->isLoadingWallet(); }));
}

TEST_F(WalletListPagesTest, OnTheNarrowLayoutThePageClosesOnceAWalletIsOpen) {
    unlocked();
    window.resize(420, 800);
    ASSERT_TRUE(waitUntil([] { return kit::ResponsiveLayoutUtil::instance().shouldRenderMobileUI(); }));
    WalletListPage* page = openList();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(navigator->depth(), 2);
    tap(tileTitle(page, QStringLiteral("single_wallets_expansion_tile_widget_0")));
    ASSERT_TRUE(waitUntil([&] { return current() == QStringLiteral("Cedar"); }));
    EXPECT_TRUE(waitUntil([&] { return navigator->depth() == 1; }));
}

TEST_F(WalletListPagesTest, TheSortPopUpAppliesAndADragPersistsInCustomOrder) {
    WalletListPage* page = openList();
    ASSERT_NE(page, nullptr);
    auto* filter = page->findChild<QPushButton*>(QStringLiteral("wallet_list_page_filter_button"));
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(filter->accessibleName(), QStringLiteral("Transaction Filter"));
    filter->click();
    kit::FilterListWidget* popUp = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (popUp = window.findChild<kit::FilterListWidget*>()) != nullptr; }));
    popUp->findChild<QRadioButton*>(QStringLiteral("order_type_Alphabetical"))->click();
    popUp->findChild<QPushButton*>(QStringLiteral("order_mode_descending"))->click();
    popUp->findChild<QPushButton*>(QStringLiteral("picker_wrapper_close_button_key"))->click();
    ASSERT_TRUE(waitUntil([&] { return singles(page) == QStringList{"Echo", "Delta", "Cedar"}; }));
    EXPECT_EQ(settings->walletListOrder.get(), FilterListOrderType::Alphabetical);
    EXPECT_FALSE(settings->walletListAscending.get());

    // Echo dragged below Cedar: the shown order is stored and the order becomes Custom.
    auto* handle =
        page->findChild<QWidget*>(QStringLiteral("single_wallets_expansion_tile_widget_0_drag_handle"));
    auto* last = page->findChild<QWidget*>(QStringLiteral("single_wallets_expansion_tile_widget_2"));
    ASSERT_NE(handle, nullptr);
    ASSERT_NE(last, nullptr);
    const QPoint below =
        handle->mapFrom(last->window(), last->mapTo(last->window(), QPoint(5, last->height() - 2)));
    QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseMove(handle, below);
    QTest::mouseRelease(handle, Qt::LeftButton, {}, below);
    ASSERT_TRUE(waitUntil([&] { return singles(page) == QStringList{"Delta", "Cedar", "Echo"}; }));
    EXPECT_TRUE(waitUntil([&] { return settings->walletListOrder.get() == FilterListOrderType::Custom; }));
    QMap<QString, int> order;
    for (const auto& record : WalletInfo::getAll())
        order[record->name] = record->sortOrder;
    EXPECT_LT(order["Delta"], order["Cedar"]);
    EXPECT_LT(order["Cedar"], order["Echo"]);
}

TEST_F(WalletListPagesTest, CreateAndRestoreOpenTheirRoutesBehindTotpWhenAsked) {
    WalletListPage* page = openList();
    ASSERT_NE(page, nullptr);
    page->findChild<QPushButton*>(QStringLiteral("wallet_list_page_restore_wallet_button_key"))->click();
    ASSERT_TRUE(
        waitUntil([&] { return navigator->currentRouteName() == QStringLiteral("/restore_options"); }));
    EXPECT_EQ(std::any_cast<bool>(navigator->currentRoute()->arguments), false);
    navigator->pop();
    ASSERT_TRUE(waitUntil([&] { return navigator->currentPage() == page; }));
    // More than one type in this build: the type page.
    page->findChild<QPushButton*>(QStringLiteral("wallet_list_page_create_new_wallet_button_key"))->click();
    ASSERT_TRUE(
        waitUntil([&] { return navigator->currentRouteName() == QStringLiteral("/new_wallet_type"); }));
    navigator->pop();
    ASSERT_TRUE(waitUntil([&] { return navigator->currentPage() == page; }));

    reactive::runInAction([&] { settings->shouldRequireTOTP2FAForCreatingNewWallets.set(true); });
    page->findChild<QPushButton*>(QStringLiteral("wallet_list_page_create_new_wallet_button_key"))->click();
    ASSERT_TRUE(waitUntil([&] { return navigator->pinPage.has_value(); }));
    EXPECT_EQ(navigator->currentPage(), page);
}

// ---- the edit page ----

TEST_F(WalletListPagesTest, EditSaveWaitsForAChangeAndACaseOnlyChangeIsANameTaken) {
    WalletListPage* page = openList();
    ASSERT_NE(page, nullptr);
    WalletEditPage* edit = openEdit(page, QStringLiteral("wallet_list_edit_Cedar_button_key"));
    ASSERT_NE(edit, nullptr);
    auto* field = edit->findChild<kit::BaseTextFormField*>(QStringLiteral("wallet_edit_page_name_input_key"));
    auto* save = edit->findChild<kit::PrimaryButton*>(QStringLiteral("wallet_edit_page_save_button_key"));
    ASSERT_TRUE(waitUntil([&] { return field && save; }));
    EXPECT_EQ(field->text(), QStringLiteral("Cedar"));
    EXPECT_TRUE(save->isDisabledState());
    EXPECT_NE(edit->findChild<QWidget*>(QStringLiteral("wallet_edit_page_delete_button_key")), nullptr);

    field->lineEdit()->selectAll();
    QTest::keyClicks(field->lineEdit(), QStringLiteral("cedar"));
    EXPECT_FALSE(save->isDisabledState());
    save->click();
    // Open while the language changes, the alert shows the new language.
    EXPECT_TRUE(test::alertFollowsALanguageChange(window, "wallet_edit_page_name_taken_alert"));
    ASSERT_TRUE(test::pressAlertButton(window, "wallet_edit_page_name_taken_alert",
                                       "wallet_edit_page_name_taken_ok_button_key"));
    EXPECT_EQ(navigator->currentPage(), edit);

    field->lineEdit()->selectAll();
    QTest::keyClicks(field->lineEdit(), QStringLiteral("Cedar two"));
    save->click();
    ASSERT_TRUE(waitUntil([&] { return navigator->currentPage() == page; }));
    QStringList names;
    for (const auto& record : WalletInfo::getAll())
        names << record->name;
    EXPECT_TRUE(names.contains(QStringLiteral("Cedar two")));
    EXPECT_FALSE(names.contains(QStringLiteral("Cedar")));
    EXPECT_TRUE(waitUntil([&] { return singles(page).contains(QStringLiteral("Cedar two")); }));
}

TEST_F(WalletListPagesTest, AGroupPageRenamesTheGroupAndHasNoDelete) {
    WalletListPage* page = openList();
    ASSERT_NE(page, nullptr);
    WalletEditPage* edit = openEdit(page, QStringLiteral("wallet_list_group_edit_button_0"));
    ASSERT_NE(edit, nullptr);
    auto* field = edit->findChild<kit::BaseTextFormField*>(QStringLiteral("wallet_edit_page_name_input_key"));
    ASSERT_TRUE(
        waitUntil([&] { return field != nullptr || (field = edit->findChild<kit::BaseTextFormField*>()); }));
    EXPECT_EQ(field->text(), QStringLiteral("Wallet Group 1"));
    EXPECT_EQ(edit->findChild<QWidget*>(QStringLiteral("wallet_edit_page_delete_button_key")), nullptr);
    auto* title = edit->findChild<QLabel*>(QStringLiteral("page_title"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), QStringLiteral("Edit Group Name"));
    field->lineEdit()->selectAll();
    QTest::keyClicks(field->lineEdit(), QStringLiteral("Savings"));
    edit->findChild<QPushButton*>(QStringLiteral("wallet_edit_page_save_button_key"))->click();
    ASSERT_TRUE(waitUntil([&] { return navigator->currentPage() == page; }));
    EXPECT_TRUE(waitUntil([&] {
        auto* tile = page->findChild<GroupedWalletExpansionTile*>(
            QStringLiteral("group_wallets_expansion_tile_widget_0"));
        return tile && tile->title() == QStringLiteral("Savings");
    }));
}

TEST_F(WalletListPagesTest, DeleteNeedsThePinAndAConfirmationThenTheWalletIsGone) {
    WalletListPage* page = openList();
    ASSERT_NE(page, nullptr);
    WalletEditPage* edit = openEdit(page, QStringLiteral("wallet_list_edit_Echo_button_key"));
    ASSERT_NE(edit, nullptr);
    QPushButton* remove = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        return (remove = edit->findChild<QPushButton*>(QStringLiteral("wallet_edit_page_delete_button_key")));
    }));

    // The PIN refused: nothing.
    remove->click();
    ASSERT_TRUE(waitUntil([&] { return navigator->pinPage.has_value(); }));
    ScriptedAuthPage refused;
    (*navigator->pinPage)(false, refused);
    ASSERT_TRUE(test::drainPostedEvents());
    EXPECT_EQ(test::shownWidget(QStringLiteral("wallet_edit_page_delete_alert")), nullptr);

    // The confirmation cancelled: nothing.
    navigator->pinPage.reset();
    remove->click();
    ASSERT_TRUE(waitUntil([&] { return navigator->pinPage.has_value(); }));
    ScriptedAuthPage pin;
    (*navigator->pinPage)(true, pin);
    ASSERT_TRUE(waitUntil(
        [&] { return test::shownWidget(QStringLiteral("wallet_edit_page_delete_alert")) != nullptr; }));
    auto* content = test::shownWidget(QStringLiteral("wallet_edit_page_delete_alert"))
                        ->findChild<QLabel*>(QStringLiteral("alert_content"));
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(content->text(), QStringLiteral("Are you sure that you want to delete Echo wallet?"));
    // Open while the language changes, the alert shows the new language.
    EXPECT_TRUE(test::alertFollowsALanguageChange(window, "wallet_edit_page_delete_alert"));
    ASSERT_TRUE(test::pressAlertButton(window, "wallet_edit_page_delete_alert",
                                       "wallet_edit_page_cancel_delete_button_key"));
    ASSERT_TRUE(test::drainPostedEvents());
    EXPECT_EQ(navigator->currentPage(), edit);
    EXPECT_EQ(WalletInfo::getAll().size(), 5u);

    navigator->pinPage.reset();
    remove->click();
    ASSERT_TRUE(waitUntil([&] { return navigator->pinPage.has_value(); }));
    ScriptedAuthPage again;
    (*navigator->pinPage)(true, again);
    ASSERT_TRUE(waitUntil(
        [&] { return test::shownWidget(QStringLiteral("wallet_edit_page_delete_alert")) != nullptr; }));
    ASSERT_TRUE(test::pressAlertButton(window, "wallet_edit_page_delete_alert",
                                       "wallet_edit_page_confirm_delete_button_key"));
    ASSERT_TRUE(waitUntil([&] { return navigator->currentPage() == page; }));
    ASSERT_TRUE(waitUntil([&] { return WalletInfo::getAll().size() == 4u; }));
    EXPECT_FALSE(storedPassword(QStringLiteral("Echo")).has_value());
    EXPECT_TRUE(waitUntil([&] { return !singles(page).contains(QStringLiteral("Echo")); }));
    // The removal's bar stays a moment after the wallet is gone; the removal ends with it.
    EXPECT_TRUE(
        waitUntil([&] { return window.findChild<QWidget*>(QStringLiteral("progress_bar")) == nullptr; }));
}

} // namespace
} // namespace qv
