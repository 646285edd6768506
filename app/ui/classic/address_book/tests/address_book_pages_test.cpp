#include "ui/classic/address_book/address_book_routes.h"
#include "ui/classic/address_book/contact_list_page.h"
#include "ui/classic/address_book/contact_page.h"
#include "ui/classic/address_book/dialog_service.h"

#include "ui/classic/kit/base_text_form_field.h"
#include "ui/classic/kit/buttons.h"
#include "ui/classic/kit/filtered_list.h"
#include "ui/classic/kit/pickers.h"
#include "ui/classic/kit/theme_provider.h"
#include "ui/new/send/new_send_address_input.h"
#include "ui/new/send/send_inputs.h"

#include "alert_language_test_support.h"
#include "l10n_pseudo_table.h"
#include "l10n_pseudo_walk.h"
#include "lifecycle_test_support.h"
#include "page_test_support.h"
#include "wallet_list_pages_fixture.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

namespace qv {
namespace {

namespace cr = currency_raw;
using test::runTask;
using test::waitUntil;

const QString kBtcAddress = QStringLiteral("bc1qar0srrr7xfkvy5l643lydnw9re59gtzzwf5mdq");

// Answers every name with the scripted record.
class ScriptedLookup : public AddressLookupProvider {
public:
    explicit ScriptedLookup(const ParsedAddress& answer) : m_answer(answer) {}
    AddressSource source() const override { return AddressSource::openAlias; }
    std::vector<CryptoCurrency::Ptr> supportedCurrencies() const override {
        return {CryptoCurrency::deserialize(cr::btc)};
    }
    bool isEnabled(const SettingsStore&) const override { return true; }
    bool canHandle(const QString& text) const override { return text.contains(QLatin1Char('.')); }
    QCoro::Task<std::vector<ParsedAddress>> resolve(std::vector<CryptoCurrency::Ptr>, QString,
                                                    const WalletBase*) override {
        co_return std::vector<ParsedAddress>{m_answer};
    }

private:
    const ParsedAddress& m_answer;
};

class AddressBookPagesTest : public test::WalletListPagesFixture<test::LifecycleTest> {
protected:
    static void SetUpTestSuite() {
        static const bool once = [] {
            test::registerProxyDoubles({WalletType::bitcoin, WalletType::monero, WalletType::ethereum});
            return true;
        }();
        (void)once;
    }

    void SetUp() override {
        LifecycleTest::SetUp();
        ASSERT_TRUE(boxDir.isValid());
        boxes = std::make_unique<qvbox::BoxStore>(boxDir.path().toStdString());
        boxes->registerAdapter(std::make_shared<const ContactAdapter>());
        contacts = boxes->openBox("Contacts");
        answer.source = AddressSource::openAlias;
        answer.name = QStringLiteral("donate.example.org");
        answer.profileName = QStringLiteral("Donation Fund");
        answer.addresses.emplace(CryptoCurrency::deserialize(cr::btc), kBtcAddress);
        resolver = std::make_shared<AddressResolverService>(*settings, [this] {
            AddressResolverService::Providers providers;
            providers.push_back(std::make_unique<ScriptedLookup>(answer));
            return providers;
        });
        registry.registerFactoryParam<ContactListViewModel, CryptoCurrency::Ptr>(
            [this](std::optional<CryptoCurrency::Ptr> currency) {
                return std::make_shared<ContactListViewModel>(contacts, currency.value_or(nullptr), settings);
            });
        registry.registerFactoryParam<ContactViewModel, std::shared_ptr<ContactRecord>>(
            [this](std::optional<std::shared_ptr<ContactRecord>> record) {
                return std::make_shared<ContactViewModel>(contacts, appStore, resolver,
                                                          record.value_or(nullptr));
            });
        storeWallet(QStringLiteral("Alpha"), WalletType::bitcoin, 0, QStringLiteral("pw-a"));
        runTask(appStore->changeCurrentWallet(runTask(loadingService()->load(WalletType::bitcoin, "Alpha"))));
        showPages(addressBookRoutes());
    }

    void addresses(const QString& wallet, WalletType type, const QString& main,
                   const WalletInfo::AddressMap& labelled = {}) {
        std::shared_ptr<WalletInfo> info = WalletInfo::get(wallet, type);
        if (!info) {
            info = test::walletInfoFor(wallet, type);
            info->sortOrder = 10 + static_cast<int>(WalletInfo::getAll().size());
        }
        info->address = main;
        info->save();
        if (!labelled.empty())
            info->setAddresses(labelled);
    }
    void addContact(const QString& name, int raw, const QString& address) {
        contacts->add(qvbox::Value::object(Contact(name, address,
                                                   {.type = CryptoCurrency::deserialize(raw),
                                                    .lastChange = QDateTime::currentDateTime(),
                                                    .displayName = {}})));
    }
    QStringList storedNames() const {
        QStringList names;
        for (const qvbox::Value& value : contacts->values())
            names.append(value.as<Contact>()->name());
        return names;
    }
    template <class T> T* waitForPage() {
        T* page = nullptr;
        EXPECT_TRUE(waitUntil([&] {
            page = qobject_cast<T*>(navigator->currentPage());
            return page && page->isVisible();
        }));
        return page;
    }
    ContactListPage* openBook() {
        navigator->pushNamed(QStringLiteral("/address_book"));
        return waitForPage<ContactListPage>();
    }
    static QStringList rowNames(QWidget* list) {
        QStringList names;
        for (QLabel* label : list->findChildren<QLabel*>(QStringLiteral("contact_row_name"))) {
            if (label->isVisible())
                names.append(label->text());
        }
        return names;
    }
    void chooseCurrency(ContactPage* page, int raw) {
        page->openCurrencyPicker();
        kit::CurrencyPicker* picker = nullptr;
        ASSERT_TRUE(
            waitUntil([&] { return (picker = test::shownWidget<kit::CurrencyPicker>("currency_picker")); }));
        const auto& all = CryptoCurrency::all();
        const auto at = std::find(all.begin(), all.end(), CryptoCurrency::deserialize(raw));
        ASSERT_NE(at, all.end());
        picker->picker()->setSelectedIndex(-1);
        const int row = picker->picker()->model()->rowOfSource(static_cast<int>(at - all.begin()));
        ASSERT_GE(row, 0);
        picker->picker()->chooseRow(row);
        ASSERT_TRUE(waitUntil([&] { return !test::shownWidget<kit::CurrencyPicker>("currency_picker"); }));
    }
    static void type(QWidget* field, const QString& text) {
        auto* edit = field->findChild<QLineEdit*>();
        ASSERT_NE(edit, nullptr);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }

    QTemporaryDir boxDir;
    std::unique_ptr<qvbox::BoxStore> boxes;
    std::shared_ptr<qvbox::Box> contacts;
    std::shared_ptr<AddressResolverService> resolver;
    ParsedAddress answer;
};

TEST_F(AddressBookPagesTest, TheWalletListOpensTheBookOnItsWalletsTab) {
    navigator->pushNamed(QStringLiteral("/view_model.wallet_list"));
    ASSERT_TRUE(waitUntil([&] { return test::shownWidget<QWidget>("wallet_list_page_contacts_button"); }));
    QTest::mouseClick(test::shownWidget<QWidget>("wallet_list_page_contacts_button"), Qt::LeftButton);
    ContactListPage* page = waitForPage<ContactListPage>();
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->tabBar()->count(), 2);
    EXPECT_EQ(page->tabBar()->tabText(0), QStringLiteral("Wallets"));
    EXPECT_EQ(page->tabBar()->tabText(1), QStringLiteral("Contacts"));
    EXPECT_EQ(page->tabBar()->currentIndex(), 0);
    EXPECT_NE(page->findChild<QWidget*>(QStringLiteral("contact_list_page_add_contact_button_key")), nullptr);
    // The sort button follows the tab, keyboard included.
    EXPECT_FALSE(page->filterButton()->isVisibleTo(page));
    page->tabBar()->setFocus();
    QTest::keyClick(page->tabBar(), Qt::Key_Right);
    EXPECT_EQ(page->tabBar()->currentIndex(), 1);
    EXPECT_TRUE(page->filterButton()->isVisibleTo(page));
    QTest::keyClick(page->tabBar(), Qt::Key_Left);
    EXPECT_FALSE(page->filterButton()->isVisibleTo(page));
    // No contacts: an empty tab without a placeholder.
    EXPECT_TRUE(rowNames(page->findChild<QWidget*>(QStringLiteral("contact_list_contacts"))).isEmpty());
}

TEST_F(AddressBookPagesTest, OwnWalletsAreGroupedAndARowOffersItsAddressToCopy) {
    for (const char* name : {"Bravo", "Cedar", "Delta"})
        addresses(QString::fromLatin1(name), WalletType::bitcoin, kBtcAddress,
                  {{QStringLiteral("bc1qa") + QString::fromLatin1(name), QStringLiteral("active")},
                   {QStringLiteral("bc1qs") + QString::fromLatin1(name), QStringLiteral("Savings")}});
    addresses(QStringLiteral("Alpha"), WalletType::bitcoin, kBtcAddress);
    ContactListPage* page = openBook();
    ASSERT_NE(page, nullptr);
    QWidget* wallets = page->findChild<QWidget*>(QStringLiteral("contact_list_wallets"));
    ASSERT_TRUE(waitUntil([&] { return rowNames(wallets).contains(QStringLiteral("Alpha")); }));
    int tiles = 0;
    for (int g = 0; g < 4; ++g)
        tiles +=
            wallets->findChild<QWidget*>(QStringLiteral("contact_list_wallet_group_") + QString::number(g))
                ? 1
                : 0;
    EXPECT_EQ(tiles, 3);
    EXPECT_EQ(wallets->findChildren<QFrame*>(QStringLiteral("contact_list_separator")).size(), 3)
        << "four groups";
    // A tile's rows show once it is expanded.
    EXPECT_FALSE(rowNames(wallets).contains(QStringLiteral("Bravo (Active)")));
    auto* tile = wallets->findChild<QPushButton*>(QStringLiteral("contact_list_wallet_group_1"));
    ASSERT_NE(tile, nullptr);
    tile->click();
    EXPECT_TRUE(rowNames(wallets).contains(QStringLiteral("Bravo (Active)")));

    // Cancel copies nothing; Copy copies the address and says so.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    auto* row = wallets->findChild<QPushButton*>(QStringLiteral("Bravo (Savings)"));
    ASSERT_NE(row, nullptr);
    row->click();
    QPushButton* cancel = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] { return (cancel = test::shownWidget<QPushButton>("contact_dialog_cancel_button_key")); }));
    EXPECT_EQ(test::englishLeftOnTheAlertOf(cancel), QStringList()); // open while the language changes
    cancel->click();
    ASSERT_TRUE(
        waitUntil([] { return !test::shownWidget<QPushButton>("contact_dialog_cancel_button_key"); }));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    // Rows the list has made again since are gone now (the language change let their deletions run).
    row = wallets->findChild<QPushButton*>(QStringLiteral("Bravo (Savings)"));
    ASSERT_NE(row, nullptr);
    row->click();
    QPushButton* copy = nullptr;
    ASSERT_TRUE(
        waitUntil([&] { return (copy = test::shownWidget<QPushButton>("contact_dialog_copy_button_key")); }));
    copy->click();
    EXPECT_TRUE(waitUntil([] { return test::barShown(QStringLiteral("Copied to Clipboard")); }));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("bc1qsBravo"));
}

TEST_F(AddressBookPagesTest, ContactsAreRemovedAfterConfirmingAndADraggedOrderIsKept) {
    addContact(QStringLiteral("Ann"), cr::btc, kBtcAddress);
    addContact(QStringLiteral("Ben"), cr::xmr, QStringLiteral("4ben"));
    addContact(QStringLiteral("Cid"), cr::eth, QStringLiteral("0xcid"));
    reactive::runInAction([&] { settings->contactListOrder.set(FilterListOrderType::Custom); });
    ContactListPage* page = openBook();
    ASSERT_NE(page, nullptr);
    page->tabBar()->setCurrentIndex(1);
    QWidget* list = page->findChild<QWidget*>(QStringLiteral("contact_list_contacts"));
    ASSERT_TRUE(waitUntil([&] { return rowNames(list).size() == 3; }));

    const auto deleteButtonOf = [&](const char* name) {
        QWidget* row = list->findChild<QWidget*>(QStringLiteral("contact_row_") + QString::fromLatin1(name));
        return row ? row->findChild<QPushButton*>(QStringLiteral("contact_row_delete_button")) : nullptr;
    };
    ASSERT_NE(deleteButtonOf("Ben"), nullptr);
    deleteButtonOf("Ben")->click();
    QPushButton* cancel = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] { return (cancel = test::shownWidget<QPushButton>("contact_remove_cancel_button_key")); }));
    EXPECT_EQ(test::englishLeftOnTheAlertOf(cancel), QStringList()); // open while the language changes
    cancel->click();
    QApplication::processEvents();
    EXPECT_EQ(storedNames(), (QStringList{"Ann", "Ben", "Cid"}));
    deleteButtonOf("Ben")->click();
    QPushButton* remove = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] { return (remove = test::shownWidget<QPushButton>("contact_remove_confirm_button_key")); }));
    remove->click();
    ASSERT_TRUE(waitUntil([&] { return rowNames(list) == QStringList{"Ann", "Cid"}; }));
    EXPECT_EQ(storedNames(), (QStringList{"Ann", "Cid"}));

    // A drag sets the custom order at once; the box takes the order when the page goes.
    reactive::runInAction([&] { settings->contactListOrder.set(FilterListOrderType::Alphabetical); });
    auto* rows = list->findChild<kit::FilteredList*>(QStringLiteral("contact_list_rows"));
    ASSERT_NE(rows, nullptr);
    ASSERT_EQ(rows->count(), 2);
    rows->beginDrag(1);
    rows->endDrag(QPoint(5, 1));
    EXPECT_EQ(settings->contactListOrder.get(), FilterListOrderType::Custom);
    EXPECT_EQ(storedNames(), (QStringList{"Ann", "Cid"}));
    navigator->pop();
    ASSERT_TRUE(waitUntil([&] { return storedNames() == QStringList{"Cid", "Ann"}; }));
}

TEST_F(AddressBookPagesTest, ThePickerShowsWhatSuitsTheCurrencyAndReturnsTheChosenEntry) {
    addContact(QStringLiteral("Ann"), cr::btc, kBtcAddress);
    addContact(QStringLiteral("Ben"), cr::xmr, QStringLiteral("4ben"));
    std::optional<ContactResult> picked;
    navigator->pushNamed(QStringLiteral("/picker_address_book"),
                         RouteList{std::any(CryptoCurrency::deserialize(cr::btc)), std::any(false)},
                         [&](const std::any& result) {
                             if (const auto* contact = std::any_cast<ContactResult>(&result))
                                 picked = *contact;
                         });
    ContactListPage* page = waitForPage<ContactListPage>();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->findChild<QWidget*>(QStringLiteral("contact_list_page_add_contact_button_key")), nullptr);
    page->tabBar()->setCurrentIndex(1);
    EXPECT_FALSE(page->filterButton()->isVisibleTo(page));
    QWidget* list = page->findChild<QWidget*>(QStringLiteral("contact_list_contacts"));
    ASSERT_TRUE(waitUntil([&] { return rowNames(list) == QStringList{"Ann"}; }));
    EXPECT_TRUE(list->findChildren<QPushButton*>(QStringLiteral("contact_row_edit_button")).isEmpty());
    EXPECT_TRUE(list->findChild<kit::FilteredList*>()->dragHandle(0) == nullptr ||
                !list->findChild<kit::FilteredList*>()->dragHandle(0)->isVisibleTo(list));
    auto* row = list->findChild<QPushButton*>(QStringLiteral("Ann"));
    ASSERT_NE(row, nullptr);
    row->setFocus();
    QTest::keyClick(row, Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return picked.has_value(); }));
    ASSERT_TRUE(*picked);
    EXPECT_EQ((*picked)->address(), kBtcAddress);
    EXPECT_EQ((*picked)->name(), QStringLiteral("Ann"));
}

// The book and the contact page above it show every text in the new language after a change.
TEST_F(AddressBookPagesTest, OpenPagesShowTheirTextsInANewLanguage) {
    addContact(QStringLiteral("Ann"), cr::btc, kBtcAddress);
    ContactListPage* book = openBook();
    ASSERT_NE(book, nullptr);
    book->tabBar()->setCurrentIndex(1);
    QTest::mouseClick(book->findChild<QWidget*>(QStringLiteral("contact_list_page_add_contact_button_key")),
                      Qt::LeftButton);
    ContactPage* page = waitForPage<ContactPage>();
    ASSERT_NE(page, nullptr);
    l10n::TextTable::setCurrent(l10n::pseudoTable());
    QEvent change(QEvent::LanguageChange);
    QApplication::sendEvent(book, &change);
    QApplication::sendEvent(page, &change);
    EXPECT_EQ(book->tabBar()->tabText(1), l10n::pseudoTable().contact_list_contacts());
    EXPECT_EQ(l10n::englishTextsShownIn(*page), QStringList());
    l10n::TextTable::setCurrent(S::base());
}

TEST_F(AddressBookPagesTest, TheContactPageAsksForACurrencyBeforeTheAddressAndSaves) {
    addContact(QStringLiteral("Ann"), cr::btc, kBtcAddress);
    ContactListPage* book = openBook();
    ASSERT_NE(book, nullptr);
    QTest::mouseClick(book->findChild<QWidget*>(QStringLiteral("contact_list_page_add_contact_button_key")),
                      Qt::LeftButton);
    ContactPage* page = waitForPage<ContactPage>();
    ASSERT_NE(page, nullptr);
    auto* save = page->findChild<kit::PrimaryButton*>(QStringLiteral("contact_page_save_button_key"));
    ASSERT_NE(save, nullptr);
    EXPECT_TRUE(save->isDisabledState());
    EXPECT_EQ(page->findChild<newui::NewSendAddressInput*>(), nullptr);

    chooseCurrency(page, cr::btc);
    ASSERT_TRUE(waitUntil([&] { return page->findChild<newui::NewSendAddressInput*>() != nullptr; }));
    EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("contact_page_currency_text"))->text(),
              QStringLiteral("BTC "));
    page->findChild<kit::PrimaryButton*>(QStringLiteral("contact_page_reset_button_key"))->click();
    EXPECT_TRUE(waitUntil([&] { return page->findChild<newui::NewSendAddressInput*>() == nullptr; }));
    EXPECT_TRUE(save->isDisabledState());

    chooseCurrency(page, cr::btc);
    ASSERT_TRUE(waitUntil([&] { return page->findChild<newui::NewSendAddressInput*>() != nullptr; }));
    type(page->findChild<QWidget*>(QStringLiteral("contact_page_name_textfield_key")), QStringLiteral("Ann"));
    type(page->findChild<newui::NewSendAddressInput*>(), kBtcAddress);
    EXPECT_FALSE(save->isDisabledState());
    save->click();
    // Another contact's name: the "Contact" alert, and the page stays as typed.
    QPushButton* ok = nullptr;
    ASSERT_TRUE(
        waitUntil([&] { return (ok = test::shownWidget<QPushButton>("contact_page_failure_ok_button")); }));
    // Open while the language changes: the view model's message stays as it came.
    QStringList left = test::englishLeftOnTheAlertOf(ok);
    left.removeIf([](const QString& shown) { return shown.startsWith(QStringLiteral("alert_content: ")); });
    EXPECT_EQ(left, QStringList());
    ok->click();
    EXPECT_EQ(storedNames(), QStringList{"Ann"});
    EXPECT_EQ(navigator->currentPage(), page);

    type(page->findChild<QWidget*>(QStringLiteral("contact_page_name_textfield_key")),
         QStringLiteral("Ann, again"));
    save->click();
    EXPECT_FALSE(page->findChild<kit::BaseTextFormField*>(QStringLiteral("contact_page_name_textfield_key"))
                     ->errorText()
                     .isEmpty());
    type(page->findChild<QWidget*>(QStringLiteral("contact_page_name_textfield_key")),
         QStringLiteral("Annie"));
    save->click();
    ASSERT_TRUE(waitUntil([&] { return storedNames() == QStringList{"Ann", "Annie"}; }));
    EXPECT_NE(waitForPage<ContactListPage>(), nullptr) << "a saved contact closes the page";
}

TEST_F(AddressBookPagesTest, AResolvedNameIsConfirmedBeforeItsAddressIsTaken) {
    navigator->pushNamed(QStringLiteral("/address_book_add_contact"));
    ContactPage* page = waitForPage<ContactPage>();
    ASSERT_NE(page, nullptr);
    chooseCurrency(page, cr::btc);
    ASSERT_TRUE(waitUntil([&] { return page->findChild<newui::NewSendAddressInput*>() != nullptr; }));
    newui::NewSendAddressInput* address = page->findChild<newui::NewSendAddressInput*>();
    type(page->findChild<QWidget*>(QStringLiteral("contact_page_name_textfield_key")),
         QStringLiteral("Fund"));
    type(address, QStringLiteral("donate.example.org"));

    // Dismissed: the typed text stays.
    ExceptionHandler::runGuarded(page->extractParsedAddress());
    QDialog* alert = nullptr;
    ASSERT_TRUE(
        waitUntil([&] { return (alert = test::shownWidget<QDialog>("contact_page_address_detected")); }));
    EXPECT_EQ(test::englishLeftOnTheAlertOf(alert), QStringList()); // open while the language changes
    QTest::keyClick(alert, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(address->field()->text(), QStringLiteral("donate.example.org"));

    // Saving first offers the name's address: the rule stops the save, OK takes the address over.
    page->findChild<kit::PrimaryButton*>(QStringLiteral("contact_page_save_button_key"))->click();
    QPushButton* ok = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] { return (ok = test::shownWidget<QPushButton>("contact_page_address_detected_ok_button")); }));
    EXPECT_TRUE(storedNames().isEmpty());
    ok->click();
    ASSERT_TRUE(waitUntil([&] { return address->field()->text() == kBtcAddress; }));
    // The resolved name lies over the address while the field has no focus.
    address->field()->clearFocus();
    auto* overlay = address->findChild<newui::SendAddressOverlay*>();
    ASSERT_NE(overlay, nullptr);
    EXPECT_TRUE(waitUntil([&] { return address->overlayShown(); }));
    EXPECT_TRUE(overlay->showsName());
    QStringList shown;
    for (const QLabel* label : overlay->findChildren<QLabel*>())
        shown << label->text();
    EXPECT_TRUE(shown.contains(QStringLiteral("Donation Fund"))) << shown.join('|').toStdString();
    // Typing in the field drops the resolved name.
    address->field()->setFocus();
    QTest::keyClick(address->field(), Qt::Key_Backspace);
    EXPECT_TRUE(page->viewModel().displayName.get().isEmpty());
}

TEST_F(AddressBookPagesTest, DismissingADialogAnswersFalse) {
    ContactListPage* page = openBook();
    ASSERT_NE(page, nullptr);
    for (int dialog = 0; dialog < 2; ++dialog) {
        std::optional<bool> answer;
        const Contact contact(QStringLiteral("Ann"), kBtcAddress,
                              {.type = CryptoCurrency::deserialize(cr::btc),
                               .lastChange = QDateTime::currentDateTime(),
                               .displayName = {}});
        QDialog* shown =
            dialog == 0
                ? DialogService::openNameAndAddressDialog(page, contact, [&](bool value) { answer = value; })
                : DialogService::openRemoveDialog(page, [&](bool value) { answer = value; });
        ASSERT_NE(shown, nullptr);
        ASSERT_TRUE(waitUntil([&] { return shown->isVisible(); }));
        // A press on the backdrop, outside the card.
        QTest::mouseClick(shown, Qt::LeftButton, {}, QPoint(2, 2));
        ASSERT_TRUE(waitUntil([&] { return answer.has_value(); })) << dialog;
        EXPECT_FALSE(*answer) << dialog;
    }
}

TEST_F(AddressBookPagesTest, AddingAContactAsksForThePinAndTheCodeWhenTheSettingSaysSo) {
    reactive::runInAction([&] {
        settings->useTOTP2FA.set(true);
        settings->shouldRequireTOTP2FAForAddingContacts.set(true);
    });
    ContactListPage* page = openBook();
    ASSERT_NE(page, nullptr);
    QTest::mouseClick(page->findChild<QWidget*>(QStringLiteral("contact_list_page_add_contact_button_key")),
                      Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return navigator->pinPage.has_value(); }));
    EXPECT_EQ(navigator->currentPage(), page) << "nothing opens before the PIN";
    test::ScriptedAuthPage pin;
    (*navigator->pinPage)(true, pin);
    ASSERT_EQ(pin.replacedWith, (std::vector<QString>{"/totp_auth_code_page"}));
    ASSERT_TRUE(pin.totp.has_value());
    // The code page stays on a wrong code and is replaced by the contact page on the right one.
    test::ScriptedAuthPage code;
    pin.totp->onTotpAuthenticationFinished(false, code);
    EXPECT_TRUE(code.replacedWith.empty());
    pin.totp->onTotpAuthenticationFinished(true, code);
    EXPECT_EQ(code.replacedWith, (std::vector<QString>{"/address_book_add_contact"}));

    // Without the setting the book opens the contact page at once.
    navigator->pinPage.reset();
    reactive::runInAction([&] { settings->shouldRequireTOTP2FAForAddingContacts.set(false); });
    QTest::mouseClick(page->findChild<QWidget*>(QStringLiteral("contact_list_page_add_contact_button_key")),
                      Qt::LeftButton);
    EXPECT_NE(waitForPage<ContactPage>(), nullptr);
    EXPECT_FALSE(navigator->pinPage.has_value());
}

// Every page of the book as a user sees it, written to SHOTS_DIR when one is given
// (address_book_<what>.png): both tabs with entries, the contact page with a currency chosen, and both
// dialogs. A one-line address in the name-and-address dialog needs no scroll bar.
TEST_F(AddressBookPagesTest, PicturesOfEveryPage) {
    // The application's light theme, as a user starts with it.
    auto prefs = qvprefs::Preferences::inMemory();
    ThemeStore themes([] { return ThemeBrightness::light; });
    themes.loadThemePreferences(*prefs);
    kit::ThemeProvider provider(themes);
    addresses(QStringLiteral("Alpha"), WalletType::bitcoin, kBtcAddress,
              {{QStringLiteral("bc1qsavings0alpha"), QStringLiteral("Savings")}});
    addContact(QStringLiteral("Ann"), cr::btc, kBtcAddress);
    addContact(QStringLiteral("Bob"), cr::eth, QStringLiteral("0xd8da6bf26964af9d7eed9e03e53415d37aa96045"));
    const QString shots = qEnvironmentVariable("SHOTS_DIR");
    QWidget* window = navigator->window();
    window->resize(480, 760);
    const auto picture = [&](QWidget* what, const char* name) {
        QCoreApplication::processEvents();
        const QPixmap grabbed = what->grab();
        EXPECT_FALSE(grabbed.isNull()) << name;
        if (!shots.isEmpty()) {
            const QString file =
                QDir(shots).filePath(QStringLiteral("address_book_%1.png").arg(QLatin1String(name)));
            EXPECT_TRUE(grabbed.save(file)) << name;
        }
    };
    ContactListPage* page = openBook();
    ASSERT_NE(page, nullptr);
    QWidget* wallets = page->findChild<QWidget*>(QStringLiteral("contact_list_wallets"));
    ASSERT_TRUE(waitUntil([&] { return rowNames(wallets).contains(QStringLiteral("Alpha")); }));
    picture(window, "wallets");
    page->tabBar()->setCurrentIndex(1);
    QWidget* contactList = page->findChild<QWidget*>(QStringLiteral("contact_list_contacts"));
    ASSERT_TRUE(waitUntil([&] { return rowNames(contactList).size() == 2; }));
    picture(window, "contacts");

    const Contact ann(QStringLiteral("Ann"), kBtcAddress,
                      {.type = CryptoCurrency::deserialize(cr::btc),
                       .lastChange = QDateTime::currentDateTime(),
                       .displayName = {}});
    // At any window width, a dialog whose address takes a line or two shows it without a scroll bar.
    for (int width : {320, 1024}) {
        window->resize(width, 760);
        QDialog* probe = DialogService::openNameAndAddressDialog(page, ann, [](bool) {});
        ASSERT_TRUE(waitUntil([&] { return probe->isVisible(); }));
        QCoreApplication::processEvents();
        for (QScrollArea* scroll : probe->findChildren<QScrollArea*>())
            EXPECT_FALSE(scroll->verticalScrollBar()->isVisible()) << width;
        probe->close();
    }
    window->resize(480, 760);
    QDialog* dialog = DialogService::openNameAndAddressDialog(page, ann, [](bool) {});
    ASSERT_TRUE(waitUntil([&] { return dialog->isVisible(); }));
    picture(dialog, "name_and_address_dialog");
    dialog->close();
    QDialog* remove = DialogService::openRemoveDialog(page, [](bool) {});
    ASSERT_TRUE(waitUntil([&] { return remove->isVisible(); }));
    picture(remove, "remove_dialog");
    remove->close();

    navigator->pushNamed(QStringLiteral("/address_book_add_contact"));
    ContactPage* editor = waitForPage<ContactPage>();
    ASSERT_NE(editor, nullptr);
    chooseCurrency(editor, cr::btc);
    picture(window, "contact_page");
}

} // namespace
} // namespace qv

namespace qv {
namespace {

// The book in the pseudo-locale and laid out right to left as under Arabic, written to SHOTS_DIR when one
// is given (address_book_pseudo.png, address_book_rtl.png).
TEST_F(AddressBookPagesTest, PicturesInThePseudoLocaleAndRightToLeft) {
    auto prefs = qvprefs::Preferences::inMemory();
    ThemeStore themes([] { return ThemeBrightness::light; });
    themes.loadThemePreferences(*prefs);
    kit::ThemeProvider provider(themes);
    addContact(QStringLiteral("Ann"), cr::btc, kBtcAddress);
    const QString shots = qEnvironmentVariable("SHOTS_DIR");
    QWidget* window = navigator->window();
    window->resize(480, 760);
    ContactListPage* page = openBook();
    ASSERT_NE(page, nullptr);
    page->tabBar()->setCurrentIndex(1);
    QWidget* contactList = page->findChild<QWidget*>(QStringLiteral("contact_list_contacts"));
    ASSERT_TRUE(waitUntil([&] { return rowNames(contactList).size() == 1; }));
    const auto picture = [&](const char* name) {
        QCoreApplication::processEvents();
        const QPixmap grabbed = window->grab();
        EXPECT_FALSE(grabbed.isNull()) << name;
        if (!shots.isEmpty()) {
            const QString file =
                QDir(shots).filePath(QStringLiteral("address_book_%1.png").arg(QLatin1String(name)));
            EXPECT_TRUE(grabbed.save(file)) << name;
        }
    };
    QEvent change(QEvent::LanguageChange);
    l10n::TextTable::setCurrent(l10n::pseudoTable());
    QApplication::sendEvent(page, &change);
    picture("pseudo");
    l10n::TextTable::setCurrent(*S::forCode(u"ar"));
    QApplication::setLayoutDirection(Qt::RightToLeft);
    QApplication::sendEvent(page, &change);
    EXPECT_EQ(page->layoutDirection(), Qt::RightToLeft);
    picture("rtl");
    QApplication::setLayoutDirection(Qt::LeftToRight);
    l10n::TextTable::setCurrent(S::base());
}

} // namespace
} // namespace qv
