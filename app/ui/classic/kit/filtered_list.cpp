#include "ui/classic/kit/filtered_list.h"

#include "ui/classic/kit/theme_provider.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace qv::kit {

namespace {

class DragHandle : public QLabel {
public:
    DragHandle(FilteredList* list, int index, QWidget* parent)
        : QLabel(QStringLiteral("\u2261"), parent), m_list(list), m_index(index) {
        setCursor(Qt::OpenHandCursor);
        setFixedWidth(20);
        setAlignment(Qt::AlignCenter);
        setAccessibleName(QStringLiteral("Reorder"));
    }

protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton)
            m_list->beginDrag(m_index);
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        m_list->dragTo(mapTo(m_list, event->position().toPoint()));
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton)
            m_list->endDrag(mapTo(m_list, event->position().toPoint()));
    }

private:
    FilteredList* m_list;
    int m_index;
};

} // namespace

FilteredList::FilteredList(bool canReorder, OnReorder onReorder, QWidget* parent)
    : QFrame(parent), m_canReorder(canReorder), m_onReorder(std::move(onReorder)),
      m_layout(new QVBoxLayout(this)) {
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(8);
    m_dropMark = new QFrame(this);
    m_dropMark->setObjectName(QStringLiteral("filtered_list_drop_mark"));
    m_dropMark->setFixedHeight(2);
    m_dropMark->setStyleSheet(
        QStringLiteral("background: %1;").arg(kit::ThemeX::color(kit::ColorRole::primary).name()));
    m_dropMark->hide();
}

void FilteredList::addRow(QWidget* row) {
    const int index = count();
    auto* cell = new QFrame(this);
    cell->setObjectName(QStringLiteral("filtered_list_cell"));
    auto* line = new QHBoxLayout(cell);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(4);
    row->setParent(cell);
    line->addWidget(row, 1);
    QWidget* handle = nullptr;
    if (m_canReorder) {
        handle = new DragHandle(this, index, cell);
        handle->setObjectName(row->objectName() + QStringLiteral("_drag_handle"));
        line->addWidget(handle, 0, Qt::AlignTop);
    }
    m_layout->addWidget(cell);
    m_rows.push_back(row);
    m_handles.push_back(handle);
    m_cells.push_back(cell);
}

void FilteredList::beginDrag(int index) {
    if (!m_canReorder || index < 0 || index >= count())
        return;
    m_dragging = index;
    // The lifted row: a rounded card with a soft shadow.
    QWidget* cell = m_cells[static_cast<size_t>(index)];
    cell->setStyleSheet(QStringLiteral("QFrame#filtered_list_cell { border-radius: 20px; background: %1; }")
                            .arg(kit::ThemeX::color(kit::ColorRole::surfaceContainer).name()));
    auto* shadow = new QGraphicsDropShadowEffect(cell);
    shadow->setBlurRadius(12);
    shadow->setOffset(0, 2);
    shadow->setColor(QColor(0, 0, 0, 60));
    cell->setGraphicsEffect(shadow);
}

void FilteredList::dragTo(QPoint inList) {
    if (m_dragging < 0)
        return;
    const int slot = slotAt(inList);
    const int y = slot < count() ? m_cells[static_cast<size_t>(slot)]->y() - 5
                                 : m_cells.back()->geometry().bottom() + 3;
    m_dropMark->setGeometry(0, y, width(), 2);
    m_dropMark->show();
    m_dropMark->raise();
}

void FilteredList::endDrag(QPoint inList) {
    if (m_dragging < 0)
        return;
    const int from = m_dragging;
    m_dragging = -1;
    m_dropMark->hide();
    QWidget* cell = m_cells[static_cast<size_t>(from)];
    cell->setGraphicsEffect(nullptr);
    cell->setStyleSheet(QString());
    if (m_onReorder)
        m_onReorder(from, slotAt(inList));
}

int FilteredList::slotAt(QPoint inList) const {
    int slot = 0;
    for (QWidget* cell : m_cells) {
        if (inList.y() > cell->geometry().center().y())
            ++slot;
    }
    return slot;
}

} // namespace qv::kit
