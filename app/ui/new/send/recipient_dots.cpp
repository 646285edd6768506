#include "ui/new/send/recipient_dots.h"

#include "l10n/texts.h"
#include "ui/new/kit/kit_style.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace qv::newui {

using kit::ColorRole;

namespace {
constexpr int kDot = 36;
constexpr int kSlot = 44; // a dot with 4 points on each side
constexpr double kPad = 0.175;
// A button with its selected state; a dot not drawn (factor 0 or less) is not announced at all.
class RecipientDotAccessible : public QAccessibleWidget {
public:
    explicit RecipientDotAccessible(RecipientDot* dot) : QAccessibleWidget(dot, QAccessible::Button) {}
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        const auto* dot = static_cast<const RecipientDot*>(widget());
        s.checkable = true;
        s.checked = dot->isSelected();
        if (dot->scale() <= 0)
            s.invisible = true;
        return s;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override {
        if (name == pressAction())
            static_cast<RecipientDot*>(widget())->click();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
};

QAccessibleInterface* recipientDotFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("qv::newui::RecipientDot") && object && object->isWidgetType())
        return new RecipientDotAccessible(static_cast<RecipientDot*>(object));
    return nullptr;
}

} // namespace

bool recipientDotsOverflow(double w, int count) {
    return w < kSlot * count - 8;
}

double recipientDotFactor(double x, double w, bool overflowing) {
    if (!overflowing)
        return 1;
    const double d = std::abs(x + kDot / 2.0 - w / 2);
    if (d <= 0.35 * w)
        return 1;
    return 1 - 0.6 * std::clamp((d - 0.35 * w) / (w / 2 - 0.35 * w), 0.0, 1.0);
}

RecipientDot::RecipientDot(int index, bool isSelected, std::function<void()> onTap, QWidget* parent)
    : QAbstractButton(parent), m_index(index) {
    static const bool installed = [] {
        QAccessible::installFactory(recipientDotFactory);
        return true;
    }();
    (void)installed;
    setObjectName(QStringLiteral("recipient_dot_%1").arg(index));
    setCheckable(true);
    setChecked(isSelected);
    setFixedSize(kDot, kDot);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    trackKeyboardFocus(this);
    setAccessibleName(S::current().recipient_number(QString::number(index + 1)));
    m_selection = isSelected ? 1 : 0;
    m_slideIn = new QVariantAnimation(this);
    m_slideIn->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_slideIn, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_slide = v.toDouble();
        update();
    });
    m_fade = new QVariantAnimation(this);
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_selection = v.toDouble();
        update();
    });
    connect(this, &QAbstractButton::toggled, this, [this](bool on) {
        m_fade->stop();
        const int ms = animationMs(kAnimationMs);
        if (ms == 0 || !isVisible()) {
            m_selection = on ? 1 : 0;
            update();
            return;
        }
        m_fade->setDuration(ms);
        m_fade->setStartValue(m_selection);
        m_fade->setEndValue(on ? 1.0 : 0.0);
        m_fade->start();
    });
    // The selection belongs to the caller: a tap asks, it does not toggle.
    connect(this, &QAbstractButton::clicked, this, [this, onTap = std::move(onTap)] {
        setChecked(!isChecked());
        if (onTap)
            onTap();
    });
}

void RecipientDot::setScale(double scale) {
    if (scale == m_scale)
        return;
    const bool wasDrawn = m_scale > 0;
    m_scale = scale;
    update();
    if (wasDrawn != (scale > 0) && QAccessible::isActive()) {
        QAccessible::State changed;
        changed.invisible = true;
        QAccessibleStateChangeEvent event(this, changed);
        QAccessible::updateAccessibility(&event);
    }
}

void RecipientDot::showEvent(QShowEvent* event) {
    QAbstractButton::showEvent(event);
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    const int ms = animationMs(kAnimationMs);
    if (ms == 0)
        return;
    // After its first frame the dot rises from a dot's height below to its place.
    m_slide = kDot;
    m_slideIn->setDuration(ms);
    m_slideIn->setStartValue(double(kDot));
    m_slideIn->setEndValue(0.0);
    QTimer::singleShot(0, m_slideIn, [this] { m_slideIn->start(); });
}

namespace {

QColor mix(const QColor& from, const QColor& to, double t) {
    return QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * t),
                            float(from.greenF() + (to.greenF() - from.greenF()) * t),
                            float(from.blueF() + (to.blueF() - from.blueF()) * t),
                            float(from.alphaF() + (to.alphaF() - from.alphaF()) * t));
}

} // namespace

void RecipientDot::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(0, m_slide);
    const double side = kDot * std::max(0.0, m_scale);
    const QRectF circle(QPointF((width() - side) / 2, (height() - side) / 2), QSizeF(side, side));
    const double t = std::clamp(m_selection, 0.0, 1.0);
    p.setPen(Qt::NoPen);
    p.setBrush(mix(themeColor(ColorRole::surfaceContainer), themeColor(ColorRole::primary), t));
    p.drawEllipse(circle);
    if (hasKeyboardFocus(this)) {
        p.setPen(QPen(themeColor(ColorRole::onSurface), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(circle.adjusted(1, 1, -1, -1));
    }
    p.setOpacity(std::clamp(m_scale, 0.0, 1.0));
    p.setPen(mix(themeColor(ColorRole::onSurface), themeColor(ColorRole::onPrimary), t));
    p.setFont(kitFont(15 * std::max(0.4, m_scale), QFont::DemiBold));
    p.drawText(circle, Qt::AlignCenter, QString::number(m_index + 1));
}

RecipientDotRow::RecipientDotRow(int count, int selectedIndex, std::function<void(int)> onSelect,
                                 QWidget* parent)
    : QWidget(parent), m_count(count), m_selectedIndex(selectedIndex), m_onSelect(std::move(onSelect)) {
    setObjectName(QStringLiteral("recipient_dot_row"));
    setFixedHeight(kDot);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("recipient_dot_row_scroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setStyleSheet(QStringLiteral("background: transparent;"));
    m_content = new QWidget;
    m_scroll->setWidget(m_content);
    m_scroll->setWidgetResizable(false);
    connect(m_scroll->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { updateFactors(); });
    rebuild();
}

void RecipientDotRow::setValues(int count, int selectedIndex) {
    const bool grew = count != m_count;
    m_count = count;
    m_selectedIndex = selectedIndex;
    rebuild();
    if (grew) {
        // After the new dots are placed, the row runs to its end, where an added recipient appears.
        QTimer::singleShot(0, this, [this] { animateTo(m_scroll->horizontalScrollBar()->maximum(), 500); });
    }
}

// Dots that stay keep their state: only an added dot slides in, and a new selection cross-fades.
void RecipientDotRow::rebuild() {
    const int count = std::max(0, m_count);
    while (m_dots.size() > std::size_t(count)) {
        m_dots.back()->hide();
        m_dots.back()->deleteLater();
        m_dots.pop_back();
    }
    for (int i = 0; i < count; ++i) {
        if (std::size_t(i) < m_dots.size()) {
            m_dots[std::size_t(i)]->setChecked(i == m_selectedIndex);
            continue;
        }
        auto* dot = new RecipientDot(
            i, i == m_selectedIndex, [this, i] { tap(i); }, m_content);
        dot->show();
        m_dots.push_back(dot);
    }
    // Before the first layout the last dot is not drawn yet.
    if (!m_dots.empty())
        m_dots.back()->setScale(0);
    layOut();
}

void RecipientDotRow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layOut();
}

void RecipientDotRow::layOut() {
    const int w = width();
    m_scroll->setGeometry(rect());
    const bool overflowing = recipientDotsOverflow(w, m_count);
    const int pad = overflowing ? static_cast<int>(std::lround(kPad * w)) : 0;
    const int dotsWidth = kSlot * m_count;
    const int contentWidth = std::max(w, dotsWidth + 2 * pad);
    m_content->resize(contentWidth, kDot);
    // A row that fits is centred; one that overflows starts after its padding.
    const int start = overflowing ? pad : (contentWidth - dotsWidth) / 2;
    for (int i = 0; i < m_count; ++i)
        m_dots[static_cast<std::size_t>(i)]->move(start + i * kSlot + 4, 0);
    // A hidden area updates its range only when shown: the jump below needs the range now.
    m_scroll->horizontalScrollBar()->setRange(0, contentWidth - w);
    if (overflowing && !m_isOverflowing)
        m_scroll->horizontalScrollBar()->setValue(
            static_cast<int>(std::lround(kPad * kSlot * m_count - 10.8)));
    m_isOverflowing = overflowing;
    updateFactors();
}

void RecipientDotRow::updateFactors() {
    const int offset = m_scroll->horizontalScrollBar()->value();
    for (RecipientDot* dot : m_dots)
        dot->setScale(recipientDotFactor(dot->x() - offset, width(), m_isOverflowing));
}

void RecipientDotRow::animateTo(int offset, int ms) {
    QScrollBar* bar = m_scroll->horizontalScrollBar();
    const int duration = animationMs(ms);
    if (duration <= 0) {
        bar->setValue(offset);
        return;
    }
    auto* animation = new QPropertyAnimation(bar, "value", this);
    animation->setDuration(duration);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    animation->setEndValue(offset);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void RecipientDotRow::tap(int index) {
    const RecipientDot* dot = m_dots.at(static_cast<std::size_t>(index));
    if (dot->scale() != 1)
        animateTo(kDot * index, 300);
    if (m_onSelect)
        m_onSelect(index);
}

} // namespace qv::newui
