#pragma once
// The product's own palette: named colour roles with one value per brightness, independent of the
// classic themes. The brightness is that of the current theme when a screen builds, so switching the
// theme restyles the product's screens at their next build.

#include <QColor>

namespace qv {

class CorvaneColors {
public:
    enum class Brightness { dark, light };

    explicit constexpr CorvaneColors(Brightness brightness) : m_brightness(brightness) {}
    // The palette for the classic theme in use: its light theme is light, the others are dark.
    static CorvaneColors current();

    Brightness brightness() const { return m_brightness; }

    QColor accent() const { return pick(0xFF5CE8D0, 0xFF00695F); }
    QColor background() const { return pick(0xFF070F14, 0xFFF2F8FA); }
    QColor ink() const { return pick(0xFFEEF8F8, 0xFF122C38); }
    QColor muted() const { return pick(0xFFA5BAC3, 0xFF496573); }
    QColor edge() const { return at(accent(), 0.25); }
    QColor raised() const { return pick(0xFF15252F, 0xFFE5EFF3); }
    QColor line() const { return pick(0xFF2B414B, 0xFFC2D5DE); }
    QColor surface() const { return pick(0xFF0E1A22, 0xFFFFFFFF); }
    QColor accentInk() const { return pick(0xFF052A28, 0xFFFFFFFF); }
    QColor peach() const { return pick(0xFFFFC9A3, 0xFF974C1E); }
    QColor lavender() const { return pick(0xFFBBB1FF, 0xFF6451A8); }
    QColor glow() const { return pick(0x1A20C6B8, 0x1012A594); }

    // The colour at that opacity: its alpha replaced, red, green and blue kept.
    static QColor at(QColor color, double opacity);
    // `over` composited onto the opaque `under`.
    static QColor composite(const QColor& over, const QColor& under);

private:
    QColor pick(quint32 dark, quint32 light) const {
        return QColor::fromRgba(m_brightness == Brightness::dark ? dark : light);
    }

    Brightness m_brightness;
};

} // namespace qv
