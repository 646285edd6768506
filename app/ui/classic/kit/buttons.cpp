#include "ui/classic/kit/buttons.h"

#include "l10n/texts.h"
#include "ui/classic/kit/desktop_conventions.h"
#include "ui/classic/kit/theme_provider.h"

#include <QAccessible>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QTimer>

#include <algorithm>

namespace qv::kit {

namespace {

void repolish(QWidget* w) {
    w->style()->unpolish(w);
    w->style()->polish(w);
    w->update();
}

QColor halfIf(QColor c, bool half, qreal factor = 0.5) {
    if (half)
        c.setAlphaF(c.alphaF() * factor);
    return c;
}

} // namespace

PrimaryButton::PrimaryButton(const QString& text, ColorRole background, ColorRole foreground, QWidget* parent)
    : QPushButton(text, parent) {
    setColors(background, foreground);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setMaximumWidth(400);
    setFixedHeight(52);
    setCursor(Qt::PointingHandCursor);
    connect(this, &QPushButton::clicked, this, [this] { onClicked(); });
}

void PrimaryButton::setColors(ColorRole background, ColorRole foreground) {
    setProperty("backgroundRole", colorRoleName(background));
    setProperty("foregroundRole", colorRoleName(foreground));
    setFocusFrame(this, background, {kRadius, false});
    repolish(this);
}

void PrimaryButton::setDisabledState(bool disabled) {
    m_disabled = disabled;
    setEnabled(!disabled);
}

void PrimaryButton::onClicked() {
    if (!m_disabled && m_action)
        m_action();
}

LoadingPrimaryButton::LoadingPrimaryButton(const QString& text, ColorRole background, ColorRole foreground,
                                           QWidget* parent)
    : PrimaryButton(text, background, foreground, parent), m_text(text), m_spin(new QTimer(this)) {
    m_spin->setInterval(80);
    connect(m_spin, &QTimer::timeout, this, [this] {
        m_angle = (m_angle + 30) % 360;
        update();
    });
}

void LoadingPrimaryButton::setLoading(bool loading) {
    if (loading == m_loading)
        return;
    m_loading = loading;
    refresh();
}

void LoadingPrimaryButton::setLabel(const QString& text) {
    if (text == m_text)
        return;
    m_text = text;
    refresh();
}

void LoadingPrimaryButton::changeEvent(QEvent* event) {
    // Only what the button says of itself: its label is the page's to set again.
    if (event->type() == QEvent::LanguageChange)
        setAccessibleDescription(m_loading ? S::current().loading() : QString());
    PrimaryButton::changeEvent(event);
}

void LoadingPrimaryButton::refresh() {
    setProperty("loading", m_loading);
    // Not enabled while loading or disabled: presses are ignored and accessibility reports it so.
    setEnabled(!m_loading && !m_disabled);
    setText(m_loading ? QString() : m_text);
    setAccessibleName(m_text);
    setAccessibleDescription(m_loading ? S::current().loading() : QString());
    if (m_loading)
        m_spin->start();
    else
        m_spin->stop();
    repolish(this);
}

void LoadingPrimaryButton::onClicked() {
    if (m_loading || m_disabled)
        return;
    if (QWidget* focused = QApplication::focusWidget())
        focused->clearFocus();
    if (m_action)
        m_action();
}

void LoadingPrimaryButton::paintEvent(QPaintEvent* event) {
    PrimaryButton::paintEvent(event);
    if (!m_loading)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor color = palette().color(QPalette::Active, QPalette::ButtonText);
    const QPointF centre = rect().center();
    // Twelve spokes fading around the centre, turned by the timer.
    for (int i = 0; i < 12; ++i) {
        QColor c = color;
        c.setAlphaF(0.15 + 0.85 * (i / 11.0));
        p.save();
        p.translate(centre);
        p.rotate(m_angle + i * 30);
        p.setPen(QPen(c, 2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(0, -5), QPointF(0, -9));
        p.restore();
    }
}

PrimaryImageButton::PrimaryImageButton(QWidget* image, const QString& text, ColorRole background,
                                       ColorRole foreground, QWidget* parent)
    : PrimaryButton(QString(), background, foreground, parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(15);
    row->addStretch();
    image->setParent(this);
    image->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(image);
    auto* label = new QLabel(text, this);
    label->setObjectName(QStringLiteral("primary_image_button_text"));
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->setProperty("foregroundRole", colorRoleName(foreground));
    label->setProperty("textSize", QStringLiteral("15"));
    label->setProperty("textWeight", QStringLiteral("600"));
    row->addWidget(label);
    row->addStretch();
    m_label = label;
    setAccessibleName(text);
}

void PrimaryImageButton::setLabel(const QString& text) {
    m_label->setText(text);
    setAccessibleName(text);
}

RoundedIconButton::RoundedIconButton(const QIcon& icon, std::function<void()> action, QWidget* parent)
    : QPushButton(parent) {
    setFixedSize(30, 30);
    setIcon(icon);
    setIconSize(QSize(14, 14));
    setCursor(Qt::PointingHandCursor);
    setProperty("backgroundRole", colorRoleName(ColorRole::surfaceContainerHighest));
    setProperty("foregroundRole", colorRoleName(ColorRole::onSurface));
    setFocusFrame(this, ColorRole::surfaceContainerHighest, {8, false});
    connect(this, &QPushButton::clicked, this, [action = std::move(action)] {
        if (action)
            action();
    });
}

// The draggable knob; it forwards drags to the slide button, which owns the offset.
class SlideKnob : public QWidget {
public:
    explicit SlideKnob(StandardSlideButton* owner) : QWidget(owner), m_owner(owner) {
        setObjectName(QStringLiteral("standard_slide_button_widget_slider_key"));
        setFixedSize(StandardSlideButton::kKnobWidth, 40);
        auto* container = new QWidget(this);
        container->setObjectName(QStringLiteral("standard_slide_button_widget_slider_container_key"));
        container->setGeometry(rect());
        container->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* icon = new QWidget(container);
        icon->setObjectName(QStringLiteral("standard_slide_button_widget_slider_icon_key"));
        icon->setGeometry(11, 10, 20, 20);
        icon->setAttribute(Qt::WA_TransparentForMouseEvents);
        setCursor(Qt::OpenHandCursor);
    }

    QColor knobColor;
    QColor arrowColor;

protected:
    void enterEvent(QEnterEvent*) override { setState(Interaction::hovered); }
    void leaveEvent(QEvent*) override { setState(Interaction::normal); }

    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(
            ThemeDefinition::interactionColor(knobColor, ThemeX::color(ColorRole::onSurface), m_state));
        p.drawRoundedRect(rect(), 10, 10);
        // Forward arrow.
        QPainterPath arrow;
        const QPointF c = rect().center();
        arrow.moveTo(c.x() - 7, c.y());
        arrow.lineTo(c.x() + 7, c.y());
        arrow.moveTo(c.x() + 1, c.y() - 6);
        arrow.lineTo(c.x() + 7, c.y());
        arrow.lineTo(c.x() + 1, c.y() + 6);
        p.setPen(QPen(arrowColor, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(arrow);
    }
    void mousePressEvent(QMouseEvent* e) override {
        m_lastX = e->globalPosition().x();
        setState(Interaction::pressed);
        e->accept();
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        if (!(e->buttons() & Qt::LeftButton))
            return;
        const qreal x = e->globalPosition().x();
        m_owner->dragBy(x - m_lastX);
        m_lastX = x;
    }
    void mouseReleaseEvent(QMouseEvent*) override {
        setState(underMouse() ? Interaction::hovered : Interaction::normal);
        m_owner->endDrag();
    }

private:
    void setState(Interaction state) {
        m_state = state;
        update();
    }

    StandardSlideButton* m_owner;
    qreal m_lastX = 0;
    Interaction m_state = Interaction::normal;
};

KeyboardDoneButton::KeyboardDoneButton(QWidget* parent) : QPushButton(S::current().done(), parent) {
    setObjectName(QStringLiteral("keyboard_done_button"));
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    // Pressing it must not take the focus itself: it ends the editing of the field that has it.
    setFocusPolicy(Qt::NoFocus);
    const TextStyle style = ThemeX::current().textStyle(TextSlot::bodyMedium).withWeight(700);
    setStyleSheet(QStringLiteral("QPushButton { %1 color: %2; background: transparent; border: none; "
                                 "padding: 8px 24px 8px 0px; }")
                      .arg(style.css(), cssColor(ThemeX::color(ColorRole::primary))));
    connect(this, &QPushButton::clicked, this, [] {
        if (QWidget* focused = QApplication::focusWidget())
            focused->clearFocus();
    });
}

namespace {
bool g_accessibleNavigation = false;
}

void StandardSlideButton::setAccessibleNavigation(bool on) {
    g_accessibleNavigation = on;
}
bool StandardSlideButton::accessibleNavigation() {
    return g_accessibleNavigation;
}

StandardSlideButton::StandardSlideButton(const QString& text, const QString& accessibleModeText,
                                         std::function<void()> onComplete, QWidget* parent)
    : QWidget(parent), m_text(text), m_onComplete(std::move(onComplete)), m_knob(new SlideKnob(this)),
      m_accessibleButton(
          new PrimaryButton(accessibleModeText, ColorRole::primary, ColorRole::onPrimary, this)) {
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setProperty("textStyle", textSlotName(TextSlot::bodyMedium));
    m_accessibleButton->setAction([this] {
        if (!m_disabled && m_onComplete)
            m_onComplete();
    });
    updateMode();
}

void StandardSlideButton::setTrackRole(std::optional<ColorRole> role) {
    m_trackRole = role;
    update();
}

void StandardSlideButton::setKnobRole(std::optional<ColorRole> role) {
    m_knobRole = role;
    update();
}

void StandardSlideButton::setDisabledState(bool disabled) {
    m_disabled = disabled;
    m_accessibleButton->setDisabledState(disabled);
    update();
}

void StandardSlideButton::setText(const QString& text) {
    m_text = text;
    update();
}

qreal StandardSlideButton::maxOffset() const {
    const qreal slider = width() - 2 * kInset;
    return std::max<qreal>(0, slider - kKnobWidth);
}

void StandardSlideButton::dragBy(qreal dx) {
    if (m_disabled)
        return;
    m_offset = std::clamp<qreal>(m_offset + dx, 0, maxOffset());
    placeKnob();
}

void StandardSlideButton::endDrag() {
    if (m_disabled)
        return;
    if (m_offset >= maxOffset() - kCompleteSlack) {
        // The knob stays at the end; the owner closes or replaces the control.
        if (m_onComplete)
            m_onComplete();
        return;
    }
    m_offset = 0;
    placeKnob();
}

void StandardSlideButton::placeKnob() {
    m_knob->move(static_cast<int>(m_offset) + kInset, (height() - m_knob->height()) / 2);
    update();
}

void StandardSlideButton::updateMode() {
    const bool plain = g_accessibleNavigation;
    m_accessibleButton->setVisible(plain);
    m_knob->setVisible(!plain);
    m_accessibleButton->setGeometry(rect());
}

void StandardSlideButton::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_offset = std::min(m_offset, maxOffset());
    m_accessibleButton->setGeometry(rect());
    placeKnob();
}

bool StandardSlideButton::event(QEvent* event) {
    if (event->type() == QEvent::Show || event->type() == QEvent::Polish)
        updateMode();
    return QWidget::event(event);
}

void StandardSlideButton::paintEvent(QPaintEvent*) {
    m_knob->knobColor = ThemeX::color(m_knobRole.value_or(ColorRole::surface));
    m_knob->arrowColor = halfIf(ThemeX::color(ColorRole::onSurface), m_disabled, 0.2);
    m_knob->update();
    if (g_accessibleNavigation)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QColor base = ThemeX::color(m_trackRole.value_or(ColorRole::backgroundGradientColor));
    p.setBrush(halfIf(base, m_disabled));
    p.drawRoundedRect(rect(), 10, 10);
    QFont f = font();
    f.setPixelSize(16);
    f.setWeight(QFont::DemiBold);
    p.setFont(f);
    p.setPen(ThemeX::color(ColorRole::onSurface));
    p.drawText(rect(), Qt::AlignCenter, m_text);
}

} // namespace qv::kit
