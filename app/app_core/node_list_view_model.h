#pragma once
// The nodes of the current wallet's type (for an EVM wallet, of its selected chain's type) or Nano's
// proof-of-work servers: which one is current, how fast each answers, and making another current.

#include "app_core/app_store.h"
#include "core/node.h"
#include "core/wallet_type.h"

#include <qvreactive/reactive.h>

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qv {

// A speed badge: its icons for a light and a dark theme and the share of the best time it stands for.
struct NodeSpeed {
    QString lightIcon;
    QString darkIcon;
    double ratio;

    static const NodeSpeed fast;
    static const NodeSpeed medium;
    static const NodeSpeed slow;
    static const NodeSpeed disconnected;
    bool operator==(const NodeSpeed& other) const = default;
};

// How a node editor closed: with the node it saved, or with the node it deleted; none for every other
// way out.
struct NodeEditResult {
    enum class Kind { saved, deleted };
    Kind kind;
    Node node;
};

// What the list reaches outside the stores; each empty member takes the application's own.
struct NodeListEnvironment {
    // The selected chain of an EVM wallet and the wallet type of a chain id (the EVM proxy).
    std::function<std::optional<int>(WalletBase&)> selectedChainId;
    std::function<std::optional<WalletType>(int)> walletTypeByChainId;
    // Whether a node answers (Node::requestNode on a copy of it).
    std::function<QCoro::Task<bool>(Node)> requestNode;
    // Whether the built-in Tor client is enabled.
    std::function<bool()> builtinTorEnabled;
    // The time limits run on it; none: the thread's default scheduler.
    reactive::Scheduler* scheduler = nullptr;
    std::chrono::milliseconds answerLimit = std::chrono::seconds(10);
};

class NodeListViewModel {
public:
    NodeListViewModel(std::shared_ptr<AppStore> appStore, bool isPow, NodeListEnvironment environment = {});
    ~NodeListViewModel();
    NodeListViewModel(const NodeListViewModel&) = delete;
    NodeListViewModel& operator=(const NodeListViewModel&) = delete;

    const bool isPow;
    reactive::ObservableList<Node> nodes;
    // The raw address of each node that answered the last test, to its answer time in ms.
    reactive::ObservableMap<QString, qint64> nodeSpeeds;
    reactive::Observable<bool> isTestingNodeSpeed{false};

    // Reloads nodes; a binding that a newer one overtook leaves nothing behind.
    QCoro::Task<> bindNodes();
    // The type's current node; NodeLookupException when the settings hold none.
    Node currentNode() const;
    std::vector<Node> nonCurrentNodes() const;
    // BadChainIdException for an EVM wallet without a selected chain or with an unknown one.
    void setAsCurrent(const Node& node);
    // Tests every listed node at once, each within the answer limit.
    QCoro::Task<> speedTestNodes();
    std::optional<NodeSpeed> nodeSpeedFor(const Node& node) const;
    QString getAlertContent(const QString& uriRaw) const;

    // The wallet type the list works for (the chain's for an EVM wallet); none without a wallet or an
    // EVM wallet without a known chain.
    std::optional<WalletType> listWalletType() const;
    // A saved node replaces the entries of its id at the end; a deleted one leaves the list.
    void applyEditResult(const std::optional<NodeEditResult>& result);
    void appendNode(const Node& node);

private:
    std::optional<int> chainIdOf(WalletBase& wallet) const;

    std::shared_ptr<AppStore> m_appStore;
    std::shared_ptr<SettingsStore> m_settings;
    NodeListEnvironment m_env;
    std::uint64_t m_binding = 0;
    std::uint64_t m_speedRun = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    std::vector<reactive::Disposer> m_reactions;
};

} // namespace qv
