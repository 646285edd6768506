// A balance update of an EVM wallet with 50 enabled tokens on a local node (ganache), against 50
// sequential eth_calls of the same balanceOf through a bare HTTP client on the same node. The token reads
// should stay within 1.2 times that floor; the whole update (native balance, tokens, wallet file) is
// shown beside them.

#include "bench_event_loop.h"
#include "core/app_database.h"
#include "core/app_directory.h"
#include "core/erc20_token.h"
#include "core_services/xchacha20_file_utils.h"
#include "ganache_node.h"
#include "qvcommon/abi.h"
#include "qvcommon/encoding.h"
#include "wallets/evm/evm_chain_wallet.h"
#include "wallets/evm/evm_endpoints.h"

#include <QCoroNetworkReply>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using namespace qv;
using namespace qv::evmchain;

const QString kKey = QStringLiteral("0x4c0883a69102937d6231471b5dbb6204fe5129617082792ae468d01a3f362318");
constexpr int kTokens = 50;

QString fixtureTokenCode() {
    QFile file(QStringLiteral(QV_TESTS_DIR "/fixtures/evm/contracts.json"));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("the contract fixtures are missing");
    return QJsonDocument::fromJson(file.readAll())
        .object()[QStringLiteral("contracts")][QStringLiteral("FixtureToken")][QStringLiteral("runtime")]
        .toString();
}

qv::test::GanacheNode::Options nodeOptions() {
    qv::test::GanacheNode::Options options;
    options.accounts = {{kKey, QStringLiteral("100000000000000000000")}};
    return options;
}

struct Fixture {
    Fixture() {
        qputenv("QOVA_WALLET_DIR", dir.path().toUtf8());
        setRootDirFromEnv();
        initDb();
        EvmEndpoints endpoints = EvmEndpoints::current();
        endpoints.explorerHost = QStringLiteral("127.0.0.1:9");
        endpoints.explorerKey.clear();
        endpoints.tokenApiHost = QStringLiteral("127.0.0.1:9");
        endpoints.tokenApiKey.clear();
        EvmEndpoints::replace(endpoints);

        auto info = WalletInfo::external(WalletBase::idFor(QStringLiteral("bench"), WalletType::ethereum),
                                         QStringLiteral("bench"), WalletType::ethereum, false, 0,
                                         QDateTime::currentDateTime(), QString(), QString(), false);
        info->derivationInfo = std::make_shared<DerivationInfo>();
        wallet = std::make_unique<EVMChainWallet>(
            info, EVMChainWallet::Keys{std::nullopt, kKey, std::nullopt}, QStringLiteral("pw"), files, 1);
        qv::bench::finish(wallet->init());
        Node::Params params;
        params.uri = ganache.hostPort();
        params.type = WalletType::ethereum;
        params.useSSL = false;
        qv::bench::finish(wallet->connectToNode(std::make_shared<Node>(params)));
        owner = wallet->walletAddresses().address().toLower();

        // The built-in tokens that are on, and added ones up to 50, each a contract holding a balance.
        const QString code = fixtureTokenCode();
        for (const auto& token : wallet->erc20Currencies()) {
            if (token->enabled())
                contracts.append(token->contractAddress());
        }
        for (int i = 1; contracts.size() < kTokens; ++i)
            contracts.append(QStringLiteral("0x%1").arg(0xb0000 + i, 40, 16, QLatin1Char('0')));
        for (const QString& contract : contracts) {
            ganache.rpc(QStringLiteral("evm_setAccountCode"), {contract, code});
            mint(contract, 1000);
        }
        for (int i = 0; i < contracts.size(); ++i) {
            if (isCached(contracts[i]))
                continue;
            Erc20Token::Args args;
            args.contractAddress = contracts[i];
            args.decimal = 6;
            args.name = QStringLiteral("Bench token %1").arg(i);
            args.symbol = QStringLiteral("BT%1").arg(i);
            qv::bench::result(wallet->addErc20Token(std::make_shared<Erc20Token>(args)));
        }
        balanceOfCall = QStringLiteral("0x") +
                        QString::fromStdString(qvcommon::toHex(qvcommon::abi::encodeCall(
                            "balanceOf(address)", {qvcommon::abi::Value::address(owner.toStdString())})));
    }

    bool isCached(const QString& contract) const {
        for (const auto& token : wallet->erc20Currencies()) {
            if (token->contractAddress().toLower() == contract.toLower())
                return true;
        }
        return false;
    }

    void mint(const QString& contract, int amount) {
        const qvcommon::Bytes data = qvcommon::abi::encodeCall(
            "mint(address,uint256)",
            {qvcommon::abi::Value::address(owner.toStdString()), qvcommon::abi::Value::integer(amount)});
        ganache.rpc(QStringLiteral("eth_sendTransaction"),
                    {QJsonObject{{QStringLiteral("from"), owner},
                                 {QStringLiteral("to"), contract},
                                 {QStringLiteral("data"),
                                  QStringLiteral("0x") + QString::fromStdString(qvcommon::toHex(data))}}});
    }

    int tokenBalances() const {
        int count = 0;
        for (const auto& key : wallet->balance.keys())
            count += std::dynamic_pointer_cast<const Erc20Token>(key) ? 1 : 0;
        return count;
    }

    QTemporaryDir dir;
    qv::test::GanacheNode ganache{nodeOptions()};
    std::shared_ptr<EncryptionFileUtils> files = encryptionFileUtilsFor(false);
    std::unique_ptr<EVMChainWallet> wallet;
    QString owner;
    QStringList contracts;
    QString balanceOfCall;
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

// The floor: one JSON-RPC eth_call per token, one after the other, over a plain client.
QCoro::Task<int> bareCalls(QNetworkAccessManager& network, QUrl url, QStringList contracts, QString data) {
    int answered = 0;
    int id = 0;
    for (const QString& contract : contracts) {
        QNetworkRequest request(url);
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        const QJsonObject call{
            {QStringLiteral("jsonrpc"), QStringLiteral("2.0")},
            {QStringLiteral("id"), ++id},
            {QStringLiteral("method"), QStringLiteral("eth_call")},
            {QStringLiteral("params"),
             QJsonArray{QJsonObject{{QStringLiteral("to"), contract}, {QStringLiteral("data"), data}},
                        QStringLiteral("latest")}}};
        QNetworkReply* reply = network.post(request, QJsonDocument(call).toJson(QJsonDocument::Compact));
        co_await reply;
        const QJsonObject answer = QJsonDocument::fromJson(reply->readAll()).object();
        reply->deleteLater();
        answered += answer.value(QStringLiteral("result")).isString() ? 1 : 0;
    }
    co_return answered;
}

void TokenBalancesOf50(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        if (!qv::bench::finish(f.wallet->fetchErc20Balances()) || f.tokenBalances() != kTokens)
            state.SkipWithError("the token balances were not read");
    }
}

void BalanceUpdateWith50Tokens(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        if (!qv::bench::finish(f.wallet->updateBalance()) || f.tokenBalances() != kTokens)
            state.SkipWithError("the balance update failed");
    }
}

void BareEthCalls50(benchmark::State& state) {
    Fixture& f = fixture();
    QNetworkAccessManager network;
    const QUrl url(QStringLiteral("http://") + f.ganache.hostPort());
    for (auto _ : state) {
        const auto answered = qv::bench::result(bareCalls(network, url, f.contracts, f.balanceOfCall));
        if (!answered || *answered != kTokens)
            state.SkipWithError("the bare calls failed");
    }
}

} // namespace

BENCHMARK(TokenBalancesOf50)->Unit(benchmark::kMillisecond);
BENCHMARK(BareEthCalls50)->Unit(benchmark::kMillisecond);
BENCHMARK(BalanceUpdateWith50Tokens)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
