#include "qr_test_support.h"

#include "ui/classic/kit/qova_image_widget.h"
#include "ui/classic/kit/qr_image.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

using qv::kit::QrImage;
using qv::kit::QrImageOptions;

struct Decoded {
    bool valid = false;
    std::string text;
    std::string ecLevel;
};

Decoded decode(QrImage& widget) {
    const ZXing::Result result = qv::test::readQrCode(widget);
    return {result.isValid(), result.text(), result.ecLevel()};
}

struct RoundTripCase {
    const char* name;
    const char* utf8;
    QrImageOptions options;
};

class QrRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(QrRoundTrip, DecodesBackToTheText) {
    const RoundTripCase& c = GetParam();
    const QString text = QString::fromUtf8(c.utf8);
    QrImage widget(text, c.options);
    ASSERT_TRUE(widget.hasCode()) << c.name;
    const Decoded decoded = decode(widget);
    ASSERT_TRUE(decoded.valid) << c.name;
    EXPECT_EQ(decoded.text, std::string(c.utf8)) << c.name;
    EXPECT_EQ(decoded.ecLevel, "H") << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QrRoundTrip,
    ::testing::Values(
        RoundTripCase{"address", "bc1qar0srrr7xfkvy5l643lydnw9re59gtzzwf5mdq", {.size = 300}},
        RoundTripCase{
            "payment uri with logo and badge",
            "monero:"
            "48edfHu7V9Z84YzzMa6fUueoELZ9ZRXq9VetWzYGzKt52XU5xvqgzYnDK9URnRoJMk1j8nLwEVsaSWJ4fhdUyZijBGUicoD"
            "?tx_amount=0.123456789012",
            {.size = 320,
             .embeddedImagePath = QStringLiteral("assets/images/tor_logo.svg"),
             .badgeImageOnEmbeddedImagePath = QStringLiteral("assets/images/step.svg")}},
        RoundTripCase{"non-ascii text", "Zahlung f\xC3\xBCr Caf\xC3\xA9 \xE2\x82\xAC", {.size = 300}},
        RoundTripCase{"fixed larger version", "ltc1qg82x", {.size = 300, .version = 10}},
        RoundTripCase{
            "own colours",
            "0x52908400098527886E0F7030069857D2E4169EE7",
            {.size = 300, .foregroundColor = QColor(0xFF1A237E), .backgroundColor = QColor(0xFFFFF8E1)}}));

TEST(QrImage, FixedVersionIsKept) {
    QrImage small(QStringLiteral("abc"), {.size = 200, .version = 10});
    EXPECT_EQ(small.moduleCount(), 17 + 4 * 10);
    QrImage automatic(QStringLiteral("abc"), {.size = 200});
    EXPECT_EQ(automatic.moduleCount(), 21); // version 1 holds three bytes at level H
}

TEST(QrImage, DataBeyondTheVersionDrawsNoCode) {
    // Version 1 at level H holds at most 7 bytes.
    QrImage tooLong(QStringLiteral("12345678"), {.size = 200, .version = 1});
    EXPECT_FALSE(tooLong.hasCode());
    QrImage outOfRange(QStringLiteral("1"), {.size = 200, .version = 41});
    EXPECT_FALSE(outOfRange.hasCode());
    const QImage image = tooLong.grab().toImage();
    EXPECT_EQ(image.pixelColor(100, 100), QColor(Qt::white));
}

TEST(QrImage, QuietMarginStaysInTheBackgroundColour) {
    QrImage widget(QStringLiteral("bc1qar0srrr7xfkvy5l643lydnw9re59gtzzwf5mdq"),
                   {.size = 200, .backgroundColor = QColor(0xFFFFF8E1)});
    const QImage image = widget.grab().toImage();
    ASSERT_EQ(image.size(), QSize(200, 200));
    const QRgb background = QColor(0xFFFFF8E1).rgb();
    for (int i = 0; i < 200; ++i) {
        for (int m = 0; m < QrImage::kQuietMargin; ++m) {
            ASSERT_EQ(image.pixel(i, m), background);
            ASSERT_EQ(image.pixel(m, i), background);
            ASSERT_EQ(image.pixel(i, 199 - m), background);
            ASSERT_EQ(image.pixel(199 - m, i), background);
        }
    }
    // The top-left finder pattern starts right inside the margin.
    EXPECT_EQ(image.pixel(QrImage::kQuietMargin, QrImage::kQuietMargin), QColor(Qt::black).rgb());
}

TEST(QrImage, LogoAndBadgeSitOverTheCentre) {
    QrImage widget(QStringLiteral("x"),
                   {.size = 200,
                    .embeddedImagePath = QStringLiteral("assets/images/tor_logo.svg"),
                    .badgeImageOnEmbeddedImagePath = QStringLiteral("assets/images/step.svg")});
    EXPECT_EQ(widget.logoSize(), 48);
    ASSERT_NE(widget.logo(), nullptr);
    EXPECT_EQ(widget.logo()->objectName(), QStringLiteral("qr_image_logo_key"));
    EXPECT_EQ(widget.logo()->geometry(), QRect(76, 76, 48, 48));
    ASSERT_NE(widget.badge(), nullptr);
    EXPECT_EQ(widget.badge()->geometry(), QRect(100, 100, 24, 24));
    EXPECT_EQ(widget.accessibleName(), QStringLiteral("QR code"));

    QrImage plain(QStringLiteral("x"), {.semanticsLabel = QStringLiteral("Receive address")});
    // Without an embedded image the product's own mark is the logo.
    auto* productLogo = dynamic_cast<qv::kit::QovaImageWidget*>(plain.logo());
    ASSERT_NE(productLogo, nullptr);
    EXPECT_EQ(productLogo->imagePath(), QrImage::kProductLogoPath);
    EXPECT_EQ(productLogo->state(), qv::kit::QovaImageWidget::State::vector);
    EXPECT_EQ(productLogo->geometry(), QRect(38, 38, 24, 24));
    EXPECT_EQ(plain.badge(), nullptr);
    EXPECT_EQ(plain.size(), QSize(100, 100));
    EXPECT_EQ(plain.accessibleName(), QStringLiteral("Receive address"));
}

} // namespace
