#pragma once
// The QR formats in which an unsigned PSBT leaves for an air-gapped signer: Uniform Resource parts
// ("Pastelle bcur") and BBQr frames ("ColdCard bbqr"), each format's frames joined with line breaks;
// and the reading of the signer's scanned answer, which is hostile input.

#include "qvcommon/bytes.h"

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace qv::btc {

inline constexpr const char* kUrQrFormat = "Pastelle bcur";
inline constexpr const char* kBbqrQrFormat = "ColdCard bbqr";

// One "ur:psbt/…" part per fountain fragment (at most 120 bytes each), in sequence order.
std::vector<std::string> psbtUrParts(qvcommon::ByteView psbt);

// The two formats in display order. An empty PSBT is a std::invalid_argument.
std::vector<std::pair<std::string, std::string>> psbtQrFormats(qvcommon::ByteView psbt);

class ScanValueException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct SignerAnswer {
    bool isRawTransaction = false;
    // The signed transaction, or the signer's PSBT re-serialised as version 0.
    qvcommon::Bytes bytes;
};

// No text is a ScanValueException "No QR code got scanned". Without any "ur:psbt/" text the first text
// is a raw transaction in hex; otherwise every text goes, in order, to one UR decoder, which must
// complete with a "psbt" resource (else a ScanValueException). Bad hex, a malformed transaction or
// PSBT fail with their reader's error.
SignerAnswer readSignerAnswer(const std::vector<std::string>& texts);
// The PSBT bytes of animated "ur:psbt/" parts, exactly as the signer encoded them; every text goes, in
// order, to one UR decoder, which must complete with a "psbt" resource (else a ScanValueException).
qvcommon::Bytes readPsbtUr(const std::vector<std::string>& texts);

} // namespace qv::btc
