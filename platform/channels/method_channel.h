#pragma once
// Named method channels over a BinaryMessenger with the standard codec and asynchronous replies.

#include "channels/codec.h"
#include "channels/messenger.h"

#include <QCoroTask>

#include <functional>
#include <memory>
#include <stdexcept>

namespace qv::channels {

// The other side answered with an error.
class PlatformException : public std::runtime_error {
public:
    PlatformException(QString code, QString message, QVariant details)
        : std::runtime_error((code + QStringLiteral(": ") + message).toStdString()), code(std::move(code)),
          message(std::move(message)), details(std::move(details)) {}
    QString code;
    QString message;
    QVariant details;
};

// No handler on the channel, or the handler does not implement the method.
class MissingPluginException : public std::runtime_error {
public:
    explicit MissingPluginException(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// The handler's side of one call: exactly one of the three answers is sent, once. A result dropped
// without an answer replies not-implemented, so a caller never waits forever.
class MethodResult {
public:
    explicit MethodResult(BinaryReply reply);
    MethodResult(MethodResult&&) noexcept = default;
    MethodResult& operator=(MethodResult&&) noexcept = default;
    ~MethodResult();

    void success(const QVariant& result = {});
    void error(const QString& code, const QString& message = {}, const QVariant& details = {});
    void notImplemented();

private:
    void send(std::optional<QByteArray> bytes);
    std::shared_ptr<BinaryReply> m_reply;
};

using MethodCallHandler = std::function<void(const MethodCall& call, MethodResult result)>;

class MethodChannel {
public:
    MethodChannel(QString name, BinaryMessenger* messenger)
        : m_name(std::move(name)), m_messenger(messenger) {}

    const QString& name() const { return m_name; }

    // An empty handler unregisters the channel.
    void setMethodCallHandler(MethodCallHandler handler);

    // Resolves with the result, or throws PlatformException / MissingPluginException / CodecError.
    QCoro::Task<QVariant> invokeMethod(QString method, QVariant arguments = {});

private:
    QString m_name;
    BinaryMessenger* m_messenger;
};

} // namespace qv::channels
