#pragma once
// The newer interface's list of a few options in a sheet, one of which may be a custom option whose
// number is set on a page of its own with a slider (a custom fee rate, say). The picker does not move
// its selection itself: the owner rebuilds it with the new selectedIndex after onItemSelected.

#include <QAbstractButton>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QSlider;

namespace qv::newui {

class ModalTopBar;

template <class T> struct PickerItem {
    QString title;
    std::optional<QString> subtitle;
    std::optional<QString> note;
    T value;
    bool isCustom = false;
};

// An option's texts, without its value.
struct PickerItemTexts {
    QString title;
    std::optional<QString> subtitle;
    std::optional<QString> note;
    bool isCustom = false;
};

// One ordinary option: 64 high, the ends of the list rounded, a checkbox at the end.
class PickerRow : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kHeight = 64;
    PickerRow(const PickerItemTexts& item, bool isSelected, bool isFirst, bool isLast,
              std::function<void()> onTap, QWidget* parent = nullptr);
    bool isFirst() const { return m_first; }
    bool isLast() const { return m_last; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_first;
    bool m_last;
};

// The custom option: its number under the title and an arrow to its page.
class PickerSliderButton : public QAbstractButton {
    Q_OBJECT
public:
    PickerSliderButton(const PickerItemTexts& item, const QString& label, bool isSelected, bool isFirst,
                       bool isLast, std::function<void()> onTap, QWidget* parent = nullptr);
    QLabel* label() const { return m_label; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_label;
    bool m_first;
    bool m_last;
};

// The custom value page: the number over a slider from 1 to the largest number, and "Continue".
class PickerSliderPage : public QWidget {
    Q_OBJECT
public:
    PickerSliderPage(double initial, double maximum, std::function<void(double)> onConfirm,
                     const QString& title, const QString& unit, QWidget* parent = nullptr);

    double sliderValue() const { return m_value; }
    // A move of the slider to a value: kept rounded to a whole number, halves away from zero.
    void moveSliderTo(double value);
    QSlider* slider() const { return m_slider; }
    QLabel* numberLabel() const { return m_number; }
    // Runs the confirmation with the number, then leaves the page.
    void confirm();
    void back();

private:
    double m_value;
    double m_maximum;
    std::function<void(double)> m_onConfirm;
    QSlider* m_slider;
    QLabel* m_number;
};

class NewPickerView : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QString title;
        QString customValueTitle;
        QString description;
        QString unit;
        QList<PickerItemTexts> items;
        int selectedIndex = -1;
        // By position; the custom option's after its number was confirmed.
        std::function<void(int index)> onItemSelected;
        std::optional<double> sliderValue;
        std::optional<double> maxValue;
        std::function<void(double)> onSliderChanged;
    };
    explicit NewPickerView(Options options, QWidget* parent = nullptr);

    std::optional<double> sliderCurrentValue() const { return m_sliderCurrentValue; }
    QList<QAbstractButton*> entries() const { return m_entries; }
    QList<QWidget*> separators() const { return m_separators; }
    // Opens the custom value page on the nearest navigator; the page, or null when there is no
    // navigator or no custom number.
    PickerSliderPage* openCustomPage(int index);
    // Shows the options again for a new selection (what a rebuilt picker does).
    void setSelectedIndex(int index);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild();

    Options m_options;
    std::optional<double> m_sliderCurrentValue;
    QWidget* m_list;
    QList<QAbstractButton*> m_entries;
    QList<QWidget*> m_separators;
};

// NewPicker over values of T.
template <class T>
NewPickerView* makeNewPicker(const QString& title, const QString& customValueTitle,
                             const QString& description, const QString& unit,
                             const QList<PickerItem<T>>& items, int selectedIndex,
                             std::function<void(const T&)> onItemSelected, std::optional<double> sliderValue,
                             std::optional<double> maxValue, std::function<void(double)> onSliderChanged,
                             QWidget* parent = nullptr) {
    NewPickerView::Options o;
    o.title = title;
    o.customValueTitle = customValueTitle;
    o.description = description;
    o.unit = unit;
    for (const PickerItem<T>& item : items)
        o.items << PickerItemTexts{item.title, item.subtitle, item.note, item.isCustom};
    o.selectedIndex = selectedIndex;
    o.onItemSelected = [items, onItemSelected](int i) {
        if (onItemSelected)
            onItemSelected(items[i].value);
    };
    o.sliderValue = sliderValue;
    o.maxValue = maxValue;
    o.onSliderChanged = std::move(onSliderChanged);
    return new NewPickerView(std::move(o), parent);
}

} // namespace qv::newui
