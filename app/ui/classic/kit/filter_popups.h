#pragma once
// Narrowing and ordering lists: the filter pop-up, whose every tick takes effect at once in the owner of
// the filter state; the ordering pop-up, which hands its choice back only through its close button; and
// a compact drop-down of a few values.

#include "dashboard/filter_items.h"
#include "settings/settings_enums.h"
#include "ui/classic/kit/checkboxes.h"
#include "ui/classic/kit/modal_overlay.h"
#include "ui/classic/kit/pickers.h"

#include <qvreactive/reactive.h>

#include <QComboBox>
#include <QFrame>

#include <functional>
#include <optional>

class QButtonGroup;
class QRadioButton;

namespace qv::kit {

// The history's filter switches, as the dashboard builds them: the box shows `label()` and follows
// `value`; a tick calls `onChanged`.
using qv::FilterItem;

// A full-width slot with insets 24 across and 6 up and down.
class FilterTile : public QFrame {
    Q_OBJECT
public:
    explicit FilterTile(QWidget* child, QWidget* parent = nullptr);
};

// One filter's checkbox; it follows the state its item reads, whoever changes it.
class FilterCheckbox : public StandardCheckbox {
    Q_OBJECT
public:
    explicit FilterCheckbox(const FilterItem& item, QWidget* parent = nullptr);
    QString caption() const { return m_caption; }

private:
    QString m_caption;
    reactive::Disposer m_autorun;
};

// The filter sheet over the window: "Filter by", then one section per entry of filterItems in order,
// separated by dividers, and a close button under the card ("filter_wrapper_close_button_key").
class FilterWidget : public DimmedOverlay {
    Q_OBJECT
public:
    using FilterSections = QList<QPair<QString, QList<FilterItem>>>;
    FilterWidget(QWidget* window, FilterSections filterItems);

    QFrame* card() const { return m_card; }
    QList<FilterCheckbox*> checkboxes() const;

protected:
    void place() override;

private:
    QFrame* m_card;
    QWidget* m_close;
};

// The ordering pop-up. It reads the two initial values once; the close button reports the current
// choice through onClose and closes; closing any other way drops the choice.
class FilterListWidget : public PickerWrapperWidget {
    Q_OBJECT
public:
    FilterListWidget(QWidget* window, FilterListOrderType initialType, bool initialAscending,
                     std::function<void(bool ascending, FilterListOrderType type)> onClose);

    bool ascending() const { return m_ascending; }
    FilterListOrderType type() const { return m_type; }
    void setSelectedOrderType(FilterListOrderType type);
    void setAscending(bool ascending);
    // The Ascending / Descending row; hidden while the type is Custom.
    QWidget* modeRow() const { return m_modeRow; }

private:
    void redraw();

    bool m_ascending;
    FilterListOrderType m_type;
    std::function<void(bool, FilterListOrderType)> m_onClose;
    QWidget* m_modeRow;
    QWidget* m_modeDivider;
    QButtonGroup* m_modes;
    QButtonGroup* m_types;
};

// The shown text of an order type.
QString filterListOrderTypeText(FilterListOrderType type);

// A compact drop-down: every entry reads "<caption> <item>"; choosing one calls onItemSelected(item).
class DropdownFilterList : public QComboBox {
    Q_OBJECT
public:
    DropdownFilterList(QStringList items, const QString& selectedItem, const QString& caption,
                       std::function<void(const QString&)> onItemSelected, QWidget* parent = nullptr);
    const QStringList& items() const { return m_items; }

private:
    QStringList m_items;
};

} // namespace qv::kit
