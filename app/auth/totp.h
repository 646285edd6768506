#pragma once
// Time-based one-time passwords (RFC 6238 over the HOTP construction of RFC 4226) for the optional
// two-factor check: HMAC-SHA-512, 8 digits, 30-second steps from the Unix epoch.

#include <qvcommon/bytes.h>

#include <QDateTime>
#include <QString>

#include <array>
#include <cstdint>

namespace qv {

inline constexpr int kTotpDigits = 8;
inline constexpr qint64 kTotpStepSeconds = 30;

// A new shared secret: 16 random bytes in padded standard Base32 (32 characters ending in "======").
QString generateRandomBase32SecretKey();

// The counter of the 30-second step that contains `time`.
qint64 timeFormat(const QDateTime& time);

// The counter as 8 bytes, most significant first.
std::array<std::uint8_t, 8> intToBytelist(std::uint64_t value);

// The 8-digit code of a step for a Base32 secret. Throws FormatException "Invalid Base32 characters"
// for a secret with a character outside the alphabet.
QString generateOTP(qint64 counter, const QString& secret);

// Whether `code` is the code of the step that contains `now` (only that step: no drift allowance).
// Compared in constant time. Throws like generateOTP for an undecodable secret.
bool verify(const QString& code, const QString& secret,
            const QDateTime& now = QDateTime::currentDateTimeUtc());

namespace detail {
enum class TotpHash { sha1, sha256, sha512 };
// HOTP over a raw key with a chosen hash and length; the fixed settings above use sha512 and 8.
QString hotp(qvcommon::ByteView key, std::uint64_t counter, TotpHash hash, int digits);
// RFC 4648 Base32 with padding.
QString base32Encode(qvcommon::ByteView bytes);
qvcommon::SecureBytes base32Decode(const QString& text);
} // namespace detail

} // namespace qv
