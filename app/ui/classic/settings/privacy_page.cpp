#include "ui/classic/settings/privacy_page.h"

#include "settings/privacy_settings_view_model.h"
#include "ui/classic/settings/settings_page_parts.h"

#include <QVBoxLayout>

namespace qv {

PrivacyPage::PrivacyPage(std::shared_ptr<PrivacySettingsViewModel> viewModel, QWidget* parent)
    : QWidget(parent), m_viewModel(std::move(viewModel)) {
    setObjectName(QStringLiteral("privacy_page"));
    PrivacySettingsViewModel* vm = m_viewModel.get();
    m_rows = new ObservedSections([vm] {
        QList<kit::ListItem> rows;
        if (vm->isAutoGenerateSubaddressesVisible()) {
            kit::ListItemToggle autoGenerate;
            autoGenerate.key = QStringLiteral("auto_generate_subaddresses");
            autoGenerate.label = vm->isMoneroWallet() ? QStringLiteral("Auto generate subaddresses")
                                                      : QStringLiteral("Auto generate addresses");
            autoGenerate.value = vm->isAutoGenerateSubaddressesEnabled.get();
            autoGenerate.onChanged = [vm](bool value) { vm->setAutoGenerateSubaddresses(value); };
            rows << autoGenerate;
        }
        kit::ListItemToggle saveRecipient;
        saveRecipient.key = QStringLiteral("save_recipient_address");
        saveRecipient.label = QStringLiteral("Save recipient address");
        saveRecipient.value = vm->shouldSaveRecipientAddress.get();
        saveRecipient.onChanged = [vm](bool value) { vm->setShouldSaveRecipientAddress(value); };
        rows << saveRecipient;
        if (vm->canUseLightning.get()) {
            kit::ListItemToggle lightning;
            lightning.key = QStringLiteral("enable_lightning");
            lightning.label = QStringLiteral("Enable Lightning");
            lightning.value = vm->useLightning.get();
            lightning.onChanged = [vm](bool value) { vm->setUseLightning(value); };
            rows << lightning;
        }
        return kit::NewListSections::Sections{{QString(), rows}};
    });
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_rows);
    column->addStretch();
    frameSettingsPage(this, body, QString(),
                      SettingsFrameHeader{QStringLiteral("assets/new-ui/settings_row_icons/privacy.svg"),
                                          QStringLiteral("Privacy"),
                                          QStringLiteral("Change privacy settings and toggle special privacy "
                                                         "features.")});
}

} // namespace qv
