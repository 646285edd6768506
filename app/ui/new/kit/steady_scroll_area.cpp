#include "steady_scroll_area.h"

#include <QEvent>
#include <QScrollBar>

namespace qv::newui {

SteadyScrollArea::SteadyScrollArea(QWidget* parent)
    : QScrollArea(parent), m_bar(new QScrollBar(Qt::Vertical, this)) {
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_bar->setObjectName(QStringLiteral("steady_scroll_bar"));
    m_bar->hide();
    QScrollBar* own = verticalScrollBar();
    connect(own, &QScrollBar::rangeChanged, this, [this] { placeBar(); });
    connect(own, &QScrollBar::valueChanged, m_bar, &QScrollBar::setValue);
    connect(m_bar, &QScrollBar::valueChanged, own, &QScrollBar::setValue);
}

void SteadyScrollArea::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    placeBar();
}

void SteadyScrollArea::changeEvent(QEvent* event) {
    QScrollArea::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange)
        placeBar();
}

void SteadyScrollArea::placeBar() {
    const QScrollBar* own = verticalScrollBar();
    m_bar->setRange(own->minimum(), own->maximum());
    // The page is the viewport's height; the area sets its own bar's step only after its range.
    m_bar->setPageStep(viewport()->height());
    m_bar->setSingleStep(own->singleStep());
    m_bar->setValue(own->value());
    const QRect room = viewport()->geometry();
    const int w = m_bar->sizeHint().width();
    m_bar->setGeometry(isRightToLeft() ? room.left() : room.right() + 1 - w, room.top(), w, room.height());
    m_bar->setVisible(own->maximum() > own->minimum());
    m_bar->raise();
}

} // namespace qv::newui
