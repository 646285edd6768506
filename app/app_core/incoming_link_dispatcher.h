#pragma once
// Links the desktop opens the app with (handed over by the shell on the messenger channel below): each
// callback link of Trezor Connect goes to the request waiting under its "id"; every other link is
// dropped and logged, as no other incoming link has a use here.

#include "core_services/hardware/trezor_connect.h"

#include <channels/messenger.h>

#include <QString>
#include <QUrl>

#include <memory>

namespace qv {

class IncomingLinkDispatcher {
public:
    // The channel on which the shell hands over each link as UTF-8 text.
    static QString channelName() { return QStringLiteral("com.qovawallet/incoming_links"); }

    IncomingLinkDispatcher(std::shared_ptr<TrezorConnect> trezorConnect,
                           QString callbackUri = trezorConnectCallbackUri());
    ~IncomingLinkDispatcher();

    // True when a waiting request took the link.
    bool dispatch(const QUrl& link);

    // Takes the links the messenger's channel carries until this ends; each is answered "1" when a
    // request took it and "0" when it was dropped.
    void listen(channels::BinaryMessenger* messenger);

private:
    std::shared_ptr<TrezorConnect> m_trezorConnect;
    QString m_callbackUri;
    channels::BinaryMessenger* m_messenger = nullptr;
    // Expires with this: a handler left on a messenger that outlives it drops the links it is given.
    std::shared_ptr<const bool> m_alive = std::make_shared<const bool>(true);
};

} // namespace qv
