// A developer's window onto the camera scanner view without a camera: the scanner plug-in plays an
// image sequence of animated-QR frames (or, with --no-camera, finds no camera and the view shows its
// error box). With --screenshot FILE it saves the screen after --after milliseconds and exits.
#include "ui/classic/kit/mobile_scanner.h"

#include "image_sequence_frame_source.h"
#include "mobile_scanner_plugin.h"
#include "qr_frames.h"

#include "qvur/ur.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QCommandLineParser args;
    args.addHelpOption();
    args.addOption(
        {QStringLiteral("no-camera"), QStringLiteral("Offer no camera, so that the start fails.")});
    args.addOption({QStringLiteral("screenshot"), QStringLiteral("Save the screen to FILE and exit."),
                    QStringLiteral("FILE")});
    args.addOption({QStringLiteral("after"), QStringLiteral("Milliseconds before the screenshot."),
                    QStringLiteral("MS"), QStringLiteral("2500")});
    args.process(app);

    // Frames of an animated QR: the first parts of a 400-byte UR, one code per frame.
    QList<QImage> frames;
    qvcommon::Bytes message(400);
    for (std::size_t i = 0; i < message.size(); ++i)
        message[i] = static_cast<std::uint8_t>(i * 7);
    qvcommon::ur::UREncoder encoder(qvcommon::ur::UR("bytes", message));
    for (int i = 0; i < 6; ++i)
        frames << qv::quskan::test::frameWith(
            {{QByteArray::fromStdString(encoder.nextPart()).toUpper(), {150, 60}, 4}});

    qv::channels::LocalMessenger messenger;
    qv::channels::LocalTextureRegistry registry;
    auto factory = std::make_unique<qv::quskan::ImageSequenceFactory>(frames, 200);
    factory->noCamera = args.isSet(QStringLiteral("no-camera"));
    qv::quskan::MobileScannerPlugin plugin(&messenger, &registry, std::move(factory));

    auto controller =
        qv::MobileScannerController::create(std::make_shared<qv::MethodChannelMobileScanner>(&messenger));
    QWidget window;
    window.setWindowTitle(QStringLiteral("Scanner preview"));
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* detected = new QLabel(QStringLiteral("Nothing scanned yet"));
    detected->setWordWrap(true);
    auto* scanner = new qv::kit::MobileScanner(
        controller,
        [detected](const qv::BarcodeCapture& capture) {
            for (const qv::Barcode& b : capture.barcodes)
                detected->setText(QStringLiteral("Scanned: ") + b.rawValue.value_or(QString()).left(48) +
                                  QStringLiteral("…"));
        },
        &registry);
    layout->addWidget(scanner, 1);
    layout->addWidget(detected);
    window.resize(420, 560);
    window.show();

    if (args.isSet(QStringLiteral("screenshot"))) {
        QTimer::singleShot(args.value(QStringLiteral("after")).toInt(), &app, [&] {
            QGuiApplication::primaryScreen()->grabWindow(0).save(args.value(QStringLiteral("screenshot")));
            QApplication::quit();
        });
    }
    return QApplication::exec();
}
