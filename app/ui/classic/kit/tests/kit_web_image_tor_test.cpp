// Web images next to the real tor daemon, kept off the network with DisableNetwork 1.

#include "core_services/qova_tor_instance.h"
#include "ui/classic/kit/image_util.h"
#include "ui/classic/kit/qova_image_widget.h"

#include "kit_web_image_support.h"
#include "run_task.h"

#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace qv::kit {
namespace {

quint16 freeLoopbackPort() {
    QTcpServer server;
    EXPECT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    return server.serverPort();
}

TEST(KitWebImageTorTest, WithTheTorDaemonStartedNoImageGoesDirect) {
    QTemporaryDir cache;
    QovaTorInstance::Options options;
    options.port = freeLoopbackPort();
    options.cacheDirectory = cache.path();
    options.extraTorrcLines = {QStringLiteral("DisableNetwork 1")};
    std::shared_ptr<QovaTorTorch> torch = test::runTask(QovaTorTorch::getInstance(options));
    ASSERT_TRUE(torch) << "no tor program installed (scripts/install-deps)";
    const auto loader = test::webImageLoader(torch);
    test::runTask(torch->start());
    ASSERT_TRUE(torch->started());

    test::CountingHttpServer server;
    server.body = test::solidPng({4, 4}, Qt::red);
    QovaImageWidget widget(server.url(QStringLiteral("/coin.png")),
                           {.height = 30, .width = 30, .webImageLoader = loader});
    EXPECT_TRUE(widget.showsTorLogo());
    std::unique_ptr<QWidget> helperView(
        ImageUtil::getImageFromPath(server.url(QStringLiteral("/coin.svg")), {.webImageLoader = loader}));
    EXPECT_EQ(test::drawnAssetPath(helperView.get()), QStringLiteral("assets/images/tor_logo.svg"));
    ASSERT_TRUE(server.receiveControlRequest());
    EXPECT_EQ(server.connections(), 1);

    test::runTask(torch->stop());
    EXPECT_FALSE(torch->torList().front()->isRunning());
}

} // namespace
} // namespace qv::kit
