#pragma once
// Where the scanner's frames come from: a camera, or a sequence of images.

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>

#include <memory>

namespace qv::quskan {

enum class CameraPosition { front, back };

// Torch modes as the channel carries them.
enum class TorchMode { off = 0, on = 1, autoMode = 2 };

class FrameSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~FrameSource() override = default;

    // Starts delivering frames; false with a description when the source cannot be opened.
    virtual bool start(QString* error) = 0;
    virtual void stop() = 0;
    // The active format in pixels.
    virtual QSize frameSize() const = 0;

    virtual bool hasTorch() const { return false; }
    virtual bool isTorchModeSupported(TorchMode) const { return false; }
    virtual TorchMode torchMode() const { return TorchMode::off; }
    virtual void setTorchMode(TorchMode) {}
    // Mirrors frames horizontally (the front camera's preview).
    virtual void setMirrored(bool) {}

Q_SIGNALS:
    // On the main thread, one per frame; only the newest matters.
    void frameReady(const QImage& frame);
    void torchModeChanged(int mode);
};

class FrameSourceFactory {
public:
    virtual ~FrameSourceFactory() = default;
    // The source at the position, or none when there is no such camera.
    virtual std::unique_ptr<FrameSource> find(CameraPosition position) = 0;
};

} // namespace qv::quskan
