#include "ui/new/kit/modal_sheet.h"

#include "ui/new/kit/kit_style.h"

#include <QApplication>
#include <QtMath>

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QtMath>

#include <algorithm>

namespace qv::newui {

namespace {

class SheetFrame : public QWidget {
public:
    explicit SheetFrame(QWidget* parent) : QWidget(parent) { setObjectName(QStringLiteral("modal_sheet")); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal r = ModalSheet::kRadius;
        QPainterPath shape;
        shape.addRoundedRect(QRectF(0, 0, width(), height() + r), r, r);
        p.fillPath(shape, themeColor(kit::ColorRole::surface));
    }
};

} // namespace

ModalSheet::ModalSheet(QWidget* window, bool barrierDismissible)
    : kit::ModalOverlay(window, barrierDismissible), m_frame(new SheetFrame(this)),
      m_settle(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("modal_sheet_overlay"));
    auto* layout = new QVBoxLayout(m_frame);
    layout->setContentsMargins(0, 0, 0, 0);
    setPanel(m_frame);
    // Presses that no control inside took end at the panel: those are the sheet's drags.
    m_frame->installEventFilter(this);
    m_settle->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_settle, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { dragTo(v.toInt()); });
    connect(m_settle, &QVariantAnimation::finished, this, [this] {
        if (m_dismissing)
            reject();
    });
}

void ModalSheet::setHeightShares(double initial, double largest) {
    initial = std::clamp(initial, 0.0, 1.0);
    m_shares = std::make_pair(initial, std::clamp(largest, initial, 1.0));
    m_share = initial;
    place();
}

void ModalSheet::lendScrollTo(QScrollArea* area) {
    m_scroll = area;
}

QScrollArea* ModalSheet::scrollArea() const {
    return m_scroll.data();
}

ModalSheet* ModalSheet::of(const QWidget* widget) {
    for (QWidget* w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (auto* sheet = qobject_cast<ModalSheet*>(w))
            return sheet;
    }
    return nullptr;
}

void ModalSheet::setContent(QWidget* content) {
    delete m_content;
    m_content = content;
    if (m_content) {
        m_content->setParent(m_frame);
        m_frame->layout()->addWidget(m_content);
        m_content->installEventFilter(this);
    }
    place();
}

void ModalSheet::resizeEvent(QResizeEvent* event) {
    kit::ModalOverlay::resizeEvent(event);
    place();
}

bool ModalSheet::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_content && event->type() == QEvent::LayoutRequest)
        place();
    if (watched == m_frame && dragEvent(event))
        return true;
    return kit::ModalOverlay::eventFilter(watched, event);
}

bool ModalSheet::dragEvent(QEvent* event) {
    if (!m_dragDismissible)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        const QPoint at = mouse->globalPosition().toPoint();
        m_drag = Drag{true, false, false, at, at};
        if (m_scroll && m_scroll->isVisible())
            m_drag.onContent = m_scroll->viewport()->rect().contains(m_scroll->viewport()->mapFromGlobal(at));
        m_settle->stop();
        return true;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (!m_drag.pressed || !(mouse->buttons() & Qt::LeftButton))
            return false;
        const QPoint at = mouse->globalPosition().toPoint();
        if (!m_drag.active && std::abs(at.y() - m_drag.start.y()) < QApplication::startDragDistance())
            return true;
        m_drag.active = true;
        int step = at.y() - m_drag.last.y();
        m_drag.last = at;
        if (m_shares && m_dragOffset == 0 && height() > 0) {
            // A sheet of shares grows first; downwards it shrinks back before it moves, unless the
            // content under the drag still has its own way to scroll back.
            const int current = qRound(m_share * height());
            const int smallest = qRound(m_shares->first * height());
            const int largest = qRound(m_shares->second * height());
            const bool contentAtTop =
                !m_drag.onContent || !m_scroll ||
                m_scroll->verticalScrollBar()->value() == m_scroll->verticalScrollBar()->minimum();
            int resized = current;
            if (step < 0 && current < largest)
                resized = std::min(largest, current - step);
            else if (step > 0 && current > smallest && contentAtTop)
                resized = std::max(smallest, current - step);
            if (resized != current) {
                step += resized - current;
                m_share = double(resized) / height();
                place();
            }
        }
        // The sheet moves first back to its place; then the content scrolls, down to its top, and only
        // from there a drag downwards moves the sheet.
        if (m_dragOffset > 0 || !m_drag.onContent || !m_scroll) {
            const int moved = std::max(0, m_dragOffset + step) - m_dragOffset;
            dragTo(m_dragOffset + moved);
            step -= moved;
        }
        if (step != 0 && m_drag.onContent && m_scroll) {
            QScrollBar* bar = m_scroll->verticalScrollBar();
            const int before = bar->value();
            bar->setValue(before - step);
            const int rest = step - (before - bar->value());
            if (rest > 0)
                dragTo(m_dragOffset + rest);
        }
        return true;
    }
    case QEvent::MouseButtonRelease: {
        if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton || !m_drag.pressed)
            return false;
        const bool wasDrag = m_drag.active;
        m_drag = Drag{};
        if (m_shares && wasDrag) {
            const bool grown = m_share > (m_shares->first + m_shares->second) / 2;
            m_share = grown ? m_shares->second : m_shares->first;
            place();
        }
        if (wasDrag || m_dragOffset > 0)
            settle(m_dragOffset > kDismissShare * m_frame->height());
        return true;
    }
    default:
        return false;
    }
}

void ModalSheet::dragTo(int offset) {
    m_dragOffset = std::max(0, offset);
    place();
}

void ModalSheet::settle(bool dismiss) {
    const int target = dismiss ? m_frame->height() : 0;
    const int ms = animationMs(kSettleMs);
    m_settle->stop();
    m_dismissing = dismiss;
    if (ms <= 0 || m_dragOffset == target) {
        dragTo(target);
        if (dismiss)
            reject();
        return;
    }
    m_settle->setDuration(ms);
    m_settle->setStartValue(m_dragOffset);
    m_settle->setEndValue(target);
    m_settle->start();
}

void ModalSheet::place() {
    const int w = std::min(width(), kMaxWidth);
    int h = m_content ? m_content->sizeHint().height() : 0;
    if (m_content && m_content->minimumHeight() > h)
        h = m_content->minimumHeight();
    if (m_shares)
        h = qRound(m_share * height());
    h = std::min(h, height());
    m_frame->setGeometry((width() - w) / 2, height() - h + m_dragOffset, w, h);
    // The panel's rounded corners clip the page too, which paints a ground of its own.
    const qreal r = kRadius;
    QPainterPath shape;
    shape.addRoundedRect(QRectF(0, 0, w, h + r), r, r);
    m_frame->setMask(QRegion(shape.toFillPolygon().toPolygon()));
}

ModalSheet* showModalSheet(QWidget* context, const std::function<QWidget*(ModalSheet& sheet)>& content,
                           bool barrierDismissible) {
    if (!context || !context->window() || !context->window()->isVisible())
        return nullptr;
    auto* sheet = new ModalSheet(context->window(), barrierDismissible);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setOpenedFrom(context);
    sheet->setContent(content(*sheet));
    sheet->open();
    return sheet;
}

} // namespace qv::newui
