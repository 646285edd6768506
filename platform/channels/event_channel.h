#pragma once
// Named event channels: the plug-in side streams values and errors to App after App listens.
// App sends "listen" and "cancel" as method calls on the channel; events travel back on the
// channel's event direction (the name followed by kEventDirection) as reply envelopes, so both ends
// can sit on one in-process messenger. An empty message ends the stream.

#include "channels/method_channel.h"

#include <QObject>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace qv::channels {

inline const QString kEventDirection = QStringLiteral("#events");

// The plug-in's handle on one listening App; a sink outliving its listen sends nothing once
// cancelled.
class EventSink {
public:
    EventSink(BinaryMessenger* messenger, QString channel, std::shared_ptr<bool> active)
        : m_messenger(messenger), m_channel(std::move(channel)), m_active(std::move(active)) {}
    void success(const QVariant& event);
    void error(const QString& code, const QString& message = {}, const QVariant& details = {});
    void endOfStream();
    bool isActive() const { return m_active && *m_active; }

private:
    void send(const QByteArray& bytes);
    BinaryMessenger* m_messenger;
    QString m_channel;
    std::shared_ptr<bool> m_active;
};

struct StreamError {
    QString code;
    QString message;
    QVariant details;
};

class StreamHandler {
public:
    virtual ~StreamHandler() = default;
    // An error refuses the listen; App's listener gets it as an error event.
    virtual std::optional<StreamError> onListen(const QVariant& arguments,
                                                std::shared_ptr<EventSink> sink) = 0;
    virtual std::optional<StreamError> onCancel(const QVariant& arguments) = 0;
};

class EventSubscription;

class EventChannel {
public:
    using OnEvent = std::function<void(const QVariant&)>;
    using OnError = std::function<void(const PlatformException&)>;
    using OnDone = std::function<void()>;

    EventChannel(QString name, BinaryMessenger* messenger)
        : m_name(std::move(name)), m_messenger(messenger) {}
    ~EventChannel();
    EventChannel(const EventChannel&) = delete;
    EventChannel& operator=(const EventChannel&) = delete;

    const QString& name() const { return m_name; }

    // Plug-in side. A null handler unregisters the channel.
    void setStreamHandler(StreamHandler* handler);

    // App side: a broadcast stream. The first subscription sends "listen", the last one to go sends
    // "cancel". Dropping the returned handle cancels the subscription.
    std::shared_ptr<EventSubscription> subscribe(OnEvent onEvent, OnError onError = {}, OnDone onDone = {});

private:
    friend class EventSubscription;
    struct Listener {
        OnEvent onEvent;
        OnError onError;
        OnDone onDone;
    };
    void unsubscribe(int id);
    void dispatch(const QByteArray& message);

    QString m_name;
    BinaryMessenger* m_messenger;
    std::shared_ptr<bool> m_activeSink;
    std::map<int, Listener> m_listeners;
    int m_nextId = 1;
    bool m_listening = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

class EventSubscription {
public:
    EventSubscription(EventChannel* channel, int id, std::weak_ptr<bool> channelAlive)
        : m_channel(channel), m_id(id), m_channelAlive(std::move(channelAlive)) {}
    ~EventSubscription() { cancel(); }
    EventSubscription(const EventSubscription&) = delete;
    EventSubscription& operator=(const EventSubscription&) = delete;
    void cancel();

private:
    EventChannel* m_channel;
    int m_id;
    std::weak_ptr<bool> m_channelAlive;
};

} // namespace qv::channels
