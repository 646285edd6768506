#pragma once
// Stand-in for a camera: plays a list of images in a loop at a fixed interval. For tests and for
// machines without a camera; it has no torch, focus or exposure.

#include "frame_source.h"

#include <QList>
#include <QTimer>

namespace qv::quskan {

class ImageSequenceFrameSource : public FrameSource {
    Q_OBJECT
public:
    ImageSequenceFrameSource(QList<QImage> frames, int intervalMs, QObject* parent = nullptr);

    bool start(QString* error) override;
    void stop() override;
    QSize frameSize() const override;
    void setMirrored(bool mirrored) override { m_mirrored = mirrored; }

private:
    void showNext();

    QList<QImage> m_frames;
    QTimer m_timer;
    int m_next = 0;
    bool m_mirrored = false;
};

// Offers one image sequence at every position; `failOpen` makes it refuse to start, as a camera
// that cannot be opened does.
class ImageSequenceFactory : public FrameSourceFactory {
public:
    ImageSequenceFactory(QList<QImage> frames, int intervalMs)
        : m_frames(std::move(frames)), m_intervalMs(intervalMs) {}
    std::unique_ptr<FrameSource> find(CameraPosition position) override;

    QList<CameraPosition> asked;
    bool noCamera = false;
    QString failOpen;
    // Frames shown by every source made here; counted before anyone else hears of a frame.
    int framesShown = 0;

private:
    QList<QImage> m_frames;
    int m_intervalMs;
};

} // namespace qv::quskan
