#pragma once
// The typeface of the classic screens and the four fixed text styles of the typography file.

#include "ui/classic/kit/theme_definitions.h"

#include <QFont>
#include <QStringList>

namespace qv::kit {

// The design's family first, then the packaged fallback, then the face of Arabic-script words; the one
// place that names them, so that the real typeface can later be shipped as a resource without touching
// any widget.
QStringList fontFamilies();
// The family list of monospaced texts (segmented addresses).
QStringList monospaceFontFamilies();
// The font with the typeface's own substitutions off (Inter's contextual alternates draw an "x"
// between digits as a multiplication sign): an address shows exactly its characters.
QFont addressFont(QFont font);
// The font of a field that holds an address but shows other texts too: without shaping only while `text`
// is plain ASCII, as an address is; an empty field's placeholder and a typed name in a joining script
// (Arabic, Urdu) keep the shaping that joins their letters.
QFont addressFontFor(QFont font, QStringView text);

TextStyle textLarge(const QColor& color);
TextStyle textMediumSemiBold(const QColor& color);
TextStyle textSmall(const QColor& color);
TextStyle textSmallSemiBold(const QColor& color);

} // namespace qv::kit
