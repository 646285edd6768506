#pragma once
// What the controller asks the plug-in to start with.

#include "app_core/scanner/scanner_enums.h"

#include <QList>
#include <QVariantMap>

namespace qv {

struct StartOptions {
    CameraFacing cameraDirection = CameraFacing::back;
    DetectionSpeed detectionSpeed = DetectionSpeed::normal;
    int detectionTimeoutMs = 250;
    QList<BarcodeFormat> formats; // always empty: every format
    bool returnImage = false;
    bool torchEnabled = false;
    bool useNewCameraSelector = false;

    // Exactly the keys the plug-in reads; "formats" only when some are named.
    QVariantMap toMap() const {
        QVariantMap map{
            {QStringLiteral("facing"), rawValue(cameraDirection)},
            {QStringLiteral("returnImage"), returnImage},
            {QStringLiteral("speed"), rawValue(detectionSpeed)},
            {QStringLiteral("timeout"), detectionTimeoutMs},
            {QStringLiteral("torch"), torchEnabled},
            {QStringLiteral("useNewCameraSelector"), useNewCameraSelector},
        };
        if (!formats.isEmpty()) {
            QVariantList codes;
            for (const BarcodeFormat f : formats)
                codes << rawValue(f);
            map.insert(QStringLiteral("formats"), codes);
        }
        return map;
    }
};

} // namespace qv
