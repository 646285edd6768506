#include "ui/new/kit/money_settings_provider.h"

#include "settings/money_settings.h"
#include "ui/new/kit/base_unit.h"

#include <QVBoxLayout>

namespace qv::newui {

MoneySettingsProvider::MoneySettingsProvider(QWidget* child, SettingsStore& settingsStore, QWidget* parent)
    : QWidget(parent), m_settingsStore(settingsStore) {
    setObjectName(QStringLiteral("money_settings_provider"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_scope = new BaseUnitScope(child, this);
    layout->addWidget(m_scope);
}

MoneySettingsProvider::~MoneySettingsProvider() {
    // The widgets below outlive the holder by a moment; their links end on their own.
    if (m_cubit)
        m_cubit->close();
}

MoneySettingsCubit& MoneySettingsProvider::cubit() {
    if (!m_cubit)
        m_cubit = std::make_unique<MoneySettingsCubit>(m_settingsStore);
    return *m_cubit;
}

MoneySettingsProvider* MoneySettingsProvider::of(const QWidget* widget) {
    for (QWidget* w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (auto* provider = qobject_cast<MoneySettingsProvider*>(w))
            return provider;
    }
    return nullptr;
}

} // namespace qv::newui
