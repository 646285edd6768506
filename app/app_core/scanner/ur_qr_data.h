#pragma once
// The scan entry's shared state and the assembly of scanned multi-part UR fragments for progress.

#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace qv {

// True while a scan page opened by presentQRScanner is on the route stack; the root gate reads it
// when the application is paused (the camera's permission prompt pauses it).
bool qrScannerOpen();
void setQrScannerOpen(bool open);

struct URQRData {
    QString tag;
    QString str;
    double progress = 0.0;
    int count = 0;
    QString error;
    QStringList inputs;

    QJsonObject toJson() const;
};

// Fragments "ur:<type>/<n>-<total>/<payload>": distinct, in sequence order, payloads joined. A
// fragment without two decimal numbers joined by "-" throws FormatException.
URQRData URQRToURQRData(const QStringList& fragments);

} // namespace qv
