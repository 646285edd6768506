#include "ui/new/hardware/pin_entry_widget.h"

#include "ui/new/hardware/language_follow.h"

#include "ui/classic/kit/qova_image_widget.h"
#include "ui/new/kit/digit_input.h"
#include "ui/new/kit/kit_style.h"

#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace qv::newui {

namespace {

void setOpacity(QWidget* widget, qreal opacity) {
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect());
    if (opacity >= 1) {
        widget->setGraphicsEffect(nullptr);
        return;
    }
    if (!effect) {
        effect = new QGraphicsOpacityEffect(widget);
        widget->setGraphicsEffect(effect);
    }
    effect->setOpacity(opacity);
}

QLabel* centred(QLabel* label) {
    label->setAlignment(Qt::AlignHCenter);
    label->setWordWrap(true);
    return label;
}

} // namespace

PinEntryWidget::PinEntryWidget(DigitInputController& controller, const QString& devicePicture, bool showCodeInput,
                               const QString& title, const QString& description, QWidget* parent)
    : QWidget(parent), m_showCodeInput(showCodeInput) {
    setObjectName(QStringLiteral("pin_entry_widget"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addStretch(1);

    m_pictureBox = new QWidget(this);
    m_pictureBox->setObjectName(QStringLiteral("pin_entry_picture"));
    auto* pictureLayout = new QVBoxLayout(m_pictureBox);
    pictureLayout->setContentsMargins(0, 0, 0, 0);
    kit::QovaImageOptions image;
    image.color = themeColor(kit::ColorRole::onSurfaceVariant);
    m_picture = new kit::QovaImageWidget(devicePicture, image, m_pictureBox);
    m_picture->setAttribute(Qt::WA_TransparentForMouseEvents);
    pictureLayout->addWidget(m_picture);
    column->addWidget(m_pictureBox, 0, Qt::AlignHCenter);

    // Both contents share one cell, so that during the cross-fade they lie over each other.
    auto* contents = new QWidget(this);
    auto* cell = new QGridLayout(contents);
    cell->setContentsMargins(0, 0, 0, 0);

    m_code = new QWidget(contents);
    m_code->setObjectName(QStringLiteral("pin_entry_code_content"));
    auto* codeColumn = new QVBoxLayout(m_code);
    codeColumn->setContentsMargins(0, 0, 0, 0);
    codeColumn->setSpacing(24);
    QLabel* codeText = centred(kitLabel(QString(), 16, QFont::Normal, themeColor(kit::ColorRole::onSurface),
                                        QStringLiteral("pin_entry_code_text"), m_code));
    followLanguage(codeText, [codeText] {
        codeText->setText(S::current().pairing_code_desc_1() + QLatin1Char('\n') + S::current().pairing_code_desc_2());
    });
    codeColumn->addWidget(codeText);
    m_input = new DigitInput(controller, m_code);
    m_input->setObjectName(QStringLiteral("pin_entry_code_input"));
    codeColumn->addWidget(m_input, 0, Qt::AlignHCenter);
    cell->addWidget(m_code, 0, 0, Qt::AlignTop);

    m_prompt = new QWidget(contents);
    m_prompt->setObjectName(QStringLiteral("pin_entry_prompt_content"));
    auto* promptColumn = new QVBoxLayout(m_prompt);
    promptColumn->setContentsMargins(0, 0, 0, 0);
    promptColumn->setSpacing(12);
    promptColumn->addWidget(centred(kitLabel(title, 20, QFont::Medium, themeColor(kit::ColorRole::onSurface),
                                             QStringLiteral("pin_entry_title"), m_prompt)));
    promptColumn->addWidget(centred(kitLabel(description, 16, QFont::Normal,
                                             themeColor(kit::ColorRole::onSurfaceVariant),
                                             QStringLiteral("pin_entry_description"), m_prompt)));
    cell->addWidget(m_prompt, 0, 0, Qt::AlignTop);
    column->addWidget(contents);
    column->addStretch(1);

    m_resize = new QVariantAnimation(this);
    m_resize->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_resize, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { applyPictureSize(value.toInt()); });
    m_fade = new QVariantAnimation(this);
    m_fade->setStartValue(0.0);
    m_fade->setEndValue(1.0);

    applyPictureSize(showCodeInput ? kSmallPicture : kLargePicture);
    m_code->setVisible(showCodeInput);
    m_prompt->setVisible(!showCodeInput);
}

bool PinEntryWidget::isAnimating() const {
    return m_resize->state() == QAbstractAnimation::Running || m_fade->state() == QAbstractAnimation::Running;
}

void PinEntryWidget::setShowCodeInput(bool show) {
    if (show == m_showCodeInput)
        return;
    m_showCodeInput = show;
    const int target = show ? kSmallPicture : kLargePicture;
    QWidget* incoming = show ? m_code : m_prompt;
    QWidget* outgoing = show ? m_prompt : m_code;
    const int ms = animationMs(kAnimationMs);
    if (ms <= 0) {
        applyPictureSize(target);
        outgoing->hide();
        setOpacity(outgoing, 1);
        incoming->show();
        setOpacity(incoming, 1);
        return;
    }
    m_resize->stop();
    m_resize->setDuration(ms);
    m_resize->setStartValue(m_pictureBox->width());
    m_resize->setEndValue(target);
    m_resize->start();
    m_fade->setDuration(ms);
    crossFade(incoming, outgoing);
}

void PinEntryWidget::applyPictureSize(int side) { m_pictureBox->setFixedSize(side, side); }

void PinEntryWidget::crossFade(QWidget* incoming, QWidget* outgoing) {
    m_fade->stop();
    disconnect(m_fade, nullptr, this, nullptr);
    incoming->show();
    outgoing->show();
    setOpacity(incoming, 0);
    setOpacity(outgoing, 0.999);
    // The incoming child eases in, the outgoing one eases out.
    const QEasingCurve in(QEasingCurve::InCubic);
    const QEasingCurve out(QEasingCurve::OutCubic);
    connect(m_fade, &QVariantAnimation::valueChanged, this, [=](const QVariant& value) {
        const qreal t = value.toReal();
        setOpacity(incoming, std::min(in.valueForProgress(t), 0.999));
        setOpacity(outgoing, std::min(1 - out.valueForProgress(t), 0.999));
    });
    connect(m_fade, &QVariantAnimation::finished, this, [=] {
        setOpacity(incoming, 1);
        setOpacity(outgoing, 1);
        outgoing->hide();
    });
    m_fade->start();
}

} // namespace qv::newui
