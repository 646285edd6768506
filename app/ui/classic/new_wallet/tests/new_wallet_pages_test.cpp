// The type page and the name form, driven by object name through a navigator over the creation routes.

#include "ui/classic/new_wallet/new_wallet_page.h"
#include "ui/classic/new_wallet/new_wallet_type_page.h"
#include "ui/classic/new_wallet/seed_language.h"
#include "ui/classic/new_wallet/select_button.h"

#include "ui/classic/kit/base_text_form_field.h"
#include "ui/classic/kit/buttons.h"
#include "ui/classic/kit/pickers.h"

#include "l10n_pseudo_table.h"
#include "l10n_pseudo_walk.h"
#include "new_wallet_test_support.h"

#include <QApplication>
#include <QLineEdit>
#include <QToolButton>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::waitUntil;

const QString kNext = QStringLiteral("new_wallet_page_confirm_button_key");
const QString kName = QStringLiteral("new_wallet_page_wallet_name_textformfield_key");
const QString kSeedType = QStringLiteral("new_wallet_page_monero_seed_type_button_key");
const QString kLanguage = QStringLiteral("new_wallet_page_seed_language_selector_button_key");

class NewWalletPagesTest : public test::NewWalletScreensTest {
protected:
    void openNewWallet(WalletType type, std::optional<QString> mnemonic = std::nullopt) {
        navigator->pushNamed(QStringLiteral("/new_wallet"),
                             NewWalletArguments{type, mnemonic, mnemonic.has_value()});
        ASSERT_TRUE(waitForTop(QStringLiteral("new_wallet_page")));
        ASSERT_TRUE(waitUntil([&] { return onTop(kName) != nullptr && onTop(kName)->isVisible(); }));
    }
    kit::BaseTextFormField* nameField() const { return onTop<kit::BaseTextFormField>(kName); }
    kit::LoadingPrimaryButton* next() const { return onTop<kit::LoadingPrimaryButton>(kNext); }
    void typeName(const QString& name) {
        nameField()->lineEdit()->clear();
        QTest::keyClicks(nameField()->lineEdit(), name);
    }
    kit::PickerView* openPicker() const {
        for (auto* wrapper : window.findChildren<kit::PickerWrapperWidget*>()) {
            if (wrapper->isVisible())
                return wrapper->findChild<kit::PickerView*>();
        }
        return nullptr;
    }
};

// ---- type page ----

TEST_F(NewWalletPagesTest, TheFirstWalletGoesStraightToTheNameFormAndALaterOneToTheGroupChoice) {
    navigator->pushNamed(QStringLiteral("/new_wallet_type"));
    ASSERT_TRUE(waitForTop(QStringLiteral("new_wallet_type_page")));
    auto* page = qobject_cast<NewWalletTypePage*>(navigator->currentPage());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->types(), (QList<WalletType>{WalletType::bsc, WalletType::monero, WalletType::bitcoin,
                                                WalletType::ethereum, WalletType::robinhood,
                                                WalletType::dogecoin, WalletType::litecoin}));
    EXPECT_NE(onTop(QStringLiteral("new_wallet_bnb_default")), nullptr) << "the Default line in create mode";
    EXPECT_NE(onTop(QStringLiteral("new_wallet_type_picture")), nullptr);
    onTop<QPushButton>(QStringLiteral("new_wallet_type_bitcoin_button_key"))->click();
    ASSERT_TRUE(waitForTop(QStringLiteral("new_wallet_page")));

    navigator->pop();
    storeWallet(QStringLiteral("Main"), WalletType::bitcoin, 0, QStringLiteral("pw"));
    ASSERT_TRUE(waitForTop(QStringLiteral("new_wallet_type_page")));
    onTop<QPushButton>(QStringLiteral("new_wallet_type_dogecoin_button_key"))->click();
    ASSERT_TRUE(waitForTop(QStringLiteral("stub/wallet_group_description")));
    EXPECT_EQ(std::any_cast<WalletType>(stubArguments[QStringLiteral("/wallet_group_description")]),
              WalletType::dogecoin);
}

TEST_F(NewWalletPagesTest, OutsideCreateModeTheOpenerDecidesAndADeviceNarrowsTheList) {
    // Restore use: the callback gets the type, nothing is pushed.
    QList<WalletType> chosen;
    NewWalletTypeArguments restore;
    restore.isCreate = false;
    restore.onTypeSelected = [&](QWidget*, WalletType type) { chosen << type; };
    navigator->push(handleRouteWithPlatformAwareness(
        [restore](QWidget* parent) { return new NewWalletTypePage(restore, parent); }));
    ASSERT_TRUE(waitForTop(QStringLiteral("new_wallet_type_page")));
    EXPECT_EQ(onTop(QStringLiteral("new_wallet_bnb_default")), nullptr);
    onTop<QPushButton>(QStringLiteral("new_wallet_type_monero_button_key"))->click();
    EXPECT_EQ(chosen, QList<WalletType>{WalletType::monero});
    EXPECT_EQ(navigator->depth(), 1);

    // QR use: the page closes and hands the type back.
    std::optional<WalletType> returned;
    NewWalletTypeArguments qr;
    qr.isCreate = false;
    qr.onTypeSelected = [this](QWidget*, WalletType type) { navigator->pop(type); };
    navigator->push(
        handleRouteWithPlatformAwareness([qr](QWidget* parent) { return new NewWalletTypePage(qr, parent); }),
        [&](const std::any& result) { returned = std::any_cast<WalletType>(result); });
    ASSERT_EQ(navigator->depth(), 2);
    onTop<QPushButton>(QStringLiteral("new_wallet_type_dogecoin_button_key"))->click();
    EXPECT_EQ(returned, WalletType::dogecoin);
    EXPECT_EQ(navigator->depth(), 1);

    NewWalletTypeArguments bitbox;
    bitbox.isCreate = true;
    bitbox.hardwareWalletType = HardwareWalletType::bitbox;
    NewWalletTypePage page(bitbox);
    page.ensureBuilt();
    EXPECT_EQ(page.types(), (QList<WalletType>{WalletType::bitcoin, WalletType::ethereum}));
    EXPECT_NE(page.findChild<QWidget*>(QStringLiteral("new_wallet_type_page_header")), nullptr);
    EXPECT_EQ(page.findChild<QWidget*>(QStringLiteral("new_wallet_bnb_default")), nullptr);
}

TEST_F(NewWalletPagesTest, FromWelcomeSeveralTypesOpenTheTypeList) {
    navigator->pushNamed(QStringLiteral("/new_wallet_from_welcome"));
    EXPECT_TRUE(waitForTop(QStringLiteral("new_wallet_type_page")));
}

// ---- name form ----

TEST_F(NewWalletPagesTest, NextNeedsAValidFreeNameAndShowsWhyNot) {
    openNewWallet(WalletType::bitcoin);
    EXPECT_EQ(onTop(kSeedType), nullptr) << "Bitcoin chooses its seed type on the advanced page";
    EXPECT_EQ(onTop(kLanguage), nullptr);
    EXPECT_TRUE(next()->isDisabledState());
    typeName(QStringLiteral("a"));
    EXPECT_FALSE(next()->isDisabledState());
    typeName(QStringLiteral("a!"));
    next()->click();
    EXPECT_EQ(nameField()->errorText(),
              QStringLiteral("Wallet name can only contain letters, numbers, _ - symbols \nand "
                             "must be between 1 and 33 characters long"));
    ASSERT_TRUE(test::drainPostedEvents());
    EXPECT_TRUE(engine->received().empty());

    storeWallet(QStringLiteral("Main"), WalletType::dogecoin, 0, QStringLiteral("pw"));
    typeName(QStringLiteral("main"));
    next()->click();
    ASSERT_TRUE(waitUntil([&] { return openAlert() != nullptr; }));
    EXPECT_EQ(alertText(),
              QStringLiteral("A wallet with that name already exists. Please choose a different name or "
                             "rename the other wallet first."));
    EXPECT_TRUE(engine->received().empty());
    ASSERT_TRUE(pressOnAlert(QStringLiteral("new_wallet_page_name_exists_dialog_button_key")));

    // The refresh button proposes a name and the view model takes it.
    onTop<QToolButton>(QStringLiteral("new_wallet_page_wallet_name_textformfield_generate_name_button_key"))
        ->click();
    const QString generated = nameField()->text();
    EXPECT_EQ(generated.split(QLatin1Char(' ')).size(), 2);
    EXPECT_EQ(nameField()->lineEdit()->cursorPosition(), generated.size());
}

TEST_F(NewWalletPagesTest, ACreationShowsBusyIgnoresASecondTapAndLandsOnThePreSeedPageOverTheDashboard) {
    // The application's reaction: a created wallet replaces the stack with the dashboard at once.
    reactive::Disposer replace =
        reactive::reaction([this] { return authentication->state.get(); },
                           [this](AuthenticationState state) {
                               if (state == AuthenticationState::allowedCreate)
                                   navigator->pushNamedAndRemoveUntil(QStringLiteral("/dashboard"), {}, {});
                           });
    openNewWallet(WalletType::bitcoin);
    typeName(QStringLiteral("Main"));
    next()->click();
    EXPECT_TRUE(next()->isLoading());
    next()->click();
    ASSERT_TRUE(waitForTop(QStringLiteral("stub/pre_seed_page")));
    EXPECT_EQ(navigator->depth(), 2) << "the seed flow lies over the dashboard";
    EXPECT_EQ(engine->received().size(), 1u);
    EXPECT_EQ(appStore->wallet.get()->walletInfo()->name, QStringLiteral("Main"));
}

// The open type list and the new-wallet page show every text in the new language after a change.
TEST_F(NewWalletPagesTest, OpenPagesShowTheirTextsInANewLanguage) {
    for (bool typeList : {true, false}) {
        if (typeList)
            navigator->pushNamed(QStringLiteral("/new_wallet_type"));
        else
            openNewWallet(WalletType::monero);
        QWidget* page = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (page = navigator->currentPage()) != nullptr && page->isVisible(); }));
        l10n::TextTable::setCurrent(l10n::pseudoTable());
        QEvent change(QEvent::LanguageChange);
        QApplication::sendEvent(page, &change);
        for (QWidget* child : page->findChildren<QWidget*>())
            QApplication::sendEvent(child, &change);
        EXPECT_EQ(l10n::englishTextsShownIn(*page), QStringList()) << page->objectName().toStdString();
        l10n::TextTable::setCurrent(S::base());
    }
}

TEST_F(NewWalletPagesTest, AFailureIsShownAndTheFormStaysUsable) {
    engine->script.failCreateAfterWriting = true;
    openNewWallet(WalletType::dogecoin);
    typeName(QStringLiteral("Broken"));
    next()->click();
    ASSERT_TRUE(waitUntil([&] { return openAlert() != nullptr; }));
    EXPECT_EQ(openAlert()->titleText(), QStringLiteral("New Wallet"));
    EXPECT_EQ(alertText(), QStringLiteral("The engine failed after writing the wallet's files"));
    ASSERT_TRUE(pressOnAlert(QStringLiteral("new_wallet_page_failure_dialog_button_key")));
    EXPECT_EQ(topName(), QStringLiteral("new_wallet_page"));
    EXPECT_FALSE(next()->isLoading());
}

TEST_F(NewWalletPagesTest, AChildWalletGoesOnToTheExistingSeedPage) {
    openNewWallet(WalletType::dogecoin, test::newDoublePhrase());
    typeName(QStringLiteral("Joined"));
    next()->click();
    EXPECT_TRUE(waitForTop(QStringLiteral("stub/wallet_group_existing_seed_description_page")));
}

TEST_F(NewWalletPagesTest, MoneroStartsAtPolyseedEachVisitAndASeedTypeChangeResetsTheLanguage) {
    settings->moneroSeedType.set(&MoneroSeedType::legacy());
    openNewWallet(WalletType::monero);
    auto* seedType = onTop<SelectButton>(kSeedType);
    auto* language = onTop<SeedLanguageSelector>(kLanguage);
    ASSERT_NE(seedType, nullptr);
    ASSERT_NE(language, nullptr);
    EXPECT_EQ(seedType->shownText(), QStringLiteral("Polyseed (16 words)"));
    EXPECT_EQ(language->shownText(), QStringLiteral("English (Recovery phrase language)"));

    // Pick a language through the picker, then another seed type.
    language->click();
    ASSERT_TRUE(waitUntil([&] { return openPicker() != nullptr; }));
    kit::PickerView* picker = openPicker();
    QStringList offered;
    for (int i = 0; i < picker->model()->rowCount(); ++i)
        offered << picker->model()->index(i).data().toString();
    EXPECT_EQ(offered, (QStringList{"Chinese (Simplified)", "Chinese (Traditional)", "Japanese", "Korean",
                                    "Portuguese", "Czech", "Spanish", "French", "Italian"}));
    picker->chooseRow(static_cast<int>(offered.indexOf("Korean")));
    EXPECT_EQ(language->selected(), QStringLiteral("Korean"));
    ASSERT_TRUE(waitUntil([&] { return openPicker() == nullptr; }));

    seedType->click();
    ASSERT_TRUE(waitUntil([&] { return openPicker() != nullptr; }));
    picker = openPicker();
    EXPECT_EQ(picker->selectedItemLabel()->text(), QStringLiteral("Polyseed (16 words)"));
    picker->chooseRow(0);
    EXPECT_EQ(settings->moneroSeedType.get(), &MoneroSeedType::legacy());
    EXPECT_EQ(seedType->shownText(), QStringLiteral("Legacy (25 words)"));
    EXPECT_EQ(language->selected(), QStringLiteral("English"));
    EXPECT_EQ(language->seedType(), &MoneroSeedType::legacy());

    typeName(QStringLiteral("Xmr"));
    next()->click();
    ASSERT_TRUE(waitForTop(QStringLiteral("stub/pre_seed_page")));
    auto credentials = std::dynamic_pointer_cast<test::DoubleCredentials>(engine->received().back());
    EXPECT_EQ(credentials->language, QStringLiteral("English"));
    EXPECT_EQ(credentials->seedType, 0);

    // A later visit starts at Polyseed again.
    navigator->pop();
    openNewWallet(WalletType::monero);
    EXPECT_EQ(onTop<SelectButton>(kSeedType)->shownText(), QStringLiteral("Polyseed (16 words)"));
}

TEST_F(NewWalletPagesTest, AMoneroChildWalletHasNeitherSeedTypeNorLanguage) {
    openNewWallet(WalletType::monero, test::newDoublePhrase());
    EXPECT_EQ(onTop(kSeedType), nullptr);
    EXPECT_EQ(onTop(kLanguage), nullptr);
    typeName(QStringLiteral("XmrChild"));
    next()->click();
    ASSERT_TRUE(waitForTop(QStringLiteral("stub/wallet_group_existing_seed_description_page")));
    auto credentials = std::dynamic_pointer_cast<test::DoubleCredentials>(engine->received().back());
    EXPECT_EQ(credentials->language, QStringLiteral("English"));
    EXPECT_EQ(credentials->seedType, 3);
}

// ---- seed languages ----

TEST(SeedLanguages, EachSeedTypeOffersItsLanguagesInTableOrder) {
    const auto names = [](const MoneroSeedType* type) {
        QStringList out;
        for (const SeedLanguagePickerOption& option : seedLanguagesFor(type))
            out << option.name;
        return out;
    };
    EXPECT_EQ(names(&MoneroSeedType::legacy()),
              (QStringList{"English", "Chinese (Simplified)", "Dutch", "German", "Japanese", "Portuguese",
                           "Russian", "Spanish", "French", "Italian"}));
    EXPECT_EQ(names(&MoneroSeedType::bip39()), QStringList{"English"});
    EXPECT_EQ(seedLanguages().size(), 13);

    // A name the seed type does not offer leaves the picker without a selection.
    SeedLanguagePicker picker(QStringLiteral("German"), &MoneroSeedType::polyseed(), {});
    EXPECT_EQ(picker.picker()->shownIndexes().size(), 10);
    EXPECT_FALSE(picker.picker()->selectedItemLabel()->isVisibleTo(&picker));
}

} // namespace
} // namespace qv
