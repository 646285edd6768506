#pragma once
// The languages a Monero seed phrase can be written in, by seed type: the fixed table, the searchable
// grid picker of one seed type's languages, and the button that shows the current choice and opens
// the picker.

#include "settings/settings_enums.h"
#include "ui/classic/new_wallet/select_button.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QDialog;

namespace qv {

namespace kit {
class PickerView;
}

struct SeedLanguagePickerOption {
    QString name; // handed on as the chosen language
    QString nameLocalized;
    QString image;
    QList<const MoneroSeedType*> supportedSeedTypes;
};

// Thirteen rows, in display order.
const QList<SeedLanguagePickerOption>& seedLanguages();
// The rows offered for a seed type, in table order.
QList<SeedLanguagePickerOption> seedLanguagesFor(const MoneroSeedType* seedType);

// The picker of one seed type's languages, as a grid with a search field.
class SeedLanguagePicker : public QWidget {
    Q_OBJECT
public:
    SeedLanguagePicker(std::optional<QString> selected, const MoneroSeedType* seedType,
                       std::function<void(const QString&)> onItemSelected, QWidget* parent = nullptr);
    kit::PickerView* picker() const { return m_picker; }
    // The language names in the picker's order.
    const QStringList& items() const { return m_items; }

    // Shows a picker in a pop-up over the context's window; the pop-up closes on a choice.
    static QDialog* show(QWidget* context, std::optional<QString> selected, const MoneroSeedType* seedType,
                         std::function<void(const QString&)> onItemSelected);

private:
    QStringList m_items;
    kit::PickerView* m_picker;
};

// A select button labelled with the chosen language; a tap opens the picker for its seed type.
class SeedLanguageSelector : public SelectButton {
    Q_OBJECT
public:
    SeedLanguageSelector(const QString& initialSelected, const MoneroSeedType* seedType, const QString& key,
                         int borderRadius = 18, QWidget* parent = nullptr);

    const QString& selected() const { return m_selected; }
    void setSelected(const QString& name);
    void setSeedType(const MoneroSeedType* seedType) { m_seedType = seedType; }
    const MoneroSeedType* seedType() const { return m_seedType; }

    static QString labelFor(const QString& name);

private:
    void openPicker();

    QString m_selected;
    const MoneroSeedType* m_seedType;
};

} // namespace qv
