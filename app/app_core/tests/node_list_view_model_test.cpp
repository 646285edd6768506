#include "app_core/node_list_view_model.h"

#include "core/bad_chain_id_exception.h"
#include "core/qt_timer_scheduler.h"

#include "run_task.h"
#include "settings_test_support.h"
#include "stub_wallet.h"
#include "wait_until.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::runTask;

// A Monero daemon on loopback that answers get_info after a scripted delay, or never.
class ScriptedDaemon : public QTcpServer {
public:
    explicit ScriptedDaemon(std::optional<int> delayMs) : m_delayMs(delayMs) {
        listen(QHostAddress::LocalHost);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = nextPendingConnection())
                serve(socket);
        });
    }
    QString authority() const { return QStringLiteral("127.0.0.1:%1").arg(serverPort()); }

private:
    void serve(QTcpSocket* socket) {
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
            m_buffers[socket] += socket->readAll();
            if (!m_buffers[socket].contains("\r\n\r\n") || !m_delayMs)
                return;
            QPointer<QTcpSocket> alive(socket);
            QTimer::singleShot(*m_delayMs, socket, [alive] {
                if (!alive)
                    return;
                const QByteArray body = R"({"jsonrpc":"2.0","id":"0","result":{"offline":false,"status":"OK"}})";
                alive->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n"
                             "Content-Length: " +
                             QByteArray::number(body.size()) + "\r\n\r\n" + body);
                alive->disconnectFromHost();
            });
        });
    }
    std::optional<int> m_delayMs;
    std::map<QTcpSocket*, QByteArray> m_buffers;
};

// A wallet whose selected chain can be switched, as an EVM wallet's can.
class ChainWallet : public test::StubWallet {
public:
    ChainWallet(WalletType type, std::optional<int> chain)
        : StubWallet(test::walletInfoFor(QStringLiteral("w"), type), nullptr, type, std::nullopt),
          selectedChain(chain) {}
    reactive::Observable<std::optional<int>> selectedChain;
};

Node storedNode(WalletType type, const QString& address, bool isPow = false) {
    Node node;
    node.setTypeRaw(serializeToInt(type));
    node.setUriRaw(address);
    node.isPow = isPow;
    node.save();
    return *Node::get(node.id); // as the settings hold it: read back from its row
}

class NodeListTest : public ::testing::Test {
protected:
    test::SettingsHarness harness;
    std::shared_ptr<SettingsStore> settings{harness.load()};
    std::shared_ptr<AppStore> appStore =
        std::make_shared<AppStore>(std::make_shared<AuthenticationStore>(), settings, nullptr);
    QtTimerScheduler scheduler;
    bool torOn = false;

    std::shared_ptr<ChainWallet> open(WalletType type, std::optional<int> chain = std::nullopt) {
        auto wallet = std::make_shared<ChainWallet>(type, chain);
        reactive::runInAction([&] { appStore->wallet.set(wallet); });
        return wallet;
    }
    std::unique_ptr<NodeListViewModel> list(bool isPow = false,
                                            std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        NodeListEnvironment env;
        env.selectedChainId = [](WalletBase& wallet) -> std::optional<int> {
            auto* chainWallet = dynamic_cast<ChainWallet*>(&wallet);
            return chainWallet ? chainWallet->selectedChain.get() : std::nullopt;
        };
        env.walletTypeByChainId = [this](int chainId) { return harness.evmChains.walletTypeByChainId(chainId); };
        env.builtinTorEnabled = [this] { return torOn; };
        env.scheduler = &scheduler;
        env.answerLimit = limit;
        return std::make_unique<NodeListViewModel>(appStore, isPow, std::move(env));
    }
    static QStringList addresses(const std::vector<Node>& nodes) {
        QStringList out;
        for (const Node& node : nodes)
            out << node.uriRaw();
        return out;
    }
};

TEST_F(NodeListTest, BadgesFollowTheBestAnswerTime) {
    open(WalletType::monero);
    const auto vm = list();
    const Node unanswered = storedNode(WalletType::monero, QStringLiteral("silent.example:18081"));
    EXPECT_EQ(vm->nodeSpeedFor(unanswered), std::nullopt) << "no answers yet: no badge at all";

    struct Row {
        qint64 ms;
        std::optional<NodeSpeed> badge;
    };
    const Row rows[] = {{100, NodeSpeed::fast},   {124, NodeSpeed::fast}, {125, NodeSpeed::medium},
                        {199, NodeSpeed::medium}, {200, NodeSpeed::slow}, {500, NodeSpeed::slow}};
    reactive::runInAction([&] {
        for (const Row& row : rows)
            vm->nodeSpeeds.set(QStringLiteral("n%1.example:1").arg(row.ms), row.ms);
    });
    for (const Row& row : rows) {
        SCOPED_TRACE(row.ms);
        Node node;
        node.setUriRaw(QStringLiteral("n%1.example:1").arg(row.ms));
        EXPECT_EQ(vm->nodeSpeedFor(node), row.badge);
    }
    EXPECT_EQ(vm->nodeSpeedFor(unanswered), NodeSpeed::disconnected);

    reactive::runInAction([&] { vm->nodeSpeeds.set(QStringLiteral("instant.example:1"), 0); });
    Node slowest;
    slowest.setUriRaw(QStringLiteral("n500.example:1"));
    EXPECT_EQ(vm->nodeSpeedFor(slowest), std::nullopt) << "a best time of 0 ms qualifies no badge";
}

TEST_F(NodeListTest, ASpeedTestTimesTheLoopbackDaemonsAndGivesUpOnSilentOnes) {
    // The quick one still takes a little time: a best time of 0 ms would qualify no badge at all.
    ScriptedDaemon quick(20);
    ScriptedDaemon delayed(400);
    ScriptedDaemon silent(std::nullopt);
    storedNode(WalletType::monero, quick.authority());
    storedNode(WalletType::monero, delayed.authority());
    storedNode(WalletType::monero, silent.authority());
    open(WalletType::monero);
    const auto vm = list(false, std::chrono::milliseconds(1500));
    ASSERT_EQ(vm->nodes.size(), 3u);

    QElapsedTimer clock;
    clock.start();
    runTask(vm->speedTestNodes());
    EXPECT_FALSE(vm->isTestingNodeSpeed.get());
    EXPECT_GE(clock.elapsed(), 1500) << "the silent daemon is waited for until the limit";
    ASSERT_TRUE(vm->nodeSpeeds.get(quick.authority()).has_value());
    ASSERT_TRUE(vm->nodeSpeeds.get(delayed.authority()).has_value());
    EXPECT_GE(*vm->nodeSpeeds.get(delayed.authority()), 400);
    EXPECT_FALSE(vm->nodeSpeeds.get(silent.authority()).has_value());
    EXPECT_EQ(vm->nodeSpeedFor(vm->nodes.at(2)), NodeSpeed::disconnected);
    EXPECT_EQ(vm->nodeSpeedFor(vm->nodes.at(0)), NodeSpeed::fast);

    // No daemon answering at all leaves every row without a badge.
    ScriptedDaemon quiet(std::nullopt);
    const auto shortList = list(false, std::chrono::milliseconds(300));
    reactive::runInAction([&] { shortList->nodes.replace({storedNode(WalletType::monero, quiet.authority())}); });
    runTask(shortList->speedTestNodes());
    EXPECT_TRUE(shortList->nodeSpeeds.empty());
    EXPECT_EQ(shortList->nodeSpeedFor(shortList->nodes.at(0)), std::nullopt);
}

TEST_F(NodeListTest, TheProofOfWorkListShowsAndSetsOnlyProofOfWorkServers) {
    const Node normal = storedNode(WalletType::nano, QStringLiteral("rpc.nano.example:7076"));
    const Node powA = storedNode(WalletType::nano, QStringLiteral("pow-a.example:443"), true);
    const Node powB = storedNode(WalletType::nano, QStringLiteral("pow-b.example:443"), true);
    reactive::runInAction([&] {
        settings->nodes.set(WalletType::nano, normal);
        settings->powNodes.set(WalletType::nano, powA);
    });
    open(WalletType::nano);
    const auto vm = list(true);
    EXPECT_EQ(addresses(vm->nodes.values()), (QStringList{powA.uriRaw(), powB.uriRaw()}));
    EXPECT_EQ(vm->currentNode().id, powA.id);
    EXPECT_EQ(addresses(vm->nonCurrentNodes()), QStringList{powB.uriRaw()});

    vm->setAsCurrent(powB);
    EXPECT_EQ(settings->powNodes.get(WalletType::nano)->id, powB.id);
    EXPECT_EQ(settings->nodes.get(WalletType::nano)->id, normal.id) << "the normal map is never written";
    EXPECT_EQ(addresses(vm->nonCurrentNodes()), QStringList{powA.uriRaw()});
}

TEST_F(NodeListTest, AnEvmWalletListsItsSelectedChainsNodesAndFollowsASwitch) {
    const Node eth = storedNode(WalletType::ethereum, QStringLiteral("eth.example:443"));
    const Node bscA = storedNode(WalletType::bsc, QStringLiteral("bsc-a.example:443"));
    const Node bscB = storedNode(WalletType::bsc, QStringLiteral("bsc-b.example:443"));
    reactive::runInAction([&] {
        settings->nodes.set(WalletType::ethereum, eth);
        settings->nodes.set(WalletType::bsc, bscA);
    });
    const auto wallet = open(WalletType::ethereum, 1);
    const auto vm = list(true);
    EXPECT_EQ(vm->listWalletType(), WalletType::ethereum);
    EXPECT_EQ(addresses(vm->nodes.values()), QStringList{eth.uriRaw()}) << "the flag plays no part for EVM";
    EXPECT_EQ(vm->currentNode().id, eth.id);

    reactive::runInAction([&] { wallet->selectedChain.set(56); });
    EXPECT_EQ(addresses(vm->nodes.values()), (QStringList{bscA.uriRaw(), bscB.uriRaw()}));
    EXPECT_EQ(vm->currentNode().id, bscA.id);
    vm->setAsCurrent(bscB);
    EXPECT_EQ(settings->nodes.get(WalletType::bsc)->id, bscB.id);

    // A switch of wallet and chain at once ends with the later binding's nodes only.
    const auto other = std::make_shared<ChainWallet>(WalletType::ethereum, 1);
    reactive::runInAction([&] {
        appStore->wallet.set(other);
        other->selectedChain.set(56);
    });
    EXPECT_EQ(addresses(vm->nodes.values()), (QStringList{bscA.uriRaw(), bscB.uriRaw()}));

    reactive::runInAction([&] { other->selectedChain.set(std::nullopt); });
    EXPECT_TRUE(vm->nodes.empty());
    try {
        vm->setAsCurrent(bscA);
        ADD_FAILURE() << "no chain: no node can be set";
    } catch (const BadChainIdException& error) {
        EXPECT_EQ(error.message(), QStringLiteral("Cannot set node for EVM wallet: chainId or wallet type not found"));
    }
    EXPECT_EQ(settings->nodes.get(WalletType::bsc)->id, bscB.id);
}

TEST_F(NodeListTest, EditorResultsReplaceOrDropTheirNodeAndAMissingCurrentNodeIsNamed) {
    const Node a = storedNode(WalletType::bitcoin, QStringLiteral("a.example:50002"));
    const Node b = storedNode(WalletType::bitcoin, QStringLiteral("b.example:50002"));
    open(WalletType::bitcoin);
    const auto vm = list();
    try {
        (void)vm->currentNode();
        ADD_FAILURE() << "no current node";
    } catch (const NodeLookupException& error) {
        EXPECT_EQ(error.message(), QStringLiteral("No node for wallet type: WalletType.bitcoin"));
    }
    reactive::runInAction([&] { settings->nodes.set(WalletType::bitcoin, a); });

    Node edited = a;
    edited.setUriRaw(QStringLiteral("a2.example:50002"));
    edited.save();
    reactive::runInAction([&] { settings->nodes.set(WalletType::bitcoin, edited); });
    vm->applyEditResult(NodeEditResult{NodeEditResult::Kind::saved, edited});
    EXPECT_EQ(addresses(vm->nodes.values()), (QStringList{b.uriRaw(), edited.uriRaw()})) << "moved to the end";
    EXPECT_EQ(vm->currentNode().uriRaw(), edited.uriRaw());
    EXPECT_EQ(addresses(vm->nonCurrentNodes()), QStringList{b.uriRaw()});

    vm->applyEditResult(std::nullopt);
    EXPECT_EQ(vm->nodes.size(), 2u);
    b.delete_();
    vm->applyEditResult(NodeEditResult{NodeEditResult::Kind::deleted, b});
    EXPECT_EQ(addresses(vm->nodes.values()), QStringList{edited.uriRaw()}) << "a deleted node leaves the list";
}

TEST_F(NodeListTest, TheChangeAlertWarnsAboutOnionNodesOnlyWithoutTheBuiltInTor) {
    open(WalletType::monero);
    const auto vm = list();
    struct Row {
        const char* address;
        bool tor;
        QString text;
    };
    const QString orbot = QStringLiteral("Please make sure Orbot is running prior to connecting to this node.");
    const Row rows[] = {
        {"node.example:18081", false, QStringLiteral("Are you sure to change current node to node.example:18081?")},
        {"abc.onion", false, QStringLiteral("Are you sure to change current node to abc.onion?\n") + orbot},
        {"abc.onion:18089", false, QStringLiteral("Are you sure to change current node to abc.onion:18089?\n") + orbot},
        {"abc.onion:18089", true, QStringLiteral("Are you sure to change current node to abc.onion:18089?\n")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.address);
        torOn = row.tor;
        EXPECT_EQ(vm->getAlertContent(QString::fromLatin1(row.address)), row.text);
    }
}

} // namespace
} // namespace qv
