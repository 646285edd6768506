#pragma once
// The framed "Proceed on your device" prompt shown while a payment waits for the hardware wallet's
// answer, and the device pictures the device sheets share.

#include "core/wallet_enums.h"
#include "core/wallet_type.h"

#include <QFrame>

class QLabel;

#include <optional>

namespace qv::newui {

// The picture of a device of the type; a wallet without a hardware type gets the QR device's.
QString hardwareWalletDeviceImage(std::optional<HardwareWalletType> type);

// The note a payment adds to the prompt: a Trezor asks Bitcoin wallets to confirm a locktime.
std::optional<QString> proceedOnDeviceNotice(WalletType walletType, HardwareWalletType hardwareWalletType);

class HardwareWalletProceedOnDeviceMessage : public QFrame {
    Q_OBJECT
public:
    HardwareWalletProceedOnDeviceMessage(HardwareWalletType hardwareWalletType, std::optional<QString> notice,
                                         QWidget* parent = nullptr);
    QString imagePath() const { return m_imagePath; }

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void retranslate();
    QLabel* m_title = nullptr;
    // The locktime notice follows a language change; a notice of the caller stays as given.
    QLabel* m_locktimeNotice = nullptr;
    QString m_imagePath;
};

} // namespace qv::newui
