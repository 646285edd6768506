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
// The program (key or script hash) of an output script, as the wallet's key maps are keyed.
std::string publicKeyHashOf(qvcommon::ByteView script);

enum class ScriptKind { p2pkh, p2sh, p2wpkh, p2wsh, p2tr, other };
ScriptKind kindOfScript(qvcommon::ByteView script);

struct AddressParams {
    std::uint8_t p2pkhVersion;
    std::uint8_t p2shVersion;
    const char* hrp;
};
const AddressParams& bitcoinMainnetAddresses();
// The address a standard output script pays; a script without one fails.
std::string addressOfScript(qvcommon::ByteView script, const AddressParams& params);

[[noreturn]] void unsupportedOnLitecoin(const char* operation);

} // namespace qv::btc
