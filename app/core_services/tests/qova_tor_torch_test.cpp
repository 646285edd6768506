// The built-in Tor over the real tor daemon. The daemon's only relay is a bridge on a closed loopback
// port, so it opens its SOCKS port and reaches nobody: every route through it is dead.

#include "core_services/proxy_wrapper.h"
#include "core_services/qova_tor_instance.h"

#include "fake_servers.h"
#include "file_search.h"
#include "run_task.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::fileBytes;

using namespace std::chrono_literals;
using test::runTask;

bool portAccepts(int port) {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, quint16(port));
    return socket.waitForConnected(2000);
}

class TorTorch : public ::testing::Test {
protected:
    void SetUp() override {
        m_previous = sharedTorInstance();
        m_previousTimeout = ProxyWrapper::socksConnectTimeout();
        options.port = test::freeLoopbackPort();
        options.cacheDirectory = m_cache.path();
        options.extraTorrcLines = {QStringLiteral("UseBridges 1"),
                                   QStringLiteral("Bridge 127.0.0.1:%1").arg(test::freeLoopbackPort())};
        ProxyWrapper::setSocksConnectTimeout(1500ms);
    }
    void TearDown() override {
        if (torch)
            runTask(torch->stop());
        setSharedTorInstance(m_previous);
        ProxyWrapper::setSocksConnectTimeout(m_previousTimeout);
    }

    QovaTorInstance::Options options;
    std::shared_ptr<QovaTorTorch> torch;

private:
    QTemporaryDir m_cache;
    QovaTorInstancePtr m_previous;
    std::chrono::milliseconds m_previousTimeout{};
};

TEST_F(TorTorch, StartWritesTheTorrcAndRunsTheDaemonOnce) {
    torch = runTask(QovaTorTorch::getInstance(options));
    ASSERT_TRUE(torch) << "no tor program installed (scripts/install-deps)";
    EXPECT_FALSE(torch->started());
    EXPECT_EQ(torch->port(), options.port);

    testing::internal::CaptureStdout();
    runTask(torch->start());
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(torch->started());
    EXPECT_TRUE(torch->enabled());
    EXPECT_TRUE(torch->bootstrapped());
    EXPECT_NE(log.find("tor version: " + torch->torList().front()->version().toStdString()),
              std::string::npos);
    EXPECT_NE(log.find("Starting embedded tor"), std::string::npos);
    EXPECT_NE(log.find("app docs: " + QDir(options.cacheDirectory).absolutePath().toStdString()),
              std::string::npos);

    const QString torrc = QDir(options.cacheDirectory).absoluteFilePath(QStringLiteral("torrc"));
    EXPECT_EQ(torch->torrcPath(), torrc);
    const QByteArray expected =
        "SocksPort " + QByteArray::number(options.port) +
        "\nLog notice stdout\nRunAsDaemon 0\nDataDirectory " +
        QDir(options.cacheDirectory).absoluteFilePath(QStringLiteral("tor-data")).toUtf8() + "\n" +
        options.extraTorrcLines.join(QLatin1Char('\n')).toUtf8() + "\n";
    EXPECT_EQ(fileBytes(torrc), expected);

    ASSERT_TRUE(runTask(torch->waitUntilListening(30s)));
    EXPECT_TRUE(portAccepts(options.port));
    const qint64 pid = torch->torList().front()->processId();

    // Started again while it runs: nothing is rewritten or launched.
    QFile marker(torrc);
    ASSERT_TRUE(marker.open(QIODevice::Append));
    marker.write("# left alone\n");
    marker.close();
    testing::internal::CaptureStdout();
    runTask(torch->start());
    log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("Proxy is running"), std::string::npos);
    EXPECT_EQ(log.find("Starting embedded tor"), std::string::npos);
    EXPECT_EQ(fileBytes(torrc), expected + "# left alone\n");
    EXPECT_EQ(torch->torList().front()->processId(), pid);

    EXPECT_TRUE(torch->toString().startsWith(
        QStringLiteral("QovaTorTorch(\n  port: %1,\n  started: true,\n").arg(options.port)));
    EXPECT_TRUE(torch->toString().contains(QStringLiteral("\n  torList:\n    ")));
    EXPECT_TRUE(torch->toString().endsWith(QStringLiteral(")\n")));
}

TEST_F(TorTorch, ADeadRouteThroughTorTimesOutAndStopSendsTrafficDirectAgain) {
    torch = runTask(QovaTorTorch::getInstance(options));
    ASSERT_TRUE(torch);
    setSharedTorInstance(torch);
    runTask(torch->start());
    ASSERT_TRUE(runTask(torch->waitUntilListening(30s)));

    // The daemon takes the connection and never gets anywhere with it.
    QElapsedTimer timer;
    timer.start();
    EXPECT_THROW(runTask(ProxyWrapper::instance().get(QUrl(QStringLiteral("http://wallet-node.invalid/")),
                                                      1024 * 1024)),
                 NetworkException);
    EXPECT_THROW(
        runTask(ProxyWrapper::instance().getSocksSocket(true, QStringLiteral("electrum.invalid"), 50002)),
        NetworkException);
    EXPECT_LT(timer.elapsed(), 20'000);

    const qint64 pid = torch->torList().front()->processId();
    runTask(torch->stop());
    EXPECT_FALSE(torch->started());
    EXPECT_TRUE(torch->enabled());
    EXPECT_FALSE(torch->torList().front()->isRunning());
    EXPECT_FALSE(fileBytes(QStringLiteral("/proc/%1/cmdline").arg(pid)).contains("torrc"));
    EXPECT_FALSE(portAccepts(options.port));

    test::FakeHttpServer http;
    const HttpResponse direct = runTask(ProxyWrapper::instance().get(
        QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(http.port())), 1024 * 1024));
    EXPECT_EQ(direct.statusCode, 200);

    // A start after a stop launches the daemon again.
    runTask(torch->start());
    EXPECT_TRUE(runTask(torch->waitUntilListening(30s)));
}

} // namespace
} // namespace qv
