#include "ui/new/home/apps_widget.h"

#include "l10n/texts.h"
#include "ui/new/home/home_painting.h"
#include "ui/new/kit/kit_style.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QSizePolicy>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace qv::newui {

namespace {

constexpr qreal kOuterPadding = 8;
constexpr qreal kInnerPadding = 16;
constexpr qreal kIcon = 54;
constexpr qreal kGap = 16;
constexpr qreal kArrow = 24;
constexpr qreal kBadge = 20;

// The text column's width in a card of this width.
qreal textWidth(qreal width) {
    return std::max<qreal>(40, width - 2 * (kOuterPadding + kInnerPadding) - kIcon - 2 * kGap - kArrow);
}

// The title's one line: the first family's metrics alone miss a taller fallback typeface (Burmese, Thai,
// Arabic script), so the line is laid out.
qreal titleHeight(const QString& text) {
    QTextLayout layout(text, AppsWidget::titleFont());
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    return std::max(QFontMetricsF(AppsWidget::titleFont()).height(), line.isValid() ? line.height() : 0.0);
}

// The wrapped lines as laid out, in every typeface they fall back to.
qreal subtitleHeight(const QString& text, qreal width) {
    if (text.isEmpty())
        return 0;
    QTextLayout layout(text, AppsWidget::subtitleFont());
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal height = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        height += line.height();
    }
    layout.endLayout();
    return std::ceil(height);
}

// The outward arrow of a card that leaves the application: a diagonal with its head at the top right.
void paintOutwardArrow(QPainter& p, const QRectF& box, const QColor& color) {
    const qreal s = box.width() * 0.28;
    const QPointF m = box.center();
    p.setPen(QPen(color, std::max(1.5, box.width() / 11), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(m + QPointF(-s, s), m + QPointF(s, -s));
    p.drawPolyline(QPolygonF{m + QPointF(-s * 0.6, -s), m + QPointF(s, -s), m + QPointF(s, s * 0.6)});
}

} // namespace

QFont AppsWidget::titleFont() {
    return kitFont(20, QFont::ExtraBold);
}

QFont AppsWidget::subtitleFont() {
    return kitFont(14, QFont::Normal);
}

QRectF AppsWidget::titleRect() const {
    const QRectF button = QRectF(rect()).adjusted(kOuterPadding, kOuterPadding, -kOuterPadding, -kOuterPadding);
    const qreal title = titleHeight(m_options.title);
    const qreal block = title + (m_options.subtitle.isEmpty() ? 0 : 4) +
                        subtitleHeight(m_options.subtitle, textWidth(width()));
    return {button.left() + kInnerPadding + kIcon + kGap, button.center().y() - block / 2, textWidth(width()),
            title};
}

QRectF AppsWidget::subtitleRect() const {
    const QRectF title = titleRect();
    return {title.left(), title.bottom() + 4, title.width(), subtitleHeight(m_options.subtitle, title.width())};
}

AppsWidget::AppsWidget(AppsWidgetOptions options, QWidget* parent)
    : QAbstractButton(parent), m_options(std::move(options)) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    trackKeyboardFocus(this);
    setAccessibleTexts();
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_options.onTap)
            m_options.onTap();
    });
}

void AppsWidget::setAccessibleTexts() {
    setAccessibleName(m_options.subtitle.isEmpty()
                          ? m_options.title
                          : m_options.title + QStringLiteral(", ") + m_options.subtitle);
    if (m_options.opensExternally)
        setAccessibleDescription(S::current().opens_externally());
}

void AppsWidget::setTexts(const QString& title, const QString& subtitle) {
    m_options.title = title;
    m_options.subtitle = subtitle;
    setAccessibleTexts();
    updateGeometry();
    update();
}

void AppsWidget::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        setAccessibleTexts();
    QAbstractButton::changeEvent(event);
}

int AppsWidget::heightForWidth(int width) const {
    const qreal text = titleHeight(m_options.title) + (m_options.subtitle.isEmpty() ? 0 : 4) +
                       subtitleHeight(m_options.subtitle, textWidth(width));
    return int(std::ceil(std::max(kIcon, text) + 2 * (kOuterPadding + kInnerPadding)));
}

QSize AppsWidget::sizeHint() const {
    const int width = std::max(this->width(), 343);
    return {width, heightForWidth(width)};
}

void AppsWidget::resizeEvent(QResizeEvent* event) {
    QAbstractButton::resizeEvent(event);
    // The subtitle wraps at the new width: the card asks for the height that shows all of it.
    if (heightForWidth(width()) != height())
        updateGeometry();
}

void AppsWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QLinearGradient gradient(card.topLeft(), card.bottomLeft());
    gradient.setColorAt(0, themeColor(kit::ColorRole::cardGradientColorPrimary));
    gradient.setColorAt(1, themeColor(kit::ColorRole::cardGradientColorSecondary));
    p.setPen(Qt::NoPen);
    p.setBrush(gradient);
    p.drawRoundedRect(card, 20, 20);

    // The bordered button inside the card.
    const QRectF button = card.adjusted(kOuterPadding, kOuterPadding, -kOuterPadding, -kOuterPadding);
    const QColor primary = themeColor(kit::ColorRole::primary);
    p.setBrush(isDown()       ? withAlpha(primary, 36)
               : underMouse() ? withAlpha(primary, 18)
                              : QColor(Qt::transparent));
    p.setPen(QPen(hasKeyboardFocus(this) ? primary : themeColor(kit::ColorRole::surfaceContainerHigh),
                  hasKeyboardFocus(this) ? 2 : 1));
    p.drawRoundedRect(button, 16, 16);

    const qreal left = button.left() + kInnerPadding;
    paintAssetImage(p, m_options.iconPath, QRectF(left, button.center().y() - kIcon / 2, kIcon, kIcon));

    // The title keeps room for the badge behind it.
    const QRectF titleBox = titleRect();
    const qreal badgeRoom = m_options.labsBadge ? 6 + kBadge * 1.4 : 0;
    const QString title =
        QFontMetricsF(titleFont()).elidedText(m_options.title, Qt::ElideRight, titleBox.width() - badgeRoom);
    p.setFont(titleFont());
    p.setPen(themeColor(kit::ColorRole::onSurface));
    p.drawText(titleBox.adjusted(0, 0, -badgeRoom, 0), Qt::AlignLeft | Qt::AlignVCenter, title);
    if (m_options.labsBadge) {
        const qreal after = titleBox.left() + QFontMetricsF(titleFont()).horizontalAdvance(title) + 6;
        paintAssetImage(p, QString::fromLatin1(labsBadgePath),
                        QRectF(after, titleBox.center().y() - kBadge / 2, kBadge * 1.4, kBadge));
    }
    if (!m_options.subtitle.isEmpty()) {
        p.setFont(subtitleFont());
        p.setPen(themeColor(kit::ColorRole::onSurfaceVariant));
        p.drawText(subtitleRect(), Qt::TextWordWrap, m_options.subtitle);
    }

    const QRectF arrow(button.right() - kInnerPadding - kArrow, button.center().y() - kArrow / 2, kArrow,
                       kArrow);
    if (m_options.opensExternally)
        paintOutwardArrow(p, arrow, primary);
    else
        paintChevron(p, arrow, primary);
}

} // namespace qv::newui
