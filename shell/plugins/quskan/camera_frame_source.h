#pragma once
// Frames from a camera of this machine through Qt Multimedia.

#include "frame_source.h"

#include <QCameraDevice>

class QCamera;
class QMediaCaptureSession;
class QVideoSink;

namespace qv::quskan {

class CameraFrameSource : public FrameSource {
    Q_OBJECT
public:
    explicit CameraFrameSource(const QCameraDevice& device, QObject* parent = nullptr);
    ~CameraFrameSource() override;

    bool start(QString* error) override;
    void stop() override;
    QSize frameSize() const override;
    bool hasTorch() const override;
    bool isTorchModeSupported(TorchMode mode) const override;
    TorchMode torchMode() const override;
    void setTorchMode(TorchMode mode) override;
    void setMirrored(bool mirrored) override { m_mirrored = mirrored; }

private:
    QCameraDevice m_device;
    QCamera* m_camera = nullptr;
    QMediaCaptureSession* m_session = nullptr;
    QVideoSink* m_sink = nullptr;
    bool m_mirrored = false;
};

// The cameras of this machine. A camera whose position the system does not report counts as the
// back camera when there is no camera at the back: desktop webcams rarely say where they face.
class CameraFrameSourceFactory : public FrameSourceFactory {
public:
    std::unique_ptr<FrameSource> find(CameraPosition position) override;
};

} // namespace qv::quskan
