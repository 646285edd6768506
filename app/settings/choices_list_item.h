#pragma once
// A settings row that offers a fixed set of choices: its title, the selected item, the items in display
// order, an optional label function and the callback that receives a choice.

#include "core/enum_text.h"

#include <QList>
#include <QString>

#include <functional>
#include <type_traits>

namespace qv {

template <class T> class ChoicesListItem {
public:
    ChoicesListItem(QString title, T selectedItem, QList<T> items,
                    std::function<void(const T&)> onItemSelected,
                    std::function<QString(const T&)> displayItem = {})
        : title(std::move(title)), selectedItem(std::move(selectedItem)), items(std::move(items)),
          m_onItemSelected(std::move(onItemSelected)), m_displayItem(std::move(displayItem)) {}

    QString title; // empty: no title row
    T selectedItem;
    QList<T> items;

    // The label function's text, else the item's own text form.
    QString displayItem(const T& item) const {
        if (m_displayItem)
            return m_displayItem(item);
        if constexpr (std::is_pointer_v<T>)
            return item ? item->toString() : QString();
        else if constexpr (std::is_enum_v<T>)
            return enumToString(item);
        else if constexpr (std::is_convertible_v<T, QString>)
            return QString(item);
        else
            return item.toString();
    }

    void onItemSelected(const T& item) const {
        if (m_onItemSelected)
            m_onItemSelected(item);
    }

private:
    std::function<void(const T&)> m_onItemSelected;
    std::function<QString(const T&)> m_displayItem;
};

} // namespace qv
