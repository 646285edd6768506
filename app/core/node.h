#pragma once

#include "wallet_type.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <memory>
#include <optional>

namespace qv {

// The Electrum form of a node address: "tcp://" + address + path. Throws FormatException when the
// text does not parse.
QUrl createUriFromElectrumAddress(const QString& address, const QString& path);

// A server that the wallets of one wallet type connect to; one row of the table Node. The password
// is held here in the clear (the RPC needs it) and sealed in the row (node_password.h); it never
// appears in the text form.
class Node {
public:
    struct Params {
        qint64 id = 0;
        std::optional<QString> uri;
        std::optional<WalletType> type;
        std::optional<QString> login;
        std::optional<QString> password;
        std::optional<QString> label;
        std::optional<QString> socksProxyAddress;
        QString path;
        std::optional<bool> useSSL;
        bool trusted = false;
        bool isPow = false;
        bool isEnabledForAutoSwitching = false;
    };

    Node() = default;
    explicit Node(Params params);

    qint64 id = 0; // column NodeId; 0 until stored
    std::optional<QString> login;
    std::optional<QString> password;
    std::optional<bool> useSSL; // none counts as false
    bool trusted = false;
    bool isPow = false;
    std::optional<QString> socksProxyAddress;
    QString path;
    // Run-time flags of the Electrum engine; never stored.
    std::optional<bool> electrsDetected;
    std::optional<bool> silentPaymentsDetected;
    bool isEnabledForAutoSwitching = false;
    bool isOfficial = false;
    bool isBuiltin = false;
    bool isDefault = false;
    std::optional<QString> label;

    // Host and optional ":port", without scheme. Reading it unset throws std::logic_error.
    const QString& uriRaw() const;
    void setUriRaw(QString uriRaw) { m_uriRaw = std::move(uriRaw); }
    bool hasUriRaw() const { return m_uriRaw.has_value(); }
    // The wallet type's preference code. Reading it unset throws std::logic_error.
    int typeRaw() const;
    void setTypeRaw(int typeRaw) { m_typeRaw = typeRaw; }
    bool hasTypeRaw() const { return m_typeRaw.has_value(); }

    // Throws DeserializeException for a code that names no type (-1 of none included).
    WalletType type() const;
    // The address the wallet type derives; an empty URL when it cannot be built (logged).
    QUrl uri() const;
    bool isValidProxyAddress() const;
    bool useSocksProxy() const;

    // Equal in the nine fields that say where and how to connect; the key, the flags of the lists and
    // the run-time flags do not count.
    bool operator==(const Node& other) const;
    std::size_t hashCode() const;
    QString toString() const;

    // The row: every column, with the password in its sealed form.
    QVariantMap toMap() const;
    // From a row or a list entry. Throws DeserializeException on a value of the wrong kind.
    static Node fromMap(const QVariantMap& map);
    // From a scanned "http", "https" or "tcp" address.
    static Node fromUri(const QUrl& uri, WalletType type);

    // Insert-or-replace; an id of 0 lets the database assign the key. Returns the key and keeps it.
    qint64 save();
    int delete_() const;

    static QList<Node> selectList(const QString& where, const QVariantList& args);
    static std::optional<Node> select(const QString& where, const QVariantList& args);
    static QList<Node> getAll();
    static QList<Node> getAllPow();
    static QList<Node> getAllForWalletType(WalletType type);
    static QList<Node> getAllForWalletTypePow(WalletType type);
    static std::optional<Node> getDefaultForWalletType(WalletType type);
    static std::optional<Node> getDefaultPowForWalletType(WalletType type);
    static QList<Node> getAllBuiltin();
    static std::optional<Node> get(qint64 id);
    // Every wallet node; the proof-of-work servers stay.
    static int deleteAll();

    // Whether the node's server answers (node_reachability.cpp). Never throws; may switch `useSSL` of
    // this very object to true (and save it) when a Monero daemon wants HTTPS.
    QCoro::Task<bool> requestNode();
    QCoro::Task<bool> requestMoneroNode();
    QCoro::Task<bool> requestElectrumServer();
    QCoro::Task<bool> requestNanoNode();
    QCoro::Task<bool> requestZanoNode();
    QCoro::Task<bool> requestDecredNode();
    QCoro::Task<bool> requestNodeWithProxy();

private:
    std::optional<QString> m_uriRaw;
    std::optional<int> m_typeRaw;
};

struct NodeHash {
    std::size_t operator()(const Node& node) const { return node.hashCode(); }
};

} // namespace qv
