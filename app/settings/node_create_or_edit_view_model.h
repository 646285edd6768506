#pragma once
// The fields of one node while the user creates or edits it, turned into a node record and saved,
// optionally as the current node of its wallet type. Serves the node editor and the custom node of the
// wallet-creation settings.

#include "core/node.h"
#include "core/wallet_type.h"
#include "forms/execution_state.h"
#include "settings/settings_store.h"

#include <qvreactive/reactive.h>

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace qv {

// The lookup parameter of the node editor: an absent type is the current wallet's type, an absent node
// means a new one.
struct NodeCreateOrEditArguments {
    std::optional<WalletType> type;
    bool isPow = false;
    std::shared_ptr<Node> editingNode;
};

namespace node_row_key {
inline const QString label = QStringLiteral("node_label_row_key");
inline const QString address = QStringLiteral("node_address_row_key");
inline const QString path = QStringLiteral("node_path_row_key");
inline const QString username = QStringLiteral("node_username_row_key");
inline const QString password = QStringLiteral("node_password_row_key");
inline const QString port = QStringLiteral("node_port_row_key");
inline const QString useSSL = QStringLiteral("node_use_ssl_row_key");
inline const QString trusted = QStringLiteral("node_trusted_daemon_row_key");
inline const QString embeddedTorProxy = QStringLiteral("node_embedded_tor_proxy_row_key");
inline const QString useSocksProxy = QStringLiteral("node_use_socks_proxy_row_key");
inline const QString socksProxyAddress = QStringLiteral("node_socks_proxy_address_row_key");
} // namespace node_row_key

// What a scanned node code needs of the page: the camera permission (false: nothing happens; the check
// tells the user) and the scanner, which completes with the text read, or none when the user left it.
struct NodeQrScanner {
    std::function<QCoro::Task<bool>()> checkPermission;
    std::function<QCoro::Task<std::optional<QString>>()> scan;
};

// A scanned text that is no node code; its message is what the user is shown.
class NodeScanValueException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class NodeCreateOrEditViewModel {
public:
    // embeddedProxyUp tells whether traffic goes through the built-in Tor now; none: the shared instance.
    NodeCreateOrEditViewModel(WalletType walletType, SettingsStore& settingsStore, bool isPow,
                              std::shared_ptr<Node> editingNode, std::function<bool()> embeddedProxyUp = {});
    NodeCreateOrEditViewModel(const NodeCreateOrEditViewModel&) = delete;
    NodeCreateOrEditViewModel& operator=(const NodeCreateOrEditViewModel&) = delete;

    const WalletType walletType;

    reactive::Observable<bool> isPow;
    // Saving writes the fields into this very object, so a caller holding it sees them.
    reactive::Observable<std::shared_ptr<Node>> editingNode;
    reactive::Observable<ExecutionState> state;
    reactive::Observable<ExecutionState> connectionState;
    reactive::Observable<QString> label;
    reactive::Observable<QString> address;
    reactive::Observable<QString> path;
    reactive::Observable<QString> port;
    reactive::Observable<QString> login;
    reactive::Observable<QString> password;
    reactive::Observable<bool> useSSL;
    reactive::Observable<bool> trusted;
    reactive::Observable<bool> useSocksProxy;
    reactive::Observable<QString> socksProxyAddress;
    reactive::Computed<bool> isReady;
    // Whether traffic goes through the built-in Tor now; the Tor instance is no observable, so this is
    // asked afresh at every read.
    bool usesEmbeddedProxy() const { return m_embeddedProxyUp(); }

    // The text rows in form order: label, address, path, port, user name, password, SOCKS proxy address.
    static const QStringList& textFieldKeys();

    // The address alone, or "address:port".
    QString uri() const;

    void setLabel(const QString& value);
    void setAddress(const QString& value);
    void setPath(const QString& value);
    void setPort(const QString& value);
    void setLogin(const QString& value);
    void setPassword(const QString& value);
    void setSocksProxyAddress(const QString& value);
    void setSSL(bool value);
    void setTrusted(bool value);

    // Makes the node current for the wallet type (the proof-of-work node when isPow); returns it.
    Node setAsCurrent(const Node& node);
    // Never fails: a failure ends in the failure state with its text.
    QCoro::Task<> save(bool saveAsCurrent = false);
    QCoro::Task<> delete_(Node node);
    // Fills address, path, login, password and port (and SSL and trusted when the code asks) from a
    // scanned node code: "monero_node:…", a tcp, http or https URI with optional user info, or a bare
    // host and port. A code that is none ends in connectionState's failure, the fields as they were.
    QCoro::Task<> scanQRCodeForNewNode(NodeQrScanner scanner);

    QString getTextValue(const QString& key) const;
    void updateViewModelFromText(const QString& key, const QString& text);

private:
    SettingsStore& m_settingsStore;
    std::function<bool()> m_embeddedProxyUp;
};

} // namespace qv
