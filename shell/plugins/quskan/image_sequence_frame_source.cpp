#include "image_sequence_frame_source.h"

namespace qv::quskan {

namespace {

class FailingSource : public FrameSource {
public:
    explicit FailingSource(QString error) : m_error(std::move(error)) {}
    bool start(QString* error) override {
        if (error)
            *error = m_error;
        return false;
    }
    void stop() override {}
    QSize frameSize() const override { return {}; }

private:
    QString m_error;
};

} // namespace

ImageSequenceFrameSource::ImageSequenceFrameSource(QList<QImage> frames, int intervalMs, QObject* parent)
    : FrameSource(parent), m_frames(std::move(frames)) {
    m_timer.setInterval(intervalMs);
    connect(&m_timer, &QTimer::timeout, this, &ImageSequenceFrameSource::showNext);
}

bool ImageSequenceFrameSource::start(QString* error) {
    if (m_frames.isEmpty()) {
        if (error)
            *error = QStringLiteral("The image sequence is empty.");
        return false;
    }
    m_next = 0;
    m_timer.start();
    return true;
}

void ImageSequenceFrameSource::stop() {
    m_timer.stop();
}

QSize ImageSequenceFrameSource::frameSize() const {
    return m_frames.isEmpty() ? QSize() : m_frames.front().size();
}

void ImageSequenceFrameSource::showNext() {
    QImage frame = m_frames[m_next].convertToFormat(QImage::Format_ARGB32);
    m_next = (m_next + 1) % static_cast<int>(m_frames.size());
    if (m_mirrored)
        frame = frame.mirrored(true, false);
    Q_EMIT frameReady(frame);
}

std::unique_ptr<FrameSource> ImageSequenceFactory::find(CameraPosition position) {
    asked << position;
    if (noCamera)
        return nullptr;
    if (!failOpen.isEmpty())
        return std::make_unique<FailingSource>(failOpen);
    auto source = std::make_unique<ImageSequenceFrameSource>(m_frames, m_intervalMs);
    QObject::connect(source.get(), &FrameSource::frameReady, source.get(), [this] { ++framesShown; });
    return source;
}

} // namespace qv::quskan
