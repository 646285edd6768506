#include "ui/classic/kit/checkboxes.h"

#include "ui/classic/kit/theme_provider.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <algorithm>

namespace qv::kit {

namespace {

// A check mark that fills a square of `size` centred in `box`.
void drawCheckMark(QPainter& p, const QRectF& box, qreal size, const QColor& color) {
    const QRectF icon(box.center().x() - size / 2, box.center().y() - size / 2, size, size);
    const auto at = [&icon](qreal x, qreal y) {
        return QPointF(icon.left() + icon.width() * x / 24, icon.top() + icon.height() * y / 24);
    };
    QPainterPath mark;
    mark.moveTo(at(5, 12.5));
    mark.lineTo(at(9.5, 17));
    mark.lineTo(at(19, 7.5));
    p.setPen(QPen(color, size * 2.2 / 24, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(mark);
}

QColor withAlpha(QColor c, int alpha) {
    c.setAlpha(alpha);
    return c;
}

// The 24 by 24 box that a row paints; it leaves input to the row.
class CheckBoxSquare : public QWidget {
public:
    CheckBoxSquare(std::function<void(QPainter&, const QRectF&)> paint, QWidget* parent)
        : QWidget(parent), m_paint(std::move(paint)) {
        setObjectName(QStringLiteral("checkbox_box"));
        setFixedSize(24, 24);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        m_paint(p, QRectF(rect()));
    }

private:
    std::function<void(QPainter&, const QRectF&)> m_paint;
};

QLabel* caption(const QString& text, TextSlot slot, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("checkbox_caption"));
    label->setProperty("textStyle", textSlotName(slot));
    label->setWordWrap(true);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

// A checkable row: its box and caption 10 apart.
QHBoxLayout* setUpRow(QAbstractButton* row, const QString& name, bool value, const QString& text) {
    row->setObjectName(name);
    row->setCheckable(true);
    row->setChecked(value);
    row->setText(text);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    return layout;
}

} // namespace

StandardCheckbox::StandardCheckbox(bool value, const QString& text, std::function<void(bool)> onChanged,
                                   Options options, QWidget* parent)
    : QAbstractButton(parent), m_options(options) {
    QHBoxLayout* layout = setUpRow(this, QStringLiteral("standard_checkbox"), value, text);
    layout->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    m_box = new CheckBoxSquare(
        [this](QPainter& p, const QRectF& r) {
            const QRectF box = r.adjusted(1, 1, -1, -1);
            if (isChecked() && m_options.gradientBackground) {
                QLinearGradient fill(r.topLeft(), r.bottomRight());
                const QColor primary = ThemeX::color(ColorRole::primary);
                fill.setColorAt(0, primary);
                fill.setColorAt(1, withAlpha(primary, qRound(255 * 0.7)));
                QPainterPath path;
                path.addRoundedRect(r, 8, 8);
                p.fillPath(path, fill);
            } else {
                p.setPen(QPen(m_options.borderColor.value_or(ThemeX::color(ColorRole::outline)), 2));
                p.setBrush(Qt::NoBrush);
                p.drawRoundedRect(box, 7, 7);
            }
            if (isChecked())
                drawCheckMark(p, r, 20, m_options.checkColor.value_or(ThemeX::color(ColorRole::primary)));
        },
        this);
    layout->addWidget(m_box, 0, Qt::AlignTop);
    if (!text.isEmpty()) {
        QLabel* label = caption(text, TextSlot::bodyMedium, this);
        label->setProperty("textSize", QStringLiteral("16"));
        label->setProperty("textWeight", QStringLiteral("400"));
        if (m_options.captionColor)
            label->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(*m_options.captionColor)));
        else
            label->setProperty("foregroundRole", colorRoleName(ColorRole::onSurface));
        layout->addWidget(label, 1, Qt::AlignTop);
        m_caption = label;
    }
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    connect(this, &QAbstractButton::clicked, this, [this, onChanged = std::move(onChanged)] {
        if (onChanged)
            onChanged(!isChecked());
    });
}

QSize StandardCheckbox::sizeHint() const {
    QSize hint = QAbstractButton::sizeHint();
    if (!m_caption)
        return hint;
    // A wrapping label hints at a narrow, balanced width, which would wrap a short caption too.
    m_caption->ensurePolished();
    const int oneLine = m_caption->fontMetrics().horizontalAdvance(m_caption->text()) + 1;
    const int spacing = layout() ? layout()->spacing() : 0;
    hint.setWidth(std::max(hint.width(), m_box->minimumWidth() + spacing + oneLine));
    return hint;
}

void StandardCheckbox::setValue(bool value) {
    setChecked(value);
    m_box->update();
}

void StandardCheckbox::paintEvent(QPaintEvent*) {}

NewSimpleCheckbox::NewSimpleCheckbox(bool value, std::function<void(bool)> onChanged, QWidget* parent)
    : QAbstractButton(parent) {
    setObjectName(QStringLiteral("new_simple_checkbox"));
    setCheckable(true);
    setChecked(value);
    setFixedSize(24, 24);
    connect(this, &QAbstractButton::clicked, this, [this, onChanged = std::move(onChanged)] {
        if (onChanged)
            onChanged(!isChecked());
    });
}

void NewSimpleCheckbox::setValue(bool value) {
    setChecked(value);
    update();
}

void NewSimpleCheckbox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QRectF r(rect());
    if (isChecked()) {
        p.setBrush(ThemeX::color(ColorRole::primary));
        p.drawEllipse(r);
        drawCheckMark(p, r, 20, ThemeX::color(ColorRole::onPrimary));
        return;
    }
    p.setBrush(ThemeX::currentTheme().isLight() ? withAlpha(ThemeX::color(ColorRole::onSurfaceVariant), 80)
                                                : ThemeX::color(ColorRole::surfaceContainerHighest));
    p.drawEllipse(r);
}

RoundedCheckbox::RoundedCheckbox(bool value, QWidget* parent) : QAbstractButton(parent) {
    setObjectName(QStringLiteral("rounded_checkbox"));
    setCheckable(true);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setValue(value);
}

void RoundedCheckbox::setValue(bool value) {
    setChecked(value);
    setFixedSize(value ? QSize(20, 20) : QSize(0, 0));
    update();
}

void RoundedCheckbox::paintEvent(QPaintEvent*) {
    if (!isChecked())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(ThemeX::color(ColorRole::primary));
    p.drawEllipse(QRectF(rect()));
    drawCheckMark(p, QRectF(rect()), 14, ThemeX::color(ColorRole::surface));
}

CheckboxWidget::CheckboxWidget(bool value, const QString& text, std::function<void(bool)> onChanged,
                               QWidget* parent)
    : QAbstractButton(parent) {
    QHBoxLayout* layout = setUpRow(this, QStringLiteral("checkbox_widget"), value, text);
    m_box = new CheckBoxSquare(
        [this](QPainter& p, const QRectF& r) {
            p.setPen(QPen(ThemeX::color(ColorRole::outline), 1));
            p.setBrush(ThemeX::color(ColorRole::surface));
            p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
            if (isChecked())
                drawCheckMark(p, r, 20, ThemeX::color(ColorRole::primary));
        },
        this);
    layout->addWidget(m_box);
    QLabel* label = caption(text, TextSlot::bodyLarge, this);
    label->setProperty("foregroundRole", colorRoleName(ColorRole::onSurfaceVariant));
    layout->addWidget(label, 1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    connect(this, &QAbstractButton::toggled, m_box, qOverload<>(&QWidget::update));
    connect(this, &QAbstractButton::clicked, this, [onChanged = std::move(onChanged)](bool checked) {
        if (onChanged)
            onChanged(checked);
    });
}

void CheckboxWidget::paintEvent(QPaintEvent*) {}

StandardSwitch::StandardSwitch(bool value, std::function<void()> onTap, std::optional<QColor> inactiveColor,
                               QWidget* parent)
    : QAbstractButton(parent), m_inactiveColor(inactiveColor), m_position(value ? 1 : 0),
      m_animation(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("standard_switch"));
    setCheckable(true);
    setChecked(value);
    setFixedSize(50, 28);
    m_animation->setDuration(kAnimationMs);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_position = v.toReal();
        update();
    });
    connect(this, &QAbstractButton::clicked, this, [onTap = std::move(onTap)] {
        if (onTap)
            onTap();
    });
}

void StandardSwitch::setValue(bool value) {
    if (value == isChecked())
        return;
    setChecked(value);
    m_animation->stop();
    m_animation->setStartValue(m_position);
    m_animation->setEndValue(value ? 1.0 : 0.0);
    m_animation->start();
}

QColor StandardSwitch::trackColor() const {
    const QColor off = m_inactiveColor.value_or(ThemeX::color(ColorRole::toggleColorOffState));
    const QColor on = ThemeX::color(ColorRole::primary);
    const auto mix = [this](int a, int b) { return qRound(a + (b - a) * m_position); };
    return QColor(mix(off.red(), on.red()), mix(off.green(), on.green()), mix(off.blue(), on.blue()),
                  mix(off.alpha(), on.alpha()));
}

QColor StandardSwitch::thumbColor() const {
    return ThemeX::currentTheme().isLight() ? QColor(Qt::white) : ThemeX::color(ColorRole::surface);
}

void StandardSwitch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(trackColor());
    p.drawRoundedRect(QRectF(rect()), 14, 14);
    // Insets of 2 on both sides leave 50 - 4 - 24 = 22 of travel.
    const qreal x = 2 + 22 * m_position;
    p.setBrush(thumbColor());
    p.drawEllipse(QRectF(x, 2, 24, 24));
}

} // namespace qv::kit
