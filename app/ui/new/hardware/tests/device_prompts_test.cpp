// The device prompts: the pairing-code switch of the device prompt (picture size, contents, timing), the
// pairing error's retry, and the passphrase sheet keeping what was typed however it is closed.
#include "ui/new/hardware/animated_ur_page.h"
#include "ui/new/hardware/connection_error_widget.h"
#include "ui/new/hardware/passphrase_input_modal.h"
#include "ui/new/hardware/pin_entry_widget.h"
#include "ui/new/hardware/proceed_on_device_sheet.h"

#include "ui/classic/kit/base_text_form_field.h"
#include "ui/new/kit/digit_input.h"
#include "ui/new/kit/modal_sheet.h"
#include "ui/new/kit/modal_top_bar.h"
#include "ui/new/kit/new_primary_button.h"

#include "hardware_test_support.h"
#include "l10n_pseudo_table.h"
#include "l10n_pseudo_walk.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>

namespace qv::test {
namespace {

using namespace qv::newui;

class DevicePromptsTest : public HardwarePiecesTest {};

const QString kTrezor = QStringLiteral("assets/new-ui/hardware_wallets/device_trezor_safe_7.svg");

TEST_F(DevicePromptsTest, ShowingTheCodeInputShrinksThePictureAndSwapsTheTextsOverThreeHundredMs) {
    newui::setAnimationScale(1);
    DigitInputController code;
    PinEntryWidget prompt(code, kTrezor, false, QStringLiteral("Proceed on your device"),
                          QStringLiteral("Please follow the instructions"));
    prompt.resize(380, 420);
    prompt.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&prompt));
    EXPECT_EQ(prompt.picture()->size(), QSize(100, 100));
    EXPECT_TRUE(prompt.promptContent()->isVisible());
    EXPECT_FALSE(prompt.codeContent()->isVisible());

    QElapsedTimer clock;
    clock.start();
    prompt.setShowCodeInput(true);
    // Both contents are drawn while they cross-fade.
    EXPECT_TRUE(prompt.promptContent()->isVisible());
    EXPECT_TRUE(prompt.codeContent()->isVisible());
    ASSERT_TRUE(waitUntil([&] { return !prompt.isAnimating(); }));
    EXPECT_GE(clock.elapsed(), 280);
    EXPECT_EQ(prompt.picture()->size(), QSize(40, 40));
    EXPECT_FALSE(prompt.promptContent()->isVisible());
    EXPECT_TRUE(prompt.codeContent()->isVisible());
    EXPECT_TRUE(prompt.codeInput()->isVisible());
    EXPECT_EQ(prompt.findChild<QLabel*>(QStringLiteral("pin_entry_code_text"))->text(),
              "Your device will show a pairing code.\nInput here to continue");

    prompt.setShowCodeInput(false);
    ASSERT_TRUE(waitUntil([&] { return !prompt.isAnimating(); }));
    EXPECT_EQ(prompt.picture()->size(), QSize(100, 100));
    EXPECT_TRUE(prompt.promptContent()->isVisible());
    EXPECT_FALSE(prompt.codeContent()->isVisible());
    EXPECT_EQ(prompt.findChild<QLabel*>(QStringLiteral("pin_entry_title"))->text(), "Proceed on your device");
}

TEST_F(DevicePromptsTest, ThePairingErrorShowsItsTextAndTryAgainRunsTheRetry) {
    int retries = 0;
    ConnectionErrorWidget error([&] { ++retries; }, QStringLiteral("Pairing was refused"));
    error.resize(380, 480);
    error.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&error));
    EXPECT_EQ(error.errorLabel()->text(), "Pairing was refused");
    EXPECT_EQ(error.findChild<QLabel*>(QStringLiteral("connection_error_title"))->text(), "Pairing Error");
    EXPECT_EQ(error.retryButton()->text(), "Try again");
    QTest::mouseClick(error.retryButton(), Qt::LeftButton);
    EXPECT_EQ(retries, 1);
    shoot(error, QStringLiteral("connection_error"));
}

// Each prompt, left open, shows its texts in the new language once the language changes.
TEST_F(DevicePromptsTest, OpenPromptsShowTheirTextsInANewLanguage) {
    const S& pseudo = l10n::pseudoTable();
    DigitInputController code;
    struct Prompt {
        const char* name;
        std::function<QWidget*()> make;
        // An object name and the text it then shows.
        QString child;
        QString text;
    };
    const std::vector<Prompt> prompts{
        {"pairing error", [] { return new ConnectionErrorWidget([] {}, QStringLiteral("refused")); },
         QStringLiteral("connection_error_title"), pseudo.pairing_error()},
        {"device prompt",
         [&] { return new PinEntryWidget(code, kTrezor, true, QStringLiteral("t"), QStringLiteral("d")); },
         QStringLiteral("pin_entry_code_text"),
         pseudo.pairing_code_desc_1() + QLatin1Char('\n') + pseudo.pairing_code_desc_2()},
        {"passphrase entry",
         [] { return new MoneroHardwareWalletPassphraseInputModal(std::make_shared<TextController>()); },
         QStringLiteral("passphrase_input_next"), pseudo.seed_language_next()},
        {"verifying the code", [] { return new VerifyingProgressIndicator; }, QStringLiteral("verifying_code"),
         pseudo.verifying_code() + QStringLiteral("...")},
        {"device options", [] { return new WalletOptionsScreen(kTrezor, {}, true); },
         QStringLiteral("wallet_options_continue"), pseudo.continue_text()},
        {"QR format information", [] { return new QRFormatInfoBottomSheet; },
         QStringLiteral("qr_code_format_body"), pseudo.qr_code_format_body()},
    };
    for (const Prompt& prompt : prompts) {
        SCOPED_TRACE(prompt.name);
        std::unique_ptr<QWidget> widget(prompt.make());
        widget->resize(380, 560);
        widget->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(widget.get()));
        l10n::TextTable::setCurrent(pseudo);
        // A part built again replaces the old one, which is deleted later.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(l10n::englishTextsShownIn(*widget), QStringList());
        QWidget* child = nullptr;
        for (QWidget* candidate : widget->findChildren<QWidget*>(prompt.child))
            if (candidate->isVisibleTo(widget.get()))
                child = candidate;
        ASSERT_NE(child, nullptr);
        if (auto* label = qobject_cast<QLabel*>(child))
            EXPECT_EQ(label->text(), prompt.text);
        else
            EXPECT_EQ(qobject_cast<QAbstractButton*>(child)->text(), prompt.text);
        if (auto* top = widget->findChild<ModalTopBar*>()) {
            EXPECT_EQ(top->title(), pseudo.passphrase_entry());
        }
        l10n::TextTable::setCurrent(S::base());
    }
}

TEST_F(DevicePromptsTest, ThePassphraseStaysInTheControllerWhicheverWayTheSheetCloses) {
    QMainWindow window;
    window.resize(420, 760);
    window.setCentralWidget(new QWidget);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto controller = std::make_shared<TextController>();

    for (const char* closer : {"close", "next"}) {
        QPointer<ModalSheet> sheet = showPassphraseInputModal(window.centralWidget(), controller);
        ASSERT_TRUE(sheet);
        auto* modal = sheet->findChild<MoneroHardwareWalletPassphraseInputModal*>();
        ASSERT_TRUE(modal);
        QLineEdit* edit = modal->field()->lineEdit();
        ASSERT_TRUE(edit);
        // A secret never shows in the clear, nor is it learnt by the keyboard.
        EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
        EXPECT_EQ(modal->field()->options().hintText, "Passphrase");
        EXPECT_EQ(modal->findChild<ModalTopBar*>()->title(), "Passphrase entry");
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("word %1").arg(QString::fromLatin1(closer)));
        EXPECT_EQ(controller->text(), QStringLiteral("word %1").arg(QString::fromLatin1(closer)));
        if (QByteArray(closer) == "close") {
            auto* top = modal->findChild<ModalTopBar*>();
            auto* close = top->leadingSlot();
            ASSERT_TRUE(close);
            EXPECT_EQ(close->accessibleName(), "Close");
            QTest::mouseClick(close, Qt::LeftButton);
        } else {
            auto* next = modal->findChild<NewPrimaryButton*>(QStringLiteral("passphrase_input_next"));
            EXPECT_EQ(next->text(), "Next");
            QTest::mouseClick(next, Qt::LeftButton);
        }
        ASSERT_TRUE(waitUntil([&] { return sheet.isNull() || !sheet->isVisible(); }));
        EXPECT_EQ(controller->text(), QStringLiteral("word %1").arg(QString::fromLatin1(closer)));
    }
    // A sheet opened again shows what the controller holds.
    QPointer<ModalSheet> again = showPassphraseInputModal(window.centralWidget(), controller);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->findChild<MoneroHardwareWalletPassphraseInputModal*>()->field()->text(), "word next");
    shoot(*again->window(), QStringLiteral("passphrase_sheet"));
}

} // namespace
} // namespace qv::test
