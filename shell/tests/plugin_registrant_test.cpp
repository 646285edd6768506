#include "plugin_registrant.h"

#include "image_sequence_frame_source.h"
#include "run_task.h"

#include <gtest/gtest.h>

namespace qv::shell {
namespace {

// Lists the channels handlers are set for, in order, and passes everything on.
class RecordingMessenger : public channels::BinaryMessenger {
public:
    channels::LocalMessenger inner;
    QStringList handlersSet;
    void send(const QString& channel, const QByteArray& message, channels::BinaryReply reply) override {
        inner.send(channel, message, std::move(reply));
    }
    void setMessageHandler(const QString& channel, channels::BinaryMessageHandler handler) override {
        if (handler)
            handlersSet.append(channel);
        inner.setMessageHandler(channel, std::move(handler));
    }
};

TEST(ShellPlugins, ThePlaceholdersAndTheScannerComeInTheirOrderBeforeTheShellsOwnChannel) {
    RecordingMessenger messenger;
    channels::LocalTextureRegistry textures;
    QMainWindow window;
    const ShellPlugins plugins = registerGeneratedPlugins(
        &messenger, &textures, std::make_unique<quskan::ImageSequenceFactory>(QList<QImage>{}, 100), &window);
    const qsizetype bixlet = messenger.handlersSet.indexOf(QStringLiteral("bixlet"));
    const qsizetype mweb = messenger.handlersSet.indexOf(QStringLiteral("qv_mweb"));
    const qsizetype scanner =
        messenger.handlersSet.indexOf(QStringLiteral("dev.brenholt.quskan/scanner/method"));
    const qsizetype own = messenger.handlersSet.indexOf(QStringLiteral("com.qova_wallet/native_utils"));
    ASSERT_EQ(bixlet, 0) << messenger.handlersSet.join(QLatin1Char(' ')).toStdString();
    EXPECT_GT(mweb, bixlet);
    EXPECT_GT(scanner, mweb);
    EXPECT_EQ(own, messenger.handlersSet.size() - 1);

    // Each placeholder answers on its own channel once registered so.
    for (const char* name : {"bixlet", "qv_mweb"}) {
        channels::MethodChannel client(QString::fromLatin1(name), &messenger.inner);
        EXPECT_FALSE(
            test::runTask(client.invokeMethod(QStringLiteral("getPlatformVersion"))).toString().isEmpty());
    }
}

} // namespace
} // namespace qv::shell
