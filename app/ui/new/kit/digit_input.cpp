#include "ui/new/kit/digit_input.h"

#include "ui/new/kit/kit_style.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QInputMethod>
#include <QKeyEvent>
#include <QPainterPath>
#include <QRegularExpression>

namespace qv::newui {

void DigitInputController::setText(const QString& text) {
    m_text = text;
    // A listener may remove itself while it is told.
    const auto listeners = m_listeners;
    for (const auto& [id, listener] : listeners) {
        if (m_listeners.count(id))
            listener();
    }
}

int DigitInputController::addListener(std::function<void()> listener) {
    const int id = m_nextId++;
    m_listeners.emplace(id, std::move(listener));
    return id;
}

void DigitInputController::removeListener(int id) {
    m_listeners.erase(id);
}

DigitInputPill::DigitInputPill(QWidget* parent) : QWidget(parent) {
    setFixedSize(kWidth, kHeight);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void DigitInputPill::setDigit(const QString& digit, bool active) {
    m_digit = digit;
    m_active = active;
    update();
}

void DigitInputPill::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 16, 16);
    p.fillPath(shape, roleOrSurface(kit::ColorRole::surfaceContainerHigh));
    if (m_active) {
        p.setPen(QPen(themeColor(kit::ColorRole::primary), 2));
        p.drawPath(shape);
    }
    p.setPen(themeColor(kit::ColorRole::onSurface));
    p.setFont(kitFont(40, 400));
    p.drawText(rect(), Qt::AlignCenter, m_digit.isEmpty() ? QStringLiteral(" ") : m_digit);
}

DigitInput::DigitInput(DigitInputController& controller, QWidget* parent)
    : QWidget(parent), m_controller(controller) {
    setObjectName(QStringLiteral("digit_input"));
    setAttribute(Qt::WA_InputMethodEnabled);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::IBeamCursor);
    setAccessibleName(tr("Code"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (int i = 0; i < kDigits; ++i) {
        auto* pill = new DigitInputPill(this);
        pill->setObjectName(QStringLiteral("digit_input_pill_%1").arg(i));
        m_pills[static_cast<std::size_t>(i)] = pill;
        row->addWidget(pill);
        // Two groups of three, the gap between them wider.
        if (i + 1 < kDigits)
            row->addSpacing((i + 1) % 3 == 0 ? 16 : 4);
    }
    setFixedHeight(DigitInputPill::kHeight);
    m_listener = m_controller.addListener([this] { rebuild(); });
    rebuild();
}

DigitInput::~DigitInput() {
    m_controller.removeListener(m_listener);
}

void DigitInput::rebuild() {
    const QString& text = m_controller.text();
    for (int i = 0; i < kDigits; ++i)
        pill(i)->setDigit(i < text.size() ? QString(text[i]) : QString(), i == text.size());
    setAccessibleDescription(QString::number(text.size()) + QStringLiteral(" of 6"));
}

bool DigitInput::receiveEdit(const QString& text) {
    static const QRegularExpression sixDigits(QStringLiteral("^\\d{0,6}$"));
    // Only ASCII digits: \d would also take other scripts' digits.
    bool ascii = true;
    for (QChar c : text)
        ascii = ascii && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    if (ascii && sixDigits.match(text).hasMatch()) {
        m_controller.setText(text);
        return true;
    }
    // Refused: the input method is told the kept text again, so its view reverts.
    if (QInputMethod* im = QGuiApplication::inputMethod(); im && hasFocus())
        im->update(Qt::ImQueryAll);
    return false;
}

void DigitInput::openKeyboard() {
    setFocus(Qt::OtherFocusReason);
    if (QInputMethod* im = QGuiApplication::inputMethod()) {
        im->update(Qt::ImQueryAll);
        im->show();
    }
}

QVariant DigitInput::inputMethodQuery(Qt::InputMethodQuery query) const {
    switch (query) {
    case Qt::ImEnabled:
        return true;
    case Qt::ImHints:
        return int(Qt::ImhDigitsOnly | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    case Qt::ImSurroundingText:
    case Qt::ImTextBeforeCursor:
        return m_controller.text();
    case Qt::ImTextAfterCursor:
    case Qt::ImCurrentSelection:
        return QString();
    case Qt::ImCursorPosition:
    case Qt::ImAnchorPosition:
        return int(m_controller.text().size());
    case Qt::ImMaximumTextLength:
        return kDigits;
    default:
        return QWidget::inputMethodQuery(query);
    }
}

void DigitInput::keyPressEvent(QKeyEvent* event) {
    const QString& text = m_controller.text();
    if (event->matches(QKeySequence::Paste)) {
        receiveEdit(text + QApplication::clipboard()->text());
        return;
    }
    if (event->key() == Qt::Key_Backspace) {
        if (!text.isEmpty())
            receiveEdit(text.left(text.size() - 1));
        return;
    }
    if (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab || event->key() == Qt::Key_Escape ||
        event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->text().isEmpty() ||
        (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        QWidget::keyPressEvent(event);
        return;
    }
    receiveEdit(text + event->text());
}

void DigitInput::inputMethodEvent(QInputMethodEvent* event) {
    QString text = m_controller.text();
    const int start = std::clamp(int(text.size()) + event->replacementStart(), 0, int(text.size()));
    text.replace(start, std::max(0, event->replacementLength()), event->commitString());
    if (!event->commitString().isEmpty() || event->replacementLength() > 0)
        receiveEdit(text);
    event->accept();
}

void DigitInput::mousePressEvent(QMouseEvent* event) {
    openKeyboard();
    event->accept();
}

void DigitInput::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!m_opened) {
        m_opened = true;
        openKeyboard();
    }
}

} // namespace qv::newui
