#pragma once
// The programme on a ganache node of chain 56: the published V2 factory and router with pools of the
// taxed KVN fixture token and USDT against WBNB, the stand-in programme contract with its FRLP gateway,
// holder-reward tracker and USDT liquidity vault, all deployed once per test binary. Each test starts
// from the same chain state; the client reaches the node through a relay that notes every JSON-RPC
// method.

#include "corvane_test_chain.h"
#include "holding_relay.h"
#include "node_session.h"
#include "run_task.h"

#include "corvane/corvane_amounts.h"
#include "corvane/corvane_client.h"
#include "corvane/corvane_config.h"

#include <QFile>

#include <gtest/gtest.h>

namespace qv::test {

namespace pabi = qvcommon::abi;

inline const BigInt kE18("1000000000000000000");
inline const QString kZeroAddress = QStringLiteral("0x0000000000000000000000000000000000000000");
inline BigInt dollars(long long n) {
    return BigInt(n) * kE18;
}
inline pabi::Value addressArg(const QString& a) {
    return pabi::Value::address(a.toStdString());
}
inline pabi::Value amountArg(const BigInt& value) {
    return pabi::Value::integer(value);
}

inline QString encodedWords(const std::vector<pabi::Value>& values, std::string_view types) {
    return QString::fromStdString(qvcommon::toHex(pabi::encode(pabi::Type::parseList(types), values)));
}

// The whole programme, deployed once.
struct ProgrammeContracts {
    explicit ProgrammeContracts(CorvaneChain& c) : chain(c) {
        wbnb = deployCode(artifactCode("v2-periphery", "WETH9"));
        factory = deployCode(artifactCode("v2-core", "UniswapV2Factory") +
                             encodedWords({addressArg(chain.helper)}, "(address)"));
        router = deployCode(artifactCode("v2-periphery", "UniswapV2Router02") +
                            encodedWords({addressArg(factory), addressArg(wbnb)}, "(address,address)"));
        kvn = chain.deploy("KvnToken", encodedWords({addressArg(chain.helper)}, "(address)")).toLower();
        usdt = chain.deploy("UsdtToken").toLower();
        send(factory, "createPair(address,address)", {addressArg(kvn), addressArg(wbnb)});
        pair = QStringLiteral("0x") +
               chain.node
                   .rpc(QStringLiteral("eth_call"),
                        {QJsonObject{{QStringLiteral("to"), factory},
                                     {QStringLiteral("data"), abiCall("getPair(address,address)",
                                                                      {addressArg(kvn), addressArg(wbnb)})}},
                         QStringLiteral("latest")})
                   .toString()
                   .right(40)
                   .toLower();
        tracker = chain.deploy("CorvaneDividendTracker").toLower();
        send(kvn, "configure(address,address,address)",
             {addressArg(router), addressArg(pair), addressArg(tracker)});
        // 1,000 KVN against 10 BNB and 20,000 USDT against 10 BNB: one KVN is worth about 20 USDT.
        addLiquidity(kvn, dollars(1000));
        addLiquidity(usdt, dollars(20000));
        programme = chain.deploy("CorvaneProgramme").toLower();
        gateway =
            chain.deploy("CorvaneFrlpGateway", encodedWords({addressArg(programme)}, "(address)")).toLower();
        vault = chain
                    .deploy("CorvaneLiquidityVault",
                            encodedWords({addressArg(router), addressArg(wbnb)}, "(address,address)"))
                    .toLower();
        send(programme, "setAssets(address,address,address,address)",
             {addressArg(usdt), addressArg(kvn), addressArg(gateway), addressArg(vault)});
        for (const auto& [name, value] :
             std::vector<std::pair<std::string, BigInt>>{{"MINIMUM_CAPITAL_USD", dollars(50)},
                                                         {"MINIMUM_PAYOUT_USD", dollars(10)},
                                                         {"HARVEST_BATCH_LIMIT", 20},
                                                         {"NETWORK_THRESHOLD_USD", dollars(1000)},
                                                         {"launchedAt", 1700000000},
                                                         {"SALES_MILESTONE_USD", dollars(25000)},
                                                         {"MILESTONE_REWARD_USD", dollars(500)},
                                                         {"capitalQuoteUsd", dollars(20)}})
            setConstant(name, value);
        send(programme, "setTerms(uint256,uint256,uint256)",
             {amountArg(30 * 86400), amountArg(60 * 86400), amountArg(90 * 86400)});
        send(programme, "setGrantPrincipal(uint8,uint256)", {amountArg(1), amountArg(dollars(5000))});
        send(programme, "setGrantPrincipal(uint8,uint256)", {amountArg(2), amountArg(dollars(1000))});
        send(programme, "setMember(address,address)", {addressArg(root), addressArg(kZeroAddress)});
        // The programme pays withdrawals out of its own tokens; the maker holds USDT to deposit.
        for (const QString& token : {kvn, usdt})
            send(token, "mint(address,uint256)", {addressArg(programme), amountArg(dollars(100000))});
        send(usdt, "mint(address,uint256)", {addressArg(chain.maker), amountArg(dollars(10000))});
    }

    QString deployCode(const QString& creation) {
        const QJsonObject receipt = chain.node.receipt(chain.helperSend({}, creation));
        if (receipt[QStringLiteral("status")].toString() != QStringLiteral("0x1"))
            throw std::runtime_error("deploying failed");
        return receipt[QStringLiteral("contractAddress")].toString().toLower();
    }
    // A helper transaction that must succeed.
    void send(const QString& to, std::string_view signature, const std::vector<pabi::Value>& args,
              const QString& value = QStringLiteral("0x0")) {
        const QJsonObject receipt = chain.node.receipt(chain.helperSend(to, abiCall(signature, args), value));
        if (receipt[QStringLiteral("status")].toString() != QStringLiteral("0x1"))
            throw std::runtime_error("helper transaction failed: " + std::string(signature));
    }
    void addLiquidity(const QString& token, const BigInt& tokens) {
        send(token, "mint(address,uint256)", {addressArg(chain.helper), amountArg(tokens)});
        send(token, "approve(address,uint256)", {addressArg(router), amountArg(tokens)});
        send(router, "addLiquidityETH(address,uint256,uint256,uint256,address,uint256)",
             {addressArg(token), amountArg(tokens), amountArg(0), amountArg(0), addressArg(chain.helper),
              amountArg(chain.latestTimestamp() + 3600)},
             QStringLiteral("0x8ac7230489e80000")); // 10 BNB
    }
    void setConstant(const std::string& name, const BigInt& value) {
        send(programme, "setConstant(string,uint256)", {pabi::Value::text(name), amountArg(value)});
    }
    void setMemberValue(const std::string& name, const QString& member, const BigInt& value) {
        send(programme, "setMemberValue(string,address,uint256)",
             {pabi::Value::text(name), addressArg(member), amountArg(value)});
    }
    void setMember(const QString& member, const QString& sponsor) {
        send(programme, "setMember(address,address)", {addressArg(member), addressArg(sponsor)});
    }
    void addLot(const QString& member, const BigInt& principal, qint64 openedAt, const BigInt& harvested,
                int strategy, bool committed, const BigInt& due) {
        send(programme, "addLot(address,uint256,uint256,uint256,uint8,bool,uint256)",
             {addressArg(member), amountArg(principal), amountArg(openedAt), amountArg(harvested),
              amountArg(strategy), pabi::Value::boolean(committed), amountArg(due)});
    }
    void setGrant(const QString& member, int kind, qint64 issuedAt, qint64 activatedAt,
                  const BigInt& harvested, bool activated, bool revoked, const BigInt& due) {
        send(programme, "setGrant(address,uint8,uint256,uint256,uint256,bool,bool,uint256)",
             {addressArg(member), amountArg(kind), amountArg(issuedAt), amountArg(activatedAt),
              amountArg(harvested), pabi::Value::boolean(activated), pabi::Value::boolean(revoked),
              amountArg(due)});
    }
    // numbers: the gateway record's nine amounts and times, then ladderSteps; `bnb` funds the accrued BNB.
    void setPosition(const QString& member, int id, const std::vector<BigInt>& numbers, bool entered,
                     bool paused, const BigInt& bnb = 0) {
        std::vector<pabi::Value> list;
        for (const BigInt& n : numbers)
            list.push_back(amountArg(n));
        send(gateway, "setPosition(address,uint256,uint256[],bool,bool)",
             {addressArg(member), amountArg(id), pabi::Value::list(list), pabi::Value::boolean(entered),
              pabi::Value::boolean(paused)},
             hexQuantity(bnb));
    }
    void mineAt(qint64 timestamp) { chain.node.rpc(QStringLiteral("evm_mine"), {timestamp}); }

    CorvaneChain& chain;
    const QString root = QStringLiteral("0x00000000000000000000000000000000000000aa");
    QString wbnb, factory, router, kvn, usdt, pair, tracker, programme, gateway, vault;
};

class ProgrammeChainTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        chain = new CorvaneChain();
        contracts = new ProgrammeContracts(*chain);
        relay = new HoldingRelay(chain->node.port());
    }
    static void TearDownTestSuite() {
        delete relay;
        delete contracts;
        delete chain;
        relay = nullptr;
        contracts = nullptr;
        chain = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(relay->started());
        snapshotId = chain->node.snapshot();
        configBefore = CorvaneConfig::current();
        CorvaneConfig config;
        config.programme = contracts->programme;
        config.defaultSponsor = contracts->root;
        config.webHost = QStringLiteral("corvane.test");
        config.kvnToken = contracts->kvn;
        config.usdtToken = contracts->usdt;
        config.wbnbToken = contracts->wbnb;
        config.router = contracts->router;
        config.pair = contracts->pair;
        CorvaneConfig::replace(config);
        session = std::make_shared<NodeSession>(QString::fromStdString(relay->address()), chain->maker);
        client = std::make_shared<CorvaneClient>(session);
    }
    void TearDown() override {
        CorvaneConfig::replace(configBefore);
        chain->node.revert(snapshotId);
    }

    ProgrammeContracts& c() { return *contracts; }
    QString maker() const { return chain->maker.toLower(); }
    void join() { c().setMember(chain->maker, c().root); }

    // The maker's own transaction after the client's pre-flight, as the node's unlocked account; its
    // receipt as the client waits for it.
    void sendAsMaker(const CorvaneCall& call) {
        runTask(client->simulate(call));
        QJsonObject tx{{QStringLiteral("from"), chain->maker},
                       {QStringLiteral("to"), call.to},
                       {QStringLiteral("data"), call.data},
                       {QStringLiteral("gas"), QStringLiteral("0x4c4b40")}};
        if (call.value)
            tx.insert(QStringLiteral("value"), hexQuantity(*call.value));
        const QString hash = chain->node.rpc(QStringLiteral("eth_sendTransaction"), {tx}).toString();
        runTask(client->waitForReceipt(hash));
    }
    BigInt tokenBalance(const QString& token, const QString& holder) {
        return integerOf(
            runTask(client->read(QStringLiteral("balanceOf"), {holder}, QStringLiteral("latest"), token)));
    }
    BigInt bnbBalance(const QString& holder) {
        return parseHexQuantity(
            chain->node.rpc(QStringLiteral("eth_getBalance"), {holder, QStringLiteral("latest")}));
    }
    BigInt routerOut(const BigInt& in, const QStringList& path) {
        QVariantList list;
        for (const QString& a : path)
            list.push_back(a);
        return integerOf(runTask(client->read(QStringLiteral("getAmountsOut"), {bigIntValue(in), list},
                                              QStringLiteral("latest"), c().router))
                             .toList()
                             .back());
    }
    template <typename F> static QString failureOf(F&& run) {
        try {
            run();
        } catch (const QovaException& e) {
            return e.message();
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
        return QStringLiteral("(no failure)");
    }

    static inline CorvaneChain* chain = nullptr;
    static inline ProgrammeContracts* contracts = nullptr;
    static inline HoldingRelay* relay = nullptr;
    QString snapshotId;
    CorvaneConfig configBefore;
    std::shared_ptr<NodeSession> session;
    std::shared_ptr<CorvaneClient> client;
};

} // namespace qv::test
