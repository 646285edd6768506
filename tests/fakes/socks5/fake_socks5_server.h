#pragma once
// A SOCKS5 proxy on 127.0.0.1 that maps host names to local servers, so that a test can reach hosts that
// do not resolve here, and see which host each connection asked for, as Tor would be asked.

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

namespace qv::test {

// A free port on 127.0.0.1 at the moment of the call.
quint16 freeLoopbackPort();

class FakeSocks5Server : public QObject {
public:
    enum class Mode {
        relay,          // answers and relays to the mapped local port
        silent,         // accepts the connection and never answers
        refuseGreeting, // accepts no authentication method
    };
    struct ConnectRequest {
        int addressType = 0;
        QString host;
        int port = 0;
    };

    FakeSocks5Server();
    quint16 port() const { return m_server.serverPort(); }
    // CONNECT requests for `host` go to 127.0.0.1:`localPort`; any other host is unreachable.
    void route(const QString& host, quint16 localPort) { m_routes.insert(host, localPort); }
    Mode mode = Mode::relay;
    int connections = 0;
    // Connections the client side has closed.
    int closedConnections = 0;
    QList<ConnectRequest> requests;

private:
    void onConnection();
    QTcpServer m_server;
    QHash<QString, quint16> m_routes;
};

} // namespace qv::test
