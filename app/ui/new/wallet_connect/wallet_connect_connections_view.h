#pragma once
// The WalletConnect connections page: the header card, the current wallet's pairings (a loading line
// while they load, a prompt when there are none) and the button to paste a link. Opened with a URI (a
// deep link or a scanned code), it starts pairing from it once. It holds no state of its own: the list
// follows the service's observable values.

#include "ui/classic/kit/web_image.h"

#include <qvreactive/disposer.h>
#include <qvreactive/observable.h>

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QVBoxLayout;

namespace qv::newui {

struct WCPeerMetadata {
    QString name;
    QString url;
    QStringList icons; // web addresses; may be empty
    bool operator==(const WCPeerMetadata&) const = default;
};

// One pairing with a dapp.
struct WCPairingInfo {
    QString topic;
    qint64 expiry = 0; // seconds since the epoch
    std::optional<WCPeerMetadata> peerMetadata;
    bool operator==(const WCPairingInfo&) const = default;
};

// What the connections page reads of the WalletConnect service and asks of it.
class WCConnectionsService {
public:
    virtual ~WCConnectionsService() = default;
    reactive::Observable<QList<WCPairingInfo>> pairings;
    reactive::Observable<bool> isLoadingConnections{false};
    // Failures are the service's to report.
    virtual QCoro::Task<> pairWithUri(QUrl uri) = 0;
};

class WalletConnectConnectionsView : public QWidget {
    Q_OBJECT
public:
    struct Options {
        // Opens the page of the tapped pairing.
        std::function<void(const WCPairingInfo&)> openPairing;
        kit::WebImageLoaderPtr images;
    };
    WalletConnectConnectionsView(std::shared_ptr<WCConnectionsService> service, std::optional<QUrl> uri,
                                 Options options, QWidget* parent = nullptr);

private:
    void rebuildList();
    QCoro::Task<> onPasteLink();

    std::shared_ptr<WCConnectionsService> m_service;
    Options m_options;
    QVBoxLayout* m_list;
    QWidget* m_listArea = nullptr;
    reactive::Disposer m_follow;
};

} // namespace qv::newui
