#pragma once
// The rows the classic settings screens are built from: a row that opens a sub-page, a switch row, a
// picker row, a segmented choice, a link row and the side menu's entry button. Cells keep no value of
// their own: they show what the caller sets (the caller's autorun calls the setters) and report input
// through the caller's actions.

#include "settings/choices_list_item.h"
#include "ui/classic/kit/standard_list.h"

#include <QMargins>
#include <QPushButton>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPropertyAnimation;

namespace qv {

namespace kit {
class PickerView;
class StandardSwitch;
} // namespace kit

using ContextAction = std::function<void(QWidget* context)>;

class SettingsCellWithArrow : public kit::StandardListRow {
    Q_OBJECT
public:
    SettingsCellWithArrow(const QString& title, ContextAction handler, QWidget* parent = nullptr);
    QWidget* buildTrailing(QWidget* context) override;
};

struct SettingsSwitcherCellOptions {
    qreal height = 56.0;
    kit::WidgetFactory leading = {};
    ContextAction onTap = {};
    std::optional<QMargins> padding = std::nullopt;
    std::optional<QColor> switchBackgroundColor = std::nullopt;
};

class SettingsSwitcherCell : public kit::StandardListRow {
    Q_OBJECT
public:
    SettingsSwitcherCell(const QString& title, bool value, std::function<void(QWidget*, bool)> onValueChange,
                         SettingsSwitcherCellOptions options = {}, QWidget* parent = nullptr);

    bool value() const { return m_value; }
    void setValue(bool value);
    kit::StandardSwitch* switcher() const { return m_switch; }

    QWidget* buildLeading(QWidget* context) override;
    QWidget* buildTrailing(QWidget* context) override;

private:
    void onRowPressed();

    bool m_value;
    std::function<void(QWidget*, bool)> m_onValueChange;
    SettingsSwitcherCellOptions m_options;
    kit::StandardSwitch* m_switch = nullptr;
};

// The untyped core of SettingsPickerCell: items are known by their texts and positions.
class SettingsPickerCellBase : public kit::StandardListRow {
    Q_OBJECT
public:
    SettingsPickerCellBase(const QString& title, QStringList texts, int selectedIndex, QString selectedText,
                           std::function<void(int index)> onSelected, QWidget* parent = nullptr);

    QWidget* buildTrailing(QWidget* context) override;
    QString trailingText() const { return m_selectedText; }
    // Opens the picker pop-up over the row's window, as a press does.
    kit::PickerView* openPicker();

protected:
    void setChoices(QStringList texts, int selectedIndex, QString selectedText);

private:
    QStringList m_texts;
    int m_selectedIndex;
    QString m_selectedText;
    std::function<void(int)> m_onSelected;
    QLabel* m_trailing = nullptr;
};

template <class T> class SettingsPickerCell : public SettingsPickerCellBase {
public:
    using Display = std::function<QString(const T&)>;

    SettingsPickerCell(const QString& title, QList<T> items, T selectedItem,
                       std::function<void(const T&)> onItemSelected, Display displayItem = {},
                       QWidget* parent = nullptr)
        : SettingsPickerCell(title, std::make_shared<QList<T>>(std::move(items)), std::move(selectedItem),
                             std::move(onItemSelected), std::move(displayItem), parent) {}

    void setSelectedItem(const T& item) {
        setChoices(textsOf(*m_items, m_displayItem), indexOf(*m_items, item), textOf(item, m_displayItem));
    }

private:
    SettingsPickerCell(const QString& title, std::shared_ptr<QList<T>> items, T selectedItem,
                       std::function<void(const T&)> onItemSelected, Display displayItem, QWidget* parent)
        : SettingsPickerCellBase(
              title, textsOf(*items, displayItem), indexOf(*items, selectedItem),
              textOf(selectedItem, displayItem),
              [items, onItemSelected](int index) {
                  if (onItemSelected)
                      onItemSelected((*items)[index]);
              },
              parent),
          m_items(std::move(items)), m_displayItem(std::move(displayItem)) {}

    // The display function's text, else the item's own text form.
    static QString textOf(const T& item, const Display& display) {
        if (display)
            return display(item);
        if constexpr (std::is_arithmetic_v<T>)
            return QString::number(item);
        else
            return ChoicesListItem<T>(QString(), item, {}, {}).displayItem(item);
    }
    static QStringList textsOf(const QList<T>& items, const Display& display) {
        QStringList out;
        for (const T& item : items)
            out << textOf(item, display);
        return out;
    }
    static int indexOf(const QList<T>& items, const T& item) { return static_cast<int>(items.indexOf(item)); }

    std::shared_ptr<QList<T>> m_items;
    Display m_displayItem;
};

// The segmented choice: an optional title over equal segments, the selected one highlighted.
class SettingsChoicesCell : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSlideMs = 450;

    // Without segments until the first setItem.
    explicit SettingsChoicesCell(std::optional<QMargins> padding = std::nullopt, QWidget* parent = nullptr);
    template <class T>
    explicit SettingsChoicesCell(const ChoicesListItem<T>& item,
                                 std::optional<QMargins> padding = std::nullopt, QWidget* parent = nullptr)
        : SettingsChoicesCell(padding, parent) {
        setItem(item);
    }

    template <class T> void setItem(const ChoicesListItem<T>& item) {
        QStringList texts;
        for (const T& value : item.items)
            texts << item.displayItem(value);
        auto shared = std::make_shared<ChoicesListItem<T>>(item);
        setSegments(item.title, texts, static_cast<int>(item.items.indexOf(item.selectedItem)),
                    [shared](int index) { shared->onItemSelected(shared->items[index]); });
    }

    int selectedIndex() const { return m_selected; }
    QList<QPushButton*> segments() const { return m_segments; }
    QWidget* highlight() const { return m_highlight; }
    QLabel* titleLabel() const { return m_title; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void setSegments(const QString& title, const QStringList& texts, int selected,
                     std::function<void(int)> onSelected);
    QRect highlightRect() const;
    void styleSegments();

    QLabel* m_title;
    QWidget* m_box;
    QWidget* m_highlight;
    QPropertyAnimation* m_slide;
    QList<QPushButton*> m_segments;
    int m_selected = -1;
    std::function<void(int)> m_onSelected;
};

// The platform's URL launcher behind the link rows; tests replace it. Answers whether the link opened.
using LinkLauncher = std::function<bool(const QUrl&)>;
void setSettingsLinkLauncher(LinkLauncher launcher);

class SettingsLinkProviderCell : public kit::StandardListRow {
    Q_OBJECT
public:
    SettingsLinkProviderCell(const QString& title, std::optional<QString> icon,
                             std::optional<QColor> iconColor, const QString& link, const QString& linkTitle,
                             QWidget* parent = nullptr);
    QWidget* buildLeading(QWidget* context) override;
    QWidget* buildTrailing(QWidget* context) override;

private:
    void launch() const;

    std::optional<QString> m_icon;
    std::optional<QColor> m_iconColor;
    QString m_link;
    QString m_linkTitle;
};

// An entry of the side menu: its image (16 by 16 in the primary colour) before its title.
class SettingActionButton : public QPushButton {
    Q_OBJECT
public:
    SettingActionButton(const QString& title, const QString& image, std::function<void()> onTap,
                        bool isLastTile, const QString& key = {}, QWidget* parent = nullptr);
    bool isLastTile() const { return m_isLastTile; }

private:
    bool m_isLastTile;
};

} // namespace qv
