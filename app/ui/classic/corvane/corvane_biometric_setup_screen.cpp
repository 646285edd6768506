#include "ui/classic/corvane/corvane_biometric_setup_screen.h"

#include "ui/classic/auth/onboarding_frame.h"
#include "ui/classic/kit/busy_spinner.h"
#include "ui/classic/kit/theme_definitions.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

namespace qv {

// Two glowing circles, a tile with the kind's icon and the brand mark in its corner.
class CorvaneBiometricEmblem : public QWidget {
public:
    explicit CorvaneBiometricEmblem(QWidget* parent = nullptr) : QWidget(parent) {
        m_mark = new CorvaneAssetIcon(CorvaneAsset::corvane, 44, this);
        m_mark->setObjectName(QStringLiteral("corvane_biometric_mark"));
    }
    void setIcon(QString name) {
        m_icon = std::move(name);
        update();
    }
    const QString& icon() const { return m_icon; }

protected:
    void resizeEvent(QResizeEvent*) override {
        const int s = width();
        m_mark->move(s - int(0.08 * s) - 44, s - int(0.08 * s) - 44);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal s = width();
        const QPointF c(s / 2, s / 2);
        const CorvaneColors colors = CorvaneColors::current();
        const QColor accent = colors.accent();
        for (const qreal d : {s, 0.78 * s}) {
            QRadialGradient glow(c, d / 2);
            QColor inner = accent;
            inner.setAlphaF(0.12);
            QColor outer = accent;
            outer.setAlphaF(0.0);
            glow.setColorAt(0, inner);
            glow.setColorAt(1, outer);
            QColor ring = accent;
            ring.setAlphaF(0.25);
            p.setPen(QPen(ring, 1));
            p.setBrush(glow);
            p.drawEllipse(c, d / 2 - 0.5, d / 2 - 0.5);
        }
        const qreal t = 0.58 * s;
        const QRectF tile(c.x() - t / 2, c.y() - t / 2, t, t);
        QColor edge = accent;
        edge.setAlphaF(0.25);
        // The tile's shadow in the glow, 12 below it, softened over 30.
        for (int i = 6; i >= 1; --i) {
            const qreal grow = 2.5 * i;
            p.setPen(Qt::NoPen);
            p.setBrush(CorvaneColors::at(colors.glow(), colors.glow().alphaF() / 3));
            p.drawRoundedRect(tile.adjusted(-grow, -grow + 12, grow, grow + 12), 0.18 * s + grow,
                              0.18 * s + grow);
        }
        p.setPen(QPen(edge, 1));
        p.setBrush(colors.surface());
        p.drawRoundedRect(tile, 0.18 * s, 0.18 * s);
        drawIcon(p, QRectF(c.x() - 0.175 * s, c.y() - 0.175 * s, 0.35 * s, 0.35 * s), accent);
    }

private:
    void drawIcon(QPainter& p, const QRectF& r, const QColor& color) const {
        p.setPen(QPen(color, std::max<qreal>(2, r.width() / 14), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        const qreal w = r.width();
        if (m_icon == QLatin1String("face")) {
            p.drawEllipse(r.adjusted(w * 0.08, w * 0.08, -w * 0.08, -w * 0.08));
            p.drawPoint(QPointF(r.left() + w * 0.36, r.top() + w * 0.4));
            p.drawPoint(QPointF(r.left() + w * 0.64, r.top() + w * 0.4));
            p.drawArc(QRectF(r.left() + w * 0.3, r.top() + w * 0.4, w * 0.4, w * 0.3), 200 * 16, 140 * 16);
        } else if (m_icon == QLatin1String("verifiedUser")) {
            QPainterPath shield;
            shield.moveTo(r.center().x(), r.top());
            shield.lineTo(r.right() - w * 0.1, r.top() + w * 0.18);
            shield.quadTo(r.right() - w * 0.1, r.bottom() - w * 0.15, r.center().x(), r.bottom());
            shield.quadTo(r.left() + w * 0.1, r.bottom() - w * 0.15, r.left() + w * 0.1, r.top() + w * 0.18);
            shield.closeSubpath();
            p.drawPath(shield);
            p.drawPolyline(QPolygonF({QPointF(r.left() + w * 0.32, r.top() + w * 0.52),
                                      QPointF(r.left() + w * 0.46, r.top() + w * 0.66),
                                      QPointF(r.left() + w * 0.7, r.top() + w * 0.4)}));
        } else {
            for (int i = 0; i < 4; ++i) {
                const qreal inset = w * (0.06 + 0.11 * i);
                p.drawArc(r.adjusted(inset, inset, -inset, -inset), (20 + 10 * i) * 16, (300 - 20 * i) * 16);
            }
        }
    }

    QWidget* m_mark;
    QString m_icon = QStringLiteral("fingerprint");
};

namespace {

// An icon in its glyph tile and a line of small text beside it.
QWidget* detail(const QString& glyph, const QString& content, const CorvaneColors& colors) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(corvaneGlyph(glyph, 32, colors.accent()), 0, Qt::AlignVCenter);
    auto* text = new CorvaneParagraph(content, corvaneBodySmall(colors), Qt::AlignLeft | Qt::AlignVCenter);
    text->setObjectName(QStringLiteral("corvane_biometric_detail_text"));
    layout->addWidget(text, 1);
    return row;
}

} // namespace

int CorvaneBiometricSetupScreen::emblemSize(int availableHeight) {
    return onboardingSize(availableHeight, 0.30, 150, 230);
}

CorvaneBiometricSetupScreen::CorvaneBiometricSetupScreen(Params params, QWidget* parent)
    : QWidget(parent), m_params(std::move(params)) {
    setObjectName(QStringLiteral("corvane_biometric_setup_screen"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new CorvaneTheme([this](const CorvaneThemeData& theme) { return build(theme.colors); }));
}

QWidget* CorvaneBiometricSetupScreen::build(const CorvaneColors& colors) {

    auto* hero = new QWidget;
    auto* column = new QVBoxLayout(hero);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addSpacing(20);
    m_emblem = new CorvaneBiometricEmblem;
    m_emblem->setObjectName(QStringLiteral("corvane_biometric_emblem"));
    m_emblem->setFixedSize(150, 150);
    column->addWidget(m_emblem, 0, Qt::AlignHCenter);
    column->addSpacing(28);
    auto* badge = corvaneBadge(onboardingText(QStringLiteral("PIN IS SET"), QStringLiteral("PIN-КОД СОЗДАН")),
                               QStringLiteral("check"));
    badge->setObjectName(QStringLiteral("corvane_pin_is_set_badge"));
    column->addWidget(badge, 0, Qt::AlignHCenter);
    column->addSpacing(16);
    m_title = corvaneLabel({}, corvaneHeadline(colors, 32));
    m_title->setObjectName(titleName());
    column->addWidget(m_title);
    column->addSpacing(14);
    auto* subtitle = new CorvaneParagraph(
        onboardingText(QStringLiteral("A quicker way to unlock your wallet.\nAlways under your control."),
                       QStringLiteral("Быстрый вход в кошелёк.\nВсё под вашим контролем.")),
        corvaneBodyLarge(colors));
    subtitle->setObjectName(QStringLiteral("corvane_biometric_subtitle"));
    column->addWidget(subtitle);
    column->addSpacing(26);
    auto* box = new QFrame;
    box->setObjectName(QStringLiteral("corvane_biometric_details"));
    box->setStyleSheet(
        QStringLiteral("QFrame#corvane_biometric_details { border-radius: 20px; background: %1; "
                       "border: 1px solid %2; }")
            .arg(kit::cssColor(colors.surface()), kit::cssColor(CorvaneColors::at(colors.accent(), 0.25))));
    auto* boxColumn = new QVBoxLayout(box);
    boxColumn->setContentsMargins(18, 18, 18, 18);
    boxColumn->setSpacing(16);
    boxColumn->addWidget(
        detail(QStringLiteral("shield"),
               onboardingText(QStringLiteral("Your biometric data stays on your device."),
                              QStringLiteral("Биометрические данные остаются на вашем устройстве.")),
               colors));
    boxColumn->addWidget(detail(QStringLiteral("dialpad"),
                                onboardingText(QStringLiteral("Your PIN is always available as a backup."),
                                               QStringLiteral("Вы всегда сможете войти по PIN-коду.")),
                                colors));
    column->addWidget(box);

    auto* actions = new QWidget;
    auto* actionColumn = new QVBoxLayout(actions);
    actionColumn->setContentsMargins(0, 0, 0, 0);
    actionColumn->setSpacing(0);
    m_error = corvaneLabel({}, {13, 400, 0, colors.peach(), 0, corvaneFontFamilies(CorvaneFont::body)});
    m_error->setObjectName(errorName());
    // Announced when it appears, as a live region would be.
    m_error->setAccessibleDescription(QStringLiteral("live"));
    actionColumn->addWidget(m_error);
    m_errorGap = new QWidget;
    m_errorGap->setFixedHeight(16);
    actionColumn->addWidget(m_errorGap);
    auto* checking = new kit::BusySpinner(28, kit::ColorRole::primary);
    checking->setColor(colors.accent());
    checking->setFixedSize(40, 40);
    m_checking = checking;
    m_checking->setObjectName(checkingName());
    actionColumn->addWidget(m_checking, 0, Qt::AlignHCenter);

    m_buttons = new QWidget;
    auto* buttons = new QVBoxLayout(m_buttons);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(0);
    m_enable = new CorvaneButton(CorvaneButton::Kind::filled, QString());
    m_enable->setObjectName(enableButtonKey());
    auto* spinnerBox = new QHBoxLayout(m_enable);
    m_enableSpinner = new kit::BusySpinner(22, kit::ColorRole::onPrimary, nullptr, 2);
    m_enableSpinner->setColor(colors.muted());
    m_enableSpinner->setFixedSize(24, 24);
    spinnerBox->addWidget(m_enableSpinner, 0, Qt::AlignCenter);
    connect(m_enable, &QPushButton::clicked, this, [this] {
        if (m_params.onEnable)
            m_params.onEnable();
    });
    buttons->addWidget(m_enable);
    buttons->addSpacing(10);
    m_skip = new CorvaneButton(CorvaneButton::Kind::text,
                               onboardingText(QStringLiteral("Not now"), QStringLiteral("Не сейчас")));
    m_skip->setObjectName(skipButtonKey());
    connect(m_skip, &QPushButton::clicked, this, [this] {
        if (m_params.onSkip)
            m_params.onSkip();
    });
    buttons->addWidget(m_skip);
    auto* later = new CorvaneParagraph(
        onboardingText(QStringLiteral("You can change this later in Security settings."),
                       QStringLiteral("Это можно изменить позже в настройках безопасности.")),
        corvaneBodySmall(colors));
    later->setObjectName(QStringLiteral("corvane_biometric_later"));
    buttons->addWidget(later);
    actionColumn->addWidget(m_buttons);

    auto* frame = new OnboardingFrame(hero, actions, {}, false, [emblem = QPointer<QWidget>(m_emblem)](int bodyHeight) {
        const int side = emblemSize(bodyHeight);
        if (emblem)
            emblem->setFixedSize(side, side);
    });
    refresh();
    return frame;
}

void CorvaneBiometricSetupScreen::setParams(Params params) {
    m_params = std::move(params);
    refresh();
}

QString CorvaneBiometricSetupScreen::iconName() const {
    return m_emblem->icon();
}

void CorvaneBiometricSetupScreen::refresh() {
    m_emblem->setIcon(m_params.isFace      ? QStringLiteral("face")
                      : m_params.isGeneric ? QStringLiteral("verifiedUser")
                                           : QStringLiteral("fingerprint"));
    m_title->setText(m_params.title);
    m_error->setVisible(m_params.errorText.has_value());
    m_errorGap->setVisible(m_params.errorText.has_value());
    m_error->setText(m_params.errorText.value_or(QString()));
    m_checking->setVisible(m_params.checking);
    m_buttons->setVisible(!m_params.checking);
    m_enable->setText(m_params.enabling ? QString() : m_params.enableLabel);
    m_enable->setAccessibleName(m_params.enableLabel);
    m_enableSpinner->setVisible(m_params.enabling);
    m_enable->setEnabled(!m_params.enabling);
    m_skip->setEnabled(!m_params.enabling);
}

} // namespace qv
