#pragma once
// The body shape of the creation pages: one column, at most 400 wide, centred in the area.

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QWidget>

namespace qv {

// Lays the column out in `area`; children go into the returned layout, parented to its widget.
inline QVBoxLayout* centredColumn(QWidget* area) {
    auto* outer = new QHBoxLayout(area);
    outer->setContentsMargins(24, 12, 24, 24);
    auto* column = new QWidget(area);
    column->setMaximumWidth(400);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(24);
    outer->addStretch(1);
    outer->addWidget(column, 100);
    outer->addStretch(1);
    return layout;
}

} // namespace qv
