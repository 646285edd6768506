#include "ui/classic/settings/privacy_page.h"

#include "l10n/texts.h"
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
                                   vm->isMoneroWallet() ? S::current().auto_generate_subaddresses()
                                                        : S::current().auto_generate_addresses(),
                                   vm->isAutoGenerateSubaddressesEnabled.get(),
                                   [vm](bool value) { vm->setAutoGenerateSubaddresses(value); });
        rows << settingsToggle("save_recipient_address", S::current().settings_save_recipient_address(),
                               vm->shouldSaveRecipientAddress.get(),
                               [vm](bool value) { vm->setShouldSaveRecipientAddress(value); });
        if (vm->canUseLightning.get())
            rows << settingsToggle("enable_lightning", S::current().enable_lightning(),
                                   vm->useLightning.get(), [vm](bool value) { vm->setUseLightning(value); });
        return kit::NewListSections::Sections{{QString(), rows}};
    });
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_rows);
    column->addStretch();
    frameSettingsPage(this, body, {},
                      SettingsFrameHeader{QStringLiteral("assets/new-ui/settings_row_icons/privacy.svg"),
                                          [] { return S::current().privacy(); },
                                          [] { return S::current().privacy_desc(); }});
}

} // namespace qv
