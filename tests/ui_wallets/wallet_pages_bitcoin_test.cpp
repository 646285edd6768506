// The wallet list, edit and keys pages over real Bitcoin, Dogecoin and Bitcoin Cash wallets: their files in
// a temporary QOVA_WALLET_DIR, every current node an Electrum fake on loopback.

#include "auth/reset_service.h"
#include "core/wallet_info.h"
#include "lifecycle/restore_from_qr_code.h"
#include "lifecycle/wallet_edit_view_models.h"
#include "lifecycle/wallet_keys_view_model.h"
#include "lifecycle/wallet_list_view_model.h"
#include "lifecycle/wallet_manager.h"
#include "settings/preferences_key.h"
#include "ui/classic/details/details_routes.h"
#include "ui/classic/details/fullscreen_qr_page.h"
#include "ui/classic/kit/base_text_form_field.h"
#include "ui/classic/kit/qr_image.h"
#include "ui/classic/kit/responsive_layout.h"
#include "ui/classic/wallet_keys/wallet_keys_page.h"
#include "ui/classic/wallet_keys/wallet_keys_routes.h"
#include "ui/classic/wallet_list/wallet_edit_page.h"
#include "ui/classic/wallet_list/wallet_list_page.h"
#include "ui/classic/wallet_list/wallet_list_routes.h"
#include "ui/classic/wallet_tiles/grouped_wallet_expansion_tile.h"

#include "alert_test_support.h"
#include "page_test_support.h"
#include "qr_test_support.h"
#include "real_wallets_test.h"
#include "run_task.h"
#include "scripted_auth_navigation.h"
#include "wait_until.h"
#include "wallet_list_pages_fixture.h"

#include <qvcommon/bip32.h>
#include <qvcommon/bip39.h>
#include <qvcommon/encoding.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>

namespace qv {
namespace {

using test::runTask;
using test::ScriptedAuthPage;
using test::waitUntil;

class WalletPagesBitcoinTest : public test::WalletListPagesFixture<test::RealWalletsTest> {
protected:
    void SetUp() override {
        RealWalletsTest::SetUp();
        registry.registerFactory<WalletKeysViewModel>(
            [store = appStore] { return std::make_shared<WalletKeysViewModel>(store); });
        std::vector<RouteEntry> routes = walletKeysRoutes();
        for (RouteEntry& entry : detailsRoutes())
            routes.push_back(std::move(entry));
        showPages(std::move(routes));
    }

    // The title of the single wallet's tile that shows this name.
    static QWidget* singleTitle(QWidget* page, const QString& name) {
        for (int i = 0;; ++i) {
            auto* tile = page->findChild<GroupedWalletExpansionTile*>(
                QStringLiteral("single_wallets_expansion_tile_widget_") + QString::number(i));
            if (!tile)
                return nullptr;
            if (tile->title() == name)
                return tile->findChild<QWidget*>(GroupedWalletExpansionTile::titleName());
        }
    }

    // Answers the PIN page the guard asked for.
    void answerPin(bool accepted, ScriptedAuthPage& page) {
        ASSERT_TRUE(waitUntil([&] { return navigator->pinPage.has_value(); }));
        const AuthPageCompletion completion = *std::exchange(navigator->pinPage, std::nullopt);
        completion(accepted, page);
    }
};

// Four real wallets: a Dogecoin and a Bitcoin wallet of one phrase (the Bitcoin one current), a single
// Bitcoin and a single Bitcoin Cash wallet. The list marks the current one in its expanded group; a tap on
// the Bitcoin Cash wallet opens its engine behind the PIN and TOTP, and the mark moves.
TEST_F(WalletPagesBitcoinTest, TheListMarksTheCurrentWalletAndOpensAnotherBehindPinAndTotp) {
    create(WalletType::bitcoin, QStringLiteral("Cedar"));
    const QString echoAddress =
        create(WalletType::bitcoinCash, QStringLiteral("Echo"))->walletAddresses().address();
    create(WalletType::dogecoin, QStringLiteral("Beta"));
    create(WalletType::bitcoin, QStringLiteral("Alpha"), appStore->wallet.get()->seed());
    ASSERT_EQ(current(), QStringLiteral("Alpha"));
    reactive::runInAction([&] {
        settings->useTOTP2FA.set(true);
        settings->shouldRequireTOTP2FAForAccessingWallet.set(true);
    });

    WalletListPage* page = openList();
    ASSERT_NE(page, nullptr);
    auto* group =
        page->findChild<GroupedWalletExpansionTile*>(QStringLiteral("group_wallets_expansion_tile_widget_0"));
    ASSERT_NE(group, nullptr);
    EXPECT_TRUE(group->isExpanded());
    ASSERT_NE(group->childRow(QStringLiteral("Alpha")), nullptr);
    ASSERT_NE(group->childRow(QStringLiteral("Beta")), nullptr);
    EXPECT_NE(group->childRow(QStringLiteral("Alpha"))
                  ->findChild<QWidget*>(GroupedWalletExpansionTile::pointerName()),
              nullptr);
    EXPECT_EQ(group->childRow(QStringLiteral("Beta"))
                  ->findChild<QWidget*>(GroupedWalletExpansionTile::pointerName()),
              nullptr);
    EXPECT_EQ(page->findChild<QWidget*>(QStringLiteral("wallet_list_edit_Alpha_button_key")), nullptr);
    for (const char* other : {"Beta", "Cedar", "Echo"})
        EXPECT_NE(page->findChild<QWidget*>(QStringLiteral("wallet_list_edit_%1_button_key").arg(other)),
                  nullptr)
            << other;

    tap(singleTitle(page, QStringLiteral("Echo")));
    ScriptedAuthPage pin;
    answerPin(true, pin);
    ASSERT_EQ(pin.replacedWith, (std::vector<QString>{"/totp_auth_code_page"}));
    ASSERT_TRUE(pin.totp.has_value());
    ScriptedAuthPage totpPage;
    pin.totp->onTotpAuthenticationFinished(true, totpPage);
    bool sawLoadingBar = false;
    ASSERT_TRUE(waitUntil(
        [&] {
            sawLoadingBar = sawLoadingBar || page->progressText() == QStringLiteral("Loading Echo wallet");
            return current() == QStringLiteral("Echo") && !page->isLoadingWallet();
        },
        20000));
    EXPECT_TRUE(sawLoadingBar);
    const auto opened = appStore->wallet.get();
    EXPECT_EQ(opened->type(), WalletType::bitcoinCash);
    EXPECT_EQ(opened->walletAddresses().address(), echoAddress);
    EXPECT_EQ(preferences->getString(PreferencesKey::currentWalletName), QStringLiteral("Echo"));
    EXPECT_TRUE(waitUntil([&] {
        return page->findChild<QWidget*>(QStringLiteral("wallet_list_edit_Echo_button_key")) == nullptr &&
               page->findChild<QWidget*>(QStringLiteral("wallet_list_edit_Alpha_button_key")) != nullptr;
    }));
}

// With every wallet password gone from the key store, nothing opens, not even in the recovery pass: the
// list says so, and the current wallet stays current with its files untouched.
TEST_F(WalletPagesBitcoinTest, AWalletThatDoesNotOpenShowsItsFailureAndKeepsTheCurrentOne) {
    create(WalletType::dogecoin, QStringLiteral("Cedar"));
    const QString address = create(WalletType::bitcoin, QStringLiteral("Alpha"))->walletAddresses().address();
    for (const char* name : {"Cedar", "Alpha"})
        runTask(keys->deleteWalletPassword(QString::fromLatin1(name)));
    auth->saveLastAuthTime();

    WalletListPage* page = openList();
    ASSERT_NE(page, nullptr);
    tap(singleTitle(page, QStringLiteral("Cedar")));
    ASSERT_TRUE(waitUntil(
        [&] { return page->progressText().startsWith(QStringLiteral("Failed to load Cedar wallet. ")); },
        20000))
        << page->progressText().toStdString();
    // The recovery pass found no wallet to open either: its own error is what the list reports.
    EXPECT_EQ(page->progressText(), QStringLiteral("Failed to load Cedar wallet. Wallet is null"));
    EXPECT_TRUE(waitUntil([&] { return !page->isLoadingWallet(); }));
    EXPECT_EQ(navigator->pinPages, 0);
    EXPECT_EQ(current(), QStringLiteral("Alpha"));
    EXPECT_EQ(appStore->wallet.get()->walletAddresses().address(), address);
    EXPECT_TRUE(QDir(walletDir(QStringLiteral("Cedar"), WalletType::dogecoin)).exists());
    ASSERT_NE(WalletInfo::get(QStringLiteral("Cedar"), WalletType::dogecoin), nullptr);
}

// The edit page renames a real wallet: its files and password move, and it opens under the new name with
// its address. Delete, behind the PIN and a confirmation, leaves no directory, record or password.
TEST_F(WalletPagesBitcoinTest, TheEditPageRenamesAndDeletesRealWalletFiles) {
    const QString cedarAddress =
        create(WalletType::bitcoin, QStringLiteral("Cedar"))->walletAddresses().address();
    const QString password = storedPassword(QStringLiteral("Cedar")).value_or(QString());
    ASSERT_FALSE(password.isEmpty());
    create(WalletType::bitcoinCash, QStringLiteral("Echo"));
    create(WalletType::dogecoin, QStringLiteral("Alpha"));
    ASSERT_TRUE(QDir(walletDir(QStringLiteral("Echo"), WalletType::bitcoinCash)).exists());

    WalletListPage* page = openList();
    ASSERT_NE(page, nullptr);

    WalletEditPage* edit = openEdit(page, QStringLiteral("wallet_list_edit_Cedar_button_key"));
    ASSERT_NE(edit, nullptr);
    kit::BaseTextFormField* field = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        return (field = edit->findChild<kit::BaseTextFormField*>(
                    QStringLiteral("wallet_edit_page_name_input_key"))) != nullptr;
    }));
    field->lineEdit()->selectAll();
    QTest::keyClicks(field->lineEdit(), QStringLiteral("Cedar two"));
    edit->findChild<QPushButton*>(QStringLiteral("wallet_edit_page_save_button_key"))->click();
    ASSERT_TRUE(waitUntil([&] { return navigator->currentPage() == page; }, 20000));
    EXPECT_FALSE(QDir(walletDir(QStringLiteral("Cedar"), WalletType::bitcoin)).exists());
    EXPECT_TRUE(QDir(walletDir(QStringLiteral("Cedar two"), WalletType::bitcoin)).exists());
    EXPECT_EQ(WalletInfo::get(QStringLiteral("Cedar"), WalletType::bitcoin), nullptr);
    EXPECT_EQ(storedPassword(QStringLiteral("Cedar")), std::nullopt);
    EXPECT_EQ(storedPassword(QStringLiteral("Cedar two")), password);
    const auto renamed = open(WalletType::bitcoin, QStringLiteral("Cedar two"));
    EXPECT_EQ(renamed->walletAddresses().address(), cedarAddress);
    EXPECT_TRUE(waitUntil([&] { return singleTitle(page, QStringLiteral("Cedar two")) != nullptr; }));

    edit = openEdit(page, QStringLiteral("wallet_list_edit_Echo_button_key"));
    ASSERT_NE(edit, nullptr);
    QPushButton* remove = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        return (remove = edit->findChild<QPushButton*>(QStringLiteral("wallet_edit_page_delete_button_key")));
    }));
    remove->click();
    ScriptedAuthPage pin;
    answerPin(true, pin);
    ASSERT_TRUE(test::pressAlertButton(window, "wallet_edit_page_delete_alert",
                                       "wallet_edit_page_confirm_delete_button_key"));
    ASSERT_TRUE(waitUntil([&] { return navigator->currentPage() == page; }, 20000));
    ASSERT_TRUE(waitUntil(
        [&] { return WalletInfo::get(QStringLiteral("Echo"), WalletType::bitcoinCash) == nullptr; }));
    EXPECT_FALSE(QDir(walletDir(QStringLiteral("Echo"), WalletType::bitcoinCash)).exists());
    EXPECT_EQ(storedPassword(QStringLiteral("Echo")), std::nullopt);
    EXPECT_TRUE(waitUntil([&] { return singleTitle(page, QStringLiteral("Echo")) == nullptr; }));
    // The other wallets are where they were.
    EXPECT_EQ(current(), QStringLiteral("Alpha"));
    EXPECT_TRUE(QDir(walletDir(QStringLiteral("Alpha"), WalletType::dogecoin)).exists());
    // The removal's bar stays a moment after the wallet is gone; the removal ends with it.
    EXPECT_TRUE(
        waitUntil([&] { return window.findChild<QWidget*>(QStringLiteral("progress_bar")) == nullptr; }));
}

// The keys page of a real Bitcoin wallet: its three tabs, the silent-payment spend key the phrase derives
// on the silent-payments path, and a full-screen code that reads back as the wallet's URI and phrase.
TEST_F(WalletPagesBitcoinTest, TheKeysPageOfABitcoinWalletShowsItsSilentPaymentKeysAndItsCode) {
    create(WalletType::bitcoin, QStringLiteral("Keys"));
    const QString phrase = appStore->wallet.get()->seed();
    navigator->pushNamed(QStringLiteral("/show_keys"));
    WalletKeysPage* page = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        page = qobject_cast<WalletKeysPage*>(navigator->currentPage());
        return page && !page->tabLabels().isEmpty();
    }));
    EXPECT_EQ(page->tabLabels(), (QStringList{"Recovery Phrase", "Keys", "Silent Payments"}));
    QStringList words, numbered;
    for (QLabel* word : page->findChildren<QLabel*>(QStringLiteral("wallet_keys_page_seed_word")))
        words << word->text();
    for (const QString& word : phrase.split(QLatin1Char(' ')))
        numbered << QStringLiteral("%1. %2").arg(numbered.size() + 1).arg(word);
    EXPECT_EQ(words, numbered);

    const QByteArray phraseBytes = phrase.toUtf8();
    const auto spend =
        qvcommon::bip32::ExtendedKey::fromSeed(
            qvcommon::bip39::toSeed(std::string_view(phraseBytes.constData(), phraseBytes.size())))
            .derivePath(std::string_view("m/352'/0'/0'/0'/0"));
    page->findChild<QPushButton*>(QStringLiteral("wallet_keys_silent_payments_keys"))->click();
    QWidget* row = nullptr;
    for (QWidget* candidate :
         page->findChildren<QWidget*>(QStringLiteral("bitcoin_wallet_public_spend_key_item_key")))
        if (candidate->isVisible())
            row = candidate;
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->findChild<QLabel*>(QStringLiteral("text_info_box_value"))->text(),
              QString::fromStdString(qvcommon::toHex(spend.publicKey())));

    page->findChild<QPushButton*>(QStringLiteral("wallet_keys_page_seed"))->click();
    QPushButton* showCode = nullptr;
    for (QPushButton* candidate :
         page->findChildren<QPushButton*>(QStringLiteral("wallet_keys_page_show_qr_seeds_button_key")))
        if (candidate->isVisible())
            showCode = candidate;
    ASSERT_NE(showCode, nullptr);
    showCode->click();
    FullscreenQRPage* qr = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        qr = qobject_cast<FullscreenQRPage*>(navigator->currentPage());
        return qr && qr->findChild<kit::QrImage*>(QStringLiteral("fullscreen_qr_image"));
    }));
    const ZXing::Result read =
        test::readQrCode(*qr->findChild<kit::QrImage*>(QStringLiteral("fullscreen_qr_image")));
    ASSERT_TRUE(read.isValid());
    const QString text = QString::fromStdString(read.text());
    EXPECT_EQ(text, runTask(WalletKeysViewModel(appStore).getUrl()));
    const RestoredWallet restored = readRestoreCode(text, std::nullopt);
    EXPECT_EQ(restored.type, WalletType::bitcoin);
    EXPECT_EQ(restored.restoreMode, WalletRestoreMode::seed);
    EXPECT_EQ(restored.mnemonicSeed, phrase);
}

} // namespace
} // namespace qv
