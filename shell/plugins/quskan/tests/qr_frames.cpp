#include "qr_frames.h"

#include <QPainter>

#include <qrencode.h>

namespace qv::quskan::test {

QImage frameWith(const QList<Code>& codes, QSize size) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(QColor(200, 200, 200));
    QPainter painter(&image);
    for (const Code& code : codes) {
        QRcode* qr =
            QRcode_encodeData(static_cast<int>(code.data.size()),
                              reinterpret_cast<const unsigned char*>(code.data.constData()), 0, QR_ECLEVEL_M);
        if (!qr)
            continue;
        const int quiet = 4 * code.moduleSize;
        const int side = qr->width * code.moduleSize + 2 * quiet;
        painter.fillRect(QRect(code.topLeft, QSize(side, side)), Qt::white);
        for (int y = 0; y < qr->width; ++y)
            for (int x = 0; x < qr->width; ++x)
                if (qr->data[y * qr->width + x] & 1)
                    painter.fillRect(code.topLeft.x() + quiet + x * code.moduleSize,
                                     code.topLeft.y() + quiet + y * code.moduleSize, code.moduleSize,
                                     code.moduleSize, Qt::black);
        QRcode_free(qr);
    }
    return image;
}

} // namespace qv::quskan::test
