#pragma once
// The single repairs and additions that the numbered settings migration runs: node-table fixes,
// current-node changes, token additions, key renames and preference fixes. Each acts on the open
// application database, the preferences store or the secure store, and throws when it cannot finish,
// so that the migration keeps its version unrecorded.

#include "core/wallet_type.h"
#include "secrets/secure_storage.h"

#include <prefs/preferences.h>

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace qv {

// The coin proxies that some steps look at; a null pointer stands for a build without any.
class MigrationCoins {
public:
    virtual ~MigrationCoins() = default;
    virtual bool hasMonero() const = 0;
    virtual bool hasBitcoin() const = 0;
};

// Fixed node addresses that the steps compare with or install; configuration of the build. Where a
// step installs one as the current node it is an address of the built-in node lists, so that no user
// is pointed at a server the lists do not offer.
struct MigrationEndpoints {
    QString productMoneroNode;
    QStringList retiredProductMoneroNodes;
    QString productDomainSuffix; // with the leading dot
    QString productDomain;
    QString productBitcoinElectrumServer;
    QString productElectrsHost;
    QString publicNanoRpcHost;
    QString tronNodeProviderHost;
    QStringList olderTronEndpoints; // public RPC host with port 443, then the TronGrid API host
    QString solanaRpcProviderHost;
    QStringList olderSolanaEndpoints;
    std::pair<QString, QString> olderEthereumEndpoint; // old host, new host
    std::pair<QString, QString> olderPolygonEndpoint;
    QString olderBaseEndpoint;
    QString olderArbitrumEndpoint;
    QString outsideMoneroNode;
    // Old address to new address of the first node replacement.
    QList<std::pair<QString, QString>> replacedNodes;
    // Nodes that must always use TLS and be trusted.
    QStringList sslNodes;
    // Nodes (and markers) that take part in automatic node switching.
    QStringList autoSwitchingNodes;
    QString moneroNodePoolDomain; // with the leading dot
    QString retiredElectrumXHost;
    QString olderElectrumServer;
    QStringList publicNanoNodes;
    std::pair<QString, QString> retiredNanoHost; // old host, successor host

    static const MigrationEndpoints& builtIn();
};

// Moves the current node under `key` to newDefaultUri (the built-in default of the type when none is
// given), creating that node when the table lacks it. With oldUri, only a current node whose address
// contains one of its texts is moved; a key that names no node is always moved.
void changeDefaultNode(qvprefs::Preferences& prefs, const QString& key, WalletType type,
                       const std::optional<QString>& newDefaultUri = std::nullopt,
                       const std::optional<QStringList>& oldUri = std::nullopt, bool trusted = false);
// Saves every built-in node of the type whose address the table does not hold yet.
void addWalletNodeList(WalletType type);
void addNanoPowNodeList();

void replaceNodesMigration(const MigrationEndpoints& endpoints);
void fixNodesUseSSLFlag(const MigrationEndpoints& endpoints);
void updateNode(const QString& oldUri, const QString& newUri);
void migrateExistingNodesToUseAutoSwitching(const MigrationEndpoints& endpoints);
// Deletes the Monero nodes of the public node pool and, when the current Monero node was one of them
// or is missing, makes the product Monero node current.
void removeMoneroWorld(qvprefs::Preferences& prefs, const MigrationEndpoints& endpoints);
void resetBitcoinElectrumServer(qvprefs::Preferences& prefs, const MigrationEndpoints& endpoints);
void updateNanoNodeList(const MigrationEndpoints& endpoints);

void addAddressesForMoneroWallets();
void fixBtcDerivationPaths();

void updateDisplayModes(qvprefs::Preferences& prefs);
void changeTransactionPriorityAndFeeRateKeys(qvprefs::Preferences& prefs, const MigrationCoins* coins);
void validateBitcoinSavedTransactionPriority(qvprefs::Preferences& prefs, const MigrationCoins* coins);
void updateMoneroPriority(qvprefs::Preferences& prefs, const MigrationCoins* coins);
void migrateExchangeStatus(qvprefs::Preferences& prefs);
void disableServiceStatusFiatDisabled(qvprefs::Preferences& prefs);
void changeExchangeProviderAvailability(qvprefs::Preferences& prefs, bool enabled, const QString& title);

QCoro::Task<> rewriteSecureStoragePin(SecureStorage& secure);

// Each adds its token, not enabled, to every wallet of its type that lacks it; a failure is logged and
// ends the step without failing it.
void addXautTokenToExistingEthereumWallets();
void addXaut0TokenToExistingSolanaWallets();
void addTbbTokenToExistingSolanaWallets();

// An integer preference, none when absent or stored with another type.
std::optional<qint64> readIntPreference(const qvprefs::Preferences& prefs, const QString& key);

} // namespace qv
