#pragma once
// Finds barcodes in one frame with ZXing-cpp; the channel's format codes on both sides.

#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>

namespace qv::quskan {

struct DetectedBarcode {
    QString payload; // empty when the code carries no text (binary content)
    int symbology = -1;
    QRectF bounds; // in image pixels
};

// Format codes of the channel (single bits, carried as a list). An empty list means every format.
using FormatCodes = QList<int>;

// "formats" as the start call carries it: missing, malformed or containing 0 means all; codes
// without a format of their own are skipped.
FormatCodes formatsFromArgument(const QVariant& formats);

// Throws std::exception when the detector fails.
QList<DetectedBarcode> analyzeFrame(const QImage& frame, const FormatCodes& formats);

} // namespace qv::quskan
