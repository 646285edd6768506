#include "app_core/node_list_view_model.h"

#include "core/bad_chain_id_exception.h"
#include "core/enum_text.h"
#include "core_services/qova_tor_instance.h"
#include "proxies/proxy_globals.h"

#include <QElapsedTimer>

#include <coroutine>
#include <limits>

namespace qv {

const NodeSpeed NodeSpeed::fast{QStringLiteral("assets/new-ui/node_speed_badges/fast.svg"),
                                QStringLiteral("assets/new-ui/node_speed_badges/fast.svg"), 0.8};
const NodeSpeed NodeSpeed::medium{QStringLiteral("assets/new-ui/node_speed_badges/medium.svg"),
                                  QStringLiteral("assets/new-ui/node_speed_badges/medium.svg"), 0.5};
const NodeSpeed NodeSpeed::slow{QStringLiteral("assets/new-ui/node_speed_badges/slow.svg"),
                                QStringLiteral("assets/new-ui/node_speed_badges/slow-dark.svg"), 0.0};
const NodeSpeed NodeSpeed::disconnected{QStringLiteral("assets/new-ui/node_speed_badges/disconnected.svg"),
                                        QStringLiteral("assets/new-ui/node_speed_badges/disconnected-dark.svg"),
                                        0.0};

namespace {

// The end of one speed test: every node answered or ran out of time. The waiting test resumes when the
// last one counts down.
struct SpeedRunLatch {
    std::size_t remaining = 0;
    std::coroutine_handle<> waiter;

    void countDown() {
        if (remaining > 0 && --remaining == 0 && waiter) {
            const std::coroutine_handle<> resume = waiter;
            waiter = {};
            resume.resume();
        }
    }
};

struct LatchAwaiter {
    std::shared_ptr<SpeedRunLatch> latch;
    bool await_ready() const noexcept { return latch->remaining == 0; }
    void await_suspend(std::coroutine_handle<> handle) noexcept { latch->waiter = handle; }
    void await_resume() const noexcept {}
};

// One node's part of a run: the first of its answer and its time limit counts.
struct NodeProbe {
    bool over = false;
    QElapsedTimer stopwatch;
};

using SpeedSink = std::function<void(const QString& uriRaw, qint64 ms)>;

QCoro::Task<bool> requestCopy(Node node) {
    co_return co_await node.requestNode();
}

// Started and left running; the probe ends it early when the limit passed first.
QCoro::Task<> askNode(std::function<QCoro::Task<bool>(Node)> request, Node node,
                      std::shared_ptr<NodeProbe> probe, std::shared_ptr<SpeedRunLatch> latch, SpeedSink sink) {
    bool answered = false;
    try {
        QCoro::Task<bool> asking = request(node);
        answered = co_await std::move(asking);
    } catch (...) {
        answered = false;
    }
    if (probe->over)
        co_return;
    probe->over = true;
    if (answered)
        sink(node.uriRaw(), probe->stopwatch.elapsed());
    latch->countDown();
}

QString noNodeText(WalletType type) {
    return QStringLiteral("No node for wallet type: ") + enumToString(type); // "WalletType.<name>"
}

} // namespace

NodeListViewModel::NodeListViewModel(std::shared_ptr<AppStore> appStore, bool isPowList,
                                     NodeListEnvironment environment)
    : isPow(isPowList), nodes(reactive::Name("NodeListViewModelBase.nodes")),
      m_appStore(std::move(appStore)), m_settings(m_appStore->settingsStore), m_env(std::move(environment)) {
    if (!m_env.selectedChainId)
        m_env.selectedChainId = [](WalletBase& wallet) -> std::optional<int> {
            EVM* proxy = evm();
            return proxy ? proxy->getSelectedChainId(wallet) : wallet.chainId();
        };
    if (!m_env.walletTypeByChainId)
        m_env.walletTypeByChainId = [](int chainId) -> std::optional<WalletType> {
            EVM* proxy = evm();
            return proxy ? proxy->getWalletTypeByChainId(chainId) : std::nullopt;
        };
    if (!m_env.requestNode)
        m_env.requestNode = [](Node node) { return requestCopy(std::move(node)); };
    if (!m_env.builtinTorEnabled)
        m_env.builtinTorEnabled = [] {
            const QovaTorInstancePtr tor = sharedTorInstance();
            return tor && tor->enabled();
        };

    QCoro::Task<> first = bindNodes();
    (void)first;
    // The wallet and its selected chain: either change binds the list again.
    m_reactions.push_back(reactive::reaction(
        [this]() -> std::pair<std::shared_ptr<WalletBase>, std::optional<int>> {
            const std::shared_ptr<WalletBase> wallet = m_appStore->wallet.get();
            if (!wallet || !isEvmWalletType(wallet->type()))
                return {wallet, std::nullopt};
            return {wallet, chainIdOf(*wallet)};
        },
        [this](const std::pair<std::shared_ptr<WalletBase>, std::optional<int>>&) {
            QCoro::Task<> again = bindNodes();
            (void)again;
        },
        reactive::ReactionOptions{.name = "NodeListViewModelBase.walletOrChain"}));
}

NodeListViewModel::~NodeListViewModel() {
    *m_alive = false;
}

std::optional<int> NodeListViewModel::chainIdOf(WalletBase& wallet) const {
    return m_env.selectedChainId(wallet);
}

std::optional<WalletType> NodeListViewModel::listWalletType() const {
    const std::shared_ptr<WalletBase> wallet = m_appStore->wallet.get();
    if (!wallet)
        return std::nullopt;
    const WalletType type = wallet->type();
    if (!isEvmWalletType(type))
        return type;
    const std::optional<int> chainId = chainIdOf(*wallet);
    if (!chainId)
        return std::nullopt;
    return m_env.walletTypeByChainId(*chainId);
}

QCoro::Task<> NodeListViewModel::bindNodes() {
    const std::uint64_t binding = ++m_binding;
    reactive::runInAction([&] { nodes.clear(); });
    std::vector<Node> loaded;
    const std::shared_ptr<WalletBase> wallet = m_appStore->wallet.get();
    if (wallet) {
        const WalletType type = wallet->type();
        if (isEvmWalletType(type)) {
            if (const std::optional<WalletType> chainType = listWalletType()) {
                const QList<Node> found = Node::getAllForWalletType(*chainType);
                loaded.assign(found.begin(), found.end());
            }
        } else {
            const QList<Node> found = isPow ? Node::getAllForWalletTypePow(type) : Node::getAllForWalletType(type);
            loaded.assign(found.begin(), found.end());
        }
    }
    // A later binding started meanwhile: its nodes are the ones to show.
    if (binding == m_binding)
        reactive::runInAction([&] { nodes.append(std::move(loaded)); });
    co_return;
}

Node NodeListViewModel::currentNode() const {
    const std::shared_ptr<WalletBase> wallet = m_appStore->wallet.get();
    if (!wallet)
        throw NodeLookupException(QStringLiteral("No current wallet"));
    const WalletType type = wallet->type();
    if (isEvmWalletType(type)) {
        if (const std::optional<int> chainId = chainIdOf(*wallet))
            return m_settings->getCurrentNode(type, chainId);
    }
    const std::optional<Node> node = isPow ? m_settings->powNodes.get(type) : m_settings->nodes.get(type);
    if (!node)
        throw NodeLookupException(noNodeText(type));
    return *node;
}

std::vector<Node> NodeListViewModel::nonCurrentNodes() const {
    std::optional<Node> current;
    try {
        current = currentNode();
    } catch (const NodeLookupException&) {
        current.reset();
    }
    std::vector<Node> out;
    for (const Node& node : nodes.values()) {
        if (!current || !(node == *current))
            out.push_back(node);
    }
    return out;
}

void NodeListViewModel::setAsCurrent(const Node& node) {
    const std::shared_ptr<WalletBase> wallet = m_appStore->wallet.get();
    if (!wallet)
        throw NodeLookupException(QStringLiteral("No current wallet"));
    const WalletType type = wallet->type();
    reactive::runInAction([&] {
        if (!isEvmWalletType(type)) {
            if (isPow)
                m_settings->powNodes.set(type, node);
            else
                m_settings->nodes.set(type, node);
            return;
        }
        const std::optional<WalletType> chainType = listWalletType();
        if (!chainType)
            throw BadChainIdException(
                QStringLiteral("Cannot set node for EVM wallet: chainId or wallet type not found"));
        m_settings->nodes.set(*chainType, node);
    });
}

QCoro::Task<> NodeListViewModel::speedTestNodes() {
    const std::uint64_t run = ++m_speedRun;
    reactive::runInAction([&] {
        isTestingNodeSpeed.set(true);
        nodeSpeeds.clear();
    });
    const std::vector<Node> tested = nodes.values();
    auto latch = std::make_shared<SpeedRunLatch>();
    latch->remaining = tested.size();
    reactive::Scheduler* scheduler = m_env.scheduler ? m_env.scheduler : reactive::defaultScheduler();
    const std::weak_ptr<bool> alive = m_alive;
    // Answers of a run that a newer run replaced are not this run's speeds.
    SpeedSink sink = [this, alive, run](const QString& uriRaw, qint64 ms) {
        const std::shared_ptr<bool> live = alive.lock();
        if (!live || !*live || run != m_speedRun)
            return;
        reactive::runInAction([&] { nodeSpeeds.set(uriRaw, ms); });
    };
    for (const Node& node : tested) {
        auto probe = std::make_shared<NodeProbe>();
        probe->stopwatch.start();
        if (scheduler) {
            scheduler->schedule(m_env.answerLimit, [probe, latch] {
                if (probe->over)
                    return;
                probe->over = true;
                latch->countDown();
            });
        }
        askNode(m_env.requestNode, node, probe, latch, sink);
    }
    co_await LatchAwaiter{latch};
    const std::shared_ptr<bool> live = alive.lock();
    if (live && *live && run == m_speedRun)
        reactive::runInAction([&] { isTestingNodeSpeed.set(false); });
}

std::optional<NodeSpeed> NodeListViewModel::nodeSpeedFor(const Node& node) const {
    const std::vector<qint64> times = nodeSpeeds.values();
    if (times.empty())
        return std::nullopt;
    qint64 best = std::numeric_limits<qint64>::max();
    for (const qint64 ms : times)
        best = std::min(best, ms);
    const std::optional<qint64> own = node.hasUriRaw() ? nodeSpeeds.get(node.uriRaw()) : std::nullopt;
    if (!own)
        return NodeSpeed::disconnected;
    // A best time of 0 ms gives every limit as 0 (or 0 / 0.0): no badge qualifies.
    if (best == 0)
        return std::nullopt;
    for (const NodeSpeed* badge : {&NodeSpeed::fast, &NodeSpeed::medium, &NodeSpeed::slow, &NodeSpeed::disconnected}) {
        // A ratio of 0.0 leaves the limit unbounded.
        const double limit = badge->ratio == 0.0 ? std::numeric_limits<double>::infinity()
                                                 : static_cast<double>(best) / badge->ratio;
        if (limit > static_cast<double>(*own))
            return *badge;
    }
    return std::nullopt;
}

QString NodeListViewModel::getAlertContent(const QString& uriRaw) const {
    QString text = QStringLiteral("Are you sure to change current node to ") + uriRaw + QLatin1Char('?');
    if (uriRaw.endsWith(QStringLiteral(".onion")) || uriRaw.contains(QStringLiteral(".onion:"))) {
        text += QLatin1Char('\n');
        if (!m_env.builtinTorEnabled())
            text += QStringLiteral("Please make sure Orbot is running prior to connecting to this node.");
    }
    return text;
}

void NodeListViewModel::applyEditResult(const std::optional<NodeEditResult>& result) {
    if (!result)
        return;
    reactive::runInAction([&] {
        for (std::size_t i = nodes.size(); i > 0; --i) {
            if (nodes.at(i - 1).id == result->node.id)
                nodes.removeAt(i - 1);
        }
        if (result->kind == NodeEditResult::Kind::saved)
            nodes.push_back(result->node);
    });
}

void NodeListViewModel::appendNode(const Node& node) {
    reactive::runInAction([&] { nodes.push_back(node); });
}

} // namespace qv
