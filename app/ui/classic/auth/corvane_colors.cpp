#include "ui/classic/auth/corvane_colors.h"

#include "ui/classic/kit/theme_provider.h"

namespace qv {

CorvaneColors CorvaneColors::current() {
    return CorvaneColors(kit::ThemeX::currentTheme().isLight() ? Brightness::light : Brightness::dark);
}

QColor CorvaneColors::at(QColor color, double opacity) {
    color.setAlphaF(static_cast<float>(opacity));
    return color;
}

QColor CorvaneColors::composite(const QColor& over, const QColor& under) {
    const float a = over.alphaF();
    const auto channel = [a](float top, float bottom) { return top * a + bottom * (1 - a); };
    return QColor::fromRgbF(channel(over.redF(), under.redF()), channel(over.greenF(), under.greenF()),
                            channel(over.blueF(), under.blueF()), 1.0f);
}

} // namespace qv
