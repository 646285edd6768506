#pragma once
// The full-window code scanner of the newer interface: the camera picture behind a tinted overlay with a
// window, or a typed code instead; animated multi-part UR codes are collected with a ring of parts. The
// page pops with one text (a code, or the UR parts sorted and joined by line feeds) or with nothing.

#include "app_core/scanner/mobile_scanner_controller.h"
#include "app_core/scanner/ur_qr_data.h"

#include <qvur/ur.h>

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QVariantAnimation;

namespace qv::channels {
class TextureRegistry;
}

namespace qv::kit {
class HoleClipper;
class MobileScanner;
} // namespace qv::kit

namespace qv::newui {

class FloatingIconButton;
class ModernButton;

// What the ring shows, read from the UR decoder.
struct URQrProgress {
    std::size_t expectedPartCount = 0;
    std::size_t processedPartsCount = 0;
    std::vector<std::uint32_t> receivedPartIndexes;

    static URQrProgress of(const qvcommon::ur::URDecoder& decoder);
};

// One arc per expected part, clockwise from twelve o'clock, a received part's arc in the active colour.
class SegmentedCircularProgress : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kStroke = 10;
    static constexpr qreal kGap = 0.08;

    struct Arc {
        qreal start; // radians, Qt's y-down frame: positive is clockwise
        qreal sweep;
        bool active;
    };
    static std::vector<Arc> arcs(const URQrProgress& progress);

    SegmentedCircularProgress(QColor active, QColor inactive, qreal diameter, QWidget* parent = nullptr);
    // Repaints only when the processed or the expected count changed.
    void setProgress(URQrProgress progress);
    const URQrProgress& progress() const { return m_progress; }
    void setDiameter(qreal diameter);
    int repaints() const { return m_repaints; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    URQrProgress m_progress;
    QColor m_active;
    QColor m_inactive;
    qreal m_diameter;
    int m_repaints = 0;
};

// A pill with an icon at 28 and an optional text at 16 beside it; a tap anywhere runs the action.
class ScanPageButton : public QAbstractButton {
    Q_OBJECT
public:
    ScanPageButton(std::function<void()> action, QString iconPath, std::optional<QString> text,
                   std::optional<QString> semanticLabel, QColor background, QColor foreground,
                   QWidget* parent = nullptr);
    void setColors(QColor background, QColor foreground);
    void setIcon(QString iconPath, QString semanticLabel);
    // A new text and name, as the constructor takes them.
    void setLabels(std::optional<QString> text, std::optional<QString> semanticLabel);
    QString iconPath() const { return m_iconPath; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_iconPath;
    std::optional<QString> m_text;
    QColor m_background;
    QColor m_foreground;
};

// The help sheet: what kinds of codes the scanner understands.
class ScanPageNetworkList : public QWidget {
    Q_OBJECT
public:
    using UrlOpener = std::function<void(const QUrl&)>;
    // networkCount: the wallet types the application offers; onBack closes the sheet.
    ScanPageNetworkList(int networkCount, std::function<void()> onBack, UrlOpener openUrl = {},
                        QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* event) override;

private:
    // Builds the sheet's content from the table's texts; built again on a language change.
    void build();

    int m_networkCount;
    std::function<void()> m_onBack;
    UrlOpener m_openUrl;
    QWidget* m_content = nullptr;
};

struct ScanPageArgs {
    bool showHelp = false;
    bool showManualInput = true;
    // The page's own controller when none is given; the page disposes of it when it goes.
    std::shared_ptr<MobileScannerController> controller;
    channels::TextureRegistry* textures = nullptr; // the shell's when none
    // The help sheet's count of networks.
    std::function<int()> networkCount;
    ScanPageNetworkList::UrlOpener openUrl;
    // Where the text goes; by default the page pops its route with it.
    std::function<void(std::optional<QString>)> finish;
};

class ScanPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFadeMs = 300;
    static constexpr int kProgressFadeMs = 500;
    static constexpr int kCornerMs = 500;
    static constexpr qreal kWindowRadius = 24;
    static constexpr int kButtonRowBottom = 120;

    explicit ScanPage(ScanPageArgs args, QWidget* parent = nullptr);
    ~ScanPage() override;

    // The camera's detection callback; errors end in an alert and scanning goes on.
    void handleBarcode(const BarcodeCapture& capture);

    void setManualInput(bool on);
    bool manualInput() const { return m_manualInput; }
    bool screenLight() const { return m_screenLight; }
    bool done() const { return m_done; }
    const QStringList& urParts() const { return m_urParts; }
    const std::optional<QString>& lastPlainCode() const { return m_lastPlainCode; }
    // The camera window's side and its corner radius now.
    qreal windowSide() const;
    qreal windowRadius() const;

    void goBack();
    void toggleFlash();
    void switchCamera();
    void openHelp();
    void submitCode();
    void pasteCode();

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void retranslate();
    void handleBarcodeInternal(const BarcodeCapture& capture);
    void finishWith(std::optional<QString> text);
    void rebuild();
    void place();
    void animateCorners(qreal to);
    void makeBackButton();
    // The overlay's blurred copy of the camera picture follows the running camera.
    void updateBlur();
    bool collecting() const;
    QColor chromeForeground() const;
    QColor chromeBackground() const;

    ScanPageArgs m_args;
    std::shared_ptr<MobileScannerController> m_controller;
    int m_controllerListener = 0;
    int m_availableCameras = 0;
    bool m_screenLight = false;
    bool m_manualInput = false;
    bool m_done = false;
    bool m_finished = false;
    QStringList m_urParts;
    std::optional<URQRData> m_ur;
    qvcommon::ur::URDecoder m_decoder;
    std::optional<QString> m_lastPlainCode;
    // 0 square, 1 the 24-point corner, 2 a circle.
    qreal m_corners = 0;
    bool m_round = false;
    QPointer<QWidget> m_helpSheet;

    kit::MobileScanner* m_camera = nullptr;
    channels::TextureRegistry* m_textures = nullptr;
    QWidget* m_veil = nullptr;
    QWidget* m_blurred = nullptr;
    QWidget* m_tint = nullptr;
    kit::HoleClipper* m_hole = nullptr;
    QWidget* m_overlay = nullptr;
    QWidget* m_frame = nullptr;
    QWidget* m_topBar = nullptr;
    ModernButton* m_back = nullptr;
    QLabel* m_title = nullptr;
    QWidget* m_trailing = nullptr;
    ScanPageButton* m_switchCamera = nullptr;
    ScanPageButton* m_flash = nullptr;
    QWidget* m_codeBox = nullptr;
    QLineEdit* m_code = nullptr;
    FloatingIconButton* m_paste = nullptr;
    QWidget* m_buttonRow = nullptr;
    ScanPageButton* m_manualButton = nullptr;
    ScanPageButton* m_helpButton = nullptr;
    SegmentedCircularProgress* m_ring = nullptr;
    QLabel* m_counter = nullptr;
    QVariantAnimation* m_corner = nullptr;
};

} // namespace qv::newui
