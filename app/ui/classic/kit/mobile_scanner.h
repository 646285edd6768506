#pragma once
// The camera scanner view: black until the scanner runs, a white error icon on black when it failed,
// otherwise the camera picture scaled to cover the view and clipped to it. Starts the controller
// when created and stops it when removed; its owner disposes of the controller.

#include "app_core/scanner/mobile_scanner_controller.h"

#include "channels/texture_registry.h"

#include <QWidget>

#include <functional>
#include <memory>

namespace qv::kit {

// The newest frame of one texture, scaled to cover the widget (aspect ratio kept) and clipped.
class TextureView : public QWidget {
public:
    TextureView(channels::TextureRegistry* registry, std::int64_t textureId, QSizeF cameraSize,
                QWidget* parent = nullptr);
    ~TextureView() override;

    std::int64_t textureId() const { return m_textureId; }
    int framesPainted() const { return m_framesPainted; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    channels::TextureRegistry* m_registry;
    std::int64_t m_textureId;
    QSizeF m_cameraSize;
    int m_listener = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    int m_framesPainted = 0;
};

// An empty box while the platform holds no texture, else the texture's view.
QWidget* buildCameraView(const MobileScannerPlatform& platform, channels::TextureRegistry* registry,
                         QSizeF cameraSize, QWidget* parent);

class MobileScanner : public QWidget {
public:
    enum class Shown { blank, error, camera };

    MobileScanner(std::shared_ptr<MobileScannerController> controller,
                  std::function<void(const BarcodeCapture&)> onDetect, channels::TextureRegistry* registry,
                  QWidget* parent = nullptr);
    ~MobileScanner() override;

    Shown shown() const { return m_shown; }
    QWidget* cameraView() const { return m_cameraView; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();

    std::shared_ptr<MobileScannerController> m_controller;
    channels::TextureRegistry* m_registry;
    std::shared_ptr<StreamSubscription> m_subscription;
    int m_listener = 0;
    Shown m_shown = Shown::blank;
    QWidget* m_cameraView = nullptr;
};

} // namespace qv::kit
