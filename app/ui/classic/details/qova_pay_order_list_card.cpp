#include "ui/classic/details/qova_pay_order_list_card.h"

#include "ui/classic/kit/theme_provider.h"

#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace qv {

namespace {

constexpr int kSideMargin = 24;
constexpr int kTopMargin = 12;
constexpr int kEdge = 14;
constexpr int kLabelPadX = 8;
constexpr int kLabelPadY = 4;

QFont labelFont(int size, int weight) {
    return kit::ThemeX::current()
        .textStyle(kit::TextSlot::bodyMedium)
        .withSize(size)
        .withWeight(weight)
        .font();
}

// An asset path as the resources hold it: the address comes from a service's answer, so it never
// names a file on the disk.
QString assetFile(const QString& path) {
    if (path.startsWith(QLatin1Char(':')))
        return path;
    return QStringLiteral(":/") + path;
}

} // namespace

QovaPayOrderListCard::QovaPayOrderListCard(QovaPayOrderListCardData data, kit::WebImageLoaderPtr loader,
                                           QWidget* parent)
    : QWidget(parent), m_data(std::move(data)) {
    setObjectName(QStringLiteral("qova_pay_order_list_card"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(QStringLiteral("Order • ") + m_data.orderId);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    const QString url = m_data.imageUrl.value_or(QString()).trimmed();
    if (url.isEmpty())
        return;
    if (url.startsWith(QLatin1String("https://"))) {
        m_wantsImage = true;
        if (loader)
            loader->fetch(QUrl(url), this, [this](std::optional<QByteArray> bytes) {
                if (bytes && m_image.loadFromData(*bytes))
                    update();
            });
        return;
    }
    // A plain-http address from a service's answer is never fetched.
    if (url.contains(QLatin1String("://")))
        return;
    m_wantsImage = true;
    m_image.load(assetFile(url));
}

int QovaPayOrderListCard::heightForWidth(int width) const {
    return (width - 2 * kSideMargin) * 9 / 16 + 2 * kTopMargin;
}

QSize QovaPayOrderListCard::sizeHint() const {
    const int width = std::max(320, parentWidget() ? parentWidget()->width() : 360);
    return QSize(width, heightForWidth(width));
}

QRectF QovaPayOrderListCard::cardRect() const {
    const qreal w = width() - 2 * kSideMargin;
    return QRectF(kSideMargin, kTopMargin, w, w * 9 / 16);
}

QList<QovaPayOrderListCard::Label> QovaPayOrderListCard::layoutLabels() const {
    const QRectF card = cardRect();
    QList<Label> labels;
    const auto make = [&](const QString& text, int size, int weight, qreal radius, qreal opacity,
                          qreal maxWidth) {
        const QFontMetricsF m(labelFont(size, weight));
        const QString shown =
            m.elidedText(text, Qt::ElideRight, std::max<qreal>(0, maxWidth - 2 * kLabelPadX));
        Label l{
            shown,  QRectF(0, 0, m.horizontalAdvance(shown) + 2 * kLabelPadX, m.height() + 2 * kLabelPadY),
            size,   weight,
            radius, opacity};
        return l;
    };
    const qreal half = card.width() / 2 - kEdge - 4;
    Label pair = make(m_data.pair, 16, 800, 12, 0.85, half);
    pair.rect.moveTopRight(QPointF(card.right() - kEdge, card.top() + kEdge));
    const qreal leftRoom = card.width() - 2 * kEdge - pair.rect.width() - 8;
    Label created = make(QStringLiteral("Create • ") + m_data.createdAt, 10, 700, 8, 0.75, leftRoom);
    created.rect.moveTopLeft(QPointF(card.left() + kEdge, card.top() + kEdge));
    Label quantity =
        make(QStringLiteral("Qty • ") + m_data.quantity + QStringLiteral("   Total • ") + m_data.total, 10,
             700, 8, 0.75, leftRoom);
    quantity.rect.moveTopLeft(QPointF(card.left() + kEdge, created.rect.bottom() + 4));
    Label order =
        make(QStringLiteral("Order • ") + m_data.orderId, 12, 800, 10, 0.75, card.width() - 2 * kEdge);
    order.rect.moveBottomLeft(QPointF(card.left() + kEdge, card.bottom() - kEdge));
    labels << created << quantity << pair << order;
    return labels;
}

QStringList QovaPayOrderListCard::shownLabels() const {
    QStringList texts;
    for (const Label& l : layoutLabels())
        texts << l.text;
    return texts;
}

void QovaPayOrderListCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF card = cardRect();
    QPainterPath clip;
    clip.addRoundedRect(card, 16, 16);
    p.save();
    p.setClipPath(clip);
    if (!m_image.isNull()) {
        // Covers the card, cut to its shape.
        const QSizeF scaled = QSizeF(m_image.size()).scaled(card.size(), Qt::KeepAspectRatioByExpanding);
        const QRectF target(card.center() - QPointF(scaled.width() / 2, scaled.height() / 2), scaled);
        p.drawPixmap(target, m_image, QRectF(m_image.rect()));
        QLinearGradient shade(card.topLeft(), card.bottomLeft());
        shade.setColorAt(0, QColor(0, 0, 0, 0));
        shade.setColorAt(0.6, QColor(0, 0, 0, int(255 * 0.26)));
        shade.setColorAt(1, QColor(0, 0, 0, int(255 * 0.54)));
        p.fillRect(card, shade);
    } else {
        p.fillRect(card, kit::ThemeX::color(kit::ColorRole::surfaceContainerHighest));
    }
    const QColor text = kit::ThemeX::color(kit::ColorRole::onSurface);
    for (const Label& l : layoutLabels()) {
        QColor back = kit::ThemeX::color(kit::ColorRole::surface);
        back.setAlphaF(l.backgroundOpacity);
        p.setPen(Qt::NoPen);
        p.setBrush(back);
        p.drawRoundedRect(l.rect, l.radius, l.radius);
        p.setPen(text);
        p.setFont(labelFont(l.size, l.weight));
        p.drawText(l.rect, Qt::AlignCenter, l.text);
    }
    p.restore();
    QColor border = text;
    border.setAlphaF(m_data.lightTheme ? 0.12 : 0.08);
    p.setPen(QPen(border, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
    if (hasFocus()) {
        p.setPen(QPen(kit::ThemeX::color(kit::ColorRole::primary), 2));
        p.drawRoundedRect(card.adjusted(1, 1, -1, -1), 16, 16);
    }
}

void QovaPayOrderListCard::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_data.onTap)
        m_data.onTap(this);
}

void QovaPayOrderListCard::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) &&
        m_data.onTap) {
        m_data.onTap(this);
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace qv
