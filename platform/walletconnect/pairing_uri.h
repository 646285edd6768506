#pragma once
// Pairing URIs: "wc:<topic>@2?relay-protocol=irn&symKey=<hex>&expiryTimestamp=<unix s>&methods=[a],[b,c]".

#include "walletconnect/errors.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace qvwc {

// A URI longer than this is refused before it is read.
inline constexpr qsizetype kMaxPairingUriLength = 4096;

struct PairingUri {
    QString topic; // 64 lower-case hex digits
    int version = 2;
    QByteArray symKey;     // 32 bytes
    QString relayProtocol; // "irn"
    QString relayData;     // hex, empty when absent
    std::optional<qint64> expiryTimestamp;
    // The methods grouped by protocol; a URI with a plain comma list gives one group, one without
    // "methods" none.
    QList<QStringList> methods;

    bool operator==(const PairingUri&) const = default;
};

// Reads a pairing URI; an InvalidUri error names what is wrong. Unknown parameters are ignored, a
// repeated one is refused.
PairingUri parsePairingUri(QStringView uri);

// The URI in the parameter order above, methods in their bracketed groups.
QString formatPairingUri(const PairingUri& uri);

} // namespace qvwc
