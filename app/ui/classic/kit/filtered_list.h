#pragma once
// A column of rows that the user reorders by dragging a row's handle; the list's owner applies the
// move to its data.

#include <QFrame>
#include <QPoint>

#include <functional>
#include <vector>

class QVBoxLayout;

namespace qv::kit {

class FilteredList : public QFrame {
    Q_OBJECT
public:
    // Receives the row dragged and the slot it was dropped in: 0 before the first row, count() after the
    // last.
    using OnReorder = std::function<void(int from, int to)>;
    FilteredList(bool canReorder, OnReorder onReorder, QWidget* parent = nullptr);

    // Appends a row; with reordering on it gets a drag handle ("<objectName>_drag_handle" of the row).
    void addRow(QWidget* row);
    int count() const { return static_cast<int>(m_rows.size()); }
    QWidget* row(int index) const { return m_rows.at(static_cast<size_t>(index)); }
    QWidget* dragHandle(int index) const { return m_handles.at(static_cast<size_t>(index)); }

    // What a drag does, step by step (the handles call these).
    void beginDrag(int index);
    void dragTo(QPoint inList);
    void endDrag(QPoint inList);

private:
    int slotAt(QPoint inList) const;

    bool m_canReorder;
    OnReorder m_onReorder;
    QVBoxLayout* m_layout;
    std::vector<QWidget*> m_rows;
    std::vector<QWidget*> m_handles;
    std::vector<QWidget*> m_cells;
    int m_dragging = -1;
    QWidget* m_dropMark = nullptr;
};

} // namespace qv::kit
