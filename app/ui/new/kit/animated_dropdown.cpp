#include "ui/new/kit/animated_dropdown.h"

#include "ui/new/kit/kit_style.h"

#include <QAccessibleWidget>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace qv::newui {

namespace {

class DropdownRowAccessible : public QAccessibleWidget {
public:
    explicit DropdownRowAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::Button) {}
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.expandable = true;
        s.expanded = static_cast<DropdownRow*>(widget())->isExpanded();
        s.collapsed = !s.expanded;
        return s;
    }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name)
            return static_cast<DropdownRow*>(widget())->text();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* dropdownFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("qv::newui::DropdownRow") && object && object->isWidgetType())
        return new DropdownRowAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

constexpr qreal kHalfTurn = 180;

} // namespace

DropdownRow::DropdownRow(const QString& title, bool expanded, QWidget* parent)
    : QAbstractButton(parent), m_expanded(expanded), m_turn(expanded ? 0 : kHalfTurn),
      m_animation(new QVariantAnimation(this)) {
    static const bool installed = [] {
        QAccessible::installFactory(dropdownFactory);
        return true;
    }();
    (void)installed;
    setObjectName(QStringLiteral("dropdown_row"));
    setText(title);
    setFont(kitFont(14, 400));
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    trackKeyboardFocus(this);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_turn = v.toReal();
        update();
    });
}

void DropdownRow::setExpanded(bool expanded) {
    m_expanded = expanded;
    const qreal target = expanded ? 0 : kHalfTurn;
    m_animation->stop();
    const int ms = animationMs(kTurnMs);
    if (ms <= 0) {
        m_turn = target;
        update();
    } else {
        m_animation->setDuration(ms);
        m_animation->setStartValue(m_turn);
        m_animation->setEndValue(target);
        m_animation->start();
    }
    QAccessibleStateChangeEvent event(this, [] {
        QAccessible::State s;
        s.expanded = true;
        s.collapsed = true;
        return s;
    }());
    QAccessible::updateAccessibility(&event);
}

QSize DropdownRow::sizeHint() const {
    return {fontMetrics().horizontalAdvance(text()) + 32 + 24, kHeight};
}

QRectF DropdownRow::arrowRect() const {
    // The text starts at the leading edge (the right one under a right-to-left language).
    return {isRightToLeft() ? 16.0 : width() - 16.0 - 20.0, (height() - 20) / 2.0, 20, 20};
}

void DropdownRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal r = 18;
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0, 0, 0, m_expanded ? r : 0), r, r);
    p.setClipRect(rect());
    p.fillPath(shape, roleOrSurface(kit::ColorRole::surfaceContainer));
    if (isDown())
        p.fillPath(shape, withAlpha(themeColor(kit::ColorRole::primary), 25));
    const QColor ink = themeColor(kit::ColorRole::primary);
    if (hasKeyboardFocus(this)) {
        p.setPen(QPen(ink, 2));
        p.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), r - 2, r - 2);
    }
    p.setPen(ink);
    p.setFont(font());
    p.drawText(rect().adjusted(16, 0, -16, 0), Qt::AlignLeft | Qt::AlignVCenter, text());
    const QRectF arrow = arrowRect();
    p.save();
    p.translate(arrow.center());
    p.rotate(m_turn);
    paintTintedSvg(p, QStringLiteral("assets/new-ui/dropdown_arrow.svg"), QRectF(-10, -10, 20, 20), ink);
    p.restore();
}

AnimatedDropdown::AnimatedDropdown(const QString& title, QWidget* content, QWidget* parent)
    : QFrame(parent), m_row(new DropdownRow(title, false, this)), m_divider(new QWidget(this)),
      m_holder(new QWidget(this)), m_content(content), m_grow(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("animated_dropdown"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_row);
    m_divider->setObjectName(QStringLiteral("animated_dropdown_divider"));
    m_divider->setFixedHeight(1);
    m_divider->setAutoFillBackground(true);
    QPalette palette = m_divider->palette();
    palette.setColor(QPalette::Window, themeColor(kit::ColorRole::outlineVariant));
    m_divider->setPalette(palette);
    m_divider->hide();
    column->addWidget(m_divider);
    auto* holderLayout = new QVBoxLayout(m_holder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    if (m_content)
        holderLayout->addWidget(m_content);
    m_holder->setMaximumHeight(0);
    m_holder->hide();
    column->addWidget(m_holder);
    m_grow->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_grow, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { m_holder->setMaximumHeight(v.toInt()); });
    connect(m_grow, &QVariantAnimation::finished, this, [this] {
        if (!m_expanded)
            m_holder->hide();
        else
            m_holder->setMaximumHeight(QWIDGETSIZE_MAX);
    });
    connect(m_row, &QAbstractButton::clicked, this, &AnimatedDropdown::toggle);
}

void AnimatedDropdown::toggle() {
    m_expanded = !m_expanded;
    m_row->setExpanded(m_expanded);
    m_divider->setVisible(m_expanded);
    const int full = m_holder->sizeHint().height();
    const int ms = animationMs(kExpandMs);
    m_grow->stop();
    if (m_expanded)
        m_holder->show();
    if (ms <= 0) {
        m_holder->setMaximumHeight(m_expanded ? QWIDGETSIZE_MAX : 0);
        m_holder->setVisible(m_expanded);
        return;
    }
    m_grow->setDuration(ms);
    m_grow->setStartValue(m_holder->height());
    m_grow->setEndValue(m_expanded ? full : 0);
    m_grow->start();
}

void AnimatedDropdown::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()), 20, 20);
    p.fillPath(card, roleOrSurface(kit::ColorRole::surfaceContainer));
}

} // namespace qv::newui
