#pragma once
// Support for the web image tests: an HTTPS server on 127.0.0.1 that counts the connections it is
// given and answers each request with a fixed status and body (or holds the answer until released),
// and the application's kind of image loader over a stand-in Tor instance.

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QNetworkProxy>
#include <QSslSocket>
#include <QTcpSocket>

#include "http/fake_http_server.h"
#include "test_certificate.h"

#include "core_services/proxy_wrapper.h"
#include "core_services/qova_tor_instance.h"
#include "ui/classic/kit/asset_image.h"
#include "ui/classic/kit/web_image.h"

#include "wait_until.h"

#include <gtest/gtest.h>

#include <memory>

#include <vector>

namespace qv::test {

class CountingHttpServer : public FakeHttpServer {
public:
    // Over TLS with a certificate of its own that this test process trusts: the images of the app are
    // fetched over https only.
    CountingHttpServer() {
        static const TestCertificate certificate = [] {
            TestCertificate made = makeSelfSignedCertificate(QStringList{QStringLiteral("IP:127.0.0.1")});
            trustInThisProcess(made.certificate);
            return made;
        }();
        useTls(certificate.certificate, certificate.key);
    }

    QString url(const QString& path) const { return FakeHttpServer::url() + path; }
    // For "nothing was asked": runs what is already queued, then sends a request of the test's own,
    // direct, and waits for it. What was sent before it has arrived by then: connections() counts it too.
    bool receiveControlRequest() {
        const int before = requests;
        if (!drainPostedEvents())
            return false;
        QSslSocket control;
        control.setProxy(QNetworkProxy::NoProxy);
        control.setPeerVerifyMode(QSslSocket::VerifyNone);
        // The handshake needs this thread's event loop, which serves the other end too: no blocking wait.
        QObject::connect(&control, &QSslSocket::encrypted, &control,
                         [&control] { control.write("GET /control HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"); });
        control.connectToHostEncrypted(QStringLiteral("127.0.0.1"), port());
        return waitUntil([&] { return requests > before; });
    }
    // Answers every request held so far.
    void release() {
        for (auto& respond : m_held)
            respond(status, contentType, body);
        m_held.clear();
    }

    int status = 200;
    QByteArray body;
    // Bodies by request path (without the query); others get `body`.
    QMap<QByteArray, QByteArray> bodies;
    QByteArray contentType = "image/png";
    bool hold = false;
    int connections() const { return connectionCount(); }
    int requests = 0;

protected:
    void handle(const FakeHttpRequest& request, Respond respond, QTcpSocket*) override {
        ++requests;
        if (hold)
            m_held.push_back(std::move(respond));
        else
            respond(status, contentType, bodies.value(request.target.split('?').value(0), body));
    }

private:
    std::vector<Respond> m_held;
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
