#pragma once
// The way out to the network for the node checks. The application installs one over its proxy layer
// (direct, or through the built-in Tor's SOCKS port while Tor is started); until then, and in tests,
// the direct one below goes straight to the target with Qt Network. The TCP probes of Decred daemons
// and SOCKS proxies never go through it: they always open a direct socket (probeTcp).

#include "qova_exception.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QMap>
#include <QString>
#include <QUrl>

#include <chrono>
#include <memory>
#include <optional>
#include <utility>

namespace qv {

// A request that got no answer at all: refused, timed out, failed TLS, no route.
class NodeNetworkException : public QovaException {
public:
    using QovaException::QovaException;
};

struct NodeHttpResponse {
    int statusCode = 0;
    QByteArray body;
    QMap<QByteArray, QByteArray> headers; // names in lower case
    std::optional<QByteArray> header(const QByteArray& name) const;
};

using NodeHttpHeaders = QList<std::pair<QByteArray, QByteArray>>;

class NodeNetwork {
public:
    virtual ~NodeNetwork() = default;
    // One POST. Any HTTP status is an answer; redirects are not followed. No answer throws
    // NodeNetworkException.
    virtual QCoro::Task<NodeHttpResponse> post(QUrl url, QByteArray body, NodeHttpHeaders headers) = 0;
    // Opens a socket to host:port (TLS with certificate checks when `tls`), closes it at once, and
    // throws NodeNetworkException when it could not be opened.
    virtual QCoro::Task<void> probeSocket(bool tls, QString host, int port) = 0;
    // The built-in Tor: whether it is switched on, and its SOCKS port.
    virtual bool torEnabled() const = 0;
    virtual int torPort() const = 0;
};

class DirectNodeNetwork : public NodeNetwork {
public:
    // `timeout` bounds each request and each socket opening, so that a silent server cannot keep a
    // check open for ever.
    explicit DirectNodeNetwork(std::chrono::milliseconds timeout = std::chrono::seconds(30));
    QCoro::Task<NodeHttpResponse> post(QUrl url, QByteArray body, NodeHttpHeaders headers) override;
    QCoro::Task<void> probeSocket(bool tls, QString host, int port) override;
    bool torEnabled() const override { return false; }
    int torPort() const override { return 0; }

private:
    std::chrono::milliseconds m_timeout;
};

// The installed network; a DirectNodeNetwork until the application sets another.
void setNodeNetwork(std::shared_ptr<NodeNetwork> network);
std::shared_ptr<NodeNetwork> nodeNetwork();

// A plain TCP connection, opened and closed at once; throws NodeNetworkException when it fails or
// takes longer than `connectTimeout`.
QCoro::Task<void> probeTcp(QString host, int port, std::chrono::milliseconds connectTimeout);

// A JSON object whose members stand in the given order (daemons see the order the requests fix);
// each value is already JSON text. jsonText gives the JSON text of a string.
QByteArray orderedJsonObject(const QList<std::pair<QString, QByteArray>>& members);
QByteArray jsonText(const QString& text);

// The port of an address: its own, else 80 for http and 443 for https, else 0 (never connects).
int portOrSchemeDefault(const QUrl& url);

} // namespace qv
