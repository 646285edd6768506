#include "ui/new/kit/modal_sheet.h"

#include "ui/new/kit/kit_style.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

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
    : kit::ModalOverlay(window, barrierDismissible), m_frame(new SheetFrame(this)) {
    setObjectName(QStringLiteral("modal_sheet_overlay"));
    auto* layout = new QVBoxLayout(m_frame);
    layout->setContentsMargins(0, 0, 0, 0);
    setPanel(m_frame);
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
    return kit::ModalOverlay::eventFilter(watched, event);
}

void ModalSheet::place() {
    const int w = std::min(width(), kMaxWidth);
    int h = m_content ? m_content->sizeHint().height() : 0;
    if (m_content && m_content->minimumHeight() > h)
        h = m_content->minimumHeight();
    h = std::min(h, height());
    m_frame->setGeometry((width() - w) / 2, height() - h, w, h);
}

ModalSheet* showModalSheet(QWidget* context, const std::function<QWidget*(ModalSheet& sheet)>& content,
                           bool barrierDismissible) {
    if (!context || !context->window() || !context->window()->isVisible())
        return nullptr;
    auto* sheet = new ModalSheet(context->window(), barrierDismissible);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setContent(content(*sheet));
    sheet->open();
    return sheet;
}

} // namespace qv::newui
