// The restore pages over the registry and the route table, with the wallet engine double behind the
// proxy doubles: the options, the derivation choice, the restore page with its seed and keys forms.

#include "ui/classic/new_wallet/new_wallet_type_page.h"
#include "ui/classic/restore/blockchain_height_widget.h"
#include "ui/classic/restore/restore_options_page.h"
#include "ui/classic/restore/restore_routes.h"
#include "ui/classic/restore/seed_widget.h"
#include "ui/classic/restore/wallet_restore_choose_derivation_page.h"
#include "ui/classic/restore/wallet_restore_from_keys_form.h"
#include "ui/classic/restore/wallet_restore_page.h"

#include "app_core/app_store.h"
#include "app_core/exception_handler.h"
#include "core/app_directory.h"
#include "lifecycle/lifecycle_registrations.h"
#include "proxies/wallet_service_table.h"
#include "secrets/key_service.h"
#include "settings/seed_settings_store.h"
#include "settings/theme_store.h"
#include "ui/classic/kit/alerts.h"
#include "ui/classic/kit/base_text_form_field.h"
#include "ui/classic/kit/buttons.h"
#include "ui/classic/kit/checkboxes.h"
#include "ui/classic/kit/pickers.h"
#include "ui/classic/kit/qova_image_widget.h"
#include "ui/classic/kit/seed_editor.h"
#include "ui/classic/kit/standard_tiles.h"
#include "ui/classic/kit/theme_provider.h"
#include "ui/classic/routing/navigator.h"

#include "alert_language_test_support.h"
#include "app_directory_scope.h"
#include "l10n_pseudo_table.h"
#include "l10n_pseudo_walk.h"
#include "page_test_support.h"
#include "proxy_doubles.h"
#include "settings_test_support.h"
#include "wait_until.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::waitUntil;

const QString kBip39Phrase = QStringLiteral(
    "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about");

DerivationInfo row(std::optional<QString> path, int transactions,
                   DerivationType type = DerivationType::bip39) {
    DerivationInfo info;
    info.derivationType = type;
    info.derivationPath = path;
    info.transactionsCount = transactions;
    info.address =
        QStringLiteral("bc1q") + path.value_or(QStringLiteral("none")).remove(QRegularExpression("[^0-9]"));
    info.balance = QString::number(transactions * 1000);
    return info;
}

kit::BaseAlertDialog* openAlert(const QWidget& window) {
    for (auto* alert : window.findChildren<kit::BaseAlertDialog*>()) {
        if (alert->isVisible())
            return alert;
    }
    return nullptr;
}

QString alertContent(const QWidget& window) {
    kit::BaseAlertDialog* alert = openAlert(window);
    QLabel* content = alert ? alert->findChild<QLabel*>(QStringLiteral("alert_content")) : nullptr;
    return content ? content->text() : QString();
}

class RestorePagesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        test::registerProxyDoubles({WalletType::bitcoin, WalletType::monero, WalletType::zcash,
                                    WalletType::ethereum, WalletType::bitcoinCash, WalletType::dogecoin,
                                    WalletType::solana, WalletType::tron});
    }

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(test::useAppDirectory(dir.filePath(QStringLiteral("app"))));
        engine = std::make_shared<test::WalletEngineDouble>();
        test::proxyEngine() = engine;
        *test::bitcoinDouble() = test::BitcoinProxyDouble();
        settings = std::shared_ptr<SettingsStore>(harness.load());
        preferences =
            std::shared_ptr<qvprefs::Preferences>(harness.prefs.get(), [](qvprefs::Preferences*) {});
        keys = std::make_shared<KeyService>(*harness.secure);
        appStore = std::make_shared<AppStore>(std::make_shared<AuthenticationStore>(), settings, nullptr);
        ExceptionHandlerEnvironment handler;
        handler.errorFilePath = dir.filePath(QStringLiteral("error.txt"));
        ExceptionHandler::install(std::move(handler));

        registry.registerSingleton<SettingsStore>(settings);
        registry.registerSingleton<SeedSettingsStore>(seedStore);
        registry.registerFactory<SeedSettingsViewModel>([this] { return seedSettings(); });
        registry.registerFactoryParam<WalletRestoreViewModel, WalletType, WalletRestoreArguments>(
            [this](std::optional<WalletType> type, std::optional<WalletRestoreArguments> args) {
                const WalletType t = type.value_or(WalletType::none);
                const WalletRestoreArguments a = args.value_or(WalletRestoreArguments{});
                auto creation =
                    std::make_shared<WalletCreationService>(t, preferences, settings, keys, [](WalletType w) {
                        return createWalletServiceFor(w, WalletServiceInputs{});
                    });
                auto vm = std::make_shared<WalletRestoreViewModel>(t, a.restoredWallet, a.hardwareWalletType,
                                                                   appStore, creation, seedSettings());
                vm->polyseedCheck = polyseedCheck;
                return vm;
            });
        registry.registerFactoryParam<WalletRestoreChooseDerivationViewModel, QList<DerivationInfo>>(
            [](std::optional<QList<DerivationInfo>> infos) {
                return std::make_shared<WalletRestoreChooseDerivationViewModel>(
                    infos.value_or(QList<DerivationInfo>{}));
            });
        // The probe's node: the double never dials it.
        Node node = Node::fromUri(QUrl(QStringLiteral("tcp://127.0.0.1:50001")), WalletType::bitcoin);
        node.id = 7;
        settings->saveCurrentNode(node, WalletType::bitcoin);
        realSheet = restorePassphraseSheet();
        restorePassphraseSheet() = [this](QWidget*, std::function<void(const QString&)> onRestore) {
            ++sheets;
            if (sheetAnswer)
                onRestore(*sheetAnswer);
        };
        std::vector<RouteEntry> routes = restoreRoutes();
        // Where the options lead, as named blank pages.
        for (const char* name : {"/restore_from_backup", "/restore/hardware_wallet"})
            routes.push_back({QString::fromLatin1(name), PageRouteKind::standard, route_flags::named,
                              [](const RouteSettings&, ServiceRegistry&, const RouteTable&) {
                                  return handleRouteWithPlatformAwareness(
                                      [](QWidget* parent) { return new QWidget(parent); });
                              }});
        table = std::make_unique<RouteTable>(registry, routes);
        navigator = test::showNavigator(window, *table, {420, 900}, QStringLiteral("/"));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    void TearDown() override {
        restorePassphraseSheet() = realSheet;
        delete navigator;
        test::proxyEngine().reset();
        test::leaveAppDirectory();
    }

    std::shared_ptr<SeedSettingsViewModel> seedSettings() {
        return std::make_shared<SeedSettingsViewModel>(*settings, *seedStore);
    }

    template <class P> P* top() {
        QApplication::processEvents();
        QWidget* page = navigator->currentPage();
        if (auto* p = qobject_cast<P*>(page))
            return p;
        return page ? page->findChild<P*>() : nullptr;
    }

    WalletRestorePage* openRestore(WalletType type, std::optional<RestoredWallet> record = std::nullopt) {
        RouteMap map{{QStringLiteral("walletType"), type}};
        if (record)
            map.insert(QStringLiteral("restoredWallet"), *record);
        navigator->pushNamed(QStringLiteral("/restore_wallet"), map);
        WalletRestorePage* page = top<WalletRestorePage>();
        if (page)
            page->ensureBuilt();
        QApplication::processEvents();
        return page;
    }

    static void typeInto(QWidget* editor, const QString& text) {
        editor->setFocus();
        QTest::keyClicks(editor, text);
    }
    static void typeSeed(WalletRestorePage* page, const QString& phrase) {
        page->seedForm()->seedWidget()->setText(phrase);
    }
    static void typeName(kit::BaseTextFormField* field, const QString& name) {
        field->lineEdit()->clear();
        QTest::keyClicks(field->lineEdit(), name);
    }
    // The sequence has ended, with the wallet saved and made current or failed.
    static bool settled(WalletRestorePage* page) {
        return waitUntil([&] {
            return !page->isBusy() && page->viewModel().state.get().kind != ExecutionState::Kind::isExecuting;
        });
    }
    static bool buttonEnabled(WalletRestorePage* page) { return !page->restoreButton()->isDisabledState(); }

    const test::DoubleCredentials* lastRestore() const {
        return engine->received().empty()
                   ? nullptr
                   : dynamic_cast<const test::DoubleCredentials*>(engine->received().back().get());
    }

    QTemporaryDir dir;
    test::SettingsHarness harness;
    std::shared_ptr<test::WalletEngineDouble> engine;
    std::shared_ptr<SettingsStore> settings;
    std::shared_ptr<qvprefs::Preferences> preferences;
    std::shared_ptr<KeyService> keys;
    std::shared_ptr<AppStore> appStore;
    std::shared_ptr<SeedSettingsStore> seedStore = std::make_shared<SeedSettingsStore>();
    std::function<bool(const QString&)> polyseedCheck;
    ServiceRegistry registry;
    std::unique_ptr<RouteTable> table;
    QWidget window;
    Navigator* navigator = nullptr;
    PassphraseSheetOpener realSheet;
    int sheets = 0;
    std::optional<QString> sheetAnswer;
};

// ---- restore options ----

TEST_F(RestorePagesTest, OptionsFromTheWelcomePageOfferTheBackupFileToo) {
    for (bool fromWelcome : {true, false}) {
        navigator->pushNamed(QStringLiteral("/restore_options"), fromWelcome);
        auto* page = top<RestoreOptionsPage>();
        ASSERT_NE(page, nullptr);
        page->ensureBuilt();
        EXPECT_NE(
            page->findChild<QPushButton*>(QStringLiteral("restore_options_from_seeds_or_keys_button_key")),
            nullptr);
        auto* backup =
            page->findChild<QPushButton*>(QStringLiteral("restore_options_from_backup_button_key"));
        EXPECT_EQ(backup != nullptr, fromWelcome);
        // The hardware option is there in both modes, titled without the text's trailing blanks.
        auto* hardware =
            page->findChild<kit::OptionTile*>(QStringLiteral("restore_options_from_hardware_wallet_button_key"));
        ASSERT_NE(hardware, nullptr);
        QStringList texts;
        for (auto* label : hardware->findChildren<QLabel*>())
            texts << label->text();
        EXPECT_TRUE(texts.contains(QStringLiteral("Hardware wallet"))) << texts.join(QLatin1Char('|')).toStdString();
        hardware->click();
        EXPECT_EQ(navigator->currentRouteName(), QStringLiteral("/restore/hardware_wallet"));
        EXPECT_FALSE(navigator->currentRoute()->arguments.has_value());
        navigator->pop();
        if (fromWelcome) {
            backup->click();
            EXPECT_EQ(navigator->currentRouteName(), QStringLiteral("/restore_from_backup"));
            navigator->pop();
        }
        // Several types in this build: the type list in restore use, whose choice opens the restore page.
        page->findChild<QPushButton*>(QStringLiteral("restore_options_from_seeds_or_keys_button_key"))
            ->click();
        auto* types = top<NewWalletTypePage>();
        ASSERT_NE(types, nullptr);
        types->ensureBuilt();
        EXPECT_TRUE(types->types().contains(WalletType::dogecoin));
        types->onTypeSelected(WalletType::dogecoin);
        auto* restore = top<WalletRestorePage>();
        ASSERT_NE(restore, nullptr);
        EXPECT_EQ(restore->viewModel().type(), WalletType::dogecoin);
        navigator->pop();
        navigator->pop();
        navigator->pop();
    }
}

TEST_F(RestorePagesTest, TheBlackThemeTakesTheDarkBackupPicture) {
    auto prefs = qvprefs::Preferences::inMemory();
    ThemeStore store([] { return ThemeBrightness::light; });
    store.loadThemePreferences(*prefs);
    kit::ThemeProvider provider(store);
    // The third of the list is the first black theme.
    const std::pair<MaterialTheme, const char*> cases[] = {
        {ThemeList::lightTheme(), "assets/images/restore_backup.png"},
        {ThemeList::all()[2], "assets/images/restore_backup_dark.png"},
        {ThemeList::darkTheme(), "assets/images/restore_backup_dark.png"},
    };
    for (const auto& [theme, path] : cases) {
        ASSERT_EQ(theme.isLight(), QString::fromLatin1(path).endsWith("backup.png"));
        store.setTheme(theme);
        QApplication::processEvents();
        RestoreOptionsPage page(true);
        page.ensureBuilt();
        auto* image = page.findChild<kit::QovaImageWidget*>(QStringLiteral("restore_options_backup_image"));
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->imagePath(), QString::fromLatin1(path));
        EXPECT_EQ(image->state(), kit::QovaImageWidget::State::raster) << path;
    }
}

TEST_F(RestorePagesTest, TheCodeScanTypeListClosesWithTheChosenType) {
    std::any chosen;
    bool closed = false;
    navigator->pushNamed(QStringLiteral("/restore_wallet_from_qr_code"), {}, [&](const std::any& result) {
        chosen = result;
        closed = true;
    });
    auto* types = top<NewWalletTypePage>();
    ASSERT_NE(types, nullptr);
    types->ensureBuilt();
    types->onTypeSelected(WalletType::monero);
    ASSERT_TRUE(waitUntil([&] { return closed; }));
    EXPECT_EQ(route_args::optional<WalletType>(chosen), WalletType::monero);
}

// ---- derivation choice ----

TEST_F(RestorePagesTest, DerivationCardsShowTheirLinesAndATapChoosesOne) {
    DerivationInfo described = row(QStringLiteral("m/84'/0'/0'"), 3);
    described.description = QStringLiteral("Standard BIP84 native segwit");
    const DerivationInfo bare = row(std::nullopt, 2);
    std::any chosen;
    bool closed = false;
    navigator->pushNamed(QStringLiteral("/restore_wallet_choose_derivation"),
                         QList<DerivationInfo>{described, bare}, [&](const std::any& result) {
                             chosen = result;
                             closed = true;
                         });
    auto* page = top<WalletRestoreChooseDerivationPage>();
    ASSERT_NE(page, nullptr);
    page->ensureBuilt();
    ASSERT_TRUE(waitUntil([&] { return page->findChildren<DerivationCard*>().size() == 2; }));
    const QList<DerivationCard*> cards = page->findChildren<DerivationCard*>();
    EXPECT_EQ(cards[0]->findChild<QLabel*>(QStringLiteral("derivation_card_title"))->text(),
              QStringLiteral("Standard BIP84 native segwit"));
    EXPECT_EQ(cards[0]->lines(),
              (QStringList{QStringLiteral("m/84'/0'/0'"), described.address,
                           QStringLiteral("Confirmed Balance: 3000"), QStringLiteral("Transactions: 3")}));
    EXPECT_EQ(cards[1]->findChild<QLabel*>(QStringLiteral("derivation_card_title"))->text(),
              QStringLiteral("bip39"));
    EXPECT_EQ(cards[1]->lines().size(), 3);
    cards[1]->click();
    ASSERT_TRUE(waitUntil([&] { return closed; }));
    const auto result = route_args::optional<DerivationInfo>(chosen);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->derivationPath, std::nullopt);
    EXPECT_EQ(result->transactionsCount, 2);
}

TEST_F(RestorePagesTest, AnEmptyCandidateListSaysSo) {
    navigator->pushNamed(QStringLiteral("/restore_wallet_choose_derivation"), QList<DerivationInfo>{});
    auto* page = top<WalletRestoreChooseDerivationPage>();
    ASSERT_NE(page, nullptr);
    page->ensureBuilt();
    ASSERT_TRUE(
        waitUntil([&] { return page->findChild<QLabel*>(QStringLiteral("choose_derivation_message")); }));
    EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("choose_derivation_message"))->text(),
              QStringLiteral("Error! No derivations available!"));
    EXPECT_TRUE(page->findChildren<DerivationCard*>().isEmpty());
    EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("page_title"))->text(),
              QStringLiteral("Choose Wallet Derivation"));
}

// ---- the pick rule ----

TEST(RestorePickRule, UsedDerivationsDecideBetweenTheChoiceAndADirectPick) {
    const DerivationInfo common = row(QStringLiteral("m/84'/0'/0'/0"), 0);
    struct Case {
        const char* name;
        QList<DerivationInfo> candidates;
        bool choice;
        std::optional<QString> path;
    };
    const Case cases[] = {
        {"standard paths only",
         {row("m/84'/0'/0'", 2), row("m/44'/0'/0'", 1), row("m/0'", 0)},
         false,
         QStringLiteral("m/84'/0'/0'/0")},
        {"m/0' with BIP-84", {row("m/84'/0'/0'", 2), row("m/0'", 1)}, true, std::nullopt},
        {"used ones without paths", {row(std::nullopt, 2), row(std::nullopt, 1)}, true, std::nullopt},
        {"one used", {row("m/84'/0'/0'", 0), row("m/0'", 4)}, false, QStringLiteral("m/0'")},
        {"one candidate (an Electrum phrase)",
         {row("m/0'", 0, DerivationType::electrum)},
         false,
         QStringLiteral("m/0'")},
        {"none used, several",
         {row("m/84'/0'/0'", 0), row("m/0'", 0)},
         false,
         QStringLiteral("m/84'/0'/0'/0")},
        {"no candidates", {}, false, QStringLiteral("m/84'/0'/0'/0")},
    };
    for (const Case& c : cases) {
        bool needsChoice = true;
        const auto pick = WalletRestorePage::pickDerivation(c.candidates, common, needsChoice);
        EXPECT_EQ(needsChoice, c.choice) << c.name;
        EXPECT_EQ(pick ? pick->derivationPath : std::nullopt, c.path) << c.name;
    }
}

// ---- the restore page ----

TEST_F(RestorePagesTest, PhraseOnlyTypesHaveOneTab) {
    for (WalletType type : {WalletType::bitcoinCash, WalletType::dogecoin}) {
        WalletRestorePage* page = openRestore(type);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->tabBar()->count(), 1);
        EXPECT_EQ(page->tabBar()->tabText(0), QStringLiteral("Recovery Phrase"));
        EXPECT_EQ(page->keysForm(), nullptr);
        navigator->pop();
    }
    WalletRestorePage* page = openRestore(WalletType::bitcoin);
    EXPECT_EQ(page->tabBar()->count(), 2);
    EXPECT_EQ(page->tabBar()->tabText(1), QStringLiteral("Keys"));
    EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("page_title"))->text(),
              QStringLiteral("Restore from recovery phrase"));
    // No seed type, language or height for Bitcoin; words are checked against the BIP-39 list.
    EXPECT_EQ(page->seedForm()->seedTypeField(), nullptr);
    EXPECT_EQ(page->seedForm()->languageField(), nullptr);
    EXPECT_EQ(page->seedForm()->heightWidget(), nullptr);
    EXPECT_EQ(page->seedForm()->seedWidget()->words().size(), 2048);
}

// The restore page and both its forms show their texts from the text table and follow a language
// change while open: Qt tells every widget, as after installing a translator.
TEST_F(RestorePagesTest, TheOpenPageAndItsFormsShowTheirTextsInANewLanguage) {
    WalletRestorePage* page = openRestore(WalletType::bitcoin);
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(l10n::englishTextsShownIn(*page).isEmpty());
    l10n::TextTable::setCurrent(l10n::pseudoTable());
    QEvent change(QEvent::LanguageChange);
    QApplication::sendEvent(page, &change);
    for (QWidget* child : page->findChildren<QWidget*>())
        QApplication::sendEvent(child, &change);
    EXPECT_EQ(l10n::englishTextsShownIn(*page), QStringList());
    const QStringList tabs{page->tabBar()->tabText(0), page->tabBar()->tabText(1)};
    EXPECT_EQ(tabs, (QStringList{l10n::pseudoTable().widgets_seed(), l10n::pseudoTable().keys()}));
    l10n::TextTable::setCurrent(S::base());
}

TEST_F(RestorePagesTest, AScannedKeysRecordOpensTheKeysTabEnabledAndATabChangeResets) {
    RestoredWallet record;
    record.restoreMode = WalletRestoreMode::keys;
    record.type = WalletType::monero;
    record.label = QStringLiteral("Scanned");
    record.address = QStringLiteral("4AdUndXHHZ6cfufTMvppY6JwXNouMBzSkbLYfpAV5Usx");
    record.viewKey = QStringLiteral("viewkey");
    record.height = 2500000;
    WalletRestorePage* page = openRestore(WalletType::monero, record);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->tabBar()->currentIndex(), 1);
    EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("page_title"))->text(),
              QStringLiteral("Restore from keys"));
    WalletRestoreFromKeysForm* keys = page->keysForm();
    EXPECT_EQ(keys->nameField()->text(), QStringLiteral("Scanned"));
    EXPECT_EQ(keys->addressField()->text(), *record.address);
    EXPECT_EQ(keys->viewKeyField()->text(), QStringLiteral("viewkey"));
    ASSERT_TRUE(
        waitUntil([&] { return keys->heightWidget()->heightField()->text() == QStringLiteral("2500000"); }));
    EXPECT_TRUE(buttonEnabled(page));

    typeName(page->seedForm()->nameField(), QStringLiteral("Typed"));
    page->tabBar()->setCurrentIndex(0);
    EXPECT_EQ(page->viewModel().mode.get(), WalletRestoreMode::seed);
    EXPECT_FALSE(buttonEnabled(page));
    EXPECT_TRUE(keys->nameField()->text().isEmpty());
    EXPECT_TRUE(keys->heightWidget()->heightField()->text().isEmpty());
    EXPECT_TRUE(page->seedForm()->nameField()->text().isEmpty());
    EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("page_title"))->text(),
              QStringLiteral("Restore from recovery phrase"));
    // The passphrase box belongs to the phrase tab only.
    EXPECT_TRUE(
        page->findChild<kit::StandardCheckbox*>(QStringLiteral("wallet_restore_has_passphrase_checkbox_key"))
            ->isVisible());
    page->tabBar()->setCurrentIndex(1);
    EXPECT_FALSE(
        page->findChild<kit::StandardCheckbox*>(QStringLiteral("wallet_restore_has_passphrase_checkbox_key"))
            ->isVisible());
}

TEST_F(RestorePagesTest, TwoQuickPressesRestoreOnce) {
    test::bitcoinDouble()->derivations = {row(QStringLiteral("m/84'/0'/0'"), 0),
                                          row(QStringLiteral("m/0'"), 0)};
    WalletRestorePage* page = openRestore(WalletType::bitcoin);
    typeName(page->seedForm()->nameField(), QStringLiteral("Restored"));
    typeSeed(page, kBip39Phrase);
    ASSERT_TRUE(buttonEnabled(page));
    page->restoreButton()->click();
    page->restoreButton()->click();
    page->onRestorePressed();
    ASSERT_TRUE(waitUntil([&] { return !engine->received().empty(); }))
        << page->viewModel().state.get().text.toStdString();
    ASSERT_TRUE(test::drainPostedEvents());
    EXPECT_TRUE(settled(page));
    EXPECT_EQ(test::bitcoinDouble()->probes, 1);
    ASSERT_EQ(engine->received().size(), 1u);
    // None used and several candidates: the common default of the type.
    ASSERT_NE(lastRestore()->derivationInfo, nullptr);
    EXPECT_EQ(lastRestore()->derivationInfo->derivationPath, QStringLiteral("m/84'/0'/0'/0"));
    ASSERT_TRUE(waitUntil([&] { return appStore->wallet.get() != nullptr; }))
        << page->viewModel().state.get().text.toStdString();
    // The wallet, its record and its files carry the typed name, not a generated one.
    EXPECT_EQ(appStore->wallet.get()->walletInfo()->name, QStringLiteral("Restored"));
    EXPECT_EQ(lastRestore()->name, QStringLiteral("Restored"));
    EXPECT_TRUE(lastRestore()->walletInfo->path.endsWith(QStringLiteral("/Restored")));
}

TEST_F(RestorePagesTest, SeveralUsedDerivationsAskAndTheCardRestoresIt) {
    test::bitcoinDouble()->derivations = {row(QStringLiteral("m/84'/0'/0'"), 3),
                                          row(QStringLiteral("m/0'"), 1)};
    WalletRestorePage* page = openRestore(WalletType::bitcoin);
    typeName(page->seedForm()->nameField(), QStringLiteral("Chosen"));
    typeSeed(page, kBip39Phrase);
    page->restoreButton()->click();
    ASSERT_TRUE(waitUntil([&] { return top<WalletRestoreChooseDerivationPage>() != nullptr; }));
    auto* choice = top<WalletRestoreChooseDerivationPage>();
    choice->ensureBuilt();
    ASSERT_TRUE(waitUntil([&] { return choice->findChildren<DerivationCard*>().size() == 2; }));
    choice->findChildren<DerivationCard*>()[1]->click();
    ASSERT_TRUE(waitUntil([&] { return !engine->received().empty(); }));
    EXPECT_EQ(lastRestore()->derivationInfo->derivationPath, QStringLiteral("m/0'"));
    EXPECT_EQ(page->derivationInfo()->derivationPath, QStringLiteral("m/0'"));
    EXPECT_TRUE(settled(page));
}

TEST_F(RestorePagesTest, LeavingTheChoiceEndsTheRestoreQuietly) {
    test::bitcoinDouble()->derivations = {row(QStringLiteral("m/84'/0'/0'"), 3),
                                          row(QStringLiteral("m/0'"), 1)};
    WalletRestorePage* page = openRestore(WalletType::bitcoin);
    typeName(page->seedForm()->nameField(), QStringLiteral("Left"));
    typeSeed(page, kBip39Phrase);
    page->restoreButton()->click();
    ASSERT_TRUE(waitUntil([&] { return top<WalletRestoreChooseDerivationPage>() != nullptr; }));
    EXPECT_TRUE(page->restoreButton()->isLoading());
    navigator->pop();
    ASSERT_TRUE(waitUntil([&] { return !page->isBusy(); }));
    ASSERT_TRUE(test::drainPostedEvents());
    EXPECT_TRUE(engine->received().empty());
    EXPECT_EQ(openAlert(window), nullptr);
    EXPECT_FALSE(page->restoreButton()->isLoading());
    EXPECT_EQ(page->viewModel().state.get().kind, ExecutionState::Kind::initial);
}

TEST_F(RestorePagesTest, AFailingProbeShowsTheFailureAlert) {
    test::bitcoinDouble()->probeFailure = QStringLiteral("Connection refused");
    WalletRestorePage* page = openRestore(WalletType::bitcoin);
    typeName(page->seedForm()->nameField(), QStringLiteral("Unreachable"));
    typeSeed(page, kBip39Phrase);
    page->restoreButton()->click();
    ASSERT_TRUE(waitUntil([&] { return openAlert(window) != nullptr; }));
    EXPECT_EQ(openAlert(window)->titleText(), QStringLiteral("New Wallet"));
    EXPECT_TRUE(alertContent(window).contains(QStringLiteral("Connection refused")));
    // Open while the language changes: all but the failure's own text follows.
    EXPECT_EQ(test::englishLeftOnTheAlertOf(openAlert(window)), QStringList());
    EXPECT_TRUE(alertContent(window).contains(QStringLiteral("Connection refused")));
    EXPECT_FALSE(page->isBusy());
    EXPECT_FALSE(page->restoreButton()->isLoading());
    EXPECT_TRUE(engine->received().empty());
}

TEST_F(RestorePagesTest, ATakenNameStopsWithItsAlert) {
    WalletRestorePage* first = openRestore(WalletType::dogecoin);
    typeName(first->seedForm()->nameField(), QStringLiteral("Twice"));
    typeSeed(first, kBip39Phrase);
    first->restoreButton()->click();
    ASSERT_TRUE(waitUntil([&] { return engine->received().size() == 1; }));
    ASSERT_TRUE(settled(first));

    WalletRestorePage* page = openRestore(WalletType::bitcoinCash);
    typeName(page->seedForm()->nameField(), QStringLiteral("twice"));
    typeSeed(page, kBip39Phrase);
    page->restoreButton()->click();
    ASSERT_TRUE(waitUntil([&] { return openAlert(window) != nullptr; }));
    EXPECT_EQ(alertContent(window),
              QStringLiteral("A wallet with that name already exists. Please choose a different "
                             "name or rename the other wallet first."));
    EXPECT_EQ(test::englishLeftOnTheAlertOf(openAlert(window)), QStringList()); // open while the language changes
    EXPECT_FALSE(page->isBusy());
    EXPECT_EQ(engine->received().size(), 1u);
}

TEST_F(RestorePagesTest, APassphraseGoesThroughTheSheetAndIsClearedAfterwards) {
    test::bitcoinDouble()->derivations = {row(QStringLiteral("m/84'/0'/0'"), 0)};
    WalletRestorePage* page = openRestore(WalletType::bitcoin);
    typeName(page->seedForm()->nameField(), QStringLiteral("Secret"));
    typeSeed(page, kBip39Phrase);
    auto* box =
        page->findChild<kit::StandardCheckbox*>(QStringLiteral("wallet_restore_has_passphrase_checkbox_key"));
    box->click();
    EXPECT_EQ(page->restoreButton()->text(), QStringLiteral("Add Passphrase"));
    // The sheet cancelled: nothing runs.
    page->restoreButton()->click();
    EXPECT_EQ(sheets, 1);
    ASSERT_TRUE(test::drainPostedEvents());
    EXPECT_EQ(test::bitcoinDouble()->probes, 0);

    std::optional<QString> seenDuringRestore;
    engine->script.onCall = [&](const WalletCredentials& c) { seenDuringRestore = c.passphrase; };
    sheetAnswer = QStringLiteral("correct horse");
    page->restoreButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !engine->received().empty(); }));
    EXPECT_EQ(seenDuringRestore, QStringLiteral("correct horse"));
    EXPECT_EQ(test::bitcoinDouble()->probedPassphrase, QStringLiteral("correct horse"));
    ASSERT_TRUE(settled(page));
    EXPECT_EQ(seedSettings()->passphrase.get(), std::nullopt);

    // Leaving the page clears a passphrase set meanwhile.
    seedSettings()->setPassphrase(QStringLiteral("left behind"));
    page->routePopped();
    EXPECT_EQ(seedSettings()->passphrase.get(), std::nullopt);
}

// ---- the seed form ----

TEST_F(RestorePagesTest, PasteTrimsAndABlankClipboardChangesNothing) {
    WalletRestorePage* page = openRestore(WalletType::bitcoin);
    SeedWidget* seed = page->seedForm()->seedWidget();
    EXPECT_TRUE(seed->showsPlaceholder());
    QApplication::clipboard()->setText(QStringLiteral("  \n") + kBip39Phrase + QStringLiteral("  \t"));
    seed->pasteButton()->click();
    EXPECT_EQ(seed->text(), kBip39Phrase);
    EXPECT_FALSE(seed->showsPlaceholder());
    EXPECT_TRUE(buttonEnabled(page));
    for (const QString& blank : {QString(), QStringLiteral("   \n ")}) {
        QApplication::clipboard()->setText(blank);
        seed->pasteButton()->click();
        EXPECT_EQ(seed->text(), kBip39Phrase);
    }
}

TEST_F(RestorePagesTest, WordsOutsideTheListAreMarkedAndRefused) {
    WalletRestorePage* page = openRestore(WalletType::bitcoin);
    SeedWidget* seed = page->seedForm()->seedWidget();
    QString phrase = kBip39Phrase;
    phrase.replace(QStringLiteral("about"), QStringLiteral("abuot"));
    typeSeed(page, phrase);
    const std::vector<Annotation>& ranges = seed->editor()->getRanges();
    ASSERT_FALSE(ranges.empty());
    EXPECT_EQ(ranges.back().style, AnnotationStyle::invalid);
    EXPECT_EQ(ranges.front().style, AnnotationStyle::valid);
    EXPECT_FALSE(buttonEnabled(page));
    // Two blanks make an empty part, which no list holds.
    typeSeed(
        page,
        QString(kBip39Phrase).replace(QStringLiteral("abandon about"), QStringLiteral("abandon  about")));
    EXPECT_FALSE(buttonEnabled(page));
    typeSeed(page, kBip39Phrase);
    EXPECT_TRUE(buttonEnabled(page));
}

// A form taller than the window scrolls with its bar beside the fields, never over their right edge; one that
// fits uses the whole width.
TEST_F(RestorePagesTest, TheFormsScrollBarStandsBesideTheFields) {
    seedSettings()->setMoneroSeedType(&MoneroSeedType::legacy());
    WalletRestorePage* page = openRestore(WalletType::monero);
    WalletRestoreFromSeedForm* form = page->seedForm();
    auto* scroll = qobject_cast<QScrollArea*>(form->parentWidget()->parentWidget());
    ASSERT_NE(scroll, nullptr);
    const auto fieldRight = [&] {
        QWidget* field = form->nameField();
        return field->mapTo(scroll, QPoint(field->width(), 0)).x();
    };
    for (const int height : {560, 1600}) {
        SCOPED_TRACE(height);
        window.resize(420, height);
        navigator->resize(420, height);
        QApplication::processEvents();
        const QScrollBar* bar = scroll->verticalScrollBar();
        ASSERT_TRUE(waitUntil([&] { return bar->isVisible() == (height < 900); }));
        QApplication::processEvents();
        if (bar->isVisible())
            EXPECT_LE(fieldRight(), bar->mapTo(scroll, QPoint(0, 0)).x() - 8);
        else
            EXPECT_EQ(fieldRight(), scroll->viewport()->geometry().right() + 1);
    }
}

TEST_F(RestorePagesTest, MoneroSeedTypeAndLanguageFollowThePhrase) {
    test::MoneroProxyDouble* monero = test::moneroDouble();
    const QStringList english = kBip39Phrase.split(' ');
    monero->wordLists = {{QStringLiteral("english"), {QStringLiteral("legacyword")}},
                         {QStringLiteral("polyseed_english"), english},
                         {QStringLiteral("polyseed_japanese"), {QStringLiteral("kana")}}};
    seedSettings()->setMoneroSeedType(&MoneroSeedType::legacy());
    WalletRestorePage* page = openRestore(WalletType::monero);
    WalletRestoreFromSeedForm* form = page->seedForm();
    EXPECT_EQ(form->seedTypeField()->text(), QStringLiteral("Legacy (25 words)"));
    EXPECT_EQ(form->languageField()->text(), QStringLiteral("English (Recovery phrase language)"));
    EXPECT_EQ(form->language(), QStringLiteral("English"));
    EXPECT_TRUE(form->heightWidget()->isVisibleTo(form));

    // A 12-word phrase of the Polyseed English list: BIP39 and the Polyseed English list.
    typeSeed(page, kBip39Phrase);
    EXPECT_EQ(form->seedTypeField()->text(), QStringLiteral("BIP39 (12 words)"));
    EXPECT_EQ(form->language(), QStringLiteral("POLYSEED_English"));
    EXPECT_EQ(form->languageField()->text(), QStringLiteral("English (Recovery phrase language)"));
    EXPECT_EQ(seedSettings()->moneroSeedType.get(), &MoneroSeedType::bip39());
    // A 12-word Monero phrase needs a height.
    EXPECT_FALSE(buttonEnabled(page));
    QTest::keyClicks(form->heightWidget()->heightField()->lineEdit(), QStringLiteral("3,000,000"));
    EXPECT_TRUE(buttonEnabled(page));

    // Words of no Polyseed language leave the choice as it is.
    typeSeed(page, QStringLiteral("a b c d e f g h i j k l"));
    EXPECT_EQ(form->language(), QStringLiteral("POLYSEED_English"));

    // A full Polyseed phrase switches to Polyseed and hides the height.
    const QStringList sixteen = (english + english.mid(0, 4));
    polyseedCheck = [](const QString& p) { return p.split(' ').size() == 16; };
    page->viewModel().polyseedCheck = polyseedCheck;
    typeSeed(page, sixteen.join(' '));
    EXPECT_EQ(form->seedTypeField()->text(), QStringLiteral("Polyseed (16 words)"));
    EXPECT_FALSE(form->heightWidget()->isVisibleTo(form));
    EXPECT_TRUE(buttonEnabled(page));

    // Choosing Legacy from the list goes back to the classic English list.
    form->openSeedTypePicker();
    auto* picker = window.findChild<kit::PickerView*>(QStringLiteral("wallet_restore_seed_type_picker"));
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->shownIndexes(), (QList<int>{0, 2}));
    picker->chooseRow(0);
    EXPECT_EQ(form->language(), QStringLiteral("English"));
    EXPECT_EQ(form->seedTypeField()->text(), QStringLiteral("Legacy (25 words)"));
    EXPECT_TRUE(form->seedWidget()->words().contains(QStringLiteral("legacyword")));

    // Another page changing the seed type resets the language to English.
    seedSettings()->setMoneroSeedType(&MoneroSeedType::polyseed());
    EXPECT_EQ(form->seedTypeField()->text(), QStringLiteral("Polyseed (16 words)"));
    EXPECT_EQ(form->language(), QStringLiteral("English"));
}

// 25 Monero words may carry a passphrase as their seed offset, which nothing in them tells: the page asks.
TEST_F(RestorePagesTest, TwentyFiveMoneroWordsAskForTheirSeedOffset) {
    test::moneroDouble()->wordLists = {{QStringLiteral("english"), {QStringLiteral("legacyword")}},
                                       {QStringLiteral("polyseed_english"), kBip39Phrase.split(' ')}};
    const QString twentyFive = QStringList(25, QStringLiteral("legacyword")).join(' ');
    struct Case {
        WalletType type;
        QString phrase;
        bool asked;
    };
    const Case cases[] = {
        {WalletType::monero, twentyFive, true},
        {WalletType::monero, QStringList(24, QStringLiteral("legacyword")).join(' '), false},
        {WalletType::monero, kBip39Phrase, false},
        {WalletType::bitcoin, twentyFive, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.phrase.toStdString() + " of type " + std::to_string(static_cast<int>(c.type)));
        seedSettings()->setMoneroSeedType(&MoneroSeedType::legacy());
        WalletRestorePage* page = openRestore(c.type);
        auto* question = page->findChild<QLabel*>(QStringLiteral("wallet_restore_seed_offset_question"));
        ASSERT_NE(question, nullptr);
        EXPECT_FALSE(question->isVisibleTo(page));
        typeSeed(page, c.phrase);
        EXPECT_EQ(question->isVisibleTo(page), c.asked);
        if (c.asked) {
            EXPECT_TRUE(question->text().contains(QStringLiteral("seed offset")));
        }
        // Cleared again, nothing is asked.
        typeSeed(page, QString());
        EXPECT_FALSE(question->isVisibleTo(page));
        navigator->pop();
    }
}

TEST_F(RestorePagesTest, ZcashShowsTheHeightWithItsDateEntry) {
    WalletRestorePage* page = openRestore(WalletType::zcash);
    ASSERT_NE(page->seedForm()->heightWidget(), nullptr);
    EXPECT_NE(page->seedForm()->heightWidget()->dateField(), nullptr);
    EXPECT_EQ(page->seedForm()->heightWidget()->heightField()->objectName(),
              QStringLiteral("wallet_restore_from_seed_blockheight_textfield_key"));
    const RestoreCredentialMap credentials = page->credentials();
    EXPECT_EQ(std::any_cast<int>(credentials.value(QStringLiteral("height"))), 0);
}

// ---- the keys form ----

TEST_F(RestorePagesTest, AnExtendedPublicKeyEnablesTheBitcoinKeysRestore) {
    WalletRestorePage* page = openRestore(WalletType::bitcoin);
    page->tabBar()->setCurrentIndex(1);
    WalletRestoreFromKeysForm* keys = page->keysForm();
    ASSERT_NE(keys->viewKeyField(), nullptr);
    EXPECT_EQ(keys->viewKeyField()->options().hintText, QStringLiteral("View key (public)"));
    EXPECT_EQ(keys->privateKeyField(), nullptr);
    EXPECT_FALSE(buttonEnabled(page));
    const QString xpub =
        QStringLiteral("xpub6BosfCnifzxcFwrSzQiqu2DBVTshkCXacvNsWGYJVVhhawA7d4R5WSWGFNbi8Aw6ZRc1brxMyW"
                       "MzG3DSSSSoekkudhUd9yLb6qx39T9nMdj");
    keys->viewKeyField()->textEdit()->setPlainText(xpub);
    EXPECT_TRUE(buttonEnabled(page));
    keys->viewKeyField()->textEdit()->clear();
    EXPECT_FALSE(buttonEnabled(page));
    keys->viewKeyField()->textEdit()->setPlainText(xpub);
    typeName(keys->nameField(), QStringLiteral("Watch"));
    page->restoreButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !engine->received().empty(); }));
    EXPECT_TRUE(settled(page));
    EXPECT_EQ(lastRestore()->builder, QStringLiteral("createBitcoinWalletFromKeys"));
    EXPECT_EQ(lastRestore()->viewKey, xpub);
    EXPECT_EQ(test::bitcoinDouble()->probes, 0);
}

TEST_F(RestorePagesTest, PrivateKeyTypesEnableOnTextAndPasteAsItIs) {
    WalletRestorePage* page = openRestore(WalletType::ethereum);
    page->tabBar()->setCurrentIndex(1);
    WalletRestoreFromKeysForm* keys = page->keysForm();
    ASSERT_NE(keys->privateKeyField(), nullptr);
    EXPECT_EQ(keys->heightWidget(), nullptr);
    QApplication::clipboard()->setText(QString());
    keys->pastePrivateKey();
    EXPECT_TRUE(keys->privateKeyField()->text().isEmpty());
    EXPECT_FALSE(buttonEnabled(page));
    QApplication::clipboard()->setText(QStringLiteral(" 0x4c0883a6 "));
    keys->findChild<QPushButton*>(QStringLiteral("wallet_restore_from_key_private_key_paste_button_key"))
        ->click();
    EXPECT_EQ(keys->privateKeyField()->text(), QStringLiteral(" 0x4c0883a6 "));
    EXPECT_TRUE(buttonEnabled(page));
    keys->privateKeyField()->lineEdit()->clear();
    EXPECT_TRUE(buttonEnabled(page)) << "emptying the key leaves the button as it was";

    // Zcash: the height entry follows the private key and disables when emptied.
    navigator->pop();
    page = openRestore(WalletType::zcash);
    page->tabBar()->setCurrentIndex(1);
    keys = page->keysForm();
    ASSERT_NE(keys->heightWidget(), nullptr);
    QTest::keyClicks(keys->heightWidget()->heightField()->lineEdit(), QStringLiteral("2"));
    EXPECT_TRUE(buttonEnabled(page));
    keys->heightWidget()->heightField()->lineEdit()->clear();
    EXPECT_FALSE(buttonEnabled(page));
}

} // namespace
} // namespace qv
