#pragma once
// What the settings pages share: the modal frame with its back arrow, a section list that is rebuilt
// whenever the values it shows change, and the choice pop-up of a settings row.

#include "ui/classic/kit/list_sections.h"
#include "ui/classic/kit/pickers.h"

#include <qvreactive/reactive.h>

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QDialog;
class QVBoxLayout;

namespace qv {

// A text read from the text table each time it is shown, so that it follows a language change.
using SettingsText = std::function<QString()>;

// Runs `set` now and again after every language change, for as long as `owner` lives: the texts of a
// page that are not rebuilt with its rows.
void followTexts(QObject* owner, std::function<void()> set);

// The page's frame: a top bar titled `title` whose back arrow ("Go back") closes the page, an
// optional header card (icon, title, description) and the body below. The texts are set again
// whenever the language changes.
struct SettingsFrameHeader {
    QString iconPath;
    SettingsText title;
    SettingsText description;
};
void frameSettingsPage(QWidget* page, QWidget* body, SettingsText title,
                       std::optional<SettingsFrameHeader> header = std::nullopt);

// The rows the settings pages build most: a switch, a row that opens something, and a row showing its
// current value that opens its choices.
kit::ListItemToggle settingsToggle(const char* key, const QString& label, bool value,
                                   std::function<void(bool)> onChanged);
kit::ListItemRegularRow settingsNavigation(const char* key, const QString& label,
                                           std::function<void()> onTap);
kit::ListItemSelector settingsSelector(const char* key, const QString& label, const QString& value,
                                       std::function<void()> onTap);

// A list of sections that follows the values it reads: `build` runs inside an autorun, so every
// observable it reads rebuilds the list when it changes. The old list goes after the current event,
// as a row's own handler may be what changed the value.
class ObservedSections : public QWidget {
    Q_OBJECT
public:
    using Build = std::function<kit::NewListSections::Sections()>;
    explicit ObservedSections(Build build, bool showSectionTitles = false, QWidget* parent = nullptr);

    kit::NewListSections* sections() const { return m_sections; }
    // The row of the item with that key in the list shown now.
    kit::ListItemStyleWrapper* row(const QString& key) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void show(const kit::NewListSections::Sections& sections);

    Build m_build;
    QHash<QObject*, std::function<void()>> m_keyTaps;
    bool m_showSectionTitles;
    QVBoxLayout* m_column;
    QPointer<kit::NewListSections> m_sections;
    reactive::Disposer m_autorun;
};

// The choice pop-up of a settings row over the context's window: a picker of `texts` with the
// options' defaults changed where given. onSelected gets the position of the chosen text; onClosed
// runs once the pop-up has gone, however it went. The picker, or null when the context is not shown.
struct SettingsPickerRequest {
    QStringList texts;
    kit::PickerOptions options;
    std::function<void(int index)> onSelected;
    std::function<bool(int index, const QString& search)> matches = {};
    std::function<QString(int index)> imagePath = {};
    // A text that depends on the slider's value (the custom fee); none: the fixed text.
    std::function<QString(int index, double sliderValue)> textAt = {};
    std::function<void()> onClosed = {};
};
kit::PickerView* showSettingsPicker(QWidget* context, SettingsPickerRequest request);

} // namespace qv
