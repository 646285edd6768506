// The device prompts: the pairing-code switch of the device prompt (picture size, contents, timing), the
// pairing error's retry, and the passphrase sheet keeping what was typed however it is closed.
#include "ui/new/hardware/connection_error_widget.h"
#include "ui/new/hardware/passphrase_input_modal.h"
#include "ui/new/hardware/pin_entry_widget.h"

#include "ui/classic/kit/base_text_form_field.h"
#include "ui/new/kit/digit_input.h"
#include "ui/new/kit/modal_sheet.h"
#include "ui/new/kit/modal_top_bar.h"
#include "ui/new/kit/new_primary_button.h"

#include "hardware_test_support.h"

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
