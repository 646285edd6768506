#pragma once
// The wallet side of WalletConnect for the current wallet: one client (relay connection, pairing and
// Sign protocol over the preferences and secure stores) made for the wallet's accounts, the user's
// answers to session proposals and one-click sign-in requests through the sheet queue, the observable
// lists of the wallet's pairings and sessions, and one request handler per supported chain. The app store
// tears the client down and makes a new one at every change of the current wallet.

#include "app_core/app_store.h"
#include "web3/wallet_connect/bottom_sheet_service.h"
#include "web3/wallet_connect/wallet_connect_key_service.h"

#include <qvreactive/reactive.h>
#include <walletconnect/sign_client.h>

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QMetaObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qvprefs {
class Preferences;
}
namespace qvsecure {
class SecureStore;
}

namespace qv {

// The outside addresses of WalletConnect, from the build settings; tests (and the application's road
// tests) point the relay at a loopback one with replace().
struct WalletConnectEndpoints {
    QString relayUrl;  // ws:// or wss://
    QString projectId; // sent to the relay; without one no relay connection is made
    QString webSite;   // the wallet's address in its metadata
    QString iconUrl;   // the wallet's icon in its metadata

    static const WalletConnectEndpoints& current();
    // The record in force for clients made from now on, until the next call.
    static void replace(WalletConnectEndpoints endpoints);
};

// How the wallet presents itself to dapps: "Corvane Wallet", the web site and icon, and the native
// redirect link "qovawallet://".
QJsonObject walletConnectAppMetadata(const WalletConnectEndpoints& endpoints);

// The preference key of the stored pairing topics of a wallet's account address.
QString pairingTopicsKeyFor(const QString& address);

// The go-back text of a refused proposal: for code 5100 the client's message with two line feeds before
// the first "Requested:" and the first "Supported:", so that each list starts a paragraph; else unchanged.
QString proposalErrorMessage(int code, QString message);

// One pairing with a dapp as the connections pages list it.
struct WCPairingInfo {
    QString topic;
    qint64 expiry = 0;        // unix seconds
    QJsonObject peerMetadata; // the dapp's name, url, icons and redirect links; empty when not known
    bool operator==(const WCPairingInfo&) const = default;
};

class WalletKitServiceBase : public WalletKitService {
public:
    // Where the service's lines go; the diagnostic log when not given.
    using LogSink = std::function<void(const QString&)>;

    // The stores must outlive the service. The relay and metadata come from WalletConnectEndpoints at
    // each create().
    WalletKitServiceBase(std::shared_ptr<BottomSheetService> bottomSheetService,
                         std::shared_ptr<WalletConnectKeyService> keyService,
                         std::shared_ptr<AppStore> appStore,
                         std::shared_ptr<qvprefs::Preferences> preferences,
                         qvsecure::SecureStore& secureStore, LogSink log = {});
    ~WalletKitServiceBase() override;
    WalletKitServiceBase(const WalletKitServiceBase&) = delete;
    WalletKitServiceBase& operator=(const WalletKitServiceBase&) = delete;

    reactive::Observable<bool> isInitialized{reactive::Name("WalletKitService.isInitialized"), false};
    reactive::Observable<bool> isLoadingConnections{reactive::Name("WalletKitService.isLoadingConnections"),
                                                    true};
    reactive::Observable<QList<WCPairingInfo>> pairings{reactive::Name("WalletKitService.pairings")};
    reactive::Observable<QList<qvwc::Session>> sessions{reactive::Name("WalletKitService.sessions")};
    reactive::Observable<QList<qvwc::AuthenticateRequest>> auth{reactive::Name("WalletKitService.auth")};

    // The present client; null before create().
    qvwc::SignClient* client() const;

    // WalletKitService: the lists emptied, the loading state back.
    void resetConnectionState() override;
    // Resets, unsubscribes every handler and disconnects the relay (at most 3 s).
    QCoro::Task<> onDispose() override;
    // A new client for the current wallet's accounts; fails without a current wallet.
    void create() override;
    // Starts the client (at most 8 s), fills the lists, builds the chain request handlers and announces
    // the account to the sessions.
    QCoro::Task<> init() override;

    // Pairs from a link; a failure shows a message sheet. The link's key is never logged.
    QCoro::Task<> pairWithUri(QString uri);
    // Ends a session and, when it was the last one on its pairing, the pairing.
    QCoro::Task<> disconnectSession(QString topic);
    // Ends a pairing and the current wallet's sessions on it; a failure to end the pairing is passed on.
    QCoro::Task<> deletePairing(QString topic);
    QList<qvwc::Session> getSessionsForPairingInfo(const WCPairingInfo& pairing) const;

    // Sends "accountsChanged" with the wallet's address to its sessions; waits for the network up to three
    // times 500 ms first.
    QCoro::Task<> emitEvent(int retries = 0);

    // The stored topic list of the current wallet: its key ("" without a current wallet or account).
    QString getKeyForStoringTopicsForWallet() const;
    QStringList getPairingTopicsForWallet(const QString& key) const;
    void savePairingTopicToLocalStorage(const QString& topic);
    void removePairingTopicFromLocalStorage(const QString& topic);

    // "isInitialized: …", "isLoadingConnections: …", "pairings: …", "sessions: …", "auth: …", one per line.
    QString toString() const;

    // The relay connection, the pairing step and the Sign protocol of one client.
    struct Client;

private:
    void log(const QString& line) const;
    void subscribe();
    void unsubscribe();
    void refreshPairings();
    void reloadSessionsForCurrentWallet();
    QCoro::Task<> onSessionProposal(qvwc::SessionProposal proposal);
    QCoro::Task<> answerProposal(qvwc::SessionProposal proposal, std::shared_ptr<bool> answered);
    void onSessionProposalError(int code, const QString& message);
    QCoro::Task<> onSessionConnect(QString topic);
    QCoro::Task<> onSessionAuthRequest(qvwc::AuthenticateRequest request);
    QCoro::Task<> answerAuthRequest(qvwc::AuthenticateRequest request, std::shared_ptr<bool> answered);
    QCoro::Task<> emitEventDetached();
    void buildChainServices();
    void onPairingCreate(const QString& topic);
    void onPairingDelete();
    void onRelayClientError(const QString& error);
    QCoro::Task<> onSessionDeleted(QString topic);

    std::shared_ptr<BottomSheetService> m_bottomSheetService;
    std::shared_ptr<WalletConnectKeyService> m_keyService;
    std::shared_ptr<AppStore> m_appStore;
    std::shared_ptr<qvprefs::Preferences> m_preferences;
    qvsecure::SecureStore& m_secureStore;
    LogSink m_log;
    // Shared with the detached work that still uses it (a start past its time limit).
    std::shared_ptr<Client> m_client;
    std::vector<QMetaObject::Connection> m_subscriptions;
    // Lets detached work notice that the service is gone.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace qv
