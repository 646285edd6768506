#include "ui/classic/details/deuro_savings_page.h"
#include "ui/classic/details/deuro_savings_widgets.h"

#include "app_core/authentication_store.h"
#include "core_services/hardware/connect_device_params.h"
#include "ui/classic/auth/page_navigation.h"
#include "ui/classic/kit/bottom_sheet.h"
#include "ui/classic/kit/buttons.h"
#include "ui/classic/kit/confirm_sending_sheet.h"
#include "ui/classic/routing/navigator.h"

#include "kit_themed_test.h"
#include "l10n_pseudo_table.h"
#include "l10n_pseudo_walk.h"
#include "page_test_support.h"
#include "proxy_doubles.h"
#include "settings_test_support.h"
#include "stub_wallet.h"
#include "wait_until.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace qv {
namespace {

using test::waitUntil;

CryptoCurrency::Ptr deuro() {
    return DEuroViewModel::deuroCurrency();
}

Money dEuro(const char* text) {
    return Money::parse(QString::fromLatin1(text), deuro());
}

// A transaction the view model holds as prepared.
class Prepared : public PendingTransaction {
public:
    explicit Prepared(Money amount) : m_amount(std::move(amount)) {}
    QString id() const override { return QStringLiteral("0xprepared"); }
    Money amount() const override { return m_amount; }
    Money fee() const override { return Money(21000, CryptoCurrency::deserialize(currency_raw::eth)); }
    QString amountFormatted() const override { return m_amount.toString(); }
    QString hex() const override { return {}; }
    QCoro::Task<void> commit() override { co_return; }
    bool shouldCommitUR() const override { return false; }
    QCoro::Task<QMap<QString, QString>> commitUR() override { co_return {}; }

private:
    Money m_amount;
};

// The device of a hardware wallet: connected or not as the test says; counts what the page asks.
class Device : public HardwareWalletViewModel {
public:
    bool connected = false;
    mutable int asked = 0;
    int bound = 0;
    bool isConnected(WalletType) const override {
        ++asked;
        return connected;
    }
    QCoro::Task<> initWallet(std::shared_ptr<WalletBase>) override {
        ++bound;
        co_return;
    }
};

class DEuroSavingsPageTest : public test::ThemedTest {
protected:
    static void SetUpTestSuite() { test::registerProxyDoubles({WalletType::ethereum}); }

    void SetUp() override {
        ThemedTest::SetUp();
        settings = std::shared_ptr<SettingsStore>(harness.load());
        appStore = std::make_shared<AppStore>(std::make_shared<AuthenticationStore>(), settings, nullptr);
        std::vector<RouteEntry> routes;
        routes.push_back(test::blankPageRoute(QStringLiteral("/opener")));
        routes.push_back(test::blankPageRoute(QStringLiteral("/disclaimer/third_party")));
        routes.push_back({QStringLiteral("/device/connect"), PageRouteKind::standard, route_flags::none,
                          [this](const RouteSettings& s, ServiceRegistry&, const RouteTable&) {
                              connectParams.push_back(route_args::as<ConnectDevicePageParams>(s.arguments));
                              return handleRouteWithPlatformAwareness(
                                  [](QWidget* parent) { return new QWidget(parent); });
                          }});
        routes.push_back({QStringLiteral("/savings"), PageRouteKind::standard, route_flags::none,
                          [this](const RouteSettings&, ServiceRegistry&, const RouteTable&) {
                              return handleRouteWithPlatformAwareness([this](QWidget* parent) {
                                  return new DEuroSavingsPage(vm,
                                                              {QUrl(QStringLiteral("https://site.test")),
                                                               [this](const QUrl& url) {
                                                                   opened << url.toString();
                                                                   return true;
                                                               }},
                                                              parent);
                              });
                          }});
        table = std::make_unique<RouteTable>(registry, std::move(routes));
        navigator = test::showNavigator(window, *table, {420, 860}, QStringLiteral("/opener"));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    void TearDown() override { test::closeWindowAndDialogs(window); }

    // The savings page of an Ethereum wallet, the welcome sheet accepted unless asked otherwise.
    DEuroSavingsPage* open(std::optional<HardwareWalletType> hardware = std::nullopt, bool firstTime = false,
                           bool withDevice = true) {
        auto info = test::walletInfoFor(QStringLiteral("saver"), WalletType::ethereum);
        info->hardwareWalletType = hardware;
        wallet = std::make_shared<test::StubWallet>(info, nullptr, WalletType::ethereum, hardware);
        wallet->setBalance(deuro(), std::make_shared<Balance>(dEuro("10"), Money::zero(deuro())));
        reactive::runInAction([&] {
            appStore->wallet.set(wallet);
            settings->shouldShowDEuroDisclaimer.set(firstTime);
        });
        DEuroViewModelCollaborators c;
        c.appStore = appStore;
        c.balanceViewModel = std::make_shared<BalanceViewModel>(appStore, fiat, settings);
        c.settingsStore = settings;
        c.fiatConversionStore = fiat;
        c.hardwareWalletViewModel = hardware && withDevice ? device : nullptr;
        vm = std::make_shared<DEuroViewModel>(std::move(c));
        EXPECT_TRUE(waitUntil([&] { return !vm->isLoading.get(); }));
        navigator->pushNamed(QStringLiteral("/savings"));
        DEuroSavingsPage* page = nullptr;
        EXPECT_TRUE(waitUntil([&] {
            page = qobject_cast<DEuroSavingsPage*>(navigator->currentPage());
            return page && page->isVisible() && page->reactionsInstalled();
        }));
        return page;
    }
    template <class T = QWidget> T* shown(const QString& name) const { return test::shownWidget<T>(name); }
    QAbstractButton* button(const char* name) const {
        return shown<QAbstractButton>(QString::fromLatin1(name));
    }
    SavingsEditSheet* editSheet() const {
        return shown<SavingsEditSheet>(QStringLiteral("deuro_savings_edit_sheet"));
    }
    kit::BaseBottomSheet* sheet(const QString& name) const { return shown<kit::BaseBottomSheet>(name); }
    static void closeSheet(kit::BaseBottomSheet* s) { kit::closeBottomSheet(s); }
    void prepare(DEuroActionType type, const char* amount) {
        reactive::runInAction([&] {
            vm->actionType.set(type);
            vm->transaction.set(std::make_shared<Prepared>(dEuro(amount)));
        });
    }

    test::SettingsHarness harness;
    std::shared_ptr<SettingsStore> settings;
    std::shared_ptr<AppStore> appStore;
    std::shared_ptr<FiatConversionStore> fiat = std::make_shared<FiatConversionStore>();
    std::shared_ptr<test::StubWallet> wallet;
    std::shared_ptr<Device> device = std::make_shared<Device>();
    std::shared_ptr<DEuroViewModel> vm;
    std::vector<ConnectDevicePageParams> connectParams;
    QStringList opened;
    ServiceRegistry registry;
    std::unique_ptr<RouteTable> table;
    QMainWindow window;
    Navigator* navigator = nullptr;
};

TEST_F(DEuroSavingsPageTest,
       TheAmountSheetTakesDigitsOnePointAndDeletesAndConfirmsOnlyAPositiveAmountInTheBalance) {
    struct Step {
        const char* key; // a digit, ".", "<" (delete) or "A" (ALL)
        const char* text;
        bool valid;
    };
    struct Case {
        const char* what;
        const char* balance;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"0 then 0, 5 on 0", "10", {{"0", "0", false}, {"5", "5", true}, {"0", "50", false}}},
        {"one point only",
         "100",
         {{"1", "1", true},
          {"2", "12", true},
          {".", "12.", true},
          {".", "12.", true},
          {"5", "12.5", true},
          {".", "12.5", true},
          {"<", "12.", true},
          {"<", "12", true}}},
        {"delete to 0", "1", {{".", "0.", false}, {"<", "0", false}, {"<", "0", false}, {"7", "7", false}}},
        {"all of nothing", "0", {{"A", "0", false}}},
        {"all of the balance", "1.25", {{"A", "1.25", true}, {"1", "1.251", false}}},
        {"19 decimals",
         "1",
         {{"0", "0", false},
          {".", "0.", false},
          {"0", "0.0", false},
          {"0", "0.00", false},
          {"0", "0.000", false},
          {"0", "0.0000", false},
          {"0", "0.00000", false},
          {"0", "0.000000", false},
          {"0", "0.0000000", false},
          {"0", "0.00000000", false},
          {"0", "0.000000000", false},
          {"0", "0.0000000000", false},
          {"0", "0.00000000000", false},
          {"0", "0.000000000000", false},
          {"0", "0.0000000000000", false},
          {"0", "0.00000000000000", false},
          {"0", "0.000000000000000", false},
          {"0", "0.0000000000000000", false},
          {"1", "0.00000000000000001", true},
          {"0", "0.000000000000000010", true},
          {"1", "0.0000000000000000101", false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QString confirmed;
        SavingsEditBody body(dEuro(c.balance), QStringLiteral("Available to add"),
                             [&](const QString& amount) { confirmed = amount; });
        EXPECT_EQ(body.amountText(), QStringLiteral("0"));
        EXPECT_TRUE(body.confirmButton()->isDisabledState()) << "a fresh sheet cannot confirm";
        EXPECT_EQ(body.findChild<QLabel*>(QStringLiteral("deuro_edit_amount"))->text(),
                  QStringLiteral("0 dEuro"));
        for (const Step& step : c.steps) {
            const QString key = QString::fromLatin1(step.key);
            if (key == QStringLiteral("."))
                body.onDecimal();
            else if (key == QStringLiteral("<"))
                body.onDelete();
            else if (key == QStringLiteral("A"))
                body.onAll();
            else
                body.onDigit(key.toInt());
            EXPECT_EQ(body.amountText(), QString::fromLatin1(step.text)) << step.key;
            EXPECT_EQ(body.isValid(), step.valid) << step.text;
            EXPECT_EQ(body.confirmButton()->isDisabledState(), !step.valid) << step.text;
        }
        body.confirmButton()->click();
        EXPECT_EQ(confirmed, c.steps.back().valid ? body.amountText() : QString());
    }
}

TEST_F(DEuroSavingsPageTest, ThePadTakesTheKeyboardOnKeyDownOnly) {
    SavingsEditBody body(dEuro("100"), QStringLiteral("Available to add"), {});
    auto* node = body.findChild<QWidget*>(QStringLiteral("deuro_number_pad_focus"));
    ASSERT_NE(node, nullptr);
    const auto press = [&](int key, const QString& text, bool repeat = false) {
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text, repeat);
        QApplication::sendEvent(node, &down);
        QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text, repeat);
        QApplication::sendEvent(node, &up);
    };
    press(Qt::Key_4, QStringLiteral("4"));
    press(Qt::Key_4, QStringLiteral("4"), true);
    press(Qt::Key_Comma, QStringLiteral(","));
    press(Qt::Key_5, QStringLiteral("5"));
    press(Qt::Key_Period, QStringLiteral("."));
    press(Qt::Key_A, QStringLiteral("a"));
    EXPECT_EQ(body.amountText(), QStringLiteral("4.5")) << "a held key does not repeat; letters do nothing";
    press(Qt::Key_Backspace, QString());
    EXPECT_EQ(body.amountText(), QStringLiteral("4."));
    // The pad's keys do the same by pointer.
    QTest::mouseClick(body.findChild<QAbstractButton*>(QStringLiteral("deuro_number_pad_7")), Qt::LeftButton);
    QTest::mouseClick(body.findChild<QAbstractButton*>(QStringLiteral("deuro_number_pad_delete")),
                      Qt::LeftButton);
    QTest::mouseClick(body.findChild<QAbstractButton*>(QStringLiteral("deuro_number_pad_delete")),
                      Qt::LeftButton);
    EXPECT_EQ(body.amountText(), QStringLiteral("4"));
}

TEST_F(DEuroSavingsPageTest,
       TheSavingsCardOffersTheButtonsOfItsStateAndDisabledButtonsAreTranslucentAndDeaf) {
    struct Case {
        const char* what;
        bool enabled, loading;
        std::optional<QString> v1;
        QStringList buttons;
        int rows;
    };
    const Case cases[] = {
        {"V1 balance and enabled savings",
         true,
         false,
         QStringLiteral("3"),
         {QStringLiteral("Withdraw V1")},
         2},
        {"enabled", true, false, std::nullopt, {QStringLiteral("Deposit"), QStringLiteral("Withdraw")}, 1},
        {"not approved", false, false, std::nullopt, {QStringLiteral("Approve App")}, 1},
        {"loading", true, true, std::nullopt, {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SavingsCard::Content content;
        content.enabled = c.enabled;
        content.loading = c.loading;
        content.aprText = QStringLiteral("5.0%");
        content.balanceText = QStringLiteral("1.5");
        content.v1BalanceText = c.v1;
        content.currency = deuro();
        SavingsCard card(content, {});
        QStringList labels;
        for (const SavingsButton* b : card.findChildren<SavingsButton*>())
            labels << b->text();
        EXPECT_EQ(labels, c.buttons);
        EXPECT_EQ(card.findChildren<QWidget*>(QStringLiteral("deuro_balance_row")).size() +
                      card.findChildren<QWidget*>(QStringLiteral("deuro_balance_row_v1")).size(),
                  c.rows);
        EXPECT_EQ(card.findChild<QWidget*>(QStringLiteral("deuro_savings_loading")) != nullptr, c.loading);
        EXPECT_EQ(card.findChild<QLabel*>(QStringLiteral("deuro_savings_apr"))->text(),
                  QStringLiteral("5.0%"));
    }
    int collected = 0;
    InterestCardWidget off(
        QStringLiteral("Collect interest"), QStringLiteral("0"), QStringLiteral("0.00"), nullptr, false,
        [&] { ++collected; }, [&] { ++collected; }, {});
    off.resize(400, 200);
    off.show();
    for (SavingsButton* b : off.findChildren<SavingsButton*>()) {
        SCOPED_TRACE(b->text().toStdString());
        EXPECT_EQ(b->backgroundColor().alpha(), SavingsButton::kDisabledAlpha);
        EXPECT_EQ(b->textColor().alpha(), SavingsButton::kDisabledAlpha);
        QTest::mouseClick(b, Qt::LeftButton);
    }
    EXPECT_EQ(collected, 0);
    InterestCardWidget on(QStringLiteral("Collect interest"), QStringLiteral("1"), QStringLiteral("0.00"),
                          nullptr, true, [&] { ++collected; }, {}, {});
    auto* collect = on.findChild<SavingsButton*>(QStringLiteral("deuro_interest_collect_button"));
    EXPECT_EQ(collect->backgroundColor().alpha(), 255);
    on.show();
    QTest::mouseClick(collect, Qt::LeftButton);
    EXPECT_EQ(collected, 1);
}

TEST_F(DEuroSavingsPageTest, ADepositGoesThroughItsSheetOnceAndADismissedSheetAsksForNothing) {
    DEuroSavingsPage* page = open(HardwareWalletType::bitbox);
    ASSERT_NE(page, nullptr);
    device->connected = true;
    reactive::runInAction([&] { vm->approvedTokens.set(BigInt(1)); });
    QAbstractButton* deposit = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (deposit = button("deuro_savings_deposit_button")) != nullptr; }));

    page->onSavingsAdd();
    ASSERT_TRUE(waitUntil([&] { return editSheet() != nullptr; }));
    EXPECT_TRUE(page->isBusy());
    SavingsEditSheet* first = editSheet();
    EXPECT_EQ(first->options().titleText, QStringLiteral("Deposit"));
    page->onSavingsAdd();
    QApplication::processEvents();
    EXPECT_EQ(editSheet(), first) << "a second Deposit while its sheet is open does nothing";

    // Dismissed: no device, no preparation, and the page is free again.
    closeSheet(first);
    ASSERT_TRUE(waitUntil([&] { return !page->isBusy(); }));
    EXPECT_EQ(device->asked, 0);
    EXPECT_EQ(vm->state.get(), DEuroState::initial());

    // Confirmed: the device is bound first, then the amount is prepared (here refused by the wallet).
    page->onSavingsRemove();
    ASSERT_TRUE(waitUntil([&] { return editSheet() != nullptr; }));
    EXPECT_EQ(editSheet()->options().titleText, QStringLiteral("Withdraw"));
    closeSheet(editSheet());
    ASSERT_TRUE(waitUntil([&] { return !page->isBusy(); }));
    QTest::mouseClick(deposit, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return editSheet() != nullptr; }));
    SavingsEditBody* body = editSheet()->body();
    body->onDigit(2);
    ASSERT_FALSE(body->confirmButton()->isDisabledState());
    QTest::mouseClick(body->confirmButton(), Qt::LeftButton);
    QDialog* error = nullptr;
    ASSERT_TRUE(
        waitUntil([&] { return (error = shown<QDialog>(QStringLiteral("deuro_error_alert"))) != nullptr; }));
    EXPECT_EQ(device->asked, 1);
    EXPECT_EQ(device->bound, 1);
    EXPECT_FALSE(page->isBusy());
}

TEST_F(DEuroSavingsPageTest, APreparedTransactionIsConfirmedByItsSheetAndAClosedSheetDropsIt) {
    DEuroSavingsPage* page = open();
    ASSERT_NE(page, nullptr);
    struct Case {
        DEuroActionType type;
        QString title;
    };
    for (const Case& c : {Case{DEuroActionType::deposit, QStringLiteral("Deposit")},
                          Case{DEuroActionType::withdraw, QStringLiteral("Withdraw")},
                          Case{DEuroActionType::reinvest, QStringLiteral("Reinvest")},
                          Case{DEuroActionType::none, QStringLiteral("Confirm transaction")}}) {
        SCOPED_TRACE(c.title.toStdString());
        prepare(c.type, "0.000001");
        kit::BaseBottomSheet* confirm = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            return (confirm = sheet(QStringLiteral("savings_page_confirm_sending_dialog_key"))) != nullptr;
        }));
        EXPECT_EQ(confirm->options().titleText, c.title);
        closeSheet(confirm);
        ASSERT_TRUE(waitUntil([&] { return vm->transaction.get() == nullptr; })) << "nothing left behind";
        EXPECT_EQ(vm->actionType.get(), DEuroActionType::none);
    }
    // The approval has its own sheet, with the explanation.
    reactive::runInAction([&] { vm->approvalTransaction.set(std::make_shared<Prepared>(dEuro("1"))); });
    kit::BaseBottomSheet* approval = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        return (approval = sheet(QStringLiteral("savings_page_confirm_approval_dialog_key"))) != nullptr;
    }));
    EXPECT_EQ(approval->options().titleText, QStringLiteral("Approve tokens"));
    closeSheet(approval);
    ASSERT_TRUE(waitUntil([&] { return vm->approvalTransaction.get() == nullptr; }));
}

TEST_F(DEuroSavingsPageTest, StatesOpenTheSentTheNoEthAndTheErrorMessages) {
    DEuroSavingsPage* page = open();
    ASSERT_NE(page, nullptr);
    reactive::runInAction([&] { vm->state.set(DEuroState::committed()); });
    kit::BaseBottomSheet* sent = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (sent = sheet(QStringLiteral("deuro_sent_sheet"))) != nullptr; }));
    EXPECT_EQ(sent->options().titleText, QStringLiteral("Transaction sent!"));
    QTest::mouseClick(
        sent->findChild<QAbstractButton*>(QStringLiteral("send_page_sent_dialog_ok_button_key")),
        Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !sheet(QStringLiteral("deuro_sent_sheet")); }));

    // A wallet without ETH asks for the approval: the page explains.
    page->onApproval();
    ASSERT_TRUE(waitUntil([&] { return sheet(QStringLiteral("deuro_no_eth_sheet")) != nullptr; }));
    closeSheet(sheet(QStringLiteral("deuro_no_eth_sheet")));

    reactive::runInAction(
        [&] { vm->state.set(DEuroState::failure(QStringLiteral("DEuro saving not available"))); });
    QDialog* error = nullptr;
    ASSERT_TRUE(
        waitUntil([&] { return (error = shown<QDialog>(QStringLiteral("deuro_error_alert"))) != nullptr; }));
    QStringList texts;
    for (const QLabel* label : error->findChildren<QLabel*>())
        texts << label->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("DEuro saving not available")));
    EXPECT_FALSE(page->isBusy());
}

TEST_F(DEuroSavingsPageTest, TheWelcomeShowsOnceAndAboutOpensItWithoutTheDisclaimerAfterwards) {
    DEuroSavingsPage* page = open(std::nullopt, true);
    ASSERT_NE(page, nullptr);
    kit::BaseBottomSheet* welcome = nullptr;
    ASSERT_TRUE(
        waitUntil([&] { return (welcome = sheet(QStringLiteral("deuro_welcome_sheet"))) != nullptr; }));
    EXPECT_NE(welcome->findChild<QLabel*>(QStringLiteral("info_sheet_disclaimer")), nullptr);
    QTest::mouseClick(welcome->findChild<QAbstractButton*>(
                          QStringLiteral("deuro_page_tooltip_dialog_welcome_learn_more_button_key")),
                      Qt::LeftButton);
    EXPECT_EQ(opened, QStringList{QStringLiteral("https://site.test/what-is-deuro.html")});
    QTest::mouseClick(welcome->findChild<QAbstractButton*>(
                          QStringLiteral("deuro_page_tooltip_dialog_welcome_ok_button_key")),
                      Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !sheet(QStringLiteral("deuro_welcome_sheet")); }));
    EXPECT_FALSE(vm->isFistTime.get());
    EXPECT_FALSE(settings->shouldShowDEuroDisclaimer.get());

    // The second visit: no welcome; "About dEURO" opens it without the disclaimer.
    navigator->pop();
    DEuroSavingsPage* again = open();
    ASSERT_NE(again, nullptr);
    QApplication::processEvents();
    EXPECT_EQ(sheet(QStringLiteral("deuro_welcome_sheet")), nullptr);
    QTest::mouseClick(button("deuro_about_chip"), Qt::LeftButton);
    ASSERT_TRUE(
        waitUntil([&] { return (welcome = sheet(QStringLiteral("deuro_welcome_sheet"))) != nullptr; }));
    EXPECT_EQ(welcome->findChild<QLabel*>(QStringLiteral("info_sheet_disclaimer")), nullptr);
    closeSheet(welcome);

    // The tooltips' Learn More opens the FAQ.
    again->onSavingsTooltipPressed();
    kit::BaseBottomSheet* tooltip = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] { return (tooltip = sheet(QStringLiteral("deuro_tooltip_savings_tooltip"))) != nullptr; }));
    EXPECT_EQ(tooltip->options().titleText, QStringLiteral("Savings Balance"));
    QTest::mouseClick(tooltip->findChild<QAbstractButton*>(
                          QStringLiteral("deuro_page_tooltip_dialog_savings_tooltip_learn_more_button_key")),
                      Qt::LeftButton);
    EXPECT_EQ(opened.last(), QStringLiteral("https://site.test#faq"));
}

// The open page follows a language change, and its sheets open in the current language: no English
// text of the table is left on any of them.
TEST_F(DEuroSavingsPageTest, ThePageFollowsALanguageChangeAndItsSheetsOpenInIt) {
    DEuroSavingsPage* page = open();
    ASSERT_NE(page, nullptr);
    reactive::runInAction([&] { vm->approvedTokens.set(BigInt(1)); });
    ASSERT_TRUE(waitUntil([&] { return button("deuro_savings_deposit_button") != nullptr; }));
    EXPECT_FALSE(l10n::englishTextsShownIn(*page).isEmpty());
    l10n::TextTable::setCurrent(l10n::pseudoTable());
    QEvent change(QEvent::LanguageChange);
    QApplication::sendEvent(page, &change);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(waitUntil([&] { return l10n::englishTextsShownIn(*page).isEmpty(); }))
        << l10n::englishTextsShownIn(*page).join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(button("deuro_about_chip")->text(), S::current().deuro_about_deuro());

    struct Case {
        const char* sheet;
        std::function<void()> opens;
    };
    const Case cases[] = {
        {"deuro_savings_edit_sheet", [&] { page->onSavingsAdd(); }},
        {"savings_page_confirm_sending_dialog_key", [&] { prepare(DEuroActionType::deposit, "0.000001"); }},
        {"savings_page_confirm_approval_dialog_key",
         [&] {
             reactive::runInAction(
                 [&] { vm->approvalTransaction.set(std::make_shared<Prepared>(dEuro("1"))); });
         }},
        {"deuro_sent_sheet", [&] { reactive::runInAction([&] { vm->state.set(DEuroState::committed()); }); }},
        {"deuro_welcome_sheet", [&] { page->showWelcomeTooltip(); }},
        {"deuro_tooltip_interest_tooltip", [&] { page->onInterestTooltipPressed(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sheet);
        c.opens();
        kit::BaseBottomSheet* shownSheet = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (shownSheet = sheet(QString::fromLatin1(c.sheet))) != nullptr; }));
        EXPECT_EQ(l10n::englishTextsShownIn(*shownSheet), QStringList());
        closeSheet(shownSheet);
        ASSERT_TRUE(waitUntil([&] { return !sheet(QString::fromLatin1(c.sheet)) && !page->isBusy(); }));
    }
    l10n::TextTable::setCurrent(S::base());
}

// A sheet open when the language changes shows its texts in the new language: no English text of the
// table is left on it, and the amount typed stays.
TEST_F(DEuroSavingsPageTest, OpenSheetsFollowALanguageChange) {
    DEuroSavingsPage* page = open();
    ASSERT_NE(page, nullptr);
    struct Case {
        const char* sheet;
        std::function<void()> opens;
    };
    const Case cases[] = {
        {"deuro_savings_edit_sheet", [&] { page->onSavingsAdd(); }},
        {"deuro_sent_sheet", [&] { reactive::runInAction([&] { vm->state.set(DEuroState::committed()); }); }},
        {"deuro_no_eth_sheet", [&] { page->onApproval(); }},
        {"deuro_welcome_sheet", [&] { page->showWelcomeTooltip(); }},
        {"deuro_tooltip_interest_tooltip", [&] { page->onInterestTooltipPressed(); }},
        {"deuro_tooltip_savings_tooltip", [&] { page->onSavingsTooltipPressed(); }},
        {"savings_page_confirm_sending_dialog_key", [&] { prepare(DEuroActionType::deposit, "0.000001"); }},
        {"savings_page_confirm_sending_dialog_key", [&] { prepare(DEuroActionType::withdraw, "0.000001"); }},
        {"savings_page_confirm_sending_dialog_key", [&] { prepare(DEuroActionType::none, "0.000001"); }},
        {"savings_page_confirm_approval_dialog_key",
         [&] {
             reactive::runInAction(
                 [&] { vm->approvalTransaction.set(std::make_shared<Prepared>(dEuro("1"))); });
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sheet);
        c.opens();
        kit::BaseBottomSheet* shownSheet = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (shownSheet = sheet(QString::fromLatin1(c.sheet))) != nullptr; }));
        auto* body = shownSheet->findChild<SavingsEditBody*>();
        if (body)
            QTest::mouseClick(body->findChild<QAbstractButton*>(QStringLiteral("deuro_number_pad_2")),
                              Qt::LeftButton);
        EXPECT_FALSE(l10n::englishTextsShownIn(*shownSheet).isEmpty());
        EXPECT_EQ(l10n::englishLeftAfterALanguageChange(*shownSheet), QStringList());
        const auto* title = shownSheet->findChild<QLabel*>(QStringLiteral("sheet_title"));
        ASSERT_NE(title, nullptr);
        if (std::string_view(c.sheet) == "deuro_savings_edit_sheet") {
            EXPECT_EQ(title->text(), S::current().deuro_savings_add());
            ASSERT_NE(body, nullptr);
            EXPECT_EQ(body->amountText(), QStringLiteral("2"));
            EXPECT_EQ(shownSheet->findChild<QAbstractButton*>(QStringLiteral("deuro_number_pad_delete"))
                          ->accessibleName(),
                      S::current().delete_());
        }
        l10n::TextTable::setCurrent(S::base());
        closeSheet(shownSheet);
        ASSERT_TRUE(waitUntil([&] { return !sheet(QString::fromLatin1(c.sheet)) && !page->isBusy(); }));
    }

    // The error alert likewise; the failure's own message stays as it came.
    const QString message = QStringLiteral("DEuro saving not available");
    reactive::runInAction([&] { vm->state.set(DEuroState::failure(message)); });
    QDialog* error = nullptr;
    ASSERT_TRUE(
        waitUntil([&] { return (error = shown<QDialog>(QStringLiteral("deuro_error_alert"))) != nullptr; }));
    EXPECT_FALSE(l10n::englishTextsShownIn(*error).isEmpty());
    EXPECT_EQ(l10n::englishLeftAfterALanguageChange(*error), QStringList());
    EXPECT_EQ(error->findChild<QLabel*>(QStringLiteral("alert_content"))->text(), message);
    auto* ok = error->findChild<QAbstractButton*>(QStringLiteral("deuro_page_error_ok_button_key"));
    EXPECT_EQ(ok->text(), S::current().ok());
    l10n::TextTable::setCurrent(S::base());
    QTest::mouseClick(ok, Qt::LeftButton);
}

TEST_F(DEuroSavingsPageTest, AHardwareWalletWithoutItsDeviceOpensTheBlockingConnectPageBeforeAnyPreparation) {
    DEuroSavingsPage* page = open(HardwareWalletType::bitbox);
    ASSERT_NE(page, nullptr);
    page->onCollectInterest();
    ASSERT_TRUE(waitUntil([&] { return connectParams.size() == 1; }));
    EXPECT_EQ(device->asked, 1);
    EXPECT_EQ(connectParams[0].walletType, WalletType::ethereum);
    EXPECT_EQ(connectParams[0].hardwareWalletType, HardwareWalletType::bitbox);
    EXPECT_TRUE(connectParams[0].isReconnect) << "no way back";
    EXPECT_FALSE(connectParams[0].allowChangeWallet);
    EXPECT_TRUE(page->isBusy());
    EXPECT_EQ(vm->state.get(), DEuroState::initial()) << "nothing prepared yet";
    page->onReinvestInterest();
    EXPECT_EQ(connectParams.size(), 1u) << "busy";

    // The device connects: it is bound to the wallet, the connect page closes, the preparation runs.
    connectParams[0].onConnectDevice(navigator->currentPage(), {});
    ASSERT_TRUE(waitUntil([&] { return !page->isBusy(); }));
    EXPECT_EQ(device->bound, 1);
    EXPECT_EQ(navigator->currentPage(), page);
    EXPECT_EQ(vm->state.get().execution.kind, ExecutionState::Kind::failure)
        << "the collection was prepared (nothing accrued here)";
}

TEST_F(DEuroSavingsPageTest, TheFirstVersionWithdrawalTellsADeviceFailureAndApprovalTakesTheBusyGuard) {
    // A hardware wallet without its device view model: the device step fails, and the page says so.
    DEuroSavingsPage* page = open(HardwareWalletType::ledger, false, false);
    ASSERT_NE(page, nullptr);
    page->onWithdrawV1();
    QDialog* error = nullptr;
    ASSERT_TRUE(
        waitUntil([&] { return (error = shown<QDialog>(QStringLiteral("deuro_error_alert"))) != nullptr; }));
    QStringList texts;
    for (const QLabel* label : error->findChildren<QLabel*>())
        texts << label->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("No hardware wallet view model for this wallet")));
    EXPECT_FALSE(page->isBusy());
    QTest::mouseClick(error->findChild<QAbstractButton*>(QStringLiteral("deuro_page_error_ok_button_key")),
                      Qt::LeftButton);
    navigator->pop();

    // Two taps on Approve App while the device is being connected ask for it once.
    page = open(HardwareWalletType::ledger);
    ASSERT_NE(page, nullptr);
    page->onApproval();
    page->onApproval();
    ASSERT_TRUE(waitUntil([&] { return connectParams.size() == 1; }));
    QApplication::processEvents();
    EXPECT_EQ(connectParams.size(), 1u);
    EXPECT_EQ(device->asked, 1);
}

} // namespace
} // namespace qv
