#include "ui/new/kit/long_press_menu.h"

#include "ui/classic/kit/ui_utils.h"
#include "ui/new/kit/kit_style.h"

#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QGraphicsBlurEffect>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainterPath>
#include <QPointer>
#include <QStyleHints>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

namespace qv::newui {

namespace {

constexpr qreal kSigma = 10;

QImage blurred(const QPixmap& source, qreal radius) {
    // The blur runs over the picture with its edges carried outwards, so that they keep their colour
    // rather than fading into the transparent outside.
    const qreal dpr = source.devicePixelRatio();
    const int margin = int(std::ceil(3 * kSigma * dpr));
    QPixmap padded(source.size() + QSize(2 * margin, 2 * margin));
    padded.fill(Qt::transparent);
    {
        QPainter p(&padded);
        const int w = source.width();
        const int h = source.height();
        const int m = margin;
        p.drawPixmap(QRect(m, 0, w, m), source, QRect(0, 0, w, 1));
        p.drawPixmap(QRect(m, m + h, w, m), source, QRect(0, h - 1, w, 1));
        p.drawPixmap(QRect(0, m, m, h), source, QRect(0, 0, 1, h));
        p.drawPixmap(QRect(m + w, m, m, h), source, QRect(w - 1, 0, 1, h));
        const QImage image = source.toImage();
        if (!image.isNull()) {
            p.fillRect(QRect(0, 0, m, m), image.pixelColor(0, 0));
            p.fillRect(QRect(m + w, 0, m, m), image.pixelColor(w - 1, 0));
            p.fillRect(QRect(0, m + h, m, m), image.pixelColor(0, h - 1));
            p.fillRect(QRect(m + w, m + h, m, m), image.pixelColor(w - 1, h - 1));
        }
        p.drawPixmap(QRect(QPoint(m, m), source.size()), source, source.rect());
    }
    QGraphicsScene scene;
    auto* item = new QGraphicsPixmapItem(padded);
    auto* blur = new QGraphicsBlurEffect;
    blur->setBlurRadius(radius);
    blur->setBlurHints(QGraphicsBlurEffect::QualityHint);
    item->setGraphicsEffect(blur);
    scene.addItem(item);
    QImage out(source.size(), QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    {
        QPainter p(&out);
        scene.render(&p, QRectF(QPointF(), QSizeF(source.size())),
                     QRectF(QPointF(margin, margin), QSizeF(source.size())));
    }
    out.setDevicePixelRatio(dpr);
    return out;
}

// One action: icon and caption in the item's colour; one button for accessibility.
class MenuItemButton : public QAbstractButton {
public:
    MenuItemButton(const LongPressMenuItem& item, QWidget* parent) : QAbstractButton(parent), m_item(item) {
        setObjectName(QStringLiteral("long_press_menu_item_") + item.label);
        setText(item.label);
        setAccessibleName(item.label);
        setFont(kitFont(14, 500));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        trackKeyboardFocus(this);
    }
    QSize sizeHint() const override {
        return {16 + 20 + 8 + fontMetrics().horizontalAdvance(text()) + 16,
                12 + std::max(20, fontMetrics().height()) + 12};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor ink = m_item.color.value_or(themeColor(kit::ColorRole::onSurface));
        if (isDown() || hasKeyboardFocus(this))
            p.fillRect(rect(), withAlpha(ink, isDown() ? 40 : 20));
        const QRectF icon(16, (height() - 20) / 2.0, 20, 20);
        if (!m_item.iconPath.isEmpty())
            paintTintedSvg(p, m_item.iconPath, icon, ink);
        p.setPen(ink);
        p.setFont(font());
        p.drawText(QRectF(icon.right() + 8, 0, width() - icon.right() - 8 - 16, height()),
                   Qt::AlignLeft | Qt::AlignVCenter, text());
    }

private:
    LongPressMenuItem m_item;
};

} // namespace

// ---- LongPressMenu ----

LongPressMenu::LongPressMenu(QList<LongPressMenuItem> items, QWidget* parent)
    : QWidget(parent), m_items(std::move(items)), m_column(new QWidget(this)),
      m_grow(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("long_press_menu"));
    auto* column = new QVBoxLayout(m_column);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (const LongPressMenuItem& item : m_items) {
        auto* button = new MenuItemButton(item, m_column);
        connect(button, &QAbstractButton::clicked, this, [this, onTap = item.onTap, enabled = item.enabled] {
            if (!enabled)
                return;
            QPointer<LongPressMenu> self(this);
            if (onTap)
                onTap();
            if (self && m_onChosen)
                m_onChosen();
        });
        column->addWidget(button, 0, Qt::AlignLeft);
    }
    m_column->adjustSize();
    // Collapsed until its first frame.
    setFixedSize(m_column->sizeHint().width(), 0);
    m_grow->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_grow, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { setFixedHeight(v.toInt()); });
}

QSize LongPressMenu::sizeHint() const {
    return m_column->sizeHint();
}

void LongPressMenu::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_shown)
        return;
    QTimer::singleShot(0, this, [this] {
        m_shown = true;
        const int full = m_column->sizeHint().height();
        m_column->setGeometry(0, 0, width(), full);
        const int ms = animationMs(kGrowMs);
        if (ms <= 0) {
            setFixedHeight(full);
            return;
        }
        m_grow->setDuration(ms);
        m_grow->setStartValue(0);
        m_grow->setEndValue(full);
        m_grow->start();
    });
}

QImage LongPressMenu::bodyBackdrop() {
    auto* popup = qobject_cast<LongPressPopup*>(parentWidget());
    const QSize full = m_column->sizeHint();
    if (!popup || popup->backdrop().isNull() || full.isEmpty())
        return {};
    if (m_backdrop.isNull() || m_backdropRect != QRect(pos(), full)) {
        // What lies behind the body, blurred once more; cut with a margin so that its edges do not fade
        // into the transparent outside of the cut.
        m_backdropRect = QRect(pos(), full);
        const QImage& behind = popup->backdrop();
        const qreal dpr = behind.devicePixelRatio();
        const int margin = int(std::ceil(3 * kSigma));
        const QRect cut = m_backdropRect.adjusted(-margin, -margin, margin, margin);
        QImage source =
            behind.copy(QRect((QPointF(cut.topLeft()) * dpr).toPoint(), (QSizeF(cut.size()) * dpr).toSize()));
        source.setDevicePixelRatio(dpr);
        const QImage blurredCut = blurred(QPixmap::fromImage(source), LongPressPopup::blurRadius());
        m_backdrop =
            blurredCut.copy(QRect((QPointF(margin, margin) * dpr).toPoint(), (QSizeF(full) * dpr).toSize()));
        m_backdrop.setDevicePixelRatio(dpr);
    }
    return m_backdrop;
}

void LongPressMenu::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath body;
    body.addRoundedRect(QRectF(rect()), 20, 20);
    p.setClipPath(body);
    // A blur of its own over the blurred window, then a tint of the primary colour; a menu shown
    // outside the popup (a picture of it) has a plain ground instead.
    const QImage backdrop = bodyBackdrop();
    if (backdrop.isNull())
        p.fillPath(body, withAlpha(themeColor(kit::ColorRole::surfaceContainer), 200));
    else
        p.drawImage(QPointF(0, 0), backdrop);
    p.fillPath(body, withAlpha(themeColor(kit::ColorRole::primary), 60));
    setMask(QRegion(body.toFillPolygon().toPolygon()));
}

// ---- LongPressFooter ----

LongPressFooter::LongPressFooter(const QString& text, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("long_press_footer"));
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(12 + 12, 12 + 12, 12 + 12, 12 + 12);
    outer->setSpacing(12);
    outer->setAlignment(Qt::AlignCenter);
    auto* icon = new QLabel(this);
    QPixmap pm(18, 18);
    pm.fill(Qt::transparent);
    {
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        paintTintedSvg(p, QStringLiteral("assets/new-ui/info.svg"), QRectF(0, 0, 18, 18),
                       themeColor(kit::ColorRole::onSurfaceVariant));
    }
    icon->setPixmap(pm);
    outer->addWidget(icon);
    QLabel* label = kitLabel(text, 12, 400, themeColor(kit::ColorRole::onSurfaceVariant),
                             QStringLiteral("long_press_footer_text"), this);
    label->setWordWrap(true);
    // Wraps only when the line does not fit the card.
    label->setMinimumWidth(std::min(label->fontMetrics().horizontalAdvance(text) + 2, 280));
    outer->addWidget(label);
}

void LongPressFooter::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()).adjusted(12, 12, -12, -12), 20, 20);
    p.fillPath(card, withAlpha(themeColor(kit::ColorRole::surfaceContainer), 220));
    p.fillPath(card, withAlpha(themeColor(kit::ColorRole::primary), 60));
}

// ---- LongPressPopup ----

qreal LongPressPopup::blurRadius() {
    // The Gaussian's sigma as a blur radius (sigma = 0.57735 r + 0.5).
    return (kSigma - 0.5) / 0.57735;
}

LongPressPopup::LongPressPopup(QWidget* window, const QRect& childRect, const QPixmap& childCopy,
                               LongPressMenu* menu, LongPressFooter* footer)
    : PresentedLayer(window), m_childRect(childRect), m_childCopy(childCopy), m_menu(menu), m_footer(footer) {
    setObjectName(QStringLiteral("long_press_popup"));
    setModal(true);
    m_blurred = blurred(window->grab(), blurRadius());
    setGeometry(window->rect());
    m_menu->setParent(this);
    m_menu->setOnChosen([this] { accept(); });
    if (m_footer)
        m_footer->setParent(this);
    place();
}

void LongPressPopup::resizeEvent(QResizeEvent* event) {
    PresentedLayer::resizeEvent(event);
    place();
}

void LongPressPopup::place() {
    const int menuWidth = m_menu->width();
    // Right of the middle: the right edges line up; otherwise the left edges.
    const bool right = m_childRect.center().x() > width() / 2;
    const int x = right ? m_childRect.right() + 1 - menuWidth : m_childRect.left();
    m_menu->move(x, m_childRect.bottom() + 1 + 8);
    if (m_footer) {
        const int h = m_footer->sizeHint().height();
        m_footer->setGeometry(0, height() - h, width(), h);
    }
}

void LongPressPopup::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawImage(QPointF(0, 0), m_blurred);
    p.drawPixmap(m_childRect.topLeft(), m_childCopy);
}

void LongPressPopup::mousePressEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    const bool inside = m_menu->geometry().contains(at) || (m_footer && m_footer->geometry().contains(at));
    if (!inside)
        reject();
    event->accept();
}

// ---- LongPressPopupBuilder ----

LongPressPopupBuilder::LongPressPopupBuilder(QWidget* child, MenuFactory menu, QString footerText,
                                             bool tapToOpen, QWidget* parent)
    : QWidget(parent), m_child(child), m_menu(std::move(menu)), m_footerText(std::move(footerText)),
      m_tapToOpen(tapToOpen), m_hold(new QTimer(this)) {
    setObjectName(QStringLiteral("long_press_popup_builder"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (m_child) {
        layout->addWidget(m_child);
        // Presses anywhere over the child, its transparent parts too, reach the builder first.
        m_child->installEventFilter(this);
        for (QWidget* w : m_child->findChildren<QWidget*>())
            w->installEventFilter(this);
        if (m_tapToOpen) {
            m_child->setAttribute(Qt::WA_TransparentForMouseEvents);
            setCursor(Qt::PointingHandCursor);
        }
    }
    m_hold->setSingleShot(true);
    m_hold->setInterval(QGuiApplication::styleHints()->mousePressAndHoldInterval());
    connect(m_hold, &QTimer::timeout, this, [this] { open(); });
}

LongPressPopup* LongPressPopupBuilder::open() {
    m_hold->stop();
    QWidget* target = m_child ? m_child : this;
    QWidget* w = window();
    if (!w || !w->isVisible() || !m_menu)
        return nullptr;
    const QRect rect(target->mapTo(w, QPoint(0, 0)), target->size());
    LongPressMenu* menu = m_menu();
    if (!menu)
        return nullptr;
    LongPressFooter* footer = m_footerText.isEmpty() ? nullptr : new LongPressFooter(m_footerText);
    // The copy above the blur keeps the child's own shape: it is drawn on nothing.
    QPixmap copy(target->size() * w->devicePixelRatioF());
    copy.setDevicePixelRatio(w->devicePixelRatioF());
    copy.fill(Qt::transparent);
    target->render(&copy, QPoint(), QRegion(), QWidget::DrawChildren);
    auto* popup = new LongPressPopup(w, rect, copy, menu, footer);
    popup->setAttribute(Qt::WA_DeleteOnClose);
    popup->setOpenedFrom(this);
    popup->open();
    return popup;
}

bool LongPressPopupBuilder::eventFilter(QObject*, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            m_hold->start();
        break;
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
        if (event->type() == QEvent::MouseButtonRelease ||
            !(static_cast<QMouseEvent*>(event)->buttons() & Qt::LeftButton))
            m_hold->stop();
        break;
    default:
        break;
    }
    return false;
}

void LongPressPopupBuilder::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        m_hold->start();
    event->accept();
}

void LongPressPopupBuilder::mouseReleaseEvent(QMouseEvent* event) {
    const bool held = !m_hold->isActive();
    m_hold->stop();
    if (event->button() == Qt::LeftButton && m_tapToOpen && !held &&
        rect().contains(event->position().toPoint()))
        open();
    event->accept();
}

void LongPressPopupBuilder::contextMenuEvent(QContextMenuEvent* event) {
    // The desktop's own way to ask for a view's actions.
    open();
    event->accept();
}

} // namespace qv::newui
