#include "barcode_analyzer.h"

#include <QVariant>

#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

#include <algorithm>
#include <utility>

namespace qv::quskan {

namespace {

// Code 512 (UPC-A) has no entry: the channel reports UPC-A nowhere, as the original detector does.
const std::pair<int, ZXing::BarcodeFormat> kFormats[] = {
    {1, ZXing::BarcodeFormat::Code128},     {2, ZXing::BarcodeFormat::Code39},
    {4, ZXing::BarcodeFormat::Code93},      {8, ZXing::BarcodeFormat::Codabar},
    {16, ZXing::BarcodeFormat::DataMatrix}, {32, ZXing::BarcodeFormat::EAN13},
    {64, ZXing::BarcodeFormat::EAN8},       {128, ZXing::BarcodeFormat::ITF},
    {256, ZXing::BarcodeFormat::QRCode},    {1024, ZXing::BarcodeFormat::UPCE},
    {2048, ZXing::BarcodeFormat::PDF417},   {4096, ZXing::BarcodeFormat::Aztec},
};

int codeOf(ZXing::BarcodeFormat format) {
    for (const auto& [code, f] : kFormats)
        if (f == format)
            return code;
    return -1;
}

} // namespace

FormatCodes formatsFromArgument(const QVariant& formats) {
    if (formats.typeId() != QMetaType::QVariantList)
        return {};
    FormatCodes out;
    for (const QVariant& v : formats.toList()) {
        if (v.typeId() != QMetaType::Int && v.typeId() != QMetaType::LongLong)
            return {};
        const int code = v.toInt();
        if (code == 0)
            return {};
        if (std::any_of(std::begin(kFormats), std::end(kFormats),
                        [code](const auto& f) { return f.first == code; }))
            out << code;
    }
    return out;
}

QList<DetectedBarcode> analyzeFrame(const QImage& frame, const FormatCodes& formats) {
    const QImage image = frame.format() == QImage::Format_ARGB32 || frame.format() == QImage::Format_RGB32
                             ? frame
                             : frame.convertToFormat(QImage::Format_ARGB32);
    // Format_ARGB32 lies in memory as B, G, R, A on this little-endian machine.
    const ZXing::ImageView view(image.constBits(), image.width(), image.height(), ZXing::ImageFormat::BGRX,
                                static_cast<int>(image.bytesPerLine()));
    ZXing::DecodeHints hints;
    ZXing::BarcodeFormats wanted;
    for (const int code : formats)
        for (const auto& [c, f] : kFormats)
            if (c == code)
                wanted |= f;
    hints.setFormats(wanted.empty() ? ZXing::BarcodeFormats(ZXing::BarcodeFormat::Any) : wanted);
    QList<DetectedBarcode> out;
    for (const auto& result : ZXing::ReadBarcodes(view, hints)) {
        if (!result.isValid())
            continue;
        DetectedBarcode barcode;
        if (result.contentType() != ZXing::ContentType::Binary)
            barcode.payload = QString::fromStdString(result.text());
        barcode.symbology = codeOf(result.format());
        const auto& p = result.position();
        int minX = p[0].x, maxX = p[0].x, minY = p[0].y, maxY = p[0].y;
        for (const auto& point : p) {
            minX = std::min(minX, point.x);
            maxX = std::max(maxX, point.x);
            minY = std::min(minY, point.y);
            maxY = std::max(maxY, point.y);
        }
        barcode.bounds = QRectF(minX, minY, maxX - minX, maxY - minY);
        out << barcode;
    }
    return out;
}

} // namespace qv::quskan
