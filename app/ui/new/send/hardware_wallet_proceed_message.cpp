#include "ui/new/send/hardware_wallet_proceed_message.h"

#include "l10n/texts.h"
#include "ui/new/kit/kit_style.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace qv::newui {

QString hardwareWalletDeviceImage(std::optional<HardwareWalletType> type) {
    switch (type.value_or(HardwareWalletType::coldcard)) {
    case HardwareWalletType::ledger:
        return QStringLiteral("assets/new-ui/hardware_wallets/device_ledger_nano_x.svg");
    case HardwareWalletType::bitbox:
        return QStringLiteral("assets/new-ui/hardware_wallets/device_bitbox.svg");
    case HardwareWalletType::pastelle:
        return QStringLiteral("assets/images/pastelle.svg");
    case HardwareWalletType::coldcard:
    case HardwareWalletType::seedsigner:
    case HardwareWalletType::keystone:
        return QStringLiteral("assets/images/hardware_wallet/device_qr.svg");
    case HardwareWalletType::trezor:
        return QStringLiteral("assets/new-ui/hardware_wallets/device_trezor_safe_7.svg");
    }
    return QStringLiteral("assets/images/hardware_wallet/device_qr.svg");
}

std::optional<QString> proceedOnDeviceNotice(WalletType walletType, HardwareWalletType hardwareWalletType) {
    if (walletType != WalletType::bitcoin || hardwareWalletType != HardwareWalletType::trezor)
        return std::nullopt;
    return S::current().trezor_locktime_notice();
}

HardwareWalletProceedOnDeviceMessage::HardwareWalletProceedOnDeviceMessage(
    HardwareWalletType hardwareWalletType, std::optional<QString> notice, QWidget* parent)
    : QFrame(parent), m_imagePath(hardwareWalletDeviceImage(hardwareWalletType)) {
    setObjectName(QStringLiteral("hardware_wallet_proceed_on_device"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(8);
    const QColor primary = themeColor(kit::ColorRole::primary);
    QWidget* picture = assetIcon(m_imagePath, 36, primary, this);
    picture->setObjectName(QStringLiteral("hardware_wallet_proceed_on_device_image"));
    column->addWidget(picture, 0, Qt::AlignHCenter);
    m_title =
        kitLabel(S::current().proceed_on_device(), 16, QFont::Normal, themeColor(kit::ColorRole::onSurface),
                 QStringLiteral("hardware_wallet_proceed_on_device_title"), this);
    m_title->setAlignment(Qt::AlignHCenter);
    column->addWidget(m_title);
    if (notice) {
        QLabel* note = kitLabel(*notice, 13, QFont::Normal, themeColor(kit::ColorRole::onSurfaceVariant),
                                QStringLiteral("hardware_wallet_proceed_on_device_notice"), this);
        note->setAlignment(Qt::AlignHCenter);
        note->setWordWrap(true);
        column->addWidget(note);
        if (*notice == S::current().trezor_locktime_notice())
            m_locktimeNotice = note;
    }
}

void HardwareWalletProceedOnDeviceMessage::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(themeColor(kit::ColorRole::primary), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
}

void HardwareWalletProceedOnDeviceMessage::retranslate() {
    m_title->setText(S::current().proceed_on_device());
    if (m_locktimeNotice)
        m_locktimeNotice->setText(S::current().trezor_locktime_notice());
}

void HardwareWalletProceedOnDeviceMessage::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QFrame::changeEvent(event);
}

} // namespace qv::newui
