#include "ui/classic/kit/typography.h"

#include <algorithm>

namespace qv::kit {

namespace {

TextStyle textStyle(const QColor& color, int weight, int size) {
    return TextStyle{size, weight, 0, color};
}
TextStyle qovaRegular(const QColor& color, int size) {
    return textStyle(color, 400, size);
}
TextStyle qovaSemiBold(const QColor& color, int size) {
    return textStyle(color, 700, size);
}

} // namespace

QStringList fontFamilies() {
    // "Wix Madefor Text" is not packaged for this system; Inter (Debian's fonts-inter) stands in.
    // Letters of Arabic script join only when one typeface draws the whole word; left to the fallback,
    // Urdu took most letters from a face without heh goal (U+06C1), which then came from another face
    // and stood cut off. Noto Sans Arabic (fonts-noto-core) has every letter of the Arabic, Persian and
    // Urdu tables.
    return {QStringLiteral("Wix Madefor Text"), QStringLiteral("Inter"), QStringLiteral("Noto Sans Arabic")};
}

QStringList monospaceFontFamilies() {
    // "IBM Plex Mono" is not packaged for this system; DejaVu Sans Mono (Debian's fonts-dejavu-core)
    // stands in.
    return {QStringLiteral("IBM Plex Mono"), QStringLiteral("DejaVu Sans Mono")};
}

QFont addressFont(QFont font) {
    // Without shaping, a script that needs none (the Latin letters and digits of addresses) is drawn
    // glyph for character, with no contextual alternate or ligature.
    font.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() | QFont::PreferNoShaping));
    return font;
}

QFont addressFontFor(QFont font, QStringView text) {
    const bool ascii =
        !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
    if (ascii)
        return addressFont(font);
    font.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() & ~QFont::PreferNoShaping));
    return font;
}

TextStyle textLarge(const QColor& color) {
    return qovaRegular(color, 18);
}
TextStyle textMediumSemiBold(const QColor& color) {
    return qovaSemiBold(color, 22);
}
TextStyle textSmall(const QColor& color) {
    return qovaRegular(color, 14);
}
TextStyle textSmallSemiBold(const QColor& color) {
    return qovaSemiBold(color, 14);
}

} // namespace qv::kit
