#pragma once
// Makes one money settings holder available to everything below it: the holder is made from the
// settings store when first read and closed when the provider goes. Its child stands in a
// `BaseUnitScope`, which reads the holder at once.

#include <QWidget>

#include <memory>

namespace qv {
class MoneySettingsCubit;
class SettingsStore;
} // namespace qv

namespace qv::newui {

class BaseUnitScope;

class MoneySettingsProvider : public QWidget {
    Q_OBJECT
public:
    // The provider takes the child over; the store must outlive it.
    MoneySettingsProvider(QWidget* child, SettingsStore& settingsStore, QWidget* parent = nullptr);
    ~MoneySettingsProvider() override;

    MoneySettingsCubit& cubit();
    BaseUnitScope* scope() const { return m_scope; }

    // The nearest provider above the widget, or null.
    static MoneySettingsProvider* of(const QWidget* widget);

private:
    SettingsStore& m_settingsStore;
    std::unique_ptr<MoneySettingsCubit> m_cubit;
    BaseUnitScope* m_scope = nullptr;
};

} // namespace qv::newui
