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
        if (vm->isAutoGenerateSubaddressesVisible())
            rows << settingsToggle("auto_generate_subaddresses",
                                   vm->isMoneroWallet() ? QStringLiteral("Auto generate subaddresses")
                                                        : QStringLiteral("Auto generate addresses"),
                                   vm->isAutoGenerateSubaddressesEnabled.get(),
                                   [vm](bool value) { vm->setAutoGenerateSubaddresses(value); });
        rows << settingsToggle("save_recipient_address", QStringLiteral("Save recipient address"),
                               vm->shouldSaveRecipientAddress.get(),
                               [vm](bool value) { vm->setShouldSaveRecipientAddress(value); });
        if (vm->canUseLightning.get())
            rows << settingsToggle("enable_lightning", QStringLiteral("Enable Lightning"),
                                   vm->useLightning.get(), [vm](bool value) { vm->setUseLightning(value); });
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
