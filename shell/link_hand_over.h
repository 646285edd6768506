#pragma once
// One running instance takes the "qovawallet://" links the desktop starts the program with: a second
// start hands its link over an owner-only local socket in the application directory and ends; the
// first passes every link it gets to App on the incoming-links channel.

#include "channels/messenger.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

class QLocalServer;

namespace qv::shell {

// The first argument that is a "qovawallet://" link.
std::optional<QString> linkArgument(const QStringList& arguments);

// The socket in the application directory (QOVA_WALLET_DIR when set, else the platform's application
// data directory), which this makes owner-only when it is missing.
QString linkSocketPath();

// Gives the link to the instance listening on `path`; false when none listens there.
bool handOverLink(const QString& path, const QString& link);

class LinkReceiver : public QObject {
    Q_OBJECT
public:
    explicit LinkReceiver(channels::BinaryMessenger* messenger, QObject* parent = nullptr);
    ~LinkReceiver() override;

    // Listens on `path`, owner-only; a socket left by an instance that ended is replaced. False when
    // another instance listens there.
    bool listen(const QString& path);

    // Hands the link to App, again every 200 ms while App has no handler yet (it is still starting),
    // for at most a minute.
    void deliver(const QString& link);

private:
    void deliverAttempt(const QString& link, int attemptsLeft);

    channels::BinaryMessenger* m_messenger;
    QLocalServer* m_server = nullptr;
};

} // namespace qv::shell
