#pragma once
// Helpers the device services share.

#include "core/qova_exception.h"

#include "psbt/psbt_v2.h"

#include <QString>

#include <string>

namespace qv::btc {

// The container of a Base64 PSBT in version-2 form, or of version-0 bytes.
qvcommon::PsbtV2 psbtV2FromBase64(const QString& base64);
qvcommon::PsbtV2 psbtV0FromBase64(const QString& base64);
QString toBase64(qvcommon::ByteView bytes);
// The program (key or script hash) of an output script, as the wallet's key maps are keyed; empty for a
// script without an address.
std::string publicKeyHashOf(qvcommon::ByteView script);

} // namespace qv::btc
