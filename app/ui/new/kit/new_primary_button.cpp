#include "ui/new/kit/new_primary_button.h"

#include "l10n/texts.h"
#include "ui/classic/kit/busy_spinner.h"
#include "ui/new/kit/kit_style.h"

#include <QPainter>
#include <QPainterPath>

namespace qv::newui {

namespace {
constexpr int kGap = 10;

// A fixed-size image (an asset icon) gives no size hint of its own.
QSize imageSize(const QWidget& image) {
    return image.sizeHint().isValid() ? image.sizeHint() : image.size();
}
} // namespace

NewPrimaryButton::NewPrimaryButton(const QString& text, QColor backgroundColor, QColor textColor,
                                   std::function<void()> onPressed, QWidget* parent)
    : QAbstractButton(parent), m_background(backgroundColor), m_textColor(textColor),
      m_onPressed(std::move(onPressed)) {
    setObjectName(QStringLiteral("new_primary_button"));
    setText(text);
    setAccessibleName(text);
    setFont(kitFont(14, 600));
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    trackKeyboardFocus(this);
    // A spinner of radius 10 in the caption's colour; it only turns while shown.
    m_spinner = new kit::BusySpinner(20, kit::ColorRole::onPrimary, this);
    m_spinner->setObjectName(QStringLiteral("new_primary_button_spinner"));
    m_spinner->hide();
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (!m_disabled && m_onPressed)
            m_onPressed();
    });
}

void NewPrimaryButton::setImage(QWidget* image) {
    delete m_image;
    m_image = image;
    if (m_image) {
        m_image->setParent(this);
        m_image->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_image->setVisible(!m_loading);
    }
    place();
}

void NewPrimaryButton::setLoading(bool loading) {
    m_loading = loading;
    m_spinner->setVisible(loading);
    if (m_image)
        m_image->setVisible(!loading);
    setAccessibleDescription(loading ? S::current().loading() : QString());
    update();
}

void NewPrimaryButton::setDisabledState(bool disabled) {
    m_disabled = disabled;
    setEnabled(!disabled);
    update();
}

void NewPrimaryButton::setColors(QColor backgroundColor, QColor textColor) {
    m_background = backgroundColor;
    m_textColor = textColor;
    update();
}

QColor NewPrimaryButton::paintedBackground() const {
    return m_disabled ? withAlpha(m_background, 128) : m_background;
}

QSize NewPrimaryButton::sizeHint() const {
    const int imageWidth = m_image ? imageSize(*m_image).width() + kGap : 0;
    return {std::max(120, fontMetrics().horizontalAdvance(text()) + imageWidth + 48), kHeight};
}

QSize NewPrimaryButton::minimumSizeHint() const {
    return {48, kHeight};
}

void NewPrimaryButton::resizeEvent(QResizeEvent* event) {
    QAbstractButton::resizeEvent(event);
    place();
}

void NewPrimaryButton::place() {
    m_spinner->move((width() - m_spinner->width()) / 2, (height() - m_spinner->height()) / 2);
    if (!m_image)
        return;
    const QSize image = imageSize(*m_image).boundedTo(QSize(height(), height()));
    const int textWidth = text().isEmpty() ? 0 : fontMetrics().horizontalAdvance(text()) + kGap;
    const int left = (width() - image.width() - textWidth) / 2;
    m_image->setGeometry(left, (height() - image.height()) / 2, image.width(), image.height());
}

void NewPrimaryButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    p.fillPath(shape, paintedBackground());
    if (isDown() && !m_disabled)
        p.fillPath(shape, withAlpha(m_textColor, 30));
    if (hasKeyboardFocus(this) && !m_disabled) {
        p.setPen(QPen(m_textColor, 2));
        p.drawRoundedRect(QRectF(rect()).adjusted(3, 3, -3, -3), kRadius - 3, kRadius - 3);
    }
    if (m_loading)
        return;
    QColor ink = m_textColor;
    if (m_disabled)
        ink = withAlpha(ink, 128);
    p.setPen(ink);
    p.setFont(font());
    QRect textBox = rect();
    if (m_image)
        textBox.setLeft(m_image->geometry().right() + 1 + kGap);
    p.drawText(textBox, (m_image ? Qt::AlignLeft : Qt::AlignHCenter) | Qt::AlignVCenter, text());
}

} // namespace qv::newui
