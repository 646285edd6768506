#include "ui/classic/restore/restore_options_page.h"

#include "ui/classic/auth/page_navigation.h"
#include "ui/classic/kit/qova_image_widget.h"
#include "ui/classic/kit/standard_tiles.h"
#include "ui/classic/kit/theme_provider.h"

#include <QScrollArea>
#include <QVBoxLayout>

namespace qv {

RestoreOptionsPage::RestoreOptionsPage(bool fromWelcome, QWidget* parent)
    : kit::BasePage(parent), m_fromWelcome(fromWelcome) {
    setObjectName(QStringLiteral("restore_options_page"));
}

QString RestoreOptionsPage::backupImagePath() {
    return kit::ThemeX::currentTheme().isLight() ? QStringLiteral("assets/images/restore_backup.png")
                                                 : QStringLiteral("assets/images/restore_backup_dark.png");
}

QWidget* RestoreOptionsPage::body() {
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(scroll);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(0);
    column->addStretch();

    kit::QovaImageOptions recoveryImage;
    recoveryImage.width = 64;
    recoveryImage.height = 64;
    auto* seedsOrKeys = new kit::OptionTile(
        new kit::QovaImageWidget(QStringLiteral("assets/images/corvane_wallet_recovery.png"), recoveryImage),
        QStringLiteral("Recovery Phrase or Keys"),
        QStringLiteral(
            "Restore your wallet from a recovery phrase or keys that you\u2019ve previously saved."),
        [this] { pushFrom(this, QStringLiteral("/restore_wallet_from_seeds_keys")); }, content);
    seedsOrKeys->setObjectName(QStringLiteral("restore_options_from_seeds_or_keys_button_key"));
    column->addWidget(seedsOrKeys);

    if (m_fromWelcome) {
        column->addSpacing(12);
        kit::QovaImageOptions backupImage;
        backupImage.width = 55;
        auto* image = new kit::QovaImageWidget(backupImagePath(), backupImage);
        image->setObjectName(QStringLiteral("restore_options_backup_image"));
        auto* backup = new kit::OptionTile(
            image, QStringLiteral("Backup file"),
            QStringLiteral("Get Corvane Wallet back exactly as you had it by restoring from a backup file."),
            [this] { pushFrom(this, QStringLiteral("/restore_from_backup")); }, content);
        backup->setObjectName(QStringLiteral("restore_options_from_backup_button_key"));
        column->addWidget(backup);
    }

    column->addSpacing(12);
    kit::QovaImageOptions hardwareImage;
    hardwareImage.width = 64;
    hardwareImage.height = 64;
    auto* hardware = new kit::OptionTile(
        new kit::QovaImageWidget(QStringLiteral("assets/new-ui/hardware_wallet.svg"), hardwareImage),
        QStringLiteral("Hardware wallet    ").trimmed(),
        QStringLiteral("Restore a wallet whose keys stay on your hardware wallet."),
        [this] { pushFrom(this, QStringLiteral("/restore/hardware_wallet")); }, content);
    hardware->setObjectName(QStringLiteral("restore_options_from_hardware_wallet_button_key"));
    column->addWidget(hardware);
    column->addStretch();
    scroll->setWidget(content);
    return scroll;
}

} // namespace qv
