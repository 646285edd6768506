#pragma once
// Stands in for the platform's haptic feedback (impact and selection clicks). A desktop has no haptic
// engine: the system implementation does nothing; tests install a recorder to see what was asked.

#include <vector>

namespace qvhaptics {

enum class Impact { light, medium, heavy, selection };

class Haptics {
public:
    virtual ~Haptics() = default;
    virtual void impact(Impact strength) = 0;
};

// The desktop's: nothing to vibrate.
class NoHaptics final : public Haptics {
public:
    void impact(Impact) override {}
};

// Keeps every request, in order.
class RecordingHaptics final : public Haptics {
public:
    void impact(Impact strength) override { impacts.push_back(strength); }
    std::vector<Impact> impacts;
};

namespace detail {
inline NoHaptics& desktopHaptics() {
    static NoHaptics none;
    return none;
}
inline Haptics*& installedHaptics() {
    static Haptics* current = &desktopHaptics();
    return current;
}
} // namespace detail

// The process-wide feedback the widgets play through; the desktop's by default.
inline Haptics& haptics() {
    return *detail::installedHaptics();
}
// The caller keeps ownership of what it installs and puts the previous one (returned) back before it
// goes; null puts the desktop's back.
inline Haptics* installHaptics(Haptics* haptics) {
    Haptics* previous = detail::installedHaptics();
    detail::installedHaptics() = haptics ? haptics : &detail::desktopHaptics();
    return previous;
}

} // namespace qvhaptics
