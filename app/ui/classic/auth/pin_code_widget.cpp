#include "ui/classic/auth/pin_code_widget.h"

#include "ui/classic/auth/page_navigation.h"
#include "ui/classic/kit/desktop_conventions.h"
#include "ui/classic/kit/theme_definitions.h"
#include "ui/classic/kit/theme_provider.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace qv {

namespace {

QString switcherText(int length) {
    return QStringLiteral("Switch to %1-digit PIN").arg(length == 4 ? 6 : 4);
}

} // namespace

QString PinCodeWidget::digitKey(int digit) {
    return QStringLiteral("pin_code_button_%1_key").arg(digit);
}

PinCodeWidget::PinCodeWidget(FullPinCallback onFullPin, ChangedPinCallback onChangedPin, int initialPinLength,
                             bool hasLengthSwitcher, ChangedLengthCallback onChangedPinLength,
                             QWidget* parent)
    : QWidget(parent), m_onFullPin(std::move(onFullPin)), m_onChangedPin(std::move(onChangedPin)),
      m_onChangedPinLength(std::move(onChangedPinLength)), m_initialPinLength(initialPinLength),
      m_pinLength(initialPinLength) {
    setObjectName(QStringLiteral("pin_code_widget"));
    setFocusPolicy(Qt::StrongFocus);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(44, 0, 44, 60);
    column->setSpacing(0);

    m_title = new QLabel(defaultTitle(), this);
    m_title->setObjectName(QStringLiteral("pin_code_title"));
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setProperty("textStyle", kit::textSlotName(kit::TextSlot::titleMedium));
    m_title->setProperty("textSize", QStringLiteral("20"));
    m_title->setProperty("textWeight", QStringLiteral("500"));

    m_dots = new PinCodeDots(this);
    m_dots->setObjectName(QStringLiteral("pin_code_dots"));

    column->addStretch(2);
    column->addWidget(m_title);
    column->addStretch(2);
    column->addWidget(m_dots, 0, Qt::AlignHCenter);
    column->addStretch(3);
    if (hasLengthSwitcher) {
        m_switcher = new QPushButton(switcherText(m_pinLength), this);
        m_switcher->setObjectName(QStringLiteral("pin_code_length_switcher"));
        m_switcher->setFlat(true);
        m_switcher->setCursor(Qt::PointingHandCursor);
        kit::setFocusFrame(m_switcher, kit::ColorRole::surface);
        m_switcher->setProperty("foregroundRole", kit::colorRoleName(kit::ColorRole::primary));
        connect(m_switcher, &QPushButton::clicked, this,
                [this] { changePinLength(m_pinLength == 4 ? 6 : 4); });
        column->addWidget(m_switcher, 0, Qt::AlignHCenter);
        column->addStretch(1);
    }

    auto* keypad = new QWidget(this);
    keypad->setObjectName(QStringLiteral("pin_code_keypad"));
    keypad->setMaximumWidth(400);
    keypad->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* grid = new QGridLayout(keypad);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(20); // 10 on each side of every cell
    grid->setVerticalSpacing(12);
    for (int cell = 0; cell < 12; ++cell) {
        const int row = cell / 3;
        const int col = cell % 3;
        if (cell == 9)
            continue; // the empty cell
        QPushButton* button = nullptr;
        if (cell == 11) {
            button = new PinKeyButton(QStringLiteral("⌫"), keypad);
            button->setObjectName(QStringLiteral("pin_code_delete_button"));
            button->setAccessibleName(S::current().delete_());
            connect(button, &QPushButton::clicked, this, &PinCodeWidget::removeDigit);
        } else {
            const int digit = cell == 10 ? 0 : cell + 1;
            button = new PinKeyButton(QString::number(digit), keypad);
            button->setObjectName(digitKey(digit));
            connect(button, &QPushButton::clicked, this, [this, digit] { addDigit(digit); });
        }
        grid->addWidget(button, row, col);
    }
    column->addWidget(keypad, 24, Qt::AlignHCenter);
    keypad->setMinimumWidth(240);
    refresh();
}

QString PinCodeWidget::title() const {
    return m_title->text();
}

void PinCodeWidget::setTitle(const QString& title) {
    m_showsDefaultTitle = title == defaultTitle();
    m_title->setText(title);
}

void PinCodeWidget::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange && m_showsDefaultTitle)
        m_title->setText(defaultTitle());
    QWidget::changeEvent(event);
}

void PinCodeWidget::addDigit(int digit) {
    if (m_pin.size() >= m_pinLength)
        return;
    m_pin += QString::number(digit);
    refresh();
    // The callbacks may reset or delete this widget: read nothing of it afterwards.
    const QString entry = m_pin;
    const bool full = entry.size() == m_pinLength;
    if (m_onChangedPin)
        m_onChangedPin(entry);
    if (full && m_onFullPin)
        m_onFullPin(entry, *this);
}

void PinCodeWidget::removeDigit() {
    if (m_pin.isEmpty())
        return;
    m_pin.chop(1);
    refresh();
}

void PinCodeWidget::clear() {
    m_pin.clear();
    refresh();
}

void PinCodeWidget::reset() {
    m_pin.clear();
    m_pinLength = m_initialPinLength;
    m_showsDefaultTitle = true;
    m_title->setText(defaultTitle());
    refresh();
    // Hosts reset the keypad after an alert, which took the keyboard away.
    if (isVisible())
        setFocus(Qt::OtherFocusReason);
}

void PinCodeWidget::changePinLength(int length) {
    m_pinLength = length;
    m_pin.clear();
    refresh();
    if (m_onChangedPinLength)
        m_onChangedPinLength(length);
}

void PinCodeWidget::close() {
    popPageOf(this);
}

void PinCodeWidget::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Backspace) {
        removeDigit();
        return;
    }
    bool isNumber = false;
    const int value = event->text().toInt(&isNumber);
    if (isNumber && value >= 0 && value <= 9) {
        addDigit(value);
        return;
    }
    QWidget::keyPressEvent(event);
}

void PinCodeWidget::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_focusRequested)
        return;
    m_focusRequested = true;
    // After the first frame, so that the page around it is in place.
    QTimer::singleShot(0, this, [this] { setFocus(Qt::OtherFocusReason); });
}

void PinCodeWidget::refresh() {
    m_dots->set(m_pinLength, static_cast<int>(m_pin.size()));
    if (m_switcher)
        m_switcher->setText(switcherText(m_pinLength));
}

PinKeyButton::PinKeyButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {
    setCursor(Qt::PointingHandCursor);
    kit::setFocusFrame(this, kit::ColorRole::surfaceContainer, {0, true});
    setMinimumSize(56, 56);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void PinKeyButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int side = std::min(width(), height()) - 2;
    const QRectF circle((width() - side) / 2.0, (height() - side) / 2.0, side, side);
    const QColor fill =
        kit::ThemeX::current().interactionColor(kit::ColorRole::surfaceContainer, kit::interactionOf(this));
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawEllipse(circle);
    QFont f = font();
    f.setPixelSize(std::max(14, side / 3));
    f.setWeight(QFont::Medium);
    p.setFont(f);
    p.setPen(kit::ThemeX::color(kit::ColorRole::onSurface));
    p.drawText(circle, Qt::AlignCenter, text());
}

PinCodeDots::PinCodeDots(QWidget* parent) : QWidget(parent) {
    setFixedSize(180, 10);
}

void PinCodeDots::set(int total, int filled) {
    m_total = total;
    m_filled = filled;
    update();
}

void PinCodeDots::paintEvent(QPaintEvent*) {
    if (m_total <= 0)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QColor primary = kit::ThemeX::color(kit::ColorRole::primary);
    QColor faded = primary;
    faded.setAlphaF(0.25);
    // The free space spread evenly between the dots.
    const qreal gap = m_total > 1 ? (width() - 10.0 * m_total) / (m_total - 1) : 0;
    for (int i = 0; i < m_total; ++i) {
        const qreal x = m_total > 1 ? i * (10.0 + gap) : (width() - 10.0) / 2;
        p.setBrush(i < m_filled ? primary : faded);
        p.drawEllipse(QRectF(x, 0, 10, 10));
    }
}

} // namespace qv
