#include "channels/method_channel.h"

#include <QCoroSignal>
#include <QPointer>

namespace qv::channels {

MethodResult::MethodResult(BinaryReply reply) : m_reply(std::make_shared<BinaryReply>(std::move(reply))) {}

MethodResult::~MethodResult() {
    if (m_reply && *m_reply)
        send(QByteArray());
}

void MethodResult::send(std::optional<QByteArray> bytes) {
    if (!m_reply || !*m_reply)
        return;
    auto reply = std::move(*m_reply);
    *m_reply = nullptr;
    reply(std::move(bytes));
}

void MethodResult::success(const QVariant& result) {
    send(encodeSuccessEnvelope(result));
}

void MethodResult::error(const QString& code, const QString& message, const QVariant& details) {
    send(encodeErrorEnvelope(code, message, details));
}

void MethodResult::notImplemented() {
    send(QByteArray());
}

void MethodChannel::setMethodCallHandler(MethodCallHandler handler) {
    if (!handler) {
        m_messenger->setMessageHandler(m_name, {});
        return;
    }
    m_messenger->setMessageHandler(
        m_name, [handler = std::move(handler)](const QByteArray& message, BinaryReply reply) {
            MethodResult result(std::move(reply));
            MethodCall call;
            try {
                call = decodeMethodCall(message);
            } catch (const CodecError& e) {
                result.error(QStringLiteral("error"), QString::fromUtf8(e.what()));
                return;
            }
            handler(call, std::move(result));
        });
}

namespace {

// Carries one reply from the messenger's callback into the awaiting coroutine.
class ReplyWaiter : public QObject {
    Q_OBJECT
public:
    std::optional<QByteArray> bytes;
    bool done = false;
Q_SIGNALS:
    void replied();
};

} // namespace

QCoro::Task<QVariant> MethodChannel::invokeMethod(QString method, QVariant arguments) {
    const QByteArray message = encodeMethodCall({method, arguments});
    auto waiter = std::make_unique<ReplyWaiter>();
    QPointer<ReplyWaiter> weak(waiter.get());
    m_messenger->send(m_name, message, [weak](std::optional<QByteArray> bytes) {
        if (!weak)
            return; // the caller is gone
        weak->bytes = std::move(bytes);
        weak->done = true;
        Q_EMIT weak->replied();
    });
    if (!waiter->done)
        co_await qCoro(waiter.get(), &ReplyWaiter::replied);

    const QString missing =
        QStringLiteral("No implementation found for method %1 on channel %2").arg(method, m_name);
    if (!waiter->bytes)
        throw MissingPluginException(missing);
    const Envelope env = decodeEnvelope(*waiter->bytes);
    switch (env.kind) {
    case Envelope::Kind::success:
        co_return env.result;
    case Envelope::Kind::error:
        throw PlatformException(env.errorCode, env.errorMessage, env.errorDetails);
    case Envelope::Kind::notImplemented:
        break;
    }
    throw MissingPluginException(missing);
}

} // namespace qv::channels

#include "method_channel.moc"
