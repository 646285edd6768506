#pragma once
// Camera-like frames with QR codes drawn by libqrencode, for feeding the image-sequence source.

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPoint>

namespace qv::quskan::test {

struct Code {
    QByteArray data;
    QPoint topLeft;
    int moduleSize = 6;
};

// A grey 640x480 frame with the codes on it (none gives a frame without a code).
QImage frameWith(const QList<Code>& codes, QSize size = {640, 480});

} // namespace qv::quskan::test
