// The hardware-wallet prompt of a payment: the device picture of each type, the Trezor locktime note for
// Bitcoin only, and the confirmation bottom showing it while the device is awaited.
#include "ui/new/send/hardware_wallet_proceed_message.h"
#include "ui/new/send/send_confirm_bottom.h"
#include "ui/new/send/send_transaction_details.h"

#include "send_view_model_support.h"

#include "send_parts_test.h"

#include <QFile>
#include <QLabel>
#include <QVBoxLayout>

namespace qv::test {
namespace {

using namespace qv::newui;

class ProceedOnDeviceTest : public SendPartsTest {};

} // namespace

TEST_F(ProceedOnDeviceTest, EveryDeviceHasItsPictureAndOnlyBitcoinOnATrezorGetsTheNote) {
    const struct {
        std::optional<HardwareWalletType> type;
        const char* image;
    } pictures[] = {
        {HardwareWalletType::ledger, "assets/new-ui/hardware_wallets/device_ledger_nano_x.svg"},
        {HardwareWalletType::bitbox, "assets/new-ui/hardware_wallets/device_bitbox.svg"},
        {HardwareWalletType::pastelle, "assets/images/pastelle.svg"},
        {HardwareWalletType::coldcard, "assets/images/hardware_wallet/device_qr.svg"},
        {HardwareWalletType::seedsigner, "assets/images/hardware_wallet/device_qr.svg"},
        {HardwareWalletType::keystone, "assets/images/hardware_wallet/device_qr.svg"},
        {HardwareWalletType::trezor, "assets/new-ui/hardware_wallets/device_trezor_safe_7.svg"},
        {std::nullopt, "assets/images/hardware_wallet/device_qr.svg"},
    };
    for (const auto& p : pictures) {
        EXPECT_EQ(hardwareWalletDeviceImage(p.type), QString::fromLatin1(p.image));
        EXPECT_TRUE(QFile::exists(QStringLiteral(":/") + QString::fromLatin1(p.image))) << p.image;
    }
    EXPECT_TRUE(proceedOnDeviceNotice(WalletType::bitcoin, HardwareWalletType::trezor));
    EXPECT_FALSE(proceedOnDeviceNotice(WalletType::litecoin, HardwareWalletType::trezor));
    EXPECT_FALSE(proceedOnDeviceNotice(WalletType::bitcoin, HardwareWalletType::ledger));
    EXPECT_FALSE(proceedOnDeviceNotice(WalletType::monero, HardwareWalletType::trezor));
}

TEST_F(ProceedOnDeviceTest, TheBottomAsksToGoOnOnTheDeviceWhileItIsAwaited) {
    reactive::Observable<ExecutionState> state;
    SendConfirmBottomWidget bottom(
        state, [] {}, [] {});
    bottom.setDevicePrompt(HardwareWalletType::trezor,
                           proceedOnDeviceNotice(WalletType::bitcoin, HardwareWalletType::trezor));
    bottom.resize(380, 220);
    bottom.QWidget::show();
    state.set(ExecutionState::awaitingDeviceResponse());
    auto* prompt = qobject_cast<HardwareWalletProceedOnDeviceMessage*>(bottom.shown());
    ASSERT_TRUE(prompt);
    EXPECT_EQ(prompt->imagePath(), "assets/new-ui/hardware_wallets/device_trezor_safe_7.svg");
    auto* note = prompt->findChild<QLabel*>(QStringLiteral("hardware_wallet_proceed_on_device_notice"));
    ASSERT_TRUE(note);
    EXPECT_TRUE(note->text().startsWith("Your Trezor will ask you to confirm a locktime."));
    state.set(ExecutionState::deviceSigningResponse());
    EXPECT_EQ(bottom.shown()->objectName(), "loading_bottom_widget");
}

// The confirmation of a Bitcoin wallet on a Trezor asks to go on on the device, with the locktime note,
// while the build waits for it; a wallet without a device shows nothing then.
TEST_F(ProceedOnDeviceTest, TheConfirmationOfAHardwareWalletAsksForItsDevice) {
    for (const std::optional<HardwareWalletType> device :
         {std::optional<HardwareWalletType>(HardwareWalletType::trezor),
          std::optional<HardwareWalletType>()}) {
        SendFixture f;
        f.useWallet(WalletType::bitcoin, QStringLiteral("Main"), device);
        const auto vm = f.make();
        SendTransactionDetails details(*vm, QStringLiteral("Send"), std::nullopt, {});
        details.resize(420, 700);
        details.show();
        reactive::runInAction([&] { vm->state.set(ExecutionState::awaitingDeviceResponse()); });
        auto* prompt = qobject_cast<HardwareWalletProceedOnDeviceMessage*>(details.bottom()->shown());
        if (!device) {
            EXPECT_EQ(prompt, nullptr);
            continue;
        }
        ASSERT_TRUE(prompt);
        EXPECT_EQ(prompt->imagePath(), hardwareWalletDeviceImage(HardwareWalletType::trezor));
        EXPECT_TRUE(prompt->findChild<QLabel*>(QStringLiteral("hardware_wallet_proceed_on_device_notice")));
    }
}

TEST_F(ProceedOnDeviceTest, AsSeenInBothThemes) {
    pictures(
        "proceed_on_device", {380, 300}, kit::ColorRole::surface,
        [](QWidget& page) {
            auto* column = new QVBoxLayout(&page);
            column->setContentsMargins(16, 16, 16, 16);
            column->addWidget(new HardwareWalletProceedOnDeviceMessage(
                HardwareWalletType::trezor,
                proceedOnDeviceNotice(WalletType::bitcoin, HardwareWalletType::trezor)));
            column->addWidget(
                new HardwareWalletProceedOnDeviceMessage(HardwareWalletType::ledger, std::nullopt));
            column->addStretch();
        },
        [this](QWidget& page) {
            for (auto* m : page.findChildren<HardwareWalletProceedOnDeviceMessage*>())
                inside(page, m, QStringLiteral("prompt"));
        });
}

} // namespace qv::test
