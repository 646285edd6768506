#include "ui/classic/kit/info_boxes.h"

#include "l10n/texts.h"
#include "ui/classic/kit/theme_provider.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace qv::kit {

namespace {

// A label whose colour and weight are worked out again whenever the theme changes.
class ThemedLabel : public QLabel {
public:
    ThemedLabel(const QString& text, TextSlot slot, int weight, std::function<QColor()> color,
                QWidget* parent)
        : QLabel(text, parent), m_weight(weight), m_color(std::move(color)) {
        setProperty("textStyle", textSlotName(slot));
        setWordWrap(true);
        restyle();
    }

protected:
    void changeEvent(QEvent* event) override {
        if (event->type() == QEvent::StyleChange)
            restyle();
        QLabel::changeEvent(event);
    }

private:
    void restyle() {
        const QString css =
            QStringLiteral("font-weight: %1; color: %2;").arg(m_weight).arg(cssColor(m_color()));
        if (styleSheet() != css)
            setStyleSheet(css);
    }

    int m_weight;
    std::function<QColor()> m_color;
};

// A value that may be one long word (a key, an extended public key): it breaks anywhere to stay inside
// its box, however narrow, instead of widening the box past the window.
class BreakAnywhereLabel : public ThemedLabel {
public:
    using ThemedLabel::ThemedLabel;

    QSize minimumSizeHint() const override {
        const QFontMetrics metrics(font());
        return {metrics.averageCharWidth() * 4, metrics.height()};
    }
    QSize sizeHint() const override {
        const int width = fontMetrics().horizontalAdvance(text()) + 1;
        return {width, heightForWidth(width)};
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        return fontMetrics().boundingRect(QRect(0, 0, std::max(1, width), 1 << 20), kFlags, text()).height();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        style()->drawItemText(&p, contentsRect(), kFlags, palette(), isEnabled(), text(), foregroundRole());
    }

private:
    static constexpr int kFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWrapAnywhere;
};

// A rounded warning triangle with an exclamation mark.
class WarningIcon : public QWidget {
public:
    WarningIcon(int size, std::function<QColor()> color, QWidget* parent)
        : QWidget(parent), m_color(std::move(color)) {
        setObjectName(QStringLiteral("warning_box_icon"));
        setFixedSize(size, size);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal s = width();
        const QColor color = m_color();
        QPainterPath triangle;
        triangle.moveTo(s * 0.5, s * 0.12);
        triangle.lineTo(s * 0.93, s * 0.86);
        triangle.lineTo(s * 0.07, s * 0.86);
        triangle.closeSubpath();
        p.setPen(QPen(color, s * 0.08, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(triangle);
        p.drawLine(QPointF(s * 0.5, s * 0.38), QPointF(s * 0.5, s * 0.6));
        p.drawPoint(QPointF(s * 0.5, s * 0.73));
    }

private:
    std::function<QColor()> m_color;
};

// The copy icon: two overlapping rounded squares.
class CopyButton : public QPushButton {
public:
    explicit CopyButton(QWidget* parent) : QPushButton(parent) {
        setObjectName(QStringLiteral("text_info_box_copy"));
        setFixedSize(13, 13);
        setFlat(true);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(S::current().copy());
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(ThemeX::color(ColorRole::onSurface), 1.2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(3.5, 0.6, 8.9, 8.9), 1.5, 1.5);
        p.drawRoundedRect(QRectF(0.6, 3.5, 8.9, 8.9), 1.5, 1.5);
    }
};

} // namespace

WarningBox::WarningBox(const QString& content, bool showBorder, bool showIcon, WarningBoxOptions options,
                       QWidget* parent)
    : QWidget(parent), m_showBorder(showBorder), m_options(options) {
    setObjectName(QStringLiteral("warning_box"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(m_options.padding);
    row->setSpacing(m_options.spacing);
    if (showIcon)
        row->addWidget(new WarningIcon(
            m_options.iconSize, [this] { return textColor(); }, this));
    m_label = new ThemedLabel(
        content, TextSlot::bodySmall, m_options.fontWeight, [this] { return textColor(); }, this);
    m_label->setObjectName(QStringLiteral("warning_box_content"));
    m_label->setAlignment(m_options.textAlign);
    row->addWidget(m_label, 1);
}

QColor WarningBox::textColor() const {
    return m_options.textColor.value_or(ThemeX::color(ColorRole::onSurface));
}

void WarningBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal inset = m_showBorder ? 1 : 0;
    QPainterPath panel;
    panel.addRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), 12, 12);
    p.fillPath(panel, ThemeX::color(ColorRole::warningContainerColor));
    if (m_showBorder)
        p.strokePath(panel, QPen(ThemeX::color(ColorRole::warningOutlineColor), 2));
}

TextInfoBox::TextInfoBox(const QString& title, const QString& value, std::function<void(QWidget*)> onCopy,
                         QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("text_info_box"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(4);
    auto* row = new QHBoxLayout();
    row->setContentsMargins(0, 0, 0, 0);
    auto* titleLabel = new ThemedLabel(
        title, TextSlot::bodyMedium, 500,
        [] {
            QColor c = ThemeX::color(ColorRole::onSurface);
            c.setAlphaF(0.5);
            return c;
        },
        this);
    titleLabel->setObjectName(QStringLiteral("text_info_box_title"));
    auto* copy = new CopyButton(this);
    connect(copy, &QPushButton::clicked, this, [this, onCopy = std::move(onCopy)] {
        if (onCopy)
            onCopy(this);
    });
    row->addWidget(titleLabel, 1);
    row->addWidget(copy, 0, Qt::AlignVCenter);
    column->addLayout(row);
    auto* valueLabel = new BreakAnywhereLabel(
        value, TextSlot::bodyMedium, 500, [] { return ThemeX::color(ColorRole::onSurface); }, this);
    valueLabel->setObjectName(QStringLiteral("text_info_box_value"));
    column->addWidget(valueLabel);
}

void TextInfoBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath panel;
    panel.addRoundedRect(QRectF(rect()), 18, 18);
    p.fillPath(panel, ThemeX::color(ColorRole::surfaceContainer));
}

} // namespace qv::kit
