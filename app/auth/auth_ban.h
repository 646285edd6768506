#pragma once
// The shared lockout of the PIN and TOTP checks, kept in the preferences store so that restarting the
// application neither ends a ban nor gives fresh guesses.

#include <prefs/preferences.h>

#include <QString>

#include <optional>

namespace qv {

// The time left of the running ban at `nowMs`, or none. An end further away than the ban's own length
// (the clock was turned back) counts as a ban that starts now and is stored as such.
std::optional<qint64> banRemaining(qvprefs::Preferences& preferences, qint64 nowMs);

// Bans every further check for `durationMs` from `nowMs`.
void startBan(qvprefs::Preferences& preferences, qint64 nowMs, qint64 durationMs);

// The minutes a ban text shows for the time left: whole minutes rounded up, so that a ban that still
// runs never reads 0 (2 min 59 s reads 3, 1 s reads 1); only a ban of no length reads 0.
qint64 banMinutesLeft(qint64 remainingMs);

// The PIN ban after the given number of wrong PINs in a row: none for the first two, then 3 minutes,
// growing by 3 minutes with each further failure.
std::optional<qint64> pinBanDurationMs(qint64 failures);

} // namespace qv
