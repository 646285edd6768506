#pragma once
// A title with "Select all" and "Unselect all" actions over a list of choices.

#include <QWidget>

#include <functional>

namespace qv::newui {

class SelectDeselectAllBar : public QWidget {
    Q_OBJECT
public:
    // onSelectAll gets true for "Select all", false for "Unselect all".
    SelectDeselectAllBar(const QString& title, std::function<void(bool)> onSelectAll,
                         QWidget* parent = nullptr);
};

} // namespace qv::newui
