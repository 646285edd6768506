#include "settings/settings_migration_steps.h"

#include "core/derivation_info.h"
#include "core/erc20_token.h"
#include "core/node.h"
#include "core/node_list.h"
#include "core/qova_exception.h"
#include "core/spl_token.h"
#include "core/wallet_info.h"
#include "core_services/print_v.h"
#include "secrets/secure_storage_key.h"
#include "settings/preferences_key.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace qv {
namespace {

// The address as a URI text where the wallet type can build one, else as stored.
QString uriText(const Node& node) {
    const QString text = node.uri().toString();
    return text.isEmpty() ? node.uriRaw() : text;
}

Node newNode(const QString& uriRaw, WalletType type, bool useSSL) {
    Node node;
    node.setUriRaw(uriRaw);
    node.setTypeRaw(serializeToInt(type));
    node.useSSL = useSSL;
    return node;
}

template <class Pred> std::optional<Node> findNode(const QList<Node>& nodes, Pred pred) {
    const auto it = std::find_if(nodes.begin(), nodes.end(), pred);
    if (it == nodes.end())
        return std::nullopt;
    return *it;
}

void saveNodesMissingFrom(const QList<Node>& stored, const QList<Node>& builtIn) {
    for (Node node : builtIn) {
        const bool known = std::any_of(stored.begin(), stored.end(),
                                       [&](const Node& n) { return n.uriRaw() == node.uriRaw(); });
        if (!known) {
            node.id = 0;
            node.save();
        }
    }
}

} // namespace

std::optional<qint64> readIntPreference(const qvprefs::Preferences& prefs, const QString& key) {
    try {
        return prefs.getInt(key);
    } catch (const qvprefs::WrongTypeError&) {
        return std::nullopt;
    }
}

const MigrationEndpoints& MigrationEndpoints::builtIn() {
    static const MigrationEndpoints endpoints = [] {
        MigrationEndpoints e;
        const QString domain = QStringLiteral("corvanewallet.net");
        e.productDomain = domain;
        e.productDomainSuffix = QLatin1Char('.') + domain;
        // Targets of the current-node moves are entries of the built-in lists.
        e.productMoneroNode = QStringLiteral("nodes.hashvault.pro:18081");
        e.retiredProductMoneroNodes = {QStringLiteral("xmr-node.") + domain + QStringLiteral(":18081"),
                                       QStringLiteral("xmr-node.corvane.io:18081"),
                                       QStringLiteral("xmr-node-eu.corvane.io:18081")};
        e.productBitcoinElectrumServer = QStringLiteral("electrum.blockstream.info:50002");
        e.productElectrsHost = QStringLiteral("electrs.") + domain;
        e.publicNanoRpcHost = QStringLiteral("rpc.nano.to");
        e.tronNodeProviderHost = QStringLiteral("api.trongrid.io");
        e.olderTronEndpoints = {QStringLiteral("tron-rpc.publicnode.com:443"),
                                QStringLiteral("api.trongrid.io")};
        e.solanaRpcProviderHost = QStringLiteral("api.mainnet-beta.solana.com");
        e.olderSolanaEndpoints = {QStringLiteral("rpc.ankr.com"),
                                  QStringLiteral("api.mainnet-beta.solana.com:443"),
                                  QStringLiteral("solana-rpc.publicnode.com:443")};
        e.olderEthereumEndpoint = {QStringLiteral("ethereum.publicnode.com"),
                                   QStringLiteral("ethereum-rpc.publicnode.com")};
        e.olderPolygonEndpoint = {QStringLiteral("polygon-bor.publicnode.com"),
                                  QStringLiteral("polygon-bor-rpc.publicnode.com")};
        e.olderBaseEndpoint = QStringLiteral("base.nownodes.io");
        e.olderArbitrumEndpoint = QStringLiteral("arbitrum.nownodes.io");
        e.outsideMoneroNode = QStringLiteral("node.moneroworld.com:18081");
        e.replacedNodes = {
            {QStringLiteral("xmr-node-uk.corvane.io:18081"),
             QStringLiteral("xmr-node-eu.") + domain + ":18081"},
            {QStringLiteral("xmr-node-us.corvane.io:18081"),
             QStringLiteral("xmr-node-usa-east.") + domain + ":18081"},
            {QStringLiteral("node.xmr.to:13666"), QStringLiteral("node.moneroworld.com:18081")}};
        e.sslNodes = {QStringLiteral("ltc-electrum.") + domain + ":50002",
                      QStringLiteral("electrum.") + domain + ":50002",
                      QStringLiteral("btc-electrum.") + domain + ":50002",
                      QStringLiteral("xmr-node.") + domain + ":18081"};
        e.autoSwitchingNodes = {QStringLiteral("bch.imaginary.cash:50002"),
                                QStringLiteral("electrum.emzy.de:50002"),
                                QStringLiteral("electrum.blockstream.info:50002"),
                                QStringLiteral("ethereum-rpc.publicnode.com"),
                                QStringLiteral("eth.llamarpc.com"),
                                QStringLiteral("electrum-ltc.bysh.me:50002"),
                                QStringLiteral("rpc.nano.to"),
                                QStringLiteral("node.sethforprivacy.com:18089"),
                                QStringLiteral("nodes.hashvault.pro:18081"),
                                QStringLiteral("polygon-rpc.com"),
                                QStringLiteral("polygon-bor-rpc.publicnode.com"),
                                QStringLiteral("api.mainnet-beta.solana.com"),
                                QStringLiteral("api.trongrid.io"),
                                QStringLiteral("node.suchwow.xyz:34568"),
                                QStringLiteral("37.27.100.59:10500"),
                                QStringLiteral("default-spv-nodes")};
        e.moneroNodePoolDomain = QStringLiteral(".moneroworld.com");
        e.retiredElectrumXHost = QStringLiteral("electrumx.") + domain;
        e.olderElectrumServer = QStringLiteral("electrum.emzy.de:50002");
        e.publicNanoNodes = {QStringLiteral("rpc.nano.to")};
        e.retiredNanoHost = {QStringLiteral("mynano.ninja"), QStringLiteral("rpc.nano.to")};
        return e;
    }();
    return endpoints;
}

void changeDefaultNode(qvprefs::Preferences& prefs, const QString& key, WalletType type,
                       const std::optional<QString>& newDefaultUri, const std::optional<QStringList>& oldUri,
                       bool trusted) {
    const QList<Node> nodes = Node::getAll();
    const std::optional<qint64> currentId = readIntPreference(prefs, key);
    if (currentId && oldUri) {
        const auto current = findNode(nodes, [&](const Node& n) { return n.id == *currentId; });
        if (current) {
            const bool isOld = std::any_of(oldUri->begin(), oldUri->end(), [&](const QString& old) {
                return current->uriRaw().contains(old);
            });
            if (!isOld)
                return;
        }
    }
    const QString target = newDefaultUri ? *newDefaultUri : getDefaultNodeFromFiles(type).uriRaw();
    std::optional<Node> node = findNode(nodes, [&](const Node& n) { return n.uriRaw() == target; });
    if (!node) {
        node = newNode(target, type, true);
        node->trusted = trusted;
        node->save();
    }
    prefs.setInt(key, node->id);
}

void addWalletNodeList(WalletType type) {
    saveNodesMissingFrom(Node::getAll(), loadDefaultNodes(type));
}

void addNanoPowNodeList() {
    saveNodesMissingFrom(Node::getAllPow(), loadDefaultNanoPowNodes());
}

void replaceNodesMigration(const MigrationEndpoints& endpoints) {
    for (Node node : Node::getAll()) {
        for (const auto& [oldUri, newUri] : endpoints.replacedNodes) {
            if (node.uriRaw() != oldUri)
                continue;
            node.setUriRaw(newUri);
            node.login.reset();
            node.password.reset();
            node.save();
            break;
        }
    }
}

void fixNodesUseSSLFlag(const MigrationEndpoints& endpoints) {
    for (Node node : Node::getAll()) {
        if (endpoints.sslNodes.contains(node.uriRaw())) {
            node.useSSL = true;
            node.trusted = true;
            node.save();
        }
    }
}

void updateNode(const QString& oldUri, const QString& newUri) {
    for (Node node : Node::getAll()) {
        if (node.uriRaw() == oldUri) {
            node.setUriRaw(newUri);
            node.useSSL = true;
            node.save();
        }
    }
}

void migrateExistingNodesToUseAutoSwitching(const MigrationEndpoints& endpoints) {
    for (Node node : Node::getAll()) {
        if (endpoints.autoSwitchingNodes.contains(node.uriRaw())) {
            node.isEnabledForAutoSwitching = true;
            node.save();
        }
    }
    for (Node node : Node::getAllPow()) {
        if (endpoints.autoSwitchingNodes.contains(node.uriRaw())) {
            node.isEnabledForAutoSwitching = true;
            node.isPow = true;
            node.save();
        }
    }
}

void removeMoneroWorld(qvprefs::Preferences& prefs, const MigrationEndpoints& endpoints) {
    const QList<Node> nodes = Node::getAll();
    const std::optional<qint64> currentId = readIntPreference(prefs, PreferencesKey::currentNodeId);
    const auto current =
        currentId ? findNode(nodes, [&](const Node& n) { return n.id == *currentId; }) : std::nullopt;
    const auto inPool = [&](const Node& n) { return uriText(n).contains(endpoints.moneroNodePoolDomain); };
    // A missing current node must not make this step fail for good: the migration retries a failed
    // version on every start and would never get past it. The Monero wallets then need a current node.
    const bool moveCurrent = !current || inPool(*current);
    for (const Node& node : nodes) {
        if (node.hasTypeRaw() && node.typeRaw() == serializeToInt(WalletType::monero) && inPool(node))
            node.delete_();
    }
    if (moveCurrent)
        changeDefaultNode(prefs, PreferencesKey::currentNodeId, WalletType::monero,
                          endpoints.productMoneroNode, std::nullopt, true);
}

void resetBitcoinElectrumServer(qvprefs::Preferences& prefs, const MigrationEndpoints& endpoints) {
    const QList<Node> nodes = Node::getAll();
    const std::optional<qint64> currentId = readIntPreference(prefs, PreferencesKey::currentNodeIdBtc);
    const auto oldNode =
        findNode(nodes, [&](const Node& n) { return uriText(n).contains(endpoints.retiredElectrumXHost); });
    auto newServer =
        findNode(nodes, [&](const Node& n) { return n.uriRaw() == endpoints.olderElectrumServer; });
    if (!newServer) {
        newServer = newNode(endpoints.olderElectrumServer, WalletType::bitcoin, false);
        newServer->isEnabledForAutoSwitching = true;
        newServer->save();
    }
    const std::optional<qint64> oldId = oldNode ? std::optional<qint64>(oldNode->id) : std::nullopt;
    if (currentId == oldId)
        prefs.setInt(PreferencesKey::currentNodeIdBtc, newServer->id);
    if (oldNode)
        oldNode->delete_();
}

void updateNanoNodeList(const MigrationEndpoints& endpoints) {
    const QList<Node> nodes = Node::getAll();
    for (Node node : loadDefaultNodes(WalletType::nano)) {
        if (!endpoints.publicNanoNodes.contains(node.uriRaw()))
            continue;
        if (std::none_of(nodes.begin(), nodes.end(), [&](const Node& n) { return n == node; })) {
            node.id = 0;
            node.save();
        }
    }
    auto retired =
        findNode(nodes, [&](const Node& n) { return n.uriRaw() == endpoints.retiredNanoHost.first; });
    if (retired) {
        retired->setUriRaw(endpoints.retiredNanoHost.second);
        retired->path = QStringLiteral("/api");
        retired->useSSL = true;
        retired->save();
    }
}

void addAddressesForMoneroWallets() {
    for (const auto& info : WalletInfo::getAll()) {
        if (info->type != WalletType::monero)
            continue;
        try {
            QFile file(info->path + QStringLiteral(".address.txt"));
            if (!file.exists())
                continue;
            if (!file.open(QIODevice::ReadOnly))
                throw QovaException(
                    QStringLiteral("Cannot read %1: %2").arg(file.fileName(), file.errorString()));
            info->address = QString::fromUtf8(file.readAll());
            info->save();
        } catch (const std::exception& e) {
            printV(e);
        }
    }
}

void fixBtcDerivationPaths() {
    for (const auto& info : WalletInfo::getAll()) {
        if (info->type != WalletType::bitcoin && info->type != WalletType::bitcoinCash &&
            info->type != WalletType::litecoin)
            continue;
        // A wallet without a derivation record has no path to fix; asking for one would create it.
        if (info->walletInfoDerivationInfoId <= 0 && !info->derivationInfo)
            continue;
        const auto derivation = info->getDerivationInfo();
        if (derivation->derivationPath == QStringLiteral("m/0'/0")) {
            derivation->derivationPath = QStringLiteral("m/0'");
            info->save();
        }
    }
}

void updateDisplayModes(qvprefs::Preferences& prefs) {
    const qint64 mode = readIntPreference(prefs, PreferencesKey::currentBalanceDisplayMode).value_or(-1);
    prefs.setInt(PreferencesKey::currentBalanceDisplayMode, mode < 2 ? 3 : 2);
}

void changeTransactionPriorityAndFeeRateKeys(qvprefs::Preferences& prefs, const MigrationCoins* coins) {
    if (const auto priority = readIntPreference(prefs, PreferencesKey::currentFeePriority))
        prefs.setInt(PreferencesKey::currentFeePriorityMonero, *priority);
    if (coins && coins->hasBitcoin())
        prefs.setInt(PreferencesKey::currentFeePriorityBitcoin, 1);
}

void validateBitcoinSavedTransactionPriority(qvprefs::Preferences& prefs, const MigrationCoins* coins) {
    if (!coins || !coins->hasBitcoin())
        return;
    const auto priority = readIntPreference(prefs, PreferencesKey::currentFeePriorityBitcoin);
    if (!priority || *priority < 0 || *priority > 3)
        prefs.setInt(PreferencesKey::currentFeePriorityBitcoin, 1);
}

void updateMoneroPriority(qvprefs::Preferences& prefs, const MigrationCoins* coins) {
    if (!coins || !coins->hasMonero())
        return;
    if (readIntPreference(prefs, PreferencesKey::currentFeePriorityMonero) == 1)
        prefs.setInt(PreferencesKey::currentFeePriorityMonero, 0);
}

void migrateExchangeStatus(qvprefs::Preferences& prefs) {
    const QString key = PreferencesKey::disableExchange;
    std::optional<bool> disabled;
    try {
        disabled = prefs.getBool(key);
    } catch (const qvprefs::WrongTypeError&) {
        // A value of another type is no choice: nothing to carry over.
    }
    if (!disabled)
        return;
    prefs.setInt(PreferencesKey::exchangeStatus, *disabled ? 2 : 0);
    prefs.remove(key);
}

void disableServiceStatusFiatDisabled(qvprefs::Preferences& prefs) {
    const auto mode = readIntPreference(prefs, PreferencesKey::currentFiatApiMode);
    if (mode == 1 || mode == 2)
        prefs.setBool(PreferencesKey::disableBulletin, true);
}

void changeExchangeProviderAvailability(qvprefs::Preferences& prefs, bool enabled, const QString& title) {
    const QString key = PreferencesKey::exchangeProvidersSelection;
    std::optional<QString> stored;
    try {
        stored = prefs.getString(key);
    } catch (const qvprefs::WrongTypeError&) {
        // A value of another type is no selection: the new one starts empty.
    }
    QJsonObject selection;
    if (stored) {
        const QJsonDocument doc = QJsonDocument::fromJson(stored->toUtf8());
        // An unreadable selection would fail this step on every start; the providers then start from
        // their defaults, which is what a reader of the same text gets anyway.
        if (doc.isObject())
            selection = doc.object();
        else
            printV(QStringLiteral("Unreadable exchange provider selection replaced"));
    }
    selection.insert(title, enabled);
    prefs.setString(key, QString::fromUtf8(QJsonDocument(selection).toJson(QJsonDocument::Compact)));
}

QCoro::Task<> rewriteSecureStoragePin(SecureStorage& secure) {
    const QString key = SecureStorageKey::pinCodePassword;
    std::optional<QString> pin;
    try {
        pin = co_await secure.read(key);
    } catch (const std::exception&) {
        co_return;
    }
    if (!pin)
        co_return;
    // One replacing write re-creates the entry under the store's current attributes; deleting it first
    // would leave a moment in which a crash locks the user out.
    co_await secure.write(key, *pin);
}

void addXautTokenToExistingEthereumWallets() {
    try {
        for (const auto& info : WalletInfo::getAll()) {
            if (info->type != WalletType::ethereum)
                continue;
            const QString contract = QStringLiteral("0x68749665FF8D2d112Fa859AA293F07A622782F38");
            if (Erc20Token::getByContract(info->name, contract))
                continue;
            Erc20Token::Args args;
            args.contractAddress = contract;
            args.decimal = 6;
            args.name = QStringLiteral("Tether Gold");
            args.symbol = QStringLiteral("XAUT");
            args.chainId = 1;
            args.enabled = false;
            args.iconPath = QStringLiteral("assets/images/xaut_icon.png");
            args.walletName = info->name;
            Erc20Token(args).save();
        }
    } catch (const std::exception& e) {
        printV(QStringLiteral("Error in XAUT migration: ") + QString::fromUtf8(e.what()));
    }
}

namespace {

void addSplTokenToSolanaWallets(const SPLToken::Args& token, const QString& errorPrefix) {
    try {
        for (const auto& info : WalletInfo::getAll()) {
            if (info->type != WalletType::solana || SPLToken::getByMint(info->name, token.mintAddress))
                continue;
            SPLToken::Args args = token;
            args.walletName = info->name;
            SPLToken(args).save();
        }
    } catch (const std::exception& e) {
        printV(errorPrefix + QString::fromUtf8(e.what()));
    }
}

SPLToken::Args splToken(const QString& name, const QString& symbol, const QString& mintAddress,
                        const QString& mint, const QString& icon) {
    SPLToken::Args args;
    args.decimal = 6;
    args.mint = mint;
    args.mintAddress = mintAddress;
    args.name = name;
    args.symbol = symbol;
    args.enabled = false;
    args.iconPath = icon;
    return args;
}

} // namespace

void addXaut0TokenToExistingSolanaWallets() {
    addSplTokenToSolanaWallets(splToken(QStringLiteral("Tether Gold"), QStringLiteral("XAUT0"),
                                        QStringLiteral("AymATz4TCL9sWNEEV9Kvyz45CHVhDZ6kUgjTJPzLpU9P"),
                                        QStringLiteral("xaut0"), QStringLiteral("assets/images/xau_sol.png")),
                               QStringLiteral("Error in XAUT0 migration: "));
}

void addTbbTokenToExistingSolanaWallets() {
    addSplTokenToSolanaWallets(splToken(QStringLiteral("The Bitcoin Bull"), QStringLiteral("TBB"),
                                        QStringLiteral("42cXQvAAr7hcPBPWAS4ocVtDyeJ4Fa6gRR2uG4gppump"),
                                        QStringLiteral("tbb"), QStringLiteral("assets/images/tbb_icon.png")),
                               QStringLiteral("Error in TBB migration: "));
}

} // namespace qv
