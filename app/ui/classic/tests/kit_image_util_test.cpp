#include "core_services/qova_tor_instance.h"
#include "ui/classic/kit/asset_image.h"
#include "ui/classic/kit/image_util.h"

#include <gtest/gtest.h>

#include <memory>

namespace qv::kit {
namespace {

// A Tor instance that only reports whether it is enabled.
class FakeTor : public QovaTorInstance {
public:
    explicit FakeTor(bool on) : m_on(on) {}
    int port() const override { return -1; }
    bool started() const override { return m_on; }
    bool bootstrapped() const override { return m_on; }
    bool enabled() const override { return m_on; }
    QCoro::Task<> start() override { co_return; }
    QCoro::Task<> stop() override { co_return; }
    QString className() const override { return QStringLiteral("FakeTor"); }

private:
    bool m_on;
};

struct SharedTor {
    explicit SharedTor(bool on) { setSharedTorInstance(std::make_shared<FakeTor>(on)); }
    ~SharedTor() { setSharedTorInstance(nullptr); }
};

TEST(KitImageUtilTest, WebImagesBecomeTheTorLogoWhileTorIsOn) {
    SharedTor tor(true);
    std::unique_ptr<QWidget> view(
        ImageUtil::getImageFromPath(QStringLiteral("https://example.com/card.png")));
    auto* image = dynamic_cast<AssetImage*>(view.get());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->path(), QStringLiteral("assets/images/tor_logo.svg"));
    EXPECT_EQ(view->findChild<QObject*>(QStringLiteral("network_image")), nullptr);
}

TEST(KitImageUtilTest, PathsResolveOnlyUnderTor) {
    {
        SharedTor tor(false);
        EXPECT_EQ(ImageUtil::resolvedPath(QStringLiteral("https://example.com/a.svg")),
                  QStringLiteral("https://example.com/a.svg"));
    }
    EXPECT_EQ(ImageUtil::resolvedPath(QStringLiteral("https://example.com/a.svg")),
              QStringLiteral("https://example.com/a.svg"));
    SharedTor tor(true);
    EXPECT_EQ(ImageUtil::resolvedPath(QStringLiteral("assets/images/step.svg")),
              QStringLiteral("assets/images/step.svg"));
}

TEST(KitImageUtilTest, SizesAndMissingAssets) {
    const struct {
        ImageUtil::Options options;
        int width; // -1: left to the fit
        int height;
    } cases[] = {
        {{}, 35, -1},
        {{.borderRadius = 0, .fit = false, .height = 20, .width = 50, .svgImageColor = std::nullopt}, 50, 20},
        {{.borderRadius = 0, .fit = true, .height = std::nullopt, .width = 20, .svgImageColor = std::nullopt},
         -1,
         -1},
    };
    for (const auto& c : cases) {
        std::unique_ptr<QWidget> view(
            ImageUtil::getImageFromPath(QStringLiteral("assets/images/step.svg"), c.options));
        if (c.width < 0) {
            EXPECT_EQ(view->maximumWidth(), QWIDGETSIZE_MAX);
        } else {
            EXPECT_EQ(view->maximumWidth(), c.width);
            EXPECT_EQ(view->minimumWidth(), c.width);
        }
        if (c.height >= 0) {
            EXPECT_EQ(view->maximumHeight(), c.height);
        }
    }
    std::unique_ptr<QWidget> missing(ImageUtil::getImageFromPath(QStringLiteral("assets/images/absent.png")));
    EXPECT_EQ(missing->objectName(), QStringLiteral("image_error_placeholder"));
}

} // namespace
} // namespace qv::kit
