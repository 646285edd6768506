#pragma once
// "/display_settings_page": what the interface shows (the marketplace card, the address-book pop-up,
// the buy action, the sync status form, the Bitcoin unit, the fiat currency and the language), each
// row read from and written to the settings store through the display settings view model.

#include <QString>
#include <QWidget>

#include <memory>

namespace qv {

class DisplaySettingsViewModel;
class ObservedSections;
namespace kit {
class PickerView;
}

// The country of a language's flag; empty for a code the flag table does not hold.
QString flagCountryOfLanguage(const QString& code);
// Whether the language picker keeps a language of that name for the typed search text: both compared
// in lower case.
bool languageMatchesSearch(const QString& languageName, const QString& search);

class DisplaySettingsPage : public QWidget {
    Q_OBJECT
public:
    explicit DisplaySettingsPage(std::shared_ptr<DisplaySettingsViewModel> viewModel,
                                 QWidget* parent = nullptr);
    ObservedSections* rows() const { return m_rows; }

    // The row's choice pop-ups, as a press opens them.
    kit::PickerView* openSyncStatusPicker();
    kit::PickerView* openBitcoinAmountPicker();
    kit::PickerView* openLanguagePicker();
    void openFiatPicker();

private:
    std::shared_ptr<DisplaySettingsViewModel> m_viewModel;
    ObservedSections* m_rows;
};

} // namespace qv
