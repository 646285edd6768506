#pragma once
// The messenger that carries encoded channel messages between App and the shell's plug-ins.
// Stands in for a UI toolkit's platform-channel messenger; it delivers within one process only.

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace qv::channels {

// Called exactly once with the encoded reply; std::nullopt means no handler is registered.
using BinaryReply = std::function<void(std::optional<QByteArray>)>;
using BinaryMessageHandler = std::function<void(const QByteArray& message, BinaryReply reply)>;

// Only this interface crosses from the shell into App, so the two never share anything but a vtable.
class BinaryMessenger {
public:
    virtual ~BinaryMessenger() = default;
    virtual void send(const QString& channel, const QByteArray& message, BinaryReply reply) = 0;
    // An empty handler removes the channel's handler.
    virtual void setMessageHandler(const QString& channel, BinaryMessageHandler handler) = 0;
};

// Delivers every message later on the event loop of the thread that owns it, like a platform
// messenger: a caller never runs the handler inside its own call.
class LocalMessenger : public QObject, public BinaryMessenger {
public:
    explicit LocalMessenger(QObject* parent = nullptr) : QObject(parent) {}
    void send(const QString& channel, const QByteArray& message, BinaryReply reply) override;
    void setMessageHandler(const QString& channel, BinaryMessageHandler handler) override;

private:
    QHash<QString, BinaryMessageHandler> m_handlers;
};

} // namespace qv::channels
