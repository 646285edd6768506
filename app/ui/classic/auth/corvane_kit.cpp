#include "ui/classic/auth/corvane_kit.h"

#include "ui/classic/auth/onboarding_frame.h"
#include "ui/classic/kit/theme_definitions.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QSvgRenderer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

QString css(const QColor& color) {
    return kit::cssColor(color);
}

QString componentSheet(const CorvaneColors& c) {
    const QString edge = css(c.edge());
    return QStringLiteral(
               "QWidget#corvane_page { background: %1; color: %2; }"
               "QPushButton[corvaneKind=\"filled\"] { background: %3; color: %4; border: none;"
               " border-radius: 14px; padding: 14px 18px; min-height: 22px; font-weight: 700; }"
               "QPushButton[corvaneKind=\"filled\"]:disabled { background: %5; color: %6; }"
               "QPushButton[corvaneKind=\"outlined\"] { background: transparent; color: %3;"
               " border: 1px solid %7; border-radius: 14px; padding: 12px 16px; min-height: 22px; }"
               "QPushButton[corvaneKind=\"outlined\"]:disabled { color: %6; }"
               "QPushButton[corvaneKind=\"text\"] { background: transparent; color: %3; border: none;"
               " min-height: 44px; }"
               "QPushButton[corvaneKind=\"text\"]:disabled { color: %6; }"
               "QLineEdit, QPlainTextEdit { background: %1; color: %2; border: 1px solid %7;"
               " border-radius: 12px; padding: 18px 16px; font-size: 13px; }"
               "QLineEdit:focus, QPlainTextEdit:focus { border: 1.5px solid %3; }"
               "QFrame[corvaneRole=\"divider\"] { background: %7; max-height: 1px; margin: 14px 0; }"
               "QPushButton[corvaneKind=\"chip\"] { background: %8; color: %2; border: 1px solid %7;"
               " border-radius: 12px; padding: 8px 6px; font-size: 12px; }"
               // The selected chip's fill alone is hardly darker than a panel in the dark: its
               // outline takes the accent so the choice reads in both brightnesses.
               "QPushButton[corvaneKind=\"chip\"]:checked { background: %5; border: 1px solid %3; }"
               "QDialog { background: %8; border-radius: 24px; }"
               "QProgressBar { background: %5; border: none; }"
               "QProgressBar::chunk { background: %3; }"
               "QLabel[corvaneRole=\"muted\"] { color: %6; }"
               "QWidget[corvaneRole=\"edge\"] { border: 1px solid %9; }")
        .arg(css(c.background()), css(c.ink()), css(c.accent()), css(c.accentInk()), css(c.raised()),
             css(c.muted()), css(c.line()), css(c.surface()), edge);
}

} // namespace

QStringList corvaneFontFamilies(CorvaneFont font) {
    const QString cyrillic = QStringLiteral("packages/corvane_native/CorvaneCyrillic");
    // The product's typefaces are not installed on this system; Inter (Debian's fonts-inter) stands in.
    const QString standIn = QStringLiteral("Inter");
    switch (font) {
    case CorvaneFont::body:
        return {QStringLiteral("packages/corvane_native/CorvaneJakarta"), cyrillic, standIn};
    case CorvaneFont::heading:
        return {QStringLiteral("packages/corvane_native/CorvaneOutfit"), cyrillic, standIn};
    case CorvaneFont::cyrillic:
        break;
    }
    return {cyrillic, standIn};
}

QFont corvaneFont(const CorvaneTextStyle& style) {
    QFont font;
    font.setFamilies(style.families.isEmpty() ? corvaneFontFamilies(CorvaneFont::body) : style.families);
    font.setPixelSize(style.size);
    font.setWeight(QFont::Weight(style.weight));
    font.setLetterSpacing(QFont::AbsoluteSpacing, style.letterSpacing);
    return font;
}

CorvaneTextStyle corvaneHeading(const CorvaneColors& colors, int size) {
    return {size, 600, 0, colors.ink(), 1.2, corvaneFontFamilies(CorvaneFont::heading)};
}

CorvaneThemeData corvaneTheme(CorvaneColors::Brightness brightness) {
    const CorvaneColors c(brightness);
    const QStringList body = corvaneFontFamilies(CorvaneFont::body);
    CorvaneThemeData theme{c, {}, {}, {}, {}, {}, {}, {}, {}, {}};
    theme.headlineLarge = corvaneHeading(c, 42);
    theme.headlineMedium = corvaneHeading(c, 28);
    theme.titleLarge = corvaneHeading(c, 22);
    theme.titleMedium = corvaneHeading(c, 18);
    theme.appBarTitle = corvaneHeading(c, 25);
    theme.bodyMedium = {13, 400, 0, c.ink(), 1.6, body};
    theme.bodySmall = {11, 400, 0, c.muted(), 1.6, body};
    theme.labelLarge = {13, 700, 0, c.ink(), 0, body};
    theme.styleSheet = componentSheet(c);
    return theme;
}

CorvaneTheme::CorvaneTheme(Builder builder, QWidget* parent)
    : QWidget(parent), m_builder(std::move(builder)), m_brightness(CorvaneColors::current().brightness()),
      m_layout(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("corvane_theme"));
    m_layout->setContentsMargins(0, 0, 0, 0);
    build();
}

void CorvaneTheme::build() {
    m_brightness = CorvaneColors::current().brightness();
    const CorvaneThemeData theme = corvaneTheme(m_brightness);
    setStyleSheet(theme.styleSheet);
    setFont(corvaneFont(theme.bodyMedium));
    if (m_content)
        m_content->deleteLater();
    m_content = m_builder(theme);
    if (m_content)
        m_layout->addWidget(m_content);
}

bool CorvaneTheme::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::ApplicationPaletteChange:
    case QEvent::PaletteChange:
    case QEvent::StyleChange:
        // A theme change reaches every widget several times; build once, after it has settled.
        if (!m_rebuildQueued) {
            m_rebuildQueued = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    m_rebuildQueued = false;
                    if (CorvaneColors::current().brightness() != m_brightness)
                        build();
                },
                Qt::QueuedConnection);
        }
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

CorvanePanel::CorvanePanel(bool highlighted, QWidget* parent)
    : QWidget(parent), m_highlighted(highlighted), m_colors(CorvaneColors::current()),
      m_column(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("corvane_panel"));
    m_column->setContentsMargins(20, 8 + 20, 20, 8 + 20);
    m_column->setSpacing(12);
}

QRectF CorvanePanel::box() const {
    return QRectF(rect()).adjusted(0.5, 8.5, -0.5, -8.5);
}

void CorvanePanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF shape = box();
    // The soft shadow: rings of the accent at 3.5 % in all, fading outwards within the margin.
    p.setPen(Qt::NoPen);
    for (int i = 4; i >= 1; --i) {
        const qreal grow = 2.0 * i;
        p.setBrush(CorvaneColors::at(m_colors.accent(), 0.035 / 4));
        p.drawRoundedRect(shape.adjusted(-grow, -grow, grow, grow), 22 + grow, 22 + grow);
    }
    if (m_highlighted) {
        QRadialGradient glow(shape.topRight(), 1.4 * std::max(shape.width(), shape.height()));
        glow.setColorAt(0, CorvaneColors::composite(m_colors.glow(), m_colors.surface()));
        glow.setColorAt(1, m_colors.surface());
        p.setBrush(glow);
    } else {
        p.setBrush(m_colors.surface());
    }
    p.setPen(QPen(m_colors.edge(), 1));
    p.drawRoundedRect(shape, 22, 22);
}

CorvaneGlyph::CorvaneGlyph(const QString& icon, const QColor& color, int size, QWidget* parent)
    : QWidget(parent), m_icon(icon), m_color(color.isValid() ? color : CorvaneColors::current().accent()) {
    setObjectName(QStringLiteral("corvane_glyph"));
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

int CorvaneGlyph::glyphSide() const {
    return static_cast<int>(std::lround(0.52 * width()));
}

void CorvaneGlyph::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(CorvaneColors::at(m_color, 0.10));
    p.drawRoundedRect(QRectF(rect()), 12, 12);
    const int inner = glyphSide();
    paintOnboardingGlyph(p, m_icon, QRectF((width() - inner) / 2.0, (height() - inner) / 2.0, inner, inner),
                         m_color);
}

CorvaneGrid::CorvaneGrid(std::vector<QWidget*> tiles, int columns, QWidget* parent)
    : QWidget(parent), m_columns(std::max(1, columns)) {
    setObjectName(QStringLiteral("corvane_grid"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    for (QWidget* tile : tiles) {
        tile->setParent(this);
        m_tiles.emplace_back(tile);
    }
}

int CorvaneGrid::columnsFor(int width, int columns, qreal textScale) {
    return columns > 1 && width / static_cast<qreal>(columns) >= kMinimumTile * textScale ? columns : 1;
}

qreal CorvaneGrid::tileWidthFor(int width, int columns) {
    return (width - (columns - 1) * kGap) / static_cast<qreal>(columns);
}

void CorvaneGrid::setTextScale(qreal scale) {
    m_textScale = scale;
    place(width(), true);
    updateGeometry();
}

int CorvaneGrid::place(int width, bool move) const {
    const int columns = columnsFor(width, m_columns, m_textScale);
    const qreal tileWidth = tileWidthFor(width, columns);
    int y = 0;
    int column = 0;
    int rowHeight = 0;
    for (const QPointer<QWidget>& tile : m_tiles) {
        if (!tile)
            continue;
        const int w = static_cast<int>(std::floor(tileWidth));
        const int h =
            tile->hasHeightForWidth()
                ? tile->heightForWidth(w)
                : tile->sizeHint().expandedTo(tile->minimumSize()).boundedTo(tile->maximumSize()).height();
        if (move)
            tile->setGeometry(static_cast<int>(std::lround(column * (tileWidth + kGap))), y, w, h);
        rowHeight = std::max(rowHeight, h);
        if (++column == columns) {
            y += rowHeight + kGap;
            column = 0;
            rowHeight = 0;
        }
    }
    return column == 0 ? std::max(0, y - kGap) : y + rowHeight;
}

int CorvaneGrid::heightForWidth(int width) const {
    return place(width, false);
}

QSize CorvaneGrid::sizeHint() const {
    const int w = m_columns * kMinimumTile + (m_columns - 1) * kGap;
    return {w, heightForWidth(w)};
}

QSize CorvaneGrid::minimumSizeHint() const {
    return {kMinimumTile, heightForWidth(kMinimumTile)};
}

void CorvaneGrid::resizeEvent(QResizeEvent*) {
    place(width(), true);
}

CorvaneMetric::CorvaneMetric(const QString& label, const QString& value, const QString& icon,
                             const QColor& color, QWidget* parent)
    : QFrame(parent) {
    const CorvaneColors colors = CorvaneColors::current();
    setObjectName(QStringLiteral("corvane_metric"));
    setStyleSheet(QStringLiteral("QFrame#corvane_metric { background: %1; border: 1px solid %2; "
                                 "border-radius: 18px; }")
                      .arg(css(colors.surface()), css(colors.edge())));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(0);
    column->addWidget(new CorvaneGlyph(icon, color.isValid() ? color : colors.accent(), 34), 0,
                      Qt::AlignLeft);
    column->addSpacing(14);
    CorvaneTextStyle figure = corvaneHeading(colors, 24);
    if (color.isValid())
        figure.color = color;
    auto* valueLabel = corvaneLabel(value, figure, Qt::AlignLeft | Qt::AlignVCenter);
    valueLabel->setObjectName(QStringLiteral("corvane_metric_value"));
    column->addWidget(valueLabel);
    column->addSpacing(6);
    auto* labelText =
        corvaneLabel(label, corvaneTheme(colors.brightness()).bodySmall, Qt::AlignLeft | Qt::AlignVCenter);
    labelText->setObjectName(QStringLiteral("corvane_metric_label"));
    column->addWidget(labelText);
}

QString corvaneAssetPath(CorvaneAsset asset) {
    switch (asset) {
    case CorvaneAsset::bnb:
        return QStringLiteral("assets/icons/bnb.svg");
    case CorvaneAsset::usdt:
        return QStringLiteral("assets/icons/usdt.svg");
    case CorvaneAsset::corvane:
        break;
    }
    return QStringLiteral("assets/icons/corvane.svg");
}

QString corvaneBrandMarkPath() {
    return QStringLiteral("packages/corvane_native/assets/icons/corvane-mark.svg");
}

QString corvaneWalletIllustrationPath() {
    return QStringLiteral("assets/illustrations/wallet-add.png");
}

QString corvaneText(const QString& english, const QString& russian) {
    return corvaneUsesRussian() ? russian : english;
}

CorvaneAssetIcon::CorvaneAssetIcon(CorvaneAsset asset, int size, QWidget* parent)
    : QWidget(parent), m_asset(asset) {
    setObjectName(QStringLiteral("corvane_asset_icon"));
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

void CorvaneAssetIcon::paint(QPainter& p, CorvaneAsset asset, const QRectF& box) {
    QRectF icon = box;
    if (hasTile(asset)) {
        const qreal size = box.width();
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(0xFF0B0E11));
        p.drawRoundedRect(box, tileRadius(size), tileRadius(size));
        p.restore();
        const qreal padding = tilePadding(size);
        icon = box.adjusted(padding, padding, -padding, -padding);
    }
    QSvgRenderer renderer(QStringLiteral(":/") + corvaneAssetPath(asset));
    renderer.render(&p, icon);
}

void CorvaneAssetIcon::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paint(p, m_asset, QRectF(rect()));
}

CorvaneBadge::CorvaneBadge(const QString& text, const QString& icon, const QColor& color,
                           std::optional<CorvaneAsset> leading, QWidget* parent)
    : QFrame(parent) {
    const QColor ink = color.isValid() ? color : CorvaneColors::current().accent();
    setObjectName(QStringLiteral("corvane_badge"));
    setAccessibleName(text);
    setStyleSheet(QStringLiteral("QFrame#corvane_badge { border-radius: 9px; background: %1; }")
                      .arg(css(CorvaneColors::at(ink, 0.09))));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 7, 10, 7);
    row->setSpacing(6);
    if (leading)
        row->addWidget(new CorvaneAssetIcon(*leading, 14, this));
    else if (!icon.isEmpty())
        row->addWidget(onboardingGlyph(icon, 14, ink));
    auto* label = corvaneLabel(text, {11, 600, 0, ink}, Qt::AlignLeft | Qt::AlignVCenter);
    label->setObjectName(QStringLiteral("corvane_badge_text"));
    label->setWordWrap(false);
    // Gives way rather than pushing its row wider when space is short.
    label->setMinimumWidth(std::min(label->sizeHint().width(), 24));
    row->addWidget(label, 1);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

} // namespace qv
