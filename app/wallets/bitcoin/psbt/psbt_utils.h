#pragma once
// Small PSBT helpers of the payjoin sessions.

#include <QString>

namespace qv::btc {

// The transaction id (display hex) of a version-0 PSBT given as Base64 text.
QString getTxIdFromPsbtV0(const QString& base64);

} // namespace qv::btc
