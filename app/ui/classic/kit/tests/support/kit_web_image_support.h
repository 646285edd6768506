#pragma once
// Support for the web image tests: an HTTP server on 127.0.0.1 that counts the connections it is
// given and answers each request with a fixed status and body (or holds the answer until released),
// and the application's kind of image loader over a stand-in Tor instance.

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QNetworkProxy>
#include <QTcpServer>
#include <QTcpSocket>

#include "core_services/proxy_wrapper.h"
#include "core_services/qova_tor_instance.h"
#include "ui/classic/kit/asset_image.h"
#include "ui/classic/kit/web_image.h"

#include "wait_until.h"

#include <gtest/gtest.h>

#include <memory>

#include <vector>

namespace qv::test {

class CountingHttpServer : public QObject {
public:
    CountingHttpServer() {
        EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost, 0));
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                ++connections;
                socket->setParent(this);
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
                    m_requests[socket] += socket->readAll();
                    if (m_requests[socket].contains("\r\n\r\n")) {
                        ++requests;
                        if (hold)
                            m_held.push_back(socket);
                        else
                            answer(socket);
                    }
                });
            }
        });
    }

    quint16 port() const { return m_server.serverPort(); }
    QString url(const QString& path) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path);
    }
    // For "nothing was asked": runs what is already queued, then sends a request of the test's own,
    // direct, and waits for it. What was sent before it has arrived by then: `connections` counts it too.
    bool receiveControlRequest() {
        const int before = requests;
        if (!drainPostedEvents())
            return false;
        QTcpSocket control;
        control.setProxy(QNetworkProxy::NoProxy);
        control.connectToHost(QHostAddress::LocalHost, port());
        if (!control.waitForConnected(10000))
            return false;
        control.write("GET /control HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        return waitUntil([&] { return requests > before; });
    }
    // Answers every request held so far.
    void release() {
        for (QTcpSocket* socket : m_held)
            answer(socket);
        m_held.clear();
    }

    int status = 200;
    QByteArray body;
    QByteArray contentType = "image/png";
    bool hold = false;
    int connections = 0;
    int requests = 0;

private:
    void answer(QTcpSocket* socket) {
        socket->write("HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Type: " + contentType +
                      "\r\nContent-Length: " + QByteArray::number(body.size()) +
                      "\r\nConnection: close\r\n\r\n" + body);
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QHash<QTcpSocket*, QByteArray> m_requests;
    std::vector<QTcpSocket*> m_held;
};

// A PNG of one colour.
inline QByteArray solidPng(QSize size, QColor color) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The asset path a view from the image helper draws, or empty when it draws no asset.
inline QString drawnAssetPath(QWidget* view) {
    auto* asset = dynamic_cast<kit::AssetImage*>(view);
    return asset ? asset->path() : QString();
}

// A Tor instance that only reports its state.
class FakeTor : public QovaTorInstance {
public:
    FakeTor(bool started, bool enabled, int port = -1)
        : m_started(started), m_enabled(enabled), m_port(port) {}
    int port() const override { return m_port; }
    bool started() const override { return m_started; }
    bool bootstrapped() const override { return m_enabled; }
    bool enabled() const override { return m_enabled; }
    QCoro::Task<> start() override { co_return; }
    QCoro::Task<> stop() override { co_return; }
    QString className() const override { return QStringLiteral("FakeTor"); }

private:
    bool m_started;
    bool m_enabled;
    int m_port;
};

// The application's kind of web image loader, over the proxy layer, with the Tor instance given.
inline std::shared_ptr<kit::WebImageLoader> webImageLoader(QovaTorInstancePtr tor) {
    return std::make_shared<kit::ProxyWebImageLoader>(ProxyWrapper::instance(), [tor] { return tor; });
}
inline std::shared_ptr<kit::WebImageLoader> webImageLoader(bool started, bool enabled, int port = -1) {
    return webImageLoader(std::make_shared<FakeTor>(started, enabled, port));
}

} // namespace qv::test
