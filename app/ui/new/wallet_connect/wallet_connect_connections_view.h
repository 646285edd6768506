#pragma once
// The WalletConnect connections page: the header card, the current wallet's pairings (a loading line
// while they load, a prompt when there are none) and the button to paste a link. Opened with a URI (a
// deep link or a scanned code), it starts pairing from it once. It holds no state of its own: the list
// follows the service's observable values.

#include "ui/classic/kit/web_image.h"
#include "web3/wallet_connect/bottom_sheet_service.h"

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

// One session with a dapp, opened through a pairing.
struct WCSessionInfo {
    QString topic;
    QString pairingTopic;
    WCNamespaces namespaces; // what the session was approved for, by namespace name
};

// What the connections page and the page of one pairing read of the WalletConnect service and ask of it.
class WCConnectionsService {
public:
    virtual ~WCConnectionsService() = default;
    reactive::Observable<QList<WCPairingInfo>> pairings;
    reactive::Observable<bool> isLoadingConnections{false};
    // Failures are the service's to report.
    virtual QCoro::Task<> pairWithUri(QUrl uri) = 0;
    // The sessions open now whose pairing topic is the pairing's topic.
    virtual QList<WCSessionInfo> getSessionsForPairingInfo(const WCPairingInfo& pairing) = 0;
    // Disconnects the pairing and its sessions, forgets it and reloads the lists; failures are thrown.
    virtual QCoro::Task<> deletePairing(QString topic) = 0;
    // The name of the current wallet; empty when there is none.
    virtual QString currentWalletName() const = 0;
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

protected:
    void changeEvent(QEvent* event) override;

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
