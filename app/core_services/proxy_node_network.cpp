#include "core_services/proxy_node_network.h"

#include "core_services/proxy_wrapper.h"
#include "core_services/qova_tor_instance.h"

namespace qv {
namespace {

// A node's answer to a check is a few fields.
constexpr qint64 kMaxAnswerBytes = 1024 * 1024;

NodeHttpResponse toNodeResponse(const HttpResponse& response) {
    NodeHttpResponse out;
    out.statusCode = response.statusCode;
    out.body = response.body;
    for (const auto& [name, value] : response.headers)
        out.headers.insert(name.toLower(), value);
    return out;
}

} // namespace

ProxyNodeNetwork::ProxyNodeNetwork(std::chrono::milliseconds timeout) : m_timeout(timeout) {}

QCoro::Task<NodeHttpResponse> ProxyNodeNetwork::post(QUrl url, QByteArray body, NodeHttpHeaders headers) {
    HttpHeaders sent;
    for (const auto& [name, value] : headers)
        sent.insert(QString::fromLatin1(name), QString::fromLatin1(value));
    HttpResponse response;
    try {
        QCoro::Task<HttpResponse> asking =
            ProxyWrapper::instance().post(std::move(body), std::move(url), kMaxAnswerBytes, std::move(sent), m_timeout);
        response = co_await std::move(asking);
    } catch (const std::exception& error) {
        throw NodeNetworkException(QString::fromUtf8(error.what()));
    }
    co_return toNodeResponse(response);
}

QCoro::Task<void> ProxyNodeNetwork::probeSocket(bool tls, QString host, int port) {
    std::unique_ptr<ProxySocket> socket;
    try {
        QCoro::Task<std::unique_ptr<ProxySocket>> opening =
            ProxyWrapper::instance().getSocksSocket(tls, std::move(host), port, m_timeout);
        socket = co_await std::move(opening);
    } catch (const std::exception& error) {
        throw NodeNetworkException(QString::fromUtf8(error.what()));
    }
    QCoro::Task<> closing = socket->close();
    co_await std::move(closing);
}

bool ProxyNodeNetwork::torEnabled() const {
    return torStarted();
}

int ProxyNodeNetwork::torPort() const {
    const QovaTorInstancePtr tor = sharedTorInstance();
    return tor ? tor->port() : 0;
}

} // namespace qv
