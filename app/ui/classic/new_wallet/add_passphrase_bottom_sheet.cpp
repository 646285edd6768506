#include "ui/classic/new_wallet/add_passphrase_bottom_sheet.h"

#include "ui/classic/kit/asset_image.h"
#include "ui/classic/kit/theme_provider.h"
#include "ui/classic/new_wallet/passphrase_fields.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace qv {

namespace {

kit::BottomSheetOptions frame(AddPassphraseBottomSheet* sheet, const std::function<void()>& restore) {
    kit::BottomSheetOptions options;
    options.titleText = QStringLiteral("Add Passphrase");
    options.footerType = kit::FooterType::doubleActionButton;
    options.doubleActionLeftButtonText = QStringLiteral("Cancel");
    options.doubleActionRightButtonText = QStringLiteral("Restore");
    options.leftActionButtonKey = QStringLiteral("add_passphrase_bottom_sheet_widget_cancel_button_key");
    options.rightActionButtonKey = QStringLiteral("add_passphrase_bottom_sheet_widget_restore_button_key");
    options.onLeftActionButtonPressed = [sheet] { kit::closeBottomSheet(sheet); };
    options.onRightActionButtonPressed = restore;
    return options;
}

} // namespace

AddPassphraseBottomSheet::AddPassphraseBottomSheet(std::function<void(const QString&)> onRestore,
                                                   QWidget* parent)
    : kit::BaseBottomSheet(frame(this, [this] { restore(); }), parent), m_onRestore(std::move(onRestore)) {
    setObjectName(QStringLiteral("add_passphrase_bottom_sheet"));
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(16, 0, 16, 16);
    column->setSpacing(16);
    const bool dark = kit::ThemeX::currentTheme().isDark();
    auto* picture = new kit::AssetImage(dark ? QStringLiteral("assets/new-ui/passphrase_dark.svg")
                                             : QStringLiteral("assets/new-ui/passphrase_light.svg"),
                                        std::nullopt, body);
    picture->setObjectName(QStringLiteral("add_passphrase_picture"));
    picture->setFixedSize(120, 90);
    column->addWidget(picture, 0, Qt::AlignHCenter);
    auto* warning = new QLabel(body);
    warning->setObjectName(QStringLiteral("add_passphrase_warning"));
    warning->setWordWrap(true);
    warning->setTextFormat(Qt::RichText);
    warning->setText(
        QStringLiteral("<span style=\"color:%1; font-weight:600\">WARNING: </span>%2")
            .arg(kit::cssColor(kit::ThemeX::color(kit::ColorRole::error)),
                 QStringLiteral(
                     "Only enter a passphrase if you have used one for this wallet in the past. If you "
                     "enter the wrong passphrase or have not used a passphrase before on this wallet, "
                     "you won't see any of existing funds or history.")
                     .toHtmlEscaped()));
    column->addWidget(warning);
    m_fields = new PassphraseFields(
        QStringLiteral("Passphrase"),
        QStringLiteral("add_passphrase_bottom_sheet_widget_passphrase_textfield_key"),
        QStringLiteral("add_passphrase_bottom_sheet_widget_confirm_passphrase_textfield_key"), body);
    column->addWidget(m_fields);
    setContent(body);
}

void AddPassphraseBottomSheet::restore() {
    if (!m_fields->validate())
        return;
    const QString passphrase = m_fields->text();
    const auto onRestore = m_onRestore;
    kit::closeBottomSheet(this);
    if (onRestore)
        onRestore(passphrase);
}

} // namespace qv
