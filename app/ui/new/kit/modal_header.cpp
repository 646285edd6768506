#include "ui/new/kit/modal_header.h"

#include "ui/classic/kit/qova_image_widget.h"
#include "ui/new/kit/kit_style.h"

#include <QLabel>
#include <QPainterPath>
#include <QVBoxLayout>

namespace qv::newui {

ModalHeader::ModalHeader(const QString& iconPath, const QString& title, const QString& description,
                         QWidget* footer, QWidget* parent)
    : QFrame(parent), m_footer(footer) {
    setObjectName(QStringLiteral("modal_header"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(12, 12, 12, 12);
    texts->setSpacing(10);
    kit::QovaImageOptions image;
    image.width = 36;
    image.height = 36;
    auto* icon = new kit::QovaImageWidget(iconPath, image, this);
    icon->setObjectName(QStringLiteral("modal_header_icon"));
    texts->addWidget(icon, 0, Qt::AlignHCenter);
    m_title = kitLabel(title, 16, 500, themeColor(kit::ColorRole::onSurface),
                       QStringLiteral("modal_header_title"), this);
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setWordWrap(true);
    texts->addWidget(m_title);
    m_description = kitLabel(description, 12, 400, themeColor(kit::ColorRole::onSurfaceVariant),
                             QStringLiteral("modal_header_description"), this);
    m_description->setAlignment(Qt::AlignCenter);
    m_description->setWordWrap(true);
    m_description->setContentsMargins(32, 0, 32, 0);
    texts->addWidget(m_description);
    column->addLayout(texts);
    if (m_footer) {
        m_divider = new QWidget(this);
        m_divider->setObjectName(QStringLiteral("modal_header_divider"));
        m_divider->setFixedHeight(1);
        m_divider->setAutoFillBackground(true);
        QPalette palette = m_divider->palette();
        palette.setColor(QPalette::Window, themeColor(kit::ColorRole::surfaceContainerHigh));
        m_divider->setPalette(palette);
        auto* inset = new QHBoxLayout;
        inset->setContentsMargins(18, 0, 18, 0);
        inset->addWidget(m_divider);
        column->addLayout(inset);
        m_footer->setParent(this);
        column->addWidget(m_footer);
    }
}

void ModalHeader::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    if (!m_footer)
        return;
    // The footer's bottom corners follow the card's.
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()).translated(-m_footer->pos()), kRadius, kRadius);
    m_footer->setMask(QRegion(card.toFillPolygon().toPolygon()));
}

void ModalHeader::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    p.fillPath(card, roleOrSurface(kit::ColorRole::surfaceContainer));
}

} // namespace qv::newui
