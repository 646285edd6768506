#include "ui/classic/kit/qova_image_widget.h"
#include "ui/classic/kit/token_image_widget.h"

#include "kit_test_support.h"
#include "kit_web_image_support.h"

#include <QBuffer>
#include <QLabel>
#include <QSignalSpy>
#include <QtEndian>

#include <gtest/gtest.h>

namespace qv::kit {
namespace {

// A square PNG whose first `transparent` pixels (in reading order) have the alpha given, the rest 255.
QByteArray pngWith(int side, int transparent, int alpha = 0) {
    QImage image(side, side, QImage::Format_RGBA8888);
    for (int i = 0; i < side * side; ++i)
        image.setPixelColor(i % side, i / side, QColor(10, 120, 200, i < transparent ? alpha : 255));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

quint32 crc32(const QByteArray& data) {
    quint32 crc = 0xFFFFFFFFu;
    for (char ch : data) {
        crc ^= quint8(ch);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A small file whose header claims an image of 50000 by 50000 (with a correct checksum).
QByteArray decompressionBomb() {
    QByteArray png = pngWith(4, 0);
    // Signature (8), length (4), "IHDR" (4), width (4), height (4) ... CRC after the 13 data bytes.
    qToBigEndian<quint32>(50000, png.data() + 16);
    qToBigEndian<quint32>(50000, png.data() + 20);
    qToBigEndian<quint32>(crc32(png.mid(12, 17)), png.data() + 29);
    return png;
}

class TokenImageTest : public ::testing::Test {
protected:
    void SetUp() override { TokenImageWidget::clearShapeCacheForTests(); }
    // Waits for the widget's shape to be decided by an analysis or the cache.
    static bool settle(const TokenImageWidget& w) {
        return test::waitUntil([&] { return TokenImageWidget::shapeCache().contains(w.imagePath()); });
    }
    std::shared_ptr<WebImageLoader> loader = test::webImageLoader(false, false);
};

TEST_F(TokenImageTest, ShapesFollowTheTransparentShareOverHttps) {
    test::CountingHttpServer server;
    struct Case {
        const char* path;
        QByteArray png;
        IconShape shape;
    };
    const Case cases[] = {
        {"/opaque.png", pngWith(20, 0), IconShape::clipOnly},
        {"/fifteen.png", pngWith(20, 60), IconShape::clipOnly},
        {"/round.png", pngWith(20, 84), IconShape::alreadyCircular},
        {"/thirty.png", pngWith(20, 120), IconShape::hollowNeedsBackdrop},
        {"/outline.png", pngWith(20, 160), IconShape::hollowNeedsBackdrop},
        // Alpha 127 is transparent, 128 opaque (20 of 100 pixels).
        {"/a127.png", pngWith(10, 20, 127), IconShape::alreadyCircular},
        {"/a128.png", pngWith(10, 20, 128), IconShape::clipOnly},
        {"/corrupt.png", QByteArray("not an image at all"), IconShape::clipOnly},
        {"/bomb.png", decompressionBomb(), IconShape::clipOnly},
    };
    for (const Case& c : cases)
        server.bodies.insert(c.path, c.png);
    for (const Case& c : cases) {
        testing::internal::CaptureStdout();
        TokenImageWidget w(server.url(QString::fromUtf8(c.path)), 40, {}, nullptr, loader);
        const bool settled = settle(w);
        const std::string log = testing::internal::GetCapturedStdout();
        ASSERT_TRUE(settled) << c.path;
        EXPECT_EQ(w.shape(), c.shape) << c.path;
        const bool failed = QByteArray(c.path) == "/corrupt.png" || QByteArray(c.path) == "/bomb.png";
        EXPECT_EQ(log.find("TokenImageWidget: failed to analyze") != std::string::npos, failed)
            << c.path << log;
    }
    EXPECT_GE(server.requests, int(std::size(cases)));
}

TEST_F(TokenImageTest, TransparentShareBoundaries) {
    struct Case {
        double share;
        IconShape shape;
    };
    for (const Case& c : {Case{0, IconShape::clipOnly}, Case{0.15, IconShape::clipOnly},
                          Case{0.1501, IconShape::alreadyCircular}, Case{0.2999, IconShape::alreadyCircular},
                          Case{0.3, IconShape::hollowNeedsBackdrop}, Case{1, IconShape::hollowNeedsBackdrop}})
        EXPECT_EQ(shapeForTransparentShare(c.share), c.shape) << c.share;
    EXPECT_THROW(transparentShareOf(decompressionBomb()), std::runtime_error);
    EXPECT_DOUBLE_EQ(transparentShareOf(pngWith(10, 25)), 0.25);
}

TEST_F(TokenImageTest, SvgByItsLowerCasedEndingWithoutLoading) {
    test::CountingHttpServer server;
    // Decided in the constructor, before anything could have been loaded.
    TokenImageWidget upper(server.url(QStringLiteral("/logo.SVG")), 30, {}, nullptr, loader);
    ASSERT_TRUE(TokenImageWidget::shapeCache().contains(upper.imagePath()));
    EXPECT_EQ(upper.shape(), IconShape::alreadyCircular);
    // The prefixes are compared exactly: "Assets/" is neither an asset nor a web address.
    TokenImageWidget odd(QStringLiteral("Assets/images/coin.png"), 30, {}, nullptr, loader);
    ASSERT_TRUE(TokenImageWidget::shapeCache().contains(odd.imagePath()));
    EXPECT_EQ(odd.shape(), IconShape::clipOnly);
    // Only the drawing fetches the SVG. It is waited for, so that the test does not end (and take its
    // server down) with the request in flight.
    ASSERT_TRUE(test::waitUntil([&] { return upper.base()->state() != QovaImageWidget::State::loading; }));
    EXPECT_EQ(server.requests, 1);
}

TEST_F(TokenImageTest, TheCacheServesLaterWidgetsAndPathChanges) {
    test::CountingHttpServer server;
    server.bodies.insert("/round.png", pngWith(20, 84));
    server.bodies.insert("/opaque.png", pngWith(20, 0));
    TokenImageWidget first(server.url(QStringLiteral("/round.png")), 30, {}, nullptr, loader);
    TokenImageWidget other(server.url(QStringLiteral("/opaque.png")), 30, {}, nullptr, loader);
    ASSERT_TRUE(settle(first));
    ASSERT_TRUE(settle(other));
    const int analyses = TokenImageWidget::analysisCount();
    TokenImageWidget second(server.url(QStringLiteral("/round.png")), 30, {}, nullptr, loader);
    EXPECT_EQ(second.shape(), IconShape::alreadyCircular);
    other.setImagePath(server.url(QStringLiteral("/round.png")));
    EXPECT_EQ(other.shape(), IconShape::alreadyCircular);
    EXPECT_EQ(TokenImageWidget::analysisCount(), analyses);
    // Their drawings load; the test waits for them rather than ending with requests in flight.
    ASSERT_TRUE(test::waitUntil([&] {
        return second.base()->state() != QovaImageWidget::State::loading &&
               other.base()->state() != QovaImageWidget::State::loading;
    }));
}

TEST_F(TokenImageTest, AnAnalysisOutlivesItsWidget) {
    test::CountingHttpServer server;
    server.bodies.insert("/late.png", pngWith(20, 160));
    const QString path = server.url(QStringLiteral("/late.png"));
    { TokenImageWidget gone(path, 30, {}, nullptr, loader); }
    ASSERT_TRUE(test::waitUntil([&] { return TokenImageWidget::shapeCache().contains(path); }));
    EXPECT_EQ(TokenImageWidget::shapeCache().value(path), IconShape::hollowNeedsBackdrop);
}

TEST_F(TokenImageTest, PlainHttpAndUnreachableImagesLogAndShowTheFallback) {
    test::CountingHttpServer reachable;
    const QString plain = QStringLiteral("http://127.0.0.1:%1/coin.png?key=secret").arg(reachable.port());
    QString unreachable;
    {
        test::CountingHttpServer closed;
        unreachable = closed.url(QStringLiteral("/gone.png"));
        closed.stopListening();
    }
    for (const QString& path : {plain, unreachable}) {
        testing::internal::CaptureStdout();
        TokenImageWidget w(
            path, 30, [] { return new QLabel(QStringLiteral("?")); }, nullptr, loader);
        const bool settled = settle(w);
        ASSERT_TRUE(test::waitUntil([&] { return w.base()->state() == QovaImageWidget::State::error; }));
        const std::string log = testing::internal::GetCapturedStdout();
        ASSERT_TRUE(settled) << path.toStdString();
        EXPECT_EQ(w.shape(), IconShape::clipOnly);
        EXPECT_NE(log.find("TokenImageWidget: failed to analyze"), std::string::npos) << log;
        EXPECT_EQ(log.find("secret"), std::string::npos) << log;
        auto* fallback = w.base()->findChild<QLabel*>();
        ASSERT_NE(fallback, nullptr);
        EXPECT_EQ(fallback->text(), QStringLiteral("?"));
    }
    EXPECT_EQ(reachable.requests, 0);
}

TEST_F(TokenImageTest, ChainDisplayWithAndWithoutABadge) {
    CryptoCurrency::Fields plain;
    plain.title = QStringLiteral("BTC");
    plain.name = QStringLiteral("btc");
    plain.iconPath = QStringLiteral("assets/images/close.svg");
    TokenChainDisplay alone(std::make_shared<CryptoCurrency>(plain));
    EXPECT_EQ(alone.badge(), nullptr);
    EXPECT_EQ(alone.size(), QSize(36, 36));
    plain.chainIconPath = QStringLiteral("assets/images/close.svg");
    TokenChainDisplay badged(std::make_shared<CryptoCurrency>(plain));
    ASSERT_NE(badged.badge(), nullptr);
    EXPECT_EQ(badged.badge()->geometry().bottomRight(), QPoint(35, 35));
    plain.chainIconPath = QStringLiteral("assets/new-ui/chain_badges/not_shipped.svg");
    TokenChainDisplay unshipped(std::make_shared<CryptoCurrency>(plain));
    EXPECT_EQ(unshipped.badge(), nullptr);
}

} // namespace
} // namespace qv::kit
