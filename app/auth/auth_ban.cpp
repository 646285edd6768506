#include "auth/auth_ban.h"
#include "settings/preferences_key.h"

#include <algorithm>

namespace qv {

std::optional<qint64> banRemaining(qvprefs::Preferences& preferences, qint64 nowMs) {
    const std::optional<qint64> end = preferences.getInt(PreferencesKey::banTimeout);
    if (!end || nowMs > *end)
        return std::nullopt;
    const qint64 remaining = *end - nowMs;
    const std::optional<qint64> duration = preferences.getInt(PreferencesKey::banDuration);
    if (duration && *duration >= 0 && remaining > *duration) {
        startBan(preferences, nowMs, *duration);
        return *duration;
    }
    return remaining;
}

void startBan(qvprefs::Preferences& preferences, qint64 nowMs, qint64 durationMs) {
    // The length first: an end without it is only ever read as it stands.
    preferences.setInt(PreferencesKey::banDuration, durationMs);
    preferences.setInt(PreferencesKey::banTimeout, nowMs + durationMs);
}

qint64 banMinutesLeft(qint64 remainingMs) {
    constexpr qint64 kMinute = 60000;
    return (std::max<qint64>(0, remainingMs) + kMinute - 1) / kMinute;
}

std::optional<qint64> pinBanDurationMs(qint64 failures) {
    if (failures <= 2)
        return std::nullopt;
    return failures * 180000 - 360000;
}

} // namespace qv
