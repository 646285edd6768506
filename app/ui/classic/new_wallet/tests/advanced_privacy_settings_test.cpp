// The advanced options page and the passphrase sheet, driven by object name.

#include "ui/classic/new_wallet/add_passphrase_bottom_sheet.h"
#include "ui/classic/new_wallet/advanced_privacy_settings_page.h"
#include "ui/classic/new_wallet/passphrase_fields.h"

#include "core/node.h"
#include "ui/classic/kit/base_text_form_field.h"
#include "ui/classic/kit/buttons.h"
#include "ui/classic/routing/present_qr_scanner.h"
#include "ui/classic/settings/node_form.h"
#include "ui/classic/settings/settings_cells.h"

#include "animations_settled.h"
#include "l10n_pseudo_table.h"
#include "l10n_pseudo_walk.h"
#include "new_wallet_test_support.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::waitUntil;

const QString kPage = QStringLiteral("advanced_privacy_settings_page");
const QString kLength = QStringLiteral("advanced_privacy_settings_seed_phrase_length_key");
const QString kBitcoinSeed = QStringLiteral("advanced_privacy_settings_bitcoin_seed_type_key");
const QString kMoneroSeed = QStringLiteral("advanced_privacy_settings_monero_seed_type_key");
const QString kPassphrase = QStringLiteral("advanced_privacy_settings_passphrase_key");
const QString kConfirm = QStringLiteral("advanced_privacy_settings_confirm_passphrase_key");
const QString kBlink = QStringLiteral("advanced_privacy_settings_blink_protection_key");
const QString kTestnet = QStringLiteral("advanced_privacy_settings_use_testnet_key");
const QString kCustomNode = QStringLiteral("advanced_privacy_settings_add_custom_node_key");
const QString kContinue = QStringLiteral("advanced_privacy_settings_continue_button_key");

class AdvancedPageTest : public test::NewWalletScreensTest {
protected:
    std::vector<std::optional<bool>> toggles;

    void open(WalletType type, bool child = false, bool restore = false, bool useTestnet = false) {
        navigator->pushNamed(QStringLiteral("/new_wallet_type"));
        RouteMap arguments;
        arguments.insert(QStringLiteral("type"), type);
        arguments.insert(QStringLiteral("useTestnet"), useTestnet);
        arguments.insert(QStringLiteral("toggleTestnet"),
                         std::function<void(std::optional<bool>)>(
                             [this](std::optional<bool> v) { toggles.push_back(v); }));
        arguments.insert(QStringLiteral("isChildWallet"), child);
        arguments.insert(QStringLiteral("isFromRestore"), restore);
        navigator->pushNamed(QStringLiteral("/advanced_privacy_settings"), arguments);
        ASSERT_TRUE(waitForTop(kPage));
        ASSERT_TRUE(waitUntil([&] { return shown(kContinue); }));
    }
    bool shown(const QString& key) const {
        QWidget* w = onTop(key);
        return w && w->isVisible();
    }
    void pressContinue() { onTop<kit::PrimaryButton>(kContinue)->click(); }
    bool closed() { return waitForTop(QStringLiteral("new_wallet_type_page")); }
    void typePassphrases(const QString& first, const QString& second) {
        onTop<kit::BaseTextFormField>(kPassphrase)->setText(first);
        onTop<kit::BaseTextFormField>(kConfirm)->setText(second);
    }
};

struct RowCase {
    WalletType type;
    bool child;
    bool restore;
    QStringList present;
    QStringList absent;
};

TEST_F(AdvancedPageTest, RowsFollowTheWalletTypeChildAndRestore) {
    const QList<RowCase> cases{
        {WalletType::bitcoin,
         false,
         false,
         {kBitcoinSeed, kPassphrase, kTestnet, kCustomNode},
         {kMoneroSeed, kBlink}},
        {WalletType::monero,
         false,
         false,
         {kMoneroSeed, kPassphrase},
         {kBitcoinSeed, kLength, kTestnet, kBlink}},
        {WalletType::monero, true, false, {kPassphrase}, {kMoneroSeed}},
        {WalletType::ethereum,
         false,
         false,
         {kLength, kPassphrase},
         {kBitcoinSeed, kMoneroSeed, kTestnet, kBlink}},
        {WalletType::bsc, false, false, {kLength}, {kBlink}},
        {WalletType::dogecoin, false, true, {kCustomNode}, {kLength, kPassphrase, kTestnet, kBlink}},
    };
    for (const RowCase& c : cases) {
        settings->bitcoinSeedType.set(&BitcoinSeedType::bip39());
        open(c.type, c.child, c.restore);
        for (const QString& key : c.present)
            EXPECT_TRUE(shown(key)) << enumName(c.type).toStdString() << " lacks " << key.toStdString();
        for (const QString& key : c.absent)
            EXPECT_FALSE(shown(key)) << enumName(c.type).toStdString() << " shows " << key.toStdString();
        navigator->popUntil({});
    }
}

// Every text of the page, the custom node's form included, comes from the text table and follows a
// language change while the page is open.
TEST_F(AdvancedPageTest, TheOpenPageShowsItsTextsInANewLanguage) {
    open(WalletType::bitcoin);
    onTop<SettingsSwitcherCell>(kCustomNode)->click();
    ASSERT_TRUE(waitUntil([&] { return onTop<NodeForm>(QStringLiteral("node_form"))->isVisible(); }));
    QWidget* page = navigator->currentPage();
    EXPECT_FALSE(l10n::englishTextsShownIn(*page).isEmpty());
    l10n::TextTable::setCurrent(l10n::pseudoTable());
    QEvent change(QEvent::LanguageChange);
    QApplication::sendEvent(page, &change);
    // The node form's rows built before the change go once control is back in the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(l10n::englishTextsShownIn(*page), QStringList());
    l10n::TextTable::setCurrent(S::base());
    navigator->popUntil({});

    // The recovery phrase length, which an EVM wallet offers, too.
    open(WalletType::bsc);
    ASSERT_TRUE(shown(kLength));
    EXPECT_EQ(l10n::englishLeftAfterALanguageChange(*navigator->currentPage()), QStringList());
    l10n::TextTable::setCurrent(S::base());
}

TEST_F(AdvancedPageTest, AChildBitcoinWalletKeepsBip39AndExplainsWhy) {
    settings->bitcoinSeedType.set(&BitcoinSeedType::electrum());
    open(WalletType::bitcoin, true);
    EXPECT_EQ(settings->bitcoinSeedType.get(), &BitcoinSeedType::bip39());
    auto* cell = onTop<SettingsChoicesCell>(kBitcoinSeed);
    EXPECT_EQ(cell->selectedIndex(), 1);
    cell->segments()[0]->click(); // Electrum
    ASSERT_TRUE(waitUntil([&] { return openAlert() != nullptr; }));
    EXPECT_EQ(openAlert()->titleText(), QStringLiteral("Recovery phrase type alert"));
    EXPECT_EQ(
        alertText(),
        QStringLiteral("Sharing a recovery phrase with other wallets is only possible with the BIP39 type."));
    ASSERT_TRUE(pressOnAlert(QStringLiteral("advanced_privacy_settings_seed_type_alert_button_key")));
    EXPECT_EQ(settings->bitcoinSeedType.get(), &BitcoinSeedType::bip39());
}

TEST_F(AdvancedPageTest, TheLengthRowFollowsTheBitcoinSeedType) {
    settings->bitcoinSeedType.set(&BitcoinSeedType::bip39());
    open(WalletType::bitcoin);
    EXPECT_TRUE(shown(kLength));
    onTop<SettingsChoicesCell>(kBitcoinSeed)->segments()[0]->click();
    EXPECT_EQ(settings->bitcoinSeedType.get(), &BitcoinSeedType::electrum());
    EXPECT_FALSE(shown(kLength));
    onTop<SettingsChoicesCell>(kBitcoinSeed)->segments()[1]->click();
    EXPECT_TRUE(shown(kLength));
}

TEST_F(AdvancedPageTest, MismatchedPassphrasesKeepThePageAndMatchingOnesAreHandedOn) {
    seedStore.passphrase.set(QStringLiteral("earlier"));
    open(WalletType::bitcoin);
    EXPECT_EQ(onTop<kit::BaseTextFormField>(kPassphrase)->text(), QStringLiteral("earlier"));
    EXPECT_EQ(onTop<kit::BaseTextFormField>(kConfirm)->text(), QStringLiteral("earlier"));
    typePassphrases(QStringLiteral("one"), QStringLiteral("two"));
    pressContinue();
    ASSERT_TRUE(test::drainPostedEvents());
    EXPECT_EQ(topName(), kPage);
    EXPECT_EQ(onTop<kit::BaseTextFormField>(kConfirm)->errorText(),
              QStringLiteral("Passphrases do not match, please try again"));
    typePassphrases(QStringLiteral("same words"), QStringLiteral("same words"));
    pressContinue();
    ASSERT_TRUE(closed());
    EXPECT_EQ(seedStore.passphrase.get(), QStringLiteral("same words"));
}

TEST_F(AdvancedPageTest, ARestoreLeavesAnEmptyPassphrase) {
    seedStore.passphrase.set(QStringLiteral("stale"));
    open(WalletType::bitcoin, false, true);
    pressContinue();
    ASSERT_TRUE(closed());
    EXPECT_EQ(seedStore.passphrase.get(), QString());
}

TEST_F(AdvancedPageTest, TestnetStoresTheTestnetServerWithoutMakingItCurrent) {
    open(WalletType::bitcoin);
    const std::optional<Node> current = settings->nodes.get(WalletType::bitcoin);
    onTop<SettingsSwitcherCell>(kTestnet)->click();
    EXPECT_EQ(toggles, std::vector<std::optional<bool>>{true});
    EXPECT_TRUE(onTop<SettingsSwitcherCell>(kTestnet)->value());
    pressContinue();
    ASSERT_TRUE(closed());
    std::optional<Node> stored;
    for (const Node& node : Node::getAllForWalletType(WalletType::bitcoin)) {
        if (node.uriRaw() == testnetElectrumHost() + QStringLiteral(":50002"))
            stored = node;
    }
    ASSERT_TRUE(stored.has_value());
    const std::optional<Node> after = settings->nodes.get(WalletType::bitcoin);
    EXPECT_EQ(after.has_value(), current.has_value());
    if (after) {
        EXPECT_NE(after->id, stored->id);
    }
}

TEST_F(AdvancedPageTest, ACustomNodeIsCheckedSavedAndMadeCurrentAndTestnetDoesNotOverwriteIt) {
    open(WalletType::bitcoin, false, false, true);
    onTop<SettingsSwitcherCell>(kCustomNode)->click();
    NodeForm* form = onTop<NodeForm>(QStringLiteral("node_form"));
    ASSERT_TRUE(waitUntil([&] { return form->isVisible(); }));
    pressContinue();
    ASSERT_TRUE(test::drainPostedEvents());
    EXPECT_EQ(topName(), kPage) << "an empty address keeps the page";

    QTest::keyClicks(form->controller(node_row_key::address), "127.0.0.1");
    QTest::keyClicks(form->controller(node_row_key::port), "50001");
    pressContinue();
    ASSERT_TRUE(closed());
    const std::optional<Node> current = settings->nodes.get(WalletType::bitcoin);
    ASSERT_TRUE(current.has_value());
    EXPECT_EQ(current->uriRaw(), QStringLiteral("127.0.0.1:50001"));
    EXPECT_EQ(Node::get(current->id)->uriRaw(), QStringLiteral("127.0.0.1:50001"));
    QStringList stored;
    for (const Node& node : Node::getAllForWalletType(WalletType::bitcoin))
        stored << node.uriRaw();
    EXPECT_TRUE(stored.contains(testnetElectrumHost() + QStringLiteral(":50002")));
}

// With a scanner, the custom node's form is filled from a node's code; a code that is none says why.
TEST_F(AdvancedPageTest, ANodeCodeReadByTheScannerFillsTheCustomNodeForm) {
    open(WalletType::bitcoin);
    onTop<SettingsSwitcherCell>(kCustomNode)->click();
    EXPECT_FALSE(shown(QStringLiteral("advanced_privacy_settings_scan_node_key")))
        << "offered without a scanner";
    navigator->popUntil({});

    setScanPageBuilder([](bool, bool, QWidget* parent) -> QWidget* {
        auto* page = new QLabel(QStringLiteral("scan"), parent);
        page->setObjectName(QStringLiteral("scan_page"));
        return page;
    });
    open(WalletType::bitcoin);
    onTop<SettingsSwitcherCell>(kCustomNode)->click();
    NodeForm* form = onTop<NodeForm>(QStringLiteral("node_form"));
    const auto scan = [&](const QString& code) {
        onTop<kit::PrimaryButton>(QStringLiteral("advanced_privacy_settings_scan_node_key"))->click();
        ASSERT_TRUE(waitForTop(QStringLiteral("scan_page")));
        navigator->pop(code);
        ASSERT_TRUE(waitForTop(kPage));
    };
    scan(QStringLiteral("tcp://10.4.4.4:50002?protocol=https"));
    ASSERT_TRUE(waitUntil(
        [&] { return form->controller(node_row_key::address)->text() == QStringLiteral("10.4.4.4"); }));
    EXPECT_EQ(form->controller(node_row_key::port)->text(), QStringLiteral("50002"));

    scan(QStringLiteral("tcp://:50002"));
    const auto alertSays = [](const QString& text) {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            for (QLabel* label : top->findChildren<QLabel*>()) {
                if (label->isVisible() && label->text() == text)
                    return true;
            }
        }
        return false;
    };
    ASSERT_TRUE(waitUntil(
        [&] { return alertSays(QStringLiteral("Invalid QR code: Unable to parse or missing host.")); }));
    EXPECT_EQ(form->controller(node_row_key::address)->text(), QStringLiteral("10.4.4.4"));
    setScanPageBuilder({});
}

// ---- the passphrase sheet ----

TEST_F(AdvancedPageTest, ThePassphraseSheetRestoresOnlyWithMatchingTexts) {
    QStringList restored;
    auto* sheet = new AddPassphraseBottomSheet([&](const QString& p) { restored << p; });
    QPointer<kit::ModalOverlay> overlay = kit::showBottomSheet(sheet, &window);
    ASSERT_NE(overlay, nullptr);
    auto* first = sheet->findChild<kit::BaseTextFormField*>(
        QStringLiteral("add_passphrase_bottom_sheet_widget_passphrase_textfield_key"));
    auto* second = sheet->findChild<kit::BaseTextFormField*>(
        QStringLiteral("add_passphrase_bottom_sheet_widget_confirm_passphrase_textfield_key"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->lineEdit()->echoMode(), QLineEdit::Password);
    sheet->fields()->toggleHidden();
    EXPECT_EQ(second->lineEdit()->echoMode(), QLineEdit::Normal) << "one flag for both fields";
    first->setText(QStringLiteral("abc"));
    second->setText(QStringLiteral("abd"));
    auto* restore = sheet->findChild<QPushButton*>(
        QStringLiteral("add_passphrase_bottom_sheet_widget_restore_button_key"));
    restore->click();
    EXPECT_TRUE(restored.isEmpty());
    EXPECT_EQ(second->errorText(), QStringLiteral("Passphrases do not match, please try again"));
    second->setText(QStringLiteral("abc"));
    restore->click();
    EXPECT_EQ(restored, QStringList{"abc"});
    EXPECT_TRUE(waitUntil([&] { return !overlay || !overlay->isVisible(); }));

    auto* other = new AddPassphraseBottomSheet([&](const QString& p) { restored << p; });
    QPointer<kit::ModalOverlay> second_overlay = kit::showBottomSheet(other, &window);
    other->findChild<QPushButton*>(QStringLiteral("add_passphrase_bottom_sheet_widget_cancel_button_key"))
        ->click();
    EXPECT_TRUE(waitUntil([&] { return !second_overlay || !second_overlay->isVisible(); }));
    EXPECT_EQ(restored.size(), 1);
}

// Pictures of the pages for review; set QV_NEW_WALLET_PAGE_SHOTS to a folder to take them.
TEST_F(AdvancedPageTest, PagesRenderForScreenshots) {
    const QString folder = qEnvironmentVariable("QV_NEW_WALLET_PAGE_SHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "QV_NEW_WALLET_PAGE_SHOTS not set";
    const auto shoot = [&](const QString& file) {
        ASSERT_TRUE(test::waitForAnimationsToEnd());
        EXPECT_TRUE(window.grab().save(folder + QLatin1Char('/') + file));
    };
    navigator->pushNamed(QStringLiteral("/new_wallet_type"));
    shoot(QStringLiteral("new_wallet_type_page.png"));
    navigator->pushNamed(QStringLiteral("/new_wallet"),
                         NewWalletArguments{WalletType::monero, std::nullopt, false});
    shoot(QStringLiteral("new_wallet_page_monero.png"));
    navigator->pop();
    navigator->pushNamed(QStringLiteral("/new_wallet"),
                         NewWalletArguments{WalletType::bitcoin, std::nullopt, false});
    shoot(QStringLiteral("new_wallet_page_bitcoin.png"));
    navigator->pop();
    settings->bitcoinSeedType.set(&BitcoinSeedType::bip39());
    open(WalletType::bitcoin);
    shoot(QStringLiteral("advanced_privacy_settings_page.png"));
    onTop<SettingsSwitcherCell>(kCustomNode)->click();
    onTop<kit::PrimaryButton>(kContinue)->click();
    shoot(QStringLiteral("advanced_privacy_settings_page_node_form.png"));
    navigator->popUntil({});
    auto* sheet = new AddPassphraseBottomSheet([](const QString&) {});
    QPointer<kit::ModalOverlay> overlay = kit::showBottomSheet(sheet, &window);
    ASSERT_TRUE(test::waitForAnimationsToEnd());
    ASSERT_NE(overlay, nullptr);
    EXPECT_TRUE(overlay->grab().save(folder + QStringLiteral("/add_passphrase_bottom_sheet.png")));
}

} // namespace
} // namespace qv
