#include "camera_frame_source.h"

#include <QCamera>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QVideoFrame>
#include <QVideoSink>

namespace qv::quskan {

namespace {

QCamera::TorchMode toQt(TorchMode mode) {
    switch (mode) {
    case TorchMode::on:
        return QCamera::TorchOn;
    case TorchMode::autoMode:
        return QCamera::TorchAuto;
    case TorchMode::off:
        break;
    }
    return QCamera::TorchOff;
}

TorchMode fromQt(QCamera::TorchMode mode) {
    switch (mode) {
    case QCamera::TorchOn:
        return TorchMode::on;
    case QCamera::TorchAuto:
        return TorchMode::autoMode;
    case QCamera::TorchOff:
        break;
    }
    return TorchMode::off;
}

} // namespace

CameraFrameSource::CameraFrameSource(const QCameraDevice& device, QObject* parent)
    : FrameSource(parent), m_device(device) {}

CameraFrameSource::~CameraFrameSource() {
    stop();
}

bool CameraFrameSource::start(QString* error) {
    stop();
    m_camera = new QCamera(m_device, this);
    if (m_camera->error() != QCamera::NoError || !m_camera->isAvailable()) {
        if (error)
            *error = m_camera->errorString().isEmpty() ? QStringLiteral("The camera is not available.")
                                                       : m_camera->errorString();
        stop();
        return false;
    }
    m_session = new QMediaCaptureSession(this);
    m_sink = new QVideoSink(this);
    m_session->setCamera(m_camera);
    m_session->setVideoSink(m_sink);
    connect(m_sink, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& frame) {
        QImage image = frame.toImage();
        if (image.isNull())
            return;
        image = image.convertToFormat(QImage::Format_ARGB32);
        if (m_mirrored)
            image = image.mirrored(true, false);
        Q_EMIT frameReady(image);
    });
    connect(m_camera, &QCamera::torchModeChanged, this,
            [this] { Q_EMIT torchModeChanged(static_cast<int>(fromQt(m_camera->torchMode()))); });
    m_camera->start();
    if (m_camera->error() != QCamera::NoError) {
        if (error)
            *error = m_camera->errorString();
        stop();
        return false;
    }
    return true;
}

void CameraFrameSource::stop() {
    if (m_camera)
        m_camera->stop();
    delete m_session;
    delete m_sink;
    delete m_camera;
    m_session = nullptr;
    m_sink = nullptr;
    m_camera = nullptr;
}

QSize CameraFrameSource::frameSize() const {
    if (m_camera && !m_camera->cameraFormat().isNull())
        return m_camera->cameraFormat().resolution();
    const auto formats = m_device.videoFormats();
    return formats.isEmpty() ? QSize() : formats.front().resolution();
}

bool CameraFrameSource::hasTorch() const {
    return m_camera && m_camera->isTorchModeSupported(QCamera::TorchOn);
}

bool CameraFrameSource::isTorchModeSupported(TorchMode mode) const {
    return m_camera && m_camera->isTorchModeSupported(toQt(mode));
}

TorchMode CameraFrameSource::torchMode() const {
    return m_camera ? fromQt(m_camera->torchMode()) : TorchMode::off;
}

void CameraFrameSource::setTorchMode(TorchMode mode) {
    if (m_camera)
        m_camera->setTorchMode(toQt(mode));
}

std::unique_ptr<FrameSource> CameraFrameSourceFactory::find(CameraPosition position) {
    const QCameraDevice::Position wanted =
        position == CameraPosition::front ? QCameraDevice::FrontFace : QCameraDevice::BackFace;
    const auto cameras = QMediaDevices::videoInputs();
    for (const auto& camera : cameras)
        if (camera.position() == wanted)
            return std::make_unique<CameraFrameSource>(camera);
    if (position == CameraPosition::back)
        for (const auto& camera : cameras)
            if (camera.position() == QCameraDevice::UnspecifiedPosition)
                return std::make_unique<CameraFrameSource>(camera);
    return nullptr;
}

} // namespace qv::quskan
