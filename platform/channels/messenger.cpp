#include "channels/messenger.h"

#include <QMetaObject>

#include <memory>

namespace qv::channels {

void LocalMessenger::send(const QString& channel, const QByteArray& message, BinaryReply reply) {
    QMetaObject::invokeMethod(
        this,
        [this, channel, message, reply = std::move(reply)]() mutable {
            const auto it = m_handlers.constFind(channel);
            if (it == m_handlers.cend()) {
                if (reply)
                    reply(std::nullopt);
                return;
            }
            // Copy: the handler may replace itself while it runs.
            const BinaryMessageHandler handler = it.value();
            // A handler replies at most once; a second reply is dropped.
            auto once = std::make_shared<BinaryReply>(std::move(reply));
            handler(message, [once](std::optional<QByteArray> bytes) {
                if (*once) {
                    auto r = std::move(*once);
                    *once = nullptr;
                    r(std::move(bytes));
                }
            });
        },
        Qt::QueuedConnection);
}

void LocalMessenger::setMessageHandler(const QString& channel, BinaryMessageHandler handler) {
    if (handler)
        m_handlers.insert(channel, std::move(handler));
    else
        m_handlers.remove(channel);
}

} // namespace qv::channels
