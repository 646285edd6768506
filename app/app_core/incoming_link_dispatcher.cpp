#include "app_core/incoming_link_dispatcher.h"

#include "core_services/print_v.h"

#include <QUrlQuery>

namespace qv {

namespace {

// Only the scheme and host of a dropped link are logged: its query may carry an answer's data.
QString shortForm(const QUrl& link) {
    return link.scheme() + QStringLiteral("://") + link.host();
}

std::optional<QString> idOf(const QUrl& link) {
    const QUrlQuery query(link);
    if (!query.hasQueryItem(QStringLiteral("id")))
        return std::nullopt;
    return query.queryItemValue(QStringLiteral("id"), QUrl::FullyDecoded);
}

} // namespace

IncomingLinkDispatcher::IncomingLinkDispatcher(std::shared_ptr<TrezorConnect> trezorConnect,
                                               QString callbackUri)
    : m_trezorConnect(std::move(trezorConnect)), m_callbackUri(std::move(callbackUri)) {}

// The messenger is not touched here: the registry that holds this may outlive the shell's messenger (it
// ends with the process), so the handler checks that this is still alive instead.
IncomingLinkDispatcher::~IncomingLinkDispatcher() = default;

bool IncomingLinkDispatcher::dispatch(const QUrl& link) {
    const QString text = link.toString(QUrl::FullyEncoded);
    const bool ours = text.startsWith(m_callbackUri) && (text.size() == m_callbackUri.size() ||
                                                         text.at(m_callbackUri.size()) == QLatin1Char('?'));
    if (!ours) {
        printV(QStringLiteral("Dropped an incoming link that is not a Trezor Connect callback: ") +
               shortForm(link));
        return false;
    }
    const std::optional<QString> id = idOf(link);
    if (!id || !m_trezorConnect) {
        printV(QStringLiteral("Dropped a Trezor Connect callback that names no request"));
        return false;
    }
    return m_trezorConnect->deliverCallback(*id, link);
}

void IncomingLinkDispatcher::listen(channels::BinaryMessenger* messenger) {
    if (m_messenger != nullptr)
        m_messenger->setMessageHandler(channelName(), {});
    m_messenger = messenger;
    if (messenger == nullptr)
        return;
    const std::weak_ptr<const bool> alive = m_alive;
    messenger->setMessageHandler(channelName(),
                                 [this, alive](const QByteArray& message, channels::BinaryReply reply) {
                                     const bool taken =
                                         !alive.expired() && dispatch(QUrl(QString::fromUtf8(message)));
                                     reply(QByteArray(taken ? "1" : "0"));
                                 });
}

} // namespace qv
