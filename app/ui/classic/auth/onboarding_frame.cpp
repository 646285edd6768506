#include "ui/classic/auth/onboarding_frame.h"

#include "ui/classic/kit/asset_image.h"
#include "ui/classic/kit/base_page.h"
#include "ui/classic/kit/bottom_sheet.h"
#include "ui/classic/kit/desktop_conventions.h"
#include "ui/classic/kit/theme_provider.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QScrollArea>
#include <QSvgRenderer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace qv {

using kit::ColorRole;

namespace {

QColor withAlpha(QColor color, double alpha) {
    color.setAlphaF(alpha);
    return color;
}

} // namespace

// The small line glyphs of these screens, drawn in one colour.
class OnboardingGlyph : public QWidget {
public:
    OnboardingGlyph(QString name, int size, ColorRole role, QWidget* parent = nullptr)
        : QWidget(parent), m_name(std::move(name)), m_role(role) {
        setFixedSize(size, size);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal s = width();
        p.setPen(QPen(kit::ThemeX::color(m_role), std::max<qreal>(1.6, s / 11), Qt::SolidLine, Qt::RoundCap,
                      Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        const auto at = [s](qreal x, qreal y) { return QPointF(x * s, y * s); };
        if (m_name == QLatin1String("key")) {
            p.drawEllipse(QRectF(at(0.12, 0.32), at(0.48, 0.68)));
            p.drawLine(at(0.48, 0.5), at(0.9, 0.5));
            p.drawLine(at(0.74, 0.5), at(0.74, 0.66));
            p.drawLine(at(0.86, 0.5), at(0.86, 0.62));
        } else if (m_name == QLatin1String("apps")) {
            p.setPen(Qt::NoPen);
            p.setBrush(kit::ThemeX::color(m_role));
            for (int row = 0; row < 3; ++row) {
                for (int col = 0; col < 3; ++col)
                    p.drawEllipse(at(0.2 + 0.3 * col, 0.2 + 0.3 * row), s * 0.08, s * 0.08);
            }
        } else if (m_name == QLatin1String("add")) {
            p.drawLine(at(0.5, 0.18), at(0.5, 0.82));
            p.drawLine(at(0.18, 0.5), at(0.82, 0.5));
        } else if (m_name == QLatin1String("restore")) {
            p.drawArc(QRectF(at(0.18, 0.18), at(0.82, 0.82)), 200 * 16, -300 * 16);
            p.drawPolyline(QPolygonF({at(0.12, 0.3), at(0.2, 0.5), at(0.4, 0.42)}));
        } else if (m_name == QLatin1String("arrow_forward")) {
            p.drawLine(at(0.18, 0.5), at(0.82, 0.5));
            p.drawPolyline(QPolygonF({at(0.56, 0.24), at(0.82, 0.5), at(0.56, 0.76)}));
        } else if (m_name == QLatin1String("help")) {
            p.drawEllipse(QRectF(at(0.1, 0.1), at(0.9, 0.9)));
            p.drawArc(QRectF(at(0.36, 0.26), at(0.64, 0.52)), 180 * 16, -270 * 16);
            p.drawLine(at(0.5, 0.52), at(0.5, 0.6));
            p.drawPoint(at(0.5, 0.72));
        }
    }

private:
    QString m_name;
    ColorRole m_role;
};

namespace {

QLabel* sheetText(const QString& text, kit::TextSlot slot) {
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    label->setProperty("textStyle", kit::textSlotName(slot));
    return label;
}

class HelpSheet : public kit::BaseBottomSheet {
public:
    HelpSheet()
        : kit::BaseBottomSheet([] {
              kit::BottomSheetOptions o;
              o.titleText = QStringLiteral("Your wallet, your choice");
              o.footerType = kit::FooterType::singleActionButton;
              o.singleActionButtonText = QStringLiteral("Got it");
              o.singleActionButtonKey = QStringLiteral("corvane_onboarding_help_got_it");
              return o;
          }()) {
        setObjectName(OnboardingFrame::helpSheetKey());
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(24, 18, 24, 24);
        column->setSpacing(16);
        column->addWidget(
            sheetText(QStringLiteral("Create a wallet to get a new address and recovery phrase. Keep the "
                                     "phrase somewhere safe: you will need it to restore access."),
                      kit::TextSlot::bodyMedium));
        column->addWidget(
            sheetText(QStringLiteral("Restore to use an existing wallet. Never share its recovery phrase "
                                     "or private key with anyone."),
                      kit::TextSlot::bodyMedium));
        setContent(content);
    }
};

} // namespace

QWidget* onboardingGlyph(const QString& name, int size, ColorRole role) {
    return new OnboardingGlyph(name, size, role);
}

int onboardingSize(int bodyHeight, double fraction, int low, int high) {
    return std::clamp(static_cast<int>(std::lround(fraction * bodyHeight)), low, high);
}

OnboardingFrame::OnboardingFrame(QWidget* hero, QWidget* actions, std::function<void()> onBack, bool showHelp,
                                 std::function<void(int)> onHeight, QWidget* parent)
    : QWidget(parent), m_onHeight(std::move(onHeight)) {
    setObjectName(QStringLiteral("corvane_onboarding_frame"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // App bar: no automatic back key; the mark and the name at the start, the help key at the end.
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("corvane_onboarding_app_bar"));
    bar->setFixedHeight(56);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(onBack ? 8 : 24, 0, showHelp ? 12 : 24, 0);
    barRow->setSpacing(0);
    if (onBack) {
        auto* back = new kit::BackButton(bar);
        back->setObjectName(backKey());
        back->setToolTip(tr("Back"));
        connect(back, &QToolButton::clicked, this, [onBack] { onBack(); });
        barRow->addWidget(back);
    }
    auto* mark = new kit::AssetImage(QStringLiteral("assets/icons/corvane.svg"), std::nullopt, bar);
    mark->setObjectName(QStringLiteral("corvane_onboarding_mark"));
    mark->setFixedSize(30, 30);
    barRow->addWidget(mark);
    barRow->addSpacing(10);
    auto* name = new QLabel(QStringLiteral("Corvane"), bar);
    name->setObjectName(QStringLiteral("corvane_onboarding_title"));
    name->setProperty("textStyle", kit::textSlotName(kit::TextSlot::titleLarge));
    barRow->addWidget(name);
    barRow->addStretch(1);
    if (showHelp) {
        auto* help = new QToolButton(bar);
        help->setObjectName(helpKey());
        help->setToolTip(tr("Wallet help"));
        help->setAccessibleName(tr("Wallet help"));
        help->setAutoRaise(true);
        help->setFixedSize(kit::BackButton::kHitSize, kit::BackButton::kHitSize);
        help->setCursor(Qt::PointingHandCursor);
        kit::setFocusFrame(help, ColorRole::surface, {kit::BackButton::kHitSize / 2.0, false});
        auto* glyph = new OnboardingGlyph(QStringLiteral("help"), 24, ColorRole::onSurfaceVariant, help);
        glyph->move(8, 8);
        connect(help, &QToolButton::clicked, this, [this] { OnboardingFrame::showHelp(this); });
        barRow->addWidget(help);
    }
    outer->addWidget(bar);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("corvane_onboarding_scroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The glow shows through the scroll area; the controls inside keep their own backgrounds.
    m_scroll->viewport()->setObjectName(QStringLiteral("corvane_onboarding_viewport"));
    m_scroll->viewport()->installEventFilter(this);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("corvane_onboarding_content"));
    m_scroll->setStyleSheet(
        QStringLiteral("QScrollArea#corvane_onboarding_scroll, QWidget#corvane_onboarding_viewport, "
                       "QWidget#corvane_onboarding_content { background: transparent; }"));
    auto* padded = new QHBoxLayout(content);
    padded->setContentsMargins(24, 8, 24, 24);
    m_column = new QWidget(content);
    m_column->setObjectName(QStringLiteral("corvane_onboarding_column"));
    m_column->setMaximumWidth(480);
    auto* column = new QVBoxLayout(m_column);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(hero);
    column->addStretch(1);
    column->addSpacing(32);
    column->addWidget(actions);
    padded->addWidget(m_column, 1);
    m_scroll->setWidget(content);
    outer->addWidget(m_scroll, 1);
}

bool OnboardingFrame::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize) {
        const int height = m_scroll->viewport()->height();
        // On a tall window the actions stand at the foot; on a short one the whole column scrolls.
        m_column->setMinimumHeight(std::max(0, height - 32));
        if (m_onHeight)
            m_onHeight(height);
    }
    return QWidget::eventFilter(watched, event);
}

void OnboardingFrame::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QColor background = kit::ThemeX::color(ColorRole::surface);
    p.fillRect(rect(), background);
    // A glow high on the right, fading into the background.
    const QPointF centre(0.75 * width(), 0.1 * height());
    QRadialGradient glow(centre, 1.2 * std::min(width(), height()));
    glow.setColorAt(0, withAlpha(kit::ThemeX::color(ColorRole::primary), 0.16));
    glow.setColorAt(1, withAlpha(kit::ThemeX::color(ColorRole::primary), 0.0));
    p.fillRect(rect(), glow);
}

void OnboardingFrame::showHelp(QWidget* context) {
    auto* sheet = new HelpSheet;
    for (QAbstractButton* button : sheet->findChildren<QAbstractButton*>()) {
        if (button->objectName() == QLatin1String("corvane_onboarding_help_got_it"))
            connect(button, &QAbstractButton::clicked, sheet, [sheet] { kit::closeBottomSheet(sheet); });
    }
    kit::showBottomSheet(sheet, context);
}

BrandOrbit::BrandOrbit(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("corvane_brand_orbit"));
    setFixedSize(170, 170);
}

int BrandOrbit::sideFor(int bodyHeight) {
    return onboardingSize(bodyHeight, 0.32, 170, 260);
}

void BrandOrbit::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = width();
    const QPointF c(s / 2, s / 2);
    const QColor accent = kit::ThemeX::color(ColorRole::primary);
    QRadialGradient glow(c, s / 2);
    glow.setColorAt(0, withAlpha(accent, 0.14));
    glow.setColorAt(1, withAlpha(accent, 0.0));
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(c, s / 2, s / 2);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(withAlpha(accent, 0.14), 1.2));
    for (const qreal d : {0.70 * s, 0.94 * s})
        p.drawEllipse(c, d / 2, d / 2);

    // The mark on its tile, turned a little, over a soft shadow.
    const qreal tile = 0.48 * s;
    p.save();
    p.translate(c);
    p.rotate(-0.1 * 180 / M_PI);
    for (int i = 6; i >= 1; --i) {
        const qreal grow = 4 + 3 * i;
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(accent, 0.12 / 6));
        p.drawRoundedRect(QRectF(-tile / 2 - grow, -tile / 2 - grow + 4, tile + 2 * grow, tile + 2 * grow),
                          0.14 * s + grow, 0.14 * s + grow);
    }
    QSvgRenderer mark(QStringLiteral(":/assets/icons/corvane.svg"));
    if (mark.isValid())
        mark.render(&p, QRectF(-tile / 2, -tile / 2, tile, tile));
    p.restore();

    // Two coin marks and a key around it.
    const auto coin = [&](const QString& path, const QRectF& box, const QColor& fallback,
                          const QString& letter) {
        QSvgRenderer renderer(path);
        if (renderer.isValid()) {
            renderer.render(&p, box);
            return;
        }
        p.setPen(Qt::NoPen);
        p.setBrush(fallback);
        p.drawEllipse(box);
        p.setPen(Qt::white);
        QFont font = p.font();
        font.setBold(true);
        font.setPixelSize(int(box.height() * 0.55));
        p.setFont(font);
        p.drawText(box, Qt::AlignCenter, letter);
    };
    coin(QStringLiteral(":/assets/new-ui/crypto_full_icons/usdt.svg"),
         QRectF(s - 0.1 * s - 36, 0.1 * s, 36, 36), QColor(0x26, 0xa1, 0x7b), QStringLiteral("\u20ae"));
    coin(QStringLiteral(":/assets/new-ui/crypto_full_icons/bnb.svg"),
         QRectF(0.05 * s, s - 0.13 * s - 36, 36, 36), QColor(0xf0, 0xb9, 0x0b), QStringLiteral("B"));
    const qreal key = 30;
    const QRectF keyBox(s - 0.14 * s - key, s - 0.06 * s - key, key, key);
    p.setPen(QPen(kit::ThemeX::color(ColorRole::onSurfaceVariant), 2.6, Qt::SolidLine, Qt::RoundCap,
                  Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    const auto at = [&](qreal x, qreal y) {
        return QPointF(keyBox.left() + x * key, keyBox.top() + y * key);
    };
    p.drawEllipse(QRectF(at(0.12, 0.32), at(0.48, 0.68)));
    p.drawLine(at(0.48, 0.5), at(0.9, 0.5));
    p.drawLine(at(0.74, 0.5), at(0.74, 0.66));
    p.drawLine(at(0.86, 0.5), at(0.86, 0.62));
}

QWidget* corvaneBadge(const QString& text, const QString& glyph) {
    auto* badge = new QFrame;
    badge->setObjectName(QStringLiteral("corvane_badge"));
    badge->setAccessibleName(text);
    const QColor accent = kit::ThemeX::color(ColorRole::primary);
    badge->setStyleSheet(
        QStringLiteral("QFrame#corvane_badge { border-radius: 14px; background: %1; border: 1px "
                       "solid %2; }")
            .arg(kit::cssColor(withAlpha(accent, 0.10)), kit::cssColor(withAlpha(accent, 0.30))));
    auto* row = new QHBoxLayout(badge);
    row->setContentsMargins(10, 5, 12, 5);
    row->setSpacing(6);
    row->addWidget(new OnboardingGlyph(glyph, 16, ColorRole::primary, badge));
    auto* label = new QLabel(text, badge);
    label->setProperty("textStyle", kit::textSlotName(kit::TextSlot::labelMedium));
    label->setProperty("foregroundRole", kit::colorRoleName(ColorRole::onSurface));
    row->addWidget(label);
    return badge;
}

} // namespace qv
