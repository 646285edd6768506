#include "ui/classic/kit/theme_definitions.h"

#include "ui/classic/kit/typography.h"

#include <algorithm>
#include <cmath>

namespace qv::kit {

namespace {

constexpr quint32 kWhite = 0xFFFFFFFF;
constexpr quint32 kBlack = 0xFF000000;
// The toolkit's dark default for the one role the dark and black schemes leave open.
constexpr quint32 kDefaultDarkOnInverseSurface = 0xFF313033;

using Table = std::array<quint32, kColorRoleCount>;

// Rows follow the order of ColorRole.
const Table kLight = {0xFF2D9EFA, kWhite, 0xFF625C64, kWhite, 0xFFF9434C, kWhite, 0xFFEDEDFA, 0xFF28222E,
                      0xFF403747, 0xFFD5C8DC, 0xFFE1E4EA, 0xFF4C474E, 0xFFBFCBDE, kWhite, 0xFF35404A,
                      0xFFC5D7E5, 0x2EF9434C, 0xFFE43D3D, 0xFFE7E7FD, 0xFFD5D5EB, 0xFFD5D5EB, kWhite,
                      0xFFF2F2FC, 0xFFDADAED, 0xFF857D8D, 0xFF7B757C, 0xFFEDEDF6, 0xFFFAFAFA, kWhite, kBlack,
                      // extra roles
                      0xFFEDEDFA, kWhite, 0xFFF3F3FF, 0xFFCACAE7, 0xFF312938, 0xFFFFCC00};

const Table kDark = {0xFF91B0FF, 0xFF002860, 0xFFA1B9FF, 0xFF0C1C58, 0xFFFFB4AB, 0xFFB71919, 0xFF1B284A,
                     0xFFD7E2F7, 0xFF004C9E, 0xFFFFF3F0, 0xFF1A3C6C, 0xFFBACBFF, 0xFF162028, 0xFF2B373F,
                     0xFF1F2832, 0xFFA8B3C6, 0xFFC53636, 0xFFFFDAD6, 0xFF0F1A36, 0xFF171C30, 0xFF2D385C,
                     0xFF24335B, 0xFF2A3E73, 0xFF334C8C, 0xFF8C9FBB, 0xFF9EACC1, 0xFF2A3E73,
                     kDefaultDarkOnInverseSurface, 0xFF121212, kWhite,
                     // extra roles
                     0xFF0F1A36, 0xFF2B3A67, 0xFF1C2A4F, 0xFF3A4F88, 0xFFFFB84E, 0xFF8E5800};

Table blackTable(const MaterialTheme& theme) {
    const bool oled = theme.isOled();
    const quint32 base = oled ? kBlack : 0xFF131314;
    return {accentArgb(theme.accentColor()), 0xFF352D3C, 0xFFCCC4CD, 0xFF332F36, 0xFFFFB4AB, 0xFFB71919, base,
            0xFFE6E1E3, 0xFF28212F, 0xFFB7ABBE, 0xFF454148, 0xFFDFD6DF, 0xFFDEBFC5, 0xFF3F2B30, 0xFF321F24,
            0xFFC6A8AE, 0xFFC53636, 0xFFFFDAD6, kBlack, oled ? kBlack : 0xFF0F0E0F, 0xFF1C1B1C, 0xFF211F20,
            0xFF2B292B, 0xFF363435, 0xFFB4B4B4, 0xFF958F95, 0xFF2F2D2F, kDefaultDarkOnInverseSurface, base,
            kWhite,
            // extra roles
            kBlack, 0xFF202023, 0xFF181819, 0xFF2B292B, 0xFFFFB84E, 0xFF8E5800};
}

const char* const kRoleNames[kColorRoleCount] = {
    "primary",
    "onPrimary",
    "secondary",
    "onSecondary",
    "error",
    "onError",
    "surface",
    "onSurface",
    "primaryContainer",
    "onPrimaryContainer",
    "secondaryContainer",
    "onSecondaryContainer",
    "tertiary",
    "onTertiary",
    "tertiaryContainer",
    "onTertiaryContainer",
    "errorContainer",
    "onErrorContainer",
    "surfaceDim",
    "surfaceContainerLowest",
    "surfaceContainerLow",
    "surfaceContainer",
    "surfaceContainerHigh",
    "surfaceContainerHighest",
    "onSurfaceVariant",
    "outline",
    "outlineVariant",
    "onInverseSurface",
    "background",
    "onBackground",
    "backgroundGradientColor",
    "cardGradientColorPrimary",
    "cardGradientColorSecondary",
    "toggleColorOffState",
    "warningOutlineColor",
    "warningContainerColor",
};

struct SlotInfo {
    const char* name;
    int size;
    int weight;
    qreal letterSpacing;
};

const SlotInfo kSlots[kTextSlotCount] = {
    {"displayLarge", 57, 400, -0.25}, {"displayMedium", 45, 400, 0},  {"displaySmall", 36, 400, 0},
    {"headlineLarge", 22, 600, 0},    {"headlineMedium", 18, 600, 0}, {"headlineSmall", 14, 600, 0},
    {"titleLarge", 22, 500, 0},       {"titleMedium", 16, 500, 0.15}, {"titleSmall", 14, 500, 0.1},
    {"bodyLarge", 16, 400, 0.5},      {"bodyMedium", 14, 400, 0.25},  {"bodySmall", 12, 400, 0.4},
    {"labelLarge", 14, 500, 0.1},     {"labelMedium", 12, 500, 0.5},  {"labelSmall", 11, 500, 0.5},
};

QColor withAlphaF(QColor c, qreal factor) {
    c.setAlphaF(c.alphaF() * factor);
    return c;
}

// How strongly the ink shows over a control's background while it is hovered or pressed.
constexpr qreal kHoverLayer = 0.08;
constexpr qreal kPressedLayer = 0.16;

QColor mix(const QColor& base, const QColor& ink, qreal amount) {
    const auto channel = [amount](float a, float b) { return a + (b - a) * float(amount); };
    const QColor b = base.toRgb();
    const QColor i = ink.toRgb();
    return QColor::fromRgbF(channel(b.redF(), i.redF()), channel(b.greenF(), i.greenF()),
                            channel(b.blueF(), i.blueF()), b.alphaF());
}

} // namespace

QString colorRoleName(ColorRole role) {
    return QString::fromLatin1(kRoleNames[static_cast<int>(role)]);
}

QString textSlotName(TextSlot slot) {
    return QString::fromLatin1(kSlots[static_cast<int>(slot)].name);
}

QFont TextStyle::font() const {
    QFont f;
    f.setFamilies(fontFamilies());
    f.setPixelSize(size);
    f.setWeight(static_cast<QFont::Weight>(weight));
    f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return f;
}

QString cssColor(const QColor& c) {
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

QString TextStyle::css() const {
    QString out = QStringLiteral("font-size: %1px; font-weight: %2;").arg(size).arg(weight);
    if (color.isValid())
        out += QStringLiteral(" color: %1;").arg(cssColor(color));
    return out;
}

ThemeDefinition::ThemeDefinition(const MaterialTheme& theme) : m_theme(theme) {
    const Table table = theme.isLight() ? kLight : theme.isBlack() ? blackTable(theme) : kDark;
    for (int i = 0; i < kColorRoleCount; ++i)
        m_colors[static_cast<size_t>(i)] = QColor::fromRgba(table[static_cast<size_t>(i)]);
}

CustomThemeColors ThemeDefinition::customColors() const {
    return {color(ColorRole::backgroundGradientColor),    color(ColorRole::cardGradientColorPrimary),
            color(ColorRole::cardGradientColorSecondary), color(ColorRole::toggleColorOffState),
            color(ColorRole::warningOutlineColor),        color(ColorRole::warningContainerColor)};
}

TextStyle ThemeDefinition::textStyle(TextSlot slot) const {
    const SlotInfo& info = kSlots[static_cast<int>(slot)];
    TextStyle style{info.size, info.weight, info.letterSpacing, color(ColorRole::onSurface)};
    if (slot == TextSlot::labelSmall && !m_theme.isLight())
        style.size = 10;
    return style;
}

QColor ThemeDefinition::inkFor(ColorRole background) const {
    switch (background) {
    case ColorRole::primary:
        return color(ColorRole::onPrimary);
    case ColorRole::onPrimary:
        return color(ColorRole::primary);
    case ColorRole::secondary:
        return color(ColorRole::onSecondary);
    case ColorRole::onSecondary:
        return color(ColorRole::secondary);
    case ColorRole::error:
        return color(ColorRole::onError);
    case ColorRole::onError:
        return color(ColorRole::error);
    case ColorRole::primaryContainer:
        return color(ColorRole::onPrimaryContainer);
    case ColorRole::secondaryContainer:
        return color(ColorRole::onSecondaryContainer);
    case ColorRole::tertiary:
        return color(ColorRole::onTertiary);
    case ColorRole::tertiaryContainer:
        return color(ColorRole::onTertiaryContainer);
    case ColorRole::errorContainer:
        return color(ColorRole::onErrorContainer);
    case ColorRole::background:
        return color(ColorRole::onBackground);
    default:
        break;
    }
    return color(ColorRole::onSurface);
}

namespace {

qreal luminance(const QColor& c) {
    const auto linear = [](qreal v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    const QColor rgb = c.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
}

QColor over(const QColor& top, const QColor& under) {
    if (top.alpha() == 255)
        return top;
    const qreal a = top.alphaF();
    const QColor t = top.toRgb();
    const QColor u = under.toRgb();
    return QColor::fromRgbF(float(t.redF() * a + u.redF() * (1 - a)),
                            float(t.greenF() * a + u.greenF() * (1 - a)),
                            float(t.blueF() * a + u.blueF() * (1 - a)));
}

} // namespace

qreal ThemeDefinition::contrastOfOpaque(const QColor& a, const QColor& b) {
    const qreal la = luminance(a) + 0.05;
    const qreal lb = luminance(b) + 0.05;
    return std::max(la, lb) / std::min(la, lb);
}

qreal ThemeDefinition::contrast(const QColor& a, const QColor& b) const {
    const QColor surface = color(ColorRole::surface);
    return contrastOfOpaque(over(a, surface), over(b, surface));
}

QColor ThemeDefinition::interactionColor(const QColor& background, const QColor& ink,
                                         Interaction interaction) {
    qreal amount = 0;
    switch (interaction) {
    case Interaction::hovered:
        amount = kHoverLayer;
        break;
    case Interaction::pressed:
        amount = kPressedLayer;
        break;
    case Interaction::normal:
        return background;
    }
    const QColor towards = mix(background, ink, amount);
    const qreal wanted = std::min<qreal>(4.5, contrastOfOpaque(background, ink));
    if (contrastOfOpaque(towards, ink) >= wanted)
        return towards;
    const bool inkIsLighter = luminance(ink) > luminance(background);
    return mix(background, inkIsLighter ? QColor(Qt::black) : QColor(Qt::white), amount);
}

QColor ThemeDefinition::focusFrameColor(ColorRole background) const {
    const QColor fill = color(background);
    const QColor ink = inkFor(background);
    if (contrast(ink, fill) >= 3)
        return ink;
    const QColor text = color(ColorRole::onSurface);
    const QColor surface = color(ColorRole::surface);
    return contrast(text, fill) >= contrast(surface, fill) ? text : surface;
}

QColor ThemeDefinition::interactionColor(ColorRole background, Interaction interaction) const {
    return interactionColor(color(background), inkFor(background), interaction);
}

QColor ThemeDefinition::scrollHandleColor(Interaction interaction) const {
    return interaction == Interaction::normal ? color(ColorRole::outline)
                                              : color(ColorRole::onSurfaceVariant);
}

QColor ThemeDefinition::navBarShadowColor() {
    return QColor(132, 141, 198, 28);
}

QColor ThemeDefinition::sendTileColor() const {
    if (m_theme.isLight())
        return QColor::fromRgba(kWhite);
    QColor c = QColor::fromRgba(m_theme.isBlack() ? kBlack : 0xFF0F1A36);
    c.setAlpha(140);
    return c;
}

QPalette ThemeDefinition::palette() const {
    QPalette p;
    const auto set = [&p](QPalette::ColorRole role, const QColor& c) {
        p.setColor(QPalette::All, role, c);
        p.setColor(QPalette::Disabled, role, withAlphaF(c, 0.5));
    };
    set(QPalette::Window, color(ColorRole::surface));
    set(QPalette::WindowText, color(ColorRole::onSurface));
    set(QPalette::Base, color(ColorRole::surfaceContainer));
    set(QPalette::AlternateBase, color(ColorRole::surfaceContainerLow));
    set(QPalette::Text, color(ColorRole::onSurface));
    set(QPalette::Button, color(ColorRole::surfaceContainer));
    set(QPalette::ButtonText, color(ColorRole::primary));
    set(QPalette::Highlight, color(ColorRole::primary));
    set(QPalette::HighlightedText, color(ColorRole::onPrimary));
    set(QPalette::ToolTipBase, color(ColorRole::surfaceContainer));
    set(QPalette::ToolTipText, color(ColorRole::onSurface));
    set(QPalette::PlaceholderText, color(ColorRole::onSurfaceVariant));
    set(QPalette::Link, color(ColorRole::primary));
    set(QPalette::BrightText, color(ColorRole::error));
    set(QPalette::Light, color(ColorRole::surfaceContainerHighest));
    set(QPalette::Midlight, color(ColorRole::surfaceContainerHigh));
    set(QPalette::Mid, color(ColorRole::outline));
    set(QPalette::Dark, color(ColorRole::outlineVariant));
    set(QPalette::Shadow, color(ColorRole::surfaceDim));
    return p;
}

QString ThemeDefinition::styleSheet() const {
    QString s;
    const QString onSurface = cssColor(color(ColorRole::onSurface));
    s += QStringLiteral("QWidget { color: %1; }\n").arg(onSurface);
    for (int i = 0; i < kTextSlotCount; ++i) {
        const auto slot = static_cast<TextSlot>(i);
        s += QStringLiteral("*[textStyle=\"%1\"] { %2 }\n").arg(textSlotName(slot), textStyle(slot).css());
    }
    for (int i = 0; i < kColorRoleCount; ++i) {
        const auto role = static_cast<ColorRole>(i);
        const QString name = colorRoleName(role);
        const QColor c = color(role);
        s += QStringLiteral("*[backgroundRole=\"%1\"] { background-color: %2; }\n").arg(name, cssColor(c));
        s += QStringLiteral("*[foregroundRole=\"%1\"] { color: %2; }\n").arg(name, cssColor(c));
        // Disabled buttons draw both colours at half opacity.
        s += QStringLiteral("QPushButton[backgroundRole=\"%1\"]:disabled { background-color: %2; }\n")
                 .arg(name, cssColor(withAlphaF(c, 0.5)));
        s += QStringLiteral("QPushButton[foregroundRole=\"%1\"]:disabled { color: %2; }\n")
                 .arg(name, cssColor(withAlphaF(c, 0.5)));
        s += QStringLiteral("QPushButton[backgroundRole=\"%1\"]:enabled:hover { background-color: %2; }\n")
                 .arg(name, cssColor(interactionColor(role, Interaction::hovered)));
        s += QStringLiteral("QPushButton[backgroundRole=\"%1\"]:enabled:pressed { background-color: %2; }\n")
                 .arg(name, cssColor(interactionColor(role, Interaction::pressed)));
    }
    // Per-widget overrides of a slot's size and weight; they come after the slots so they win.
    for (int size = 10; size <= 40; ++size)
        s += QStringLiteral("*[textSize=\"%1\"] { font-size: %1px; }\n").arg(size);
    for (int weight = 400; weight <= 700; weight += 100)
        s += QStringLiteral("*[textWeight=\"%1\"] { font-weight: %1; }\n").arg(weight);
    // A loading button is disabled for input but keeps its full colours.
    for (int i = 0; i < kColorRoleCount; ++i) {
        const auto role = static_cast<ColorRole>(i);
        s += QStringLiteral(
                 "QPushButton[loading=\"true\"][backgroundRole=\"%1\"]:disabled { background-color: %2; }\n")
                 .arg(colorRoleName(role), cssColor(color(role)));
    }
    s += QStringLiteral("*[pageFrame=\"true\"] { background-color: %1; }\n")
             .arg(cssColor(color(ColorRole::surface)));
    s += QStringLiteral("*[pageFrame=\"transparent\"] { background-color: transparent; }\n");
    // The kit's controls draw their own focus frame (see focus_frame.h), never the style's square one.
    s += QStringLiteral("*[focusFrame=\"true\"] { outline: none; }\n");
    s += QStringLiteral(
             "qv--kit--PrimaryButton, qv--kit--LoadingPrimaryButton { border: none; border-radius: 18px; "
             "padding: 0 12px; %1 }\n")
             .arg(textStyle(TextSlot::bodyMedium).withSize(15).withWeight(600).withColor(QColor()).css());
    s += QStringLiteral("qv--kit--AlertActionButton { border: none; border-radius: 24px; padding: 16px 8px; "
                        "font-size: 16px; }\n");
    s += QStringLiteral("qv--kit--AlertActionButton[weight=\"500\"] { font-weight: 500; }\n");
    s += QStringLiteral("qv--kit--AlertCard { border-radius: 24px; background-color: %1; }\n")
             .arg(cssColor(color(ColorRole::surface)));
    s += QStringLiteral(
             "qv--kit--BaseBottomSheet { border-top-left-radius: 30px; border-top-right-radius: 30px; "
             "background-color: %1; }\n")
             .arg(cssColor(color(ColorRole::surface)));
    s += QStringLiteral("QLabel#sheet_drag_handle { background-color: %1; border-radius: 2px; }\n")
             .arg(onSurface);
    s += QStringLiteral(
             "QLabel#message_bar { background-color: %1; border-radius: 35px; padding: 12px 24px; }\n")
             .arg(cssColor(color(ColorRole::surfaceContainer)));
    s += QStringLiteral("qv--kit--RoundedIconButton { border: none; border-radius: 8px; padding: 0; }\n");
    s += backButtonAndRowRules();
    s += scrollBarRules();
    return s;
}

QString ThemeDefinition::backButtonAndRowRules() const {
    // Rows and the back button sit on the page's surface: they take the surface's layers.
    const QString hover = cssColor(interactionColor(ColorRole::surface, Interaction::hovered));
    const QString pressed = cssColor(interactionColor(ColorRole::surface, Interaction::pressed));
    QString s;
    s += QStringLiteral(
        "qv--kit--BackButton { border: none; border-radius: 20px; background: transparent; }\n");
    s += QStringLiteral("qv--kit--BackButton:hover { background-color: %1; }\n").arg(hover);
    s += QStringLiteral("qv--kit--BackButton:pressed { background-color: %1; }\n").arg(pressed);
    for (const char* row : {"QPushButton#standard_list_row", "QPushButton#recipient_network_list_row"}) {
        const QString name = QString::fromLatin1(row);
        s += QStringLiteral("%1:enabled:hover { background-color: %2; }\n").arg(name, hover);
        s += QStringLiteral("%1:enabled:pressed { background-color: %2; }\n").arg(name, pressed);
    }
    return s;
}

QString ThemeDefinition::scrollBarRules() const {
    // Thin bars without arrow buttons; the handle stands out from the track in every theme.
    const QString track = cssColor(scrollTrackColor());
    const QString handle = cssColor(scrollHandleColor());
    const QString active = cssColor(scrollHandleColor(Interaction::hovered));
    QString s;
    s += QStringLiteral("QScrollBar:vertical { background: %1; width: %2px; margin: 0; border: none; "
                        "border-radius: %3px; }\n")
             .arg(track)
             .arg(kScrollBarThickness)
             .arg(kScrollBarThickness / 2);
    s += QStringLiteral("QScrollBar:horizontal { background: %1; height: %2px; margin: 0; border: none; "
                        "border-radius: %3px; }\n")
             .arg(track)
             .arg(kScrollBarThickness)
             .arg(kScrollBarThickness / 2);
    s += QStringLiteral("QScrollBar::handle { background: %1; border-radius: %2px; }\n")
             .arg(handle)
             .arg(kScrollBarThickness / 2);
    s += QStringLiteral("QScrollBar::handle:vertical { min-height: 32px; }\n");
    s += QStringLiteral("QScrollBar::handle:horizontal { min-width: 32px; }\n");
    s += QStringLiteral("QScrollBar::handle:hover, QScrollBar::handle:pressed { background: %1; }\n")
             .arg(active);
    s += QStringLiteral("QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; "
                        "background: none; }\n");
    s += QStringLiteral("QScrollBar::add-page, QScrollBar::sub-page { background: none; }\n");
    return s;
}

} // namespace qv::kit
