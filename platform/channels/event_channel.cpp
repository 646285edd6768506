#include "channels/event_channel.h"

namespace qv::channels {

void EventSink::send(const QByteArray& bytes) {
    if (!isActive())
        return;
    m_messenger->send(m_channel + kEventDirection, bytes, {});
}

void EventSink::success(const QVariant& event) {
    send(encodeSuccessEnvelope(event));
}

void EventSink::error(const QString& code, const QString& message, const QVariant& details) {
    send(encodeErrorEnvelope(code, message, details));
}

void EventSink::endOfStream() {
    send(QByteArray());
    if (m_active)
        *m_active = false;
}

EventChannel::~EventChannel() {
    *m_alive = false;
    if (m_activeSink)
        *m_activeSink = false;
}

void EventChannel::setStreamHandler(StreamHandler* handler) {
    MethodChannel methods(m_name, m_messenger);
    if (!handler) {
        methods.setMethodCallHandler({});
        return;
    }
    methods.setMethodCallHandler(
        [this, handler, alive = std::weak_ptr<bool>(m_alive)](const MethodCall& call, MethodResult result) {
            if (alive.expired()) {
                result.notImplemented();
                return;
            }
            std::optional<StreamError> failure;
            if (call.method == QLatin1String("listen")) {
                // A new listen replaces an earlier one: its sink goes quiet first.
                if (m_activeSink) {
                    *m_activeSink = false;
                    handler->onCancel({});
                }
                m_activeSink = std::make_shared<bool>(true);
                failure = handler->onListen(call.arguments,
                                            std::make_shared<EventSink>(m_messenger, m_name, m_activeSink));
            } else if (call.method == QLatin1String("cancel")) {
                if (!m_activeSink) {
                    result.error(QStringLiteral("error"), QStringLiteral("No active stream to cancel"));
                    return;
                }
                *m_activeSink = false;
                m_activeSink.reset();
                failure = handler->onCancel(call.arguments);
            } else {
                result.notImplemented();
                return;
            }
            if (failure)
                result.error(failure->code, failure->message, failure->details);
            else
                result.success();
        });
}

namespace {

// Sends one control call and reports a refusal to the listeners. A plain reply callback rather
// than a coroutine: nobody awaits it, and a messenger that goes away first leaves nothing suspended.
void sendControl(BinaryMessenger* messenger, const QString& channel, const QString& method,
                 std::function<void(const PlatformException&)> onRefused) {
    messenger->send(channel, encodeMethodCall({method, {}}),
                    [onRefused = std::move(onRefused)](std::optional<QByteArray> reply) {
                        // No handler yet, or not implemented: the stream simply stays silent.
                        if (!reply || !onRefused)
                            return;
                        try {
                            const Envelope env = decodeEnvelope(*reply);
                            if (env.kind == Envelope::Kind::error)
                                onRefused(
                                    PlatformException(env.errorCode, env.errorMessage, env.errorDetails));
                        } catch (const CodecError&) {
                            // An answer that is no envelope is no refusal: silent, as without a handler.
                        }
                    });
}

} // namespace

std::shared_ptr<EventSubscription> EventChannel::subscribe(OnEvent onEvent, OnError onError, OnDone onDone) {
    const int id = m_nextId++;
    m_listeners.emplace(id, Listener{std::move(onEvent), std::move(onError), std::move(onDone)});
    if (!m_listening) {
        m_listening = true;
        m_messenger->setMessageHandler(
            m_name + kEventDirection,
            [this, alive = std::weak_ptr<bool>(m_alive)](const QByteArray& message, BinaryReply reply) {
                if (reply)
                    reply(QByteArray());
                if (!alive.expired())
                    dispatch(message);
            });
        sendControl(m_messenger, m_name, QStringLiteral("listen"),
                    [this, alive = std::weak_ptr<bool>(m_alive)](const PlatformException& e) {
                        if (!alive.expired())
                            dispatch(encodeErrorEnvelope(e.code, e.message, e.details));
                    });
    }
    return std::make_shared<EventSubscription>(this, id, m_alive);
}

void EventChannel::unsubscribe(int id) {
    m_listeners.erase(id);
    if (m_listeners.empty() && m_listening) {
        m_listening = false;
        m_messenger->setMessageHandler(m_name + kEventDirection, {});
        sendControl(m_messenger, m_name, QStringLiteral("cancel"), {});
    }
}

void EventChannel::dispatch(const QByteArray& message) {
    // Listeners may unsubscribe while they are told: walk a copy of the ids.
    std::vector<int> ids;
    for (const auto& [id, l] : m_listeners)
        ids.push_back(id);
    if (message.isEmpty()) {
        for (const int id : ids)
            if (auto it = m_listeners.find(id); it != m_listeners.end() && it->second.onDone)
                it->second.onDone();
        return;
    }
    Envelope env;
    try {
        env = decodeEnvelope(message);
    } catch (const CodecError&) {
        return;
    }
    for (const int id : ids) {
        const auto it = m_listeners.find(id);
        if (it == m_listeners.end())
            continue;
        if (env.kind == Envelope::Kind::success) {
            if (it->second.onEvent)
                it->second.onEvent(env.result);
        } else if (env.kind == Envelope::Kind::error && it->second.onError) {
            it->second.onError(PlatformException(env.errorCode, env.errorMessage, env.errorDetails));
        }
    }
}

void EventSubscription::cancel() {
    if (m_channel && !m_channelAlive.expired())
        m_channel->unsubscribe(m_id);
    m_channel = nullptr;
}

} // namespace qv::channels
