#include "link_hand_over.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>

namespace qv::shell {

namespace {

const QString kScheme = QStringLiteral("qovawallet://");
// The channel App's incoming-link dispatcher listens on.
const QString kChannel = QStringLiteral("com.qovawallet/incoming_links");
constexpr int kConnectMs = 2000;
constexpr qint64 kMaxLinkBytes = 1 << 20;

} // namespace

std::optional<QString> linkArgument(const QStringList& arguments) {
    for (qsizetype i = 1; i < arguments.size(); ++i)
        if (arguments[i].startsWith(kScheme))
            return arguments[i];
    return std::nullopt;
}

QString linkSocketPath() {
    const QString configured = qEnvironmentVariable("QOVA_WALLET_DIR");
    const QString dir =
        configured.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) : configured;
    if (!QDir(dir).exists() && QDir().mkpath(dir))
        QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return QDir(dir).absoluteFilePath(QStringLiteral("incoming_links.socket"));
}

bool handOverLink(const QString& path, const QString& link) {
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(kConnectMs))
        return false;
    socket.write(link.toUtf8() + '\n');
    if (!socket.waitForBytesWritten(kConnectMs))
        return false;
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(kConnectMs);
    return true;
}

LinkReceiver::LinkReceiver(channels::BinaryMessenger* messenger, QObject* parent)
    : QObject(parent), m_messenger(messenger) {}

LinkReceiver::~LinkReceiver() = default;

bool LinkReceiver::listen(const QString& path) {
    delete m_server;
    m_server = new QLocalServer(this);
    // The socket is made in a directory of its own and moved into place with owner-only permissions.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // Listening replaces the socket file, so a live instance is looked for first; a file nobody answers
    // on is what an ended instance left.
    QLocalSocket probe;
    probe.connectToServer(path);
    if (probe.waitForConnected(kConnectMs))
        return false;
    QLocalServer::removeServer(path);
    if (!m_server->listen(path))
        return false;
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server->nextPendingConnection()) {
            const auto drain = [this, socket] {
                while (socket->canReadLine()) {
                    const QString link = QString::fromUtf8(socket->readLine()).trimmed();
                    if (link.startsWith(kScheme))
                        deliver(link);
                }
                // A sender that never ends its line cannot grow the buffer without bound.
                if (socket->bytesAvailable() > kMaxLinkBytes)
                    socket->abort();
            };
            connect(socket, &QLocalSocket::readyRead, this, drain);
            connect(socket, &QLocalSocket::disconnected, this, [socket, drain] {
                drain();
                socket->deleteLater();
            });
            // Lines that came with the connection itself.
            QTimer::singleShot(0, socket, drain);
        }
    });
    return true;
}

void LinkReceiver::deliver(const QString& link) {
    deliverAttempt(link, 300);
}

void LinkReceiver::deliverAttempt(const QString& link, int attemptsLeft) {
    QPointer<LinkReceiver> self(this);
    m_messenger->send(kChannel, link.toUtf8(), [self, link, attemptsLeft](std::optional<QByteArray> reply) {
        if (reply || !self || attemptsLeft <= 1)
            return;
        QTimer::singleShot(200, self, [self, link, attemptsLeft] {
            if (self)
                self->deliverAttempt(link, attemptsLeft - 1);
        });
    });
}

} // namespace qv::shell
