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
        S::current().restore_title_from_seed_keys(), S::current().restore_description_from_seed_keys(),
        [this] { pushFrom(this, QStringLiteral("/restore_wallet_from_seeds_keys")); }, content);
    seedsOrKeys->setObjectName(QStringLiteral("restore_options_from_seeds_or_keys_button_key"));
    m_seedsOrKeys = seedsOrKeys;
    column->addWidget(seedsOrKeys);

    if (m_fromWelcome) {
        column->addSpacing(12);
        kit::QovaImageOptions backupImage;
        backupImage.width = 55;
        auto* image = new kit::QovaImageWidget(backupImagePath(), backupImage);
        image->setObjectName(QStringLiteral("restore_options_backup_image"));
        auto* backup = new kit::OptionTile(
            image, S::current().restore_title_from_backup(), S::current().restore_description_from_backup(),
            [this] { pushFrom(this, QStringLiteral("/restore_from_backup")); }, content);
        backup->setObjectName(QStringLiteral("restore_options_from_backup_button_key"));
        m_backup = backup;
        column->addWidget(backup);
    }

    column->addSpacing(12);
    kit::QovaImageOptions hardwareImage;
    hardwareImage.width = 64;
    hardwareImage.height = 64;
    auto* hardware = new kit::OptionTile(
        new kit::QovaImageWidget(QStringLiteral("assets/new-ui/hardware_wallet.svg"), hardwareImage),
        // The table's text ends in blanks for the screens that join it; the tile shows the words.
        S::current().restore_title_from_hardware_wallet().trimmed(), m_hardwareDescription,
        [this] { pushFrom(this, QStringLiteral("/restore/hardware_wallet")); }, content);
    hardware->setObjectName(QStringLiteral("restore_options_from_hardware_wallet_button_key"));
    m_hardware = hardware;
    column->addWidget(hardware);
    column->addStretch();
    scroll->setWidget(content);
    return scroll;
}

void RestoreOptionsPage::retranslate() {
    kit::BasePage::retranslate();
    if (!m_seedsOrKeys)
        return;
    m_seedsOrKeys->setTexts(S::current().restore_title_from_seed_keys(),
                            S::current().restore_description_from_seed_keys());
    if (m_backup)
        m_backup->setTexts(S::current().restore_title_from_backup(),
                           S::current().restore_description_from_backup());
    m_hardware->setTexts(S::current().restore_title_from_hardware_wallet().trimmed(), m_hardwareDescription);
}

} // namespace qv
