#pragma once
// Reads back the QR code that a widget draws, as a scanner would.

// ZXing's text accessors give UTF-8 with this set.
#ifndef ZX_USE_UTF8
#define ZX_USE_UTF8 1
#endif

#include <ZXing/ReadBarcode.h>

#include <QImage>
#include <QPixmap>
#include <QWidget>

namespace qv::test {

inline ZXing::Result readQrCode(QWidget& widget) {
    const QImage image = widget.grab().toImage().convertToFormat(QImage::Format_Grayscale8);
    const ZXing::ImageView view(image.constBits(), image.width(), image.height(), ZXing::ImageFormat::Lum,
                                static_cast<int>(image.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    hints.setTryHarder(true);
    return ZXing::ReadBarcode(view, hints);
}

} // namespace qv::test
