// The Trezor pairing sheet over a pairing state it follows (the confirm arrow, the contents, success and
// exit), the options screen's settings, and the key-image resync page with and without a connected device.
#include "ui/new/hardware/connection_error_widget.h"
#include "ui/new/hardware/passphrase_input_modal.h"
#include "ui/new/hardware/pin_entry_widget.h"
#include "ui/new/hardware/proceed_on_device_sheet.h"
#include "ui/new/hardware/sync_key_images_sheet.h"

#include "ui/classic/kit/alerts.h"
#include "ui/classic/kit/base_text_form_field.h"
#include "ui/classic/kit/list_sections.h"
#include "ui/new/kit/new_primary_button.h"

#include "alert_language_test_support.h"
#include "hardware_test_support.h"
#include "l10n_pseudo_walk.h"
#include "stub_wallet.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <QCoroTimer>

namespace qv::test {
namespace {

using namespace qv::newui;
using K = TrezorParingState::Kind;

std::shared_ptr<const TrezorParingState> stateOf(K kind, bool canAutoconnect = true) {
    switch (kind) {
    case K::initial:
        return TrezorParingState::initial();
    case K::enterPin:
        return TrezorParingState::enterPin();
    case K::verifyingPin:
        return TrezorParingState::verifyingPin();
    case K::awaitingSettings:
        return TrezorParingState::awaitingSettings(canAutoconnect);
    case K::awaitingPassphrase:
        return TrezorParingState::awaitingPassphrase();
    case K::success:
        return TrezorParingState::success();
    case K::fail:
        return TrezorParingState::fail(QStringLiteral("The device refused the code"));
    }
    return nullptr;
}

class DeviceSheetsTest : public HardwarePiecesTest {
protected:
    void SetUp() override {
        HardwarePiecesTest::SetUp();
        window.resize(420, 760);
        window.setCentralWidget(new QWidget);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // A sheet over the state, in the window, that records what it hands over.
    HardwareWalletProceedOnDeviceSheet* sheetOver() {
        TrezorPairingHooks hooks;
        hooks.paringState = &paringState;
        hooks.setParingPin = [this](const QString& code) { codes.append(code); };
        hooks.setDeviceSettings = [this](const TrezorDeviceSettings& s) { settings.push_back(s); };
        hooks.closeParingSheet = [this] { ++attemptsEnded; };
        auto* sheet = new HardwareWalletProceedOnDeviceSheet(HardwareWalletType::trezor, hooks, [this] { ++retries; },
                                                             window.centralWidget());
        QObject::connect(sheet, &HardwareWalletProceedOnDeviceSheet::closeRequested, [this] { ++closes; });
        sheet->resize(window.centralWidget()->size());
        sheet->show();
        return sheet;
    }
    void setState(std::shared_ptr<const TrezorParingState> state) {
        paringState.set(std::move(state));
        QApplication::processEvents();
    }
    kit::AlertWithTwoActions* alert() const { return window.findChild<kit::AlertWithTwoActions*>(); }

    QMainWindow window;
    reactive::Observable<std::shared_ptr<const TrezorParingState>> paringState{TrezorParingState::initial()};
    QStringList codes;
    std::vector<TrezorDeviceSettings> settings;
    int retries = 0;
    int closes = 0;
    int attemptsEnded = 0;
};

TEST_F(DeviceSheetsTest, TheConfirmArrowShowsOnlyForSixCharactersInTheCodeStateAndSendsThemTrimmed) {
    auto* sheet = sheetOver();
    setState(TrezorParingState::enterPin());
    auto* prompt = qobject_cast<PinEntryWidget*>(sheet->content());
    ASSERT_TRUE(prompt);
    EXPECT_TRUE(prompt->showsCodeInput());
    EXPECT_EQ(sheet->titleLabel()->text(), "Pairing Code");
    sheet->code().setText(QStringLiteral("12345"));
    EXPECT_FALSE(sheet->confirmButton()->isVisible());
    sheet->code().setText(QStringLiteral("123456"));
    EXPECT_TRUE(sheet->confirmButton()->isVisible());
    EXPECT_EQ(sheet->confirmButton()->accessibleName(), "Confirm");
    shoot(window, QStringLiteral("pairing_code"));
    QTest::mouseClick(sheet->confirmButton(), Qt::LeftButton);
    sheet->code().setText(QStringLiteral(" 1234 "));
    ASSERT_TRUE(sheet->confirmButton()->isVisible());
    QTest::mouseClick(sheet->confirmButton(), Qt::LeftButton);
    EXPECT_EQ(codes, QStringList({QStringLiteral("123456"), QStringLiteral("1234")}));

    // Whatever the input holds, no other state shows the arrow.
    for (K kind : {K::initial, K::verifyingPin, K::fail, K::awaitingSettings, K::awaitingPassphrase}) {
        sheet->code().setText(QStringLiteral("123456"));
        setState(stateOf(kind));
        EXPECT_FALSE(sheet->confirmButton()->isVisible()) << static_cast<int>(kind);
    }
    EXPECT_EQ(closes, 0);
}

TEST_F(DeviceSheetsTest, EachStateShowsItsContentAndTitleAndTryAgainStartsOverWithAnEmptyCode) {
    auto* sheet = sheetOver();
    const struct {
        K kind;
        const char* content;
        const char* title;
    } table[] = {
        {K::initial, "pin_entry_widget", "Device Confirmation"},
        {K::verifyingPin, "verifying_progress_indicator", ""},
        {K::awaitingSettings, "wallet_options_screen", "Other Device Settings"},
        {K::awaitingPassphrase, "pin_entry_widget", "Passphrase entry"},
        {K::fail, "connection_error_widget", ""},
    };
    for (const auto& row : table) {
        setState(stateOf(row.kind));
        ASSERT_TRUE(sheet->content()) << row.content;
        EXPECT_EQ(sheet->content()->objectName(), QString::fromLatin1(row.content));
        EXPECT_EQ(sheet->titleLabel()->text(), QString::fromLatin1(row.title)) << row.content;
        shoot(window, QStringLiteral("pairing_%1").arg(QString::fromLatin1(row.content)));
    }
    auto* error = qobject_cast<ConnectionErrorWidget*>(sheet->content());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->errorLabel()->text(), "The device refused the code");
    sheet->code().setText(QStringLiteral("654321"));
    QTest::mouseClick(error->retryButton(), Qt::LeftButton);
    EXPECT_EQ(retries, 1);
    EXPECT_TRUE(sheet->code().text().isEmpty());
    // The passphrase prompt has no code input.
    setState(TrezorParingState::awaitingPassphrase());
    EXPECT_FALSE(qobject_cast<PinEntryWidget*>(sheet->content())->showsCodeInput());
}

// The open sheet follows a language change: its title, close button and content, the code typed kept.
TEST_F(DeviceSheetsTest, TheOpenSheetFollowsALanguageChange) {
    auto* sheet = sheetOver();
    setState(stateOf(K::initial));
    sheet->code().setText(QStringLiteral("12"));
    EXPECT_FALSE(l10n::englishTextsShownIn(*sheet).isEmpty());
    EXPECT_EQ(l10n::englishLeftAfterALanguageChange(*sheet), QStringList());
    EXPECT_EQ(sheet->titleLabel()->text(), S::current().device_confirmation());
    EXPECT_EQ(sheet->findChild<QWidget*>(QStringLiteral("proceed_on_device_close"))->accessibleName(),
              S::current().close());
    EXPECT_EQ(sheet->code().text(), QStringLiteral("12"));
    l10n::TextTable::setCurrent(S::base());
}

TEST_F(DeviceSheetsTest, SuccessClosesTheSheetEvenFromTheOptionsScreen) {
    auto* sheet = sheetOver();
    setState(TrezorParingState::awaitingSettings(true));
    ASSERT_TRUE(qobject_cast<WalletOptionsScreen*>(sheet->content()));
    setState(TrezorParingState::success());
    EXPECT_EQ(closes, 1);
    // Success leaves the view model's connection as it is.
    EXPECT_EQ(attemptsEnded, 0);
    // The content stays as it was until the sheet has gone.
    EXPECT_TRUE(qobject_cast<WalletOptionsScreen*>(sheet->content()));
}

TEST_F(DeviceSheetsTest, TheCloseIconAsksAndOnlyYesExitCloses) {
    auto* sheet = sheetOver();
    QTest::mouseClick(sheet->closeButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return alert() != nullptr; }));
    EXPECT_TRUE(alert()->findChild<QLabel*>(QStringLiteral("alert_content"))->text().contains(
        "This will end the ongoing pairing process with your hardware device"));
    alert()->findChild<QPushButton*>(QStringLiteral("hww_exit_cancel"))->click();
    ASSERT_TRUE(waitUntil([&] { return !alert() || !alert()->isVisible(); }));
    EXPECT_EQ(closes, 0);
    QTest::mouseClick(sheet->closeButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return alert() && alert()->isVisible(); }));
    auto* yes = alert()->findChild<QPushButton*>(QStringLiteral("hww_exit_yes"));
    EXPECT_EQ(yes->text(), "Yes. Exit");
    EXPECT_EQ(attemptsEnded, 0);
    yes->click();
    EXPECT_EQ(closes, 1);
    // Leaving ends the attempt, so that a new one can start.
    EXPECT_EQ(attemptsEnded, 1);
}

TEST_F(DeviceSheetsTest, TheOptionsScreenHandsOverWhatItsTogglesSay) {
    // Taps on the rows by key, in order; "type" puts a passphrase in the controller.
    const struct {
        bool canAutoconnect;
        std::vector<const char*> taps;
        const char* button;
        TrezorDeviceSettings sent;
    } table[] = {
        {true, {}, "Continue", {std::nullopt, false, true}},
        {true, {"autoconnect"}, "Skip", {std::nullopt, false, false}},
        {true, {"autoconnect", "passphrase", "type"}, "Continue", {QStringLiteral("secret words"), false, false}},
        {true, {"passphrase", "type", "passphrase on device"}, "Continue", {std::nullopt, true, true}},
        {false, {}, "Continue", {std::nullopt, false, true}},
        {false, {"passphrase", "type"}, "Continue", {QStringLiteral("secret words"), false, true}},
    };
    for (const auto& row : table) {
        std::vector<TrezorDeviceSettings> sent;
        WalletOptionsScreen screen(QStringLiteral("assets/new-ui/hardware_wallets/device_trezor_safe_7.svg"),
                                   [&](const TrezorDeviceSettings& s) { sent.push_back(s); }, row.canAutoconnect,
                                   window.centralWidget());
        screen.resize(400, 700);
        screen.show();
        EXPECT_EQ(screen.list()->row(QStringLiteral("autoconnect")) != nullptr, row.canAutoconnect);
        for (const char* tap : row.taps) {
            if (QByteArray(tap) == "type") {
                // The row opens the passphrase entry over the screen's controller.
                auto* onApp = screen.list()->row(QStringLiteral("passphrase on app"));
                ASSERT_TRUE(onApp);
                QTest::mouseClick(onApp, Qt::LeftButton);
                QPointer<MoneroHardwareWalletPassphraseInputModal> modal;
                ASSERT_TRUE(waitUntil([&] { return (modal = window.findChild<MoneroHardwareWalletPassphraseInputModal*>()); }));
                QTest::keyClicks(modal->field()->lineEdit(), QStringLiteral("secret words"));
                QTest::mouseClick(modal->findChild<NewPrimaryButton*>(QStringLiteral("passphrase_input_next")), Qt::LeftButton);
                ASSERT_TRUE(waitUntil([&] { return !modal || !modal->isVisible(); }));
                delete modal.data();
                continue;
            }
            auto* toggleRow = qobject_cast<kit::ListItemToggleWidget*>(screen.list()->row(QString::fromLatin1(tap)));
            ASSERT_TRUE(toggleRow) << tap;
            QTest::mouseClick(toggleRow->toggle(), Qt::LeftButton);
            QApplication::processEvents();
        }
        EXPECT_EQ(screen.continueButton()->text(), QString::fromLatin1(row.button));
        QTest::mouseClick(screen.continueButton(), Qt::LeftButton);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0], row.sent) << row.taps.size() << " " << row.button;
    }
}

// ---- the resync page ----

struct ResyncDevice {
    bool connected = false;
    // Whether the connect page connects the device before it goes.
    bool connectOnPage = true;
    int connectPages = 0;
    int inits = 0;
    int syncs = 0;
    int closes = 0;
    bool syncAnswer = true;
    // A sync waits until the test lets it go.
    std::shared_ptr<QCoro::Task<>> hold;
    bool released = false;

    KeyImageSyncHooks hooks() {
        KeyImageSyncHooks h;
        h.isConnected = [this](WalletType) { return connected; };
        h.initWallet = [this](std::shared_ptr<WalletBase>) -> QCoro::Task<> {
            ++inits;
            co_return;
        };
        h.syncKeyImages = [this](std::shared_ptr<WalletBase>) -> QCoro::Task<bool> {
            ++syncs;
            while (!released) {
                QTimer tick;
                tick.setSingleShot(true);
                tick.start(5);
                co_await tick;
            }
            co_return syncAnswer;
        };
        h.openConnectPage = [this](QWidget*, ConnectDevicePageParams params) -> QCoro::Task<> {
            ++connectPages;
            EXPECT_EQ(params.walletType, WalletType::monero);
            EXPECT_EQ(params.hardwareWalletType, HardwareWalletType::trezor);
            EXPECT_FALSE(params.allowChangeWallet);
            EXPECT_FALSE(params.isReconnect);
            if (connectOnPage) {
                connected = true;
                params.onConnectDevice(nullptr, {});
            }
            co_return;
        };
        h.close = [this](QWidget*) { ++closes; };
        return h;
    }
};

std::shared_ptr<WalletBase> trezorMonero() {
    return std::make_shared<StubWallet>(walletInfoFor(QStringLiteral("xmr"), WalletType::monero), nullptr,
                                        WalletType::monero, HardwareWalletType::trezor);
}

// The question each sheet asks before it closes, reached by its close icon, shows the new language when it
// changes while the question is open.
TEST_F(DeviceSheetsTest, TheExitQuestionsFollowALanguageChangeWhileOpen) {
    ResyncDevice device;
    const struct {
        const char* what;
        // The sheet opened and its close icon.
        std::function<std::pair<QWidget*, QWidget*>()> open;
    } table[] = {
        {"the pairing sheet",
         [&] {
             auto* sheet = sheetOver();
             return std::pair<QWidget*, QWidget*>{sheet, sheet->closeButton()};
         }},
        {"the key-image resync page",
         [&] {
             auto* page = new SyncKeyImagesSheet(trezorMonero(), device.hooks(), window.centralWidget());
             page->resize(window.centralWidget()->size());
             page->show();
             return std::pair<QWidget*, QWidget*>{page, page->closeButton()};
         }},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.what);
        const auto [opened, icon] = row.open();
        QPointer<QWidget> sheet = opened;
        QTest::mouseClick(icon, Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return alert() && alert()->isVisible(); }));
        auto* cancel = alert()->findChild<QPushButton*>(QStringLiteral("hww_exit_cancel"));
        ASSERT_TRUE(cancel);
        EXPECT_FALSE(l10n::englishTextsShownIn(*alert()).isEmpty());
        EXPECT_EQ(englishLeftOnTheAlertOf(cancel), QStringList());
        cancel->click();
        ASSERT_TRUE(waitUntil([&] { return !alert(); }));
        delete sheet.data();
    }
}

TEST_F(DeviceSheetsTest, AConnectedWalletSyncsAtOnceAndClosesOnSuccessWhileContinueIsDeafMeanwhile) {
    ResyncDevice device;
    device.connected = true;
    SyncKeyImagesSheet page(trezorMonero(), device.hooks());
    page.resize(400, 760);
    page.show();
    EXPECT_EQ(page.content()->objectName(), "resync_device_initial");
    QTest::mouseClick(page.continueButton(), Qt::LeftButton);
    EXPECT_EQ(page.state(), SyncKeyImagesSheet::State::syncing);
    EXPECT_EQ(page.content()->objectName(), "resync_device_syncing");
    EXPECT_FALSE(page.continueButton()->isVisible());
    EXPECT_EQ(device.connectPages, 0);
    EXPECT_EQ(device.inits, 1);
    EXPECT_EQ(device.syncs, 1);
    // Pressed again while syncing (also by a caller that reaches the hidden button) it does nothing.
    page.continueButton()->click();
    EXPECT_EQ(device.syncs, 1);
    EXPECT_EQ(device.inits, 1);
    device.released = true;
    ASSERT_TRUE(waitUntil([&] { return device.closes == 1; }));
}

TEST_F(DeviceSheetsTest, AWalletWithoutItsDeviceGoesThroughTheConnectPageAndBackToTheStartWhenNothingConnected) {
    ResyncDevice device;
    device.connectOnPage = false;
    device.released = true;
    SyncKeyImagesSheet page(trezorMonero(), device.hooks());
    page.resize(400, 760);
    page.show();
    QTest::mouseClick(page.continueButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return page.state() == SyncKeyImagesSheet::State::initial; }));
    EXPECT_EQ(device.connectPages, 1);
    EXPECT_EQ(device.syncs, 0);
    EXPECT_TRUE(page.continueButton()->isVisible());

    // Connected on the page this time: the wallet is bound and synced; a failed sync keeps the syncing view.
    device.connectOnPage = true;
    device.syncAnswer = false;
    QTest::mouseClick(page.continueButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return device.syncs == 1; }));
    EXPECT_EQ(device.connectPages, 2);
    EXPECT_EQ(device.inits, 1);
    ASSERT_TRUE(drainPostedEvents()); // what the failed sync queued has run
    EXPECT_EQ(page.state(), SyncKeyImagesSheet::State::syncing);
    EXPECT_EQ(device.closes, 0);
    shoot(page, QStringLiteral("resync_syncing"));
}

} // namespace
} // namespace qv::test
