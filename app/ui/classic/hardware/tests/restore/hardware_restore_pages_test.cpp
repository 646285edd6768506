// The account page and the Monero options page over the real restore view model, with a scripted device
// view model and service; wallets are made by the wallet engine double.

#include "ui/classic/hardware/hardware_restore_pages.h"

#include "ui/classic/kit/base_text_form_field.h"
#include "ui/classic/kit/buttons.h"
#include "ui/classic/new_wallet/select_button.h"
#include "ui/classic/routing/navigator.h"
#include "ui/new/hardware/text_controller.h"

#include <installation_test.h>
#include <page_test_support.h>
#include <proxy_doubles.h>
#include <wait_until.h>
#include "alert_language_test_support.h"
#include "l10n_pseudo_table.h"
#include "l10n_pseudo_walk.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::waitUntil;

const QString kLedgerConnectionError = QStringLiteral("Failed to connect to your Ledger. Please try again.");

class ScriptedService final : public HardwareWalletService {
public:
    QCoro::Task<std::vector<HardwareAccountData>> getAvailableAccounts(int index) override {
        asked.push_back(index);
        if (failure)
            throw std::runtime_error(*failure);
        std::vector<HardwareAccountData> page;
        for (int i = index; i < index + 5; ++i)
            page.push_back({"bc1qacc" + std::to_string(i) + "xxxxxxxxxxxxxxxxxxxxend" + std::to_string(i) + "z", i,
                            "m/84'/0'/" + std::to_string(i) + "'", "xpub"});
        co_return page;
    }
    std::optional<std::string> failure;
    std::vector<int> asked;
};

// The device as the pages' view model sees it: one service, and its own translation of one error.
class ScriptedDevice final : public HardwareWalletViewModel {
public:
    explicit ScriptedDevice(HardwareWalletType kind) : kind(kind) {}
    HardwareWalletType hardwareWalletType() const override { return kind; }
    std::shared_ptr<HardwareWalletService> getHardwareWalletService(WalletType type) override {
        if (type == WalletType::monero && refuseMonero)
            throw std::runtime_error("The device refused the Monero app");
        return service;
    }
    bool isConnected(WalletType) const override { return true; }
    QCoro::Task<> initWallet(std::shared_ptr<WalletBase>) override { co_return; }
    std::optional<QString> interpretErrorCode(const QString& error) const override {
        if (error == QStringLiteral("6985"))
            return QStringLiteral("The request was rejected on the device");
        return std::nullopt;
    }

    HardwareWalletType kind;
    bool refuseMonero = false;
    std::shared_ptr<ScriptedService> service = std::make_shared<ScriptedService>();
};

const bool kProxies = (test::registerProxyDoubles({WalletType::bitcoin, WalletType::monero}), true);

class HardwareRestorePagesTest : public test::InstallationTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(kProxies);
        ASSERT_NO_FATAL_FAILURE(InstallationTest::SetUp());
        test::proxyEngine() = engine;
        navigator = new Navigator([](const RouteSettings&) {
            return handleRouteWithPlatformAwareness([](QWidget* parent) { return new QWidget(parent); });
        }, &window);
        window.resize(420, 800);
        navigator->resize(window.size());
        navigator->pushNamed(QStringLiteral("/"));
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    void TearDown() override {
        test::closeWindowAndDialogs(window);
        QApplication::processEvents();
        InstallationTest::TearDown();
    }
    WalletServiceFactory services() override {
        return [engine = engine](WalletType type) { return engine->service(type); };
    }
    std::shared_ptr<WalletHardwareRestoreViewModel> restore(WalletType type) {
        return std::make_shared<WalletHardwareRestoreViewModel>(type, device, appStore, creationService(type),
                                                                seedSettings());
    }
    template <class Page> Page* show(Page* page) {
        navigator->push(handleRouteWithPlatformAwareness([page](QWidget* parent) {
            page->setParent(parent);
            return page;
        }));
        page->ensureBuilt();
        QApplication::processEvents();
        return page;
    }
    static QDialog* shownAlert(const QString& key) { return test::shownWidget<QDialog>(key); }
    static QString alertText(QDialog* alert) {
        QStringList texts;
        for (QLabel* label : alert->findChildren<QLabel*>())
            texts << label->text();
        return texts.join(QLatin1Char('|'));
    }

    std::shared_ptr<test::WalletEngineDouble> engine = std::make_shared<test::WalletEngineDouble>();
    std::shared_ptr<ScriptedDevice> device = std::make_shared<ScriptedDevice>(HardwareWalletType::ledger);
    QWidget window;
    Navigator* navigator = nullptr;
};

TEST_F(HardwareRestorePagesTest, TheAccountPageDiscoversOnceAndListsTheAccounts) {
    const auto vm = restore(WalletType::bitcoin);
    auto* page = show(new SelectHardwareWalletAccountPage(vm));
    ASSERT_TRUE(waitUntil([&] { return page->accountButtons().size() == 5; }));
    EXPECT_EQ(device->service->asked, std::vector<int>{0});
    EXPECT_EQ(page->accountButtons()[3]->shownText(), QStringLiteral("3 - bc1qac...xend3z"));
    EXPECT_FALSE(page->loadMoreButton()->isLoading());

    page->loadMoreButton()->click();
    ASSERT_TRUE(waitUntil([&] { return page->accountButtons().size() == 10; }));
    EXPECT_EQ(device->service->asked, (std::vector<int>{0, 5}));

    page->accountButtons()[7]->click();
    QApplication::processEvents();
    ASSERT_TRUE(vm->selectedAccount.get().has_value());
    EXPECT_EQ(vm->selectedAccount.get()->accountIndex, 7);
    EXPECT_TRUE(page->accountButtons()[7]->isSelected());
    EXPECT_FALSE(page->accountButtons()[6]->isSelected());

    // A page made again over the same accounts asks for none.
    navigator->pop();
    QApplication::processEvents();
    auto* again = show(new SelectHardwareWalletAccountPage(vm));
    EXPECT_EQ(again->accountButtons().size(), 10);
    EXPECT_EQ(device->service->asked, (std::vector<int>{0, 5}));
}

TEST_F(HardwareRestorePagesTest, NextNeedsANameAndWithoutAnAccountThePageStays) {
    const auto vm = restore(WalletType::bitcoin);
    auto* page = show(new SelectHardwareWalletAccountPage(vm));
    ASSERT_TRUE(waitUntil([&] { return page->accountButtons().size() == 5; }));
    EXPECT_TRUE(page->nextButton()->isDisabledState());
    page->findChild<QAbstractButton*>(QStringLiteral("hardware_restore_generate_name_button"))->click();
    QApplication::processEvents();
    EXPECT_FALSE(vm->name.get().isEmpty());
    EXPECT_EQ(page->nameField()->text(), vm->name.get());
    EXPECT_FALSE(page->nextButton()->isDisabledState());
    page->nextButton()->click();
    ASSERT_TRUE(waitUntil([&] { return vm->state.get().kind == ExecutionState::Kind::failure; }));
    EXPECT_EQ(navigator->currentPage(), page);
    EXPECT_EQ(appStore->wallet.get(), nullptr);
}

TEST_F(HardwareRestorePagesTest, ATranslatedErrorStaysAndTheConnectionTextClosesThePage) {
    struct Case {
        std::string failure;
        QString shown;
        bool closes;
    };
    const Case cases[] = {
        {"6985", QStringLiteral("The request was rejected on the device"), false},
        {"Some transport failure", kLedgerConnectionError, true},
    };
    for (const Case& c : cases) {
        device->service->failure = c.failure;
        const auto vm = restore(WalletType::bitcoin);
        // The page may close while it opens: watched from before.
        auto* made = new SelectHardwareWalletAccountPage(vm);
        QPointer<QWidget> watched(made);
        show(made);
        QDialog* alert = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (alert = shownAlert(QStringLiteral("hardware_restore_error_alert"))); }));
        EXPECT_TRUE(alertText(alert).contains(c.shown)) << alertText(alert).toStdString();
        ASSERT_TRUE(waitUntil([&] { return (navigator->currentPage() != watched.data()) == c.closes; }));
        EXPECT_EQ(navigator->depth(), c.closes ? 1 : 2);
        // Open while the language changes; the view model's message stays as it came.
        QStringList left = test::englishLeftOnTheAlertOf(alert);
        left.removeIf([](const QString& shown) { return shown.startsWith(QStringLiteral("alert_content: ")); });
        EXPECT_EQ(left, QStringList());
        // OK clears the error and closes the alert.
        alert->findChild<QAbstractButton*>(QStringLiteral("hardware_restore_error_alert_ok"))->click();
        ASSERT_TRUE(waitUntil([&] { return !shownAlert(QStringLiteral("hardware_restore_error_alert")); }));
        EXPECT_FALSE(vm->error.get().has_value());
        if (!c.closes)
            navigator->pop();
        QApplication::processEvents();
    }
}

TEST_F(HardwareRestorePagesTest, AFailedMoneroCreationReplacesTheDevicePromptByTheError) {
    device->refuseMonero = true;
    const auto vm = restore(WalletType::monero);
    auto* page = show(new MoneroHardwareWalletOptionsPage(vm, {}));
    page->nameField()->setText(QStringLiteral("From device"));
    QApplication::processEvents();
    page->nextButton()->click();
    QDialog* error = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (error = shownAlert(QStringLiteral("hardware_restore_error_alert"))); }));
    EXPECT_TRUE(alertText(error).contains(QStringLiteral("The device refused the Monero app"))) << alertText(error).toStdString();
    EXPECT_TRUE(waitUntil([&] { return !shownAlert(QStringLiteral("monero_hardware_wallet_proceed_alert")); }));
    EXPECT_EQ(navigator->currentPage(), page);
}

TEST_F(HardwareRestorePagesTest, OnlyATrezorOffersThePassphraseWhichOpensOverThePagesController) {
    for (HardwareWalletType kind : {HardwareWalletType::ledger, HardwareWalletType::trezor}) {
        device = std::make_shared<ScriptedDevice>(kind);
        std::vector<std::shared_ptr<newui::TextController>> opened;
        auto* page = show(new MoneroHardwareWalletOptionsPage(
            restore(WalletType::monero),
            [&](QWidget*, std::shared_ptr<newui::TextController> controller) { opened.push_back(controller); }));
        auto* row = page->findChild<SelectButton*>(QStringLiteral("monero_hardware_wallet_options_passphrase"));
        EXPECT_EQ(row != nullptr, kind == HardwareWalletType::trezor);
        // With QV_ROAD_SHOTS set, a picture of the page for a person to look at.
        if (const QString shots = qEnvironmentVariable("QV_ROAD_SHOTS"); !shots.isEmpty() && row)
            window.grab().save(shots + QStringLiteral("/hw_monero_options_trezor.png"));
        if (row) {
            row->click();
            ASSERT_EQ(opened.size(), 1u);
            EXPECT_EQ(opened.front(), page->passphrase());
        }
        navigator->pop();
        QApplication::processEvents();
    }
}

// Both open pages show their texts in the new language: field hint, prompt, Load more, Next, the
// passphrase row and the title.
TEST_F(HardwareRestorePagesTest, OpenPagesShowTheirTextsInANewLanguage) {
    const S& pseudo = l10n::pseudoTable();
    device = std::make_shared<ScriptedDevice>(HardwareWalletType::trezor);
    const std::vector<std::function<HardwareRestorePage*()>> pages{
        [&] { return show(new SelectHardwareWalletAccountPage(restore(WalletType::bitcoin))); },
        [&] {
            return show(new MoneroHardwareWalletOptionsPage(restore(WalletType::monero),
                                                            [](QWidget*, std::shared_ptr<newui::TextController>) {}));
        },
    };
    for (const auto& make : pages) {
        HardwareRestorePage* page = make();
        SCOPED_TRACE(page->metaObject()->className());
        EXPECT_FALSE(l10n::englishTextsShownIn(*page).isEmpty());
        l10n::TextTable::setCurrent(pseudo);
        QEvent change(QEvent::LanguageChange);
        QApplication::sendEvent(page, &change);
        EXPECT_EQ(l10n::englishTextsShownIn(*page), QStringList());
        EXPECT_EQ(page->nameField()->lineEdit()->placeholderText(), pseudo.wallet_name());
        EXPECT_EQ(page->nextButton()->text(), pseudo.seed_language_next());
        if (auto* row = page->findChild<SelectButton*>(QStringLiteral("monero_hardware_wallet_options_passphrase"))) {
            EXPECT_EQ(row->shownText(), pseudo.passphrase_raw());
        }
        if (auto* prompt = page->findChild<QLabel*>(QStringLiteral("select_hardware_wallet_account_prompt"))) {
            EXPECT_EQ(prompt->text(), pseudo.select_hw_account_below());
        }
        l10n::TextTable::setCurrent(S::base());
        navigator->pop();
        QApplication::processEvents();
    }
}

} // namespace
} // namespace qv
