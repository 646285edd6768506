// The spending engine's estimate of a payment from 10,000 coins that needs about 1,000 inputs (the
// changeless search, the selection order, the inputs' keys and the rounds that add one more input
// for the fee), each run starting as a new transaction does; set against deriving the keys of the
// 1,000 addresses those coins sit on once. The changeless search's own worst case is in
// coin_selection_bench.

#include "address_book_test_support.h"
#include "bench_event_loop.h"
#include "electrum/fake_electrum_server.h"
#include "test_electrum_wallet.h"

#include "qvcommon/encoding.h"
#include "wallets/bitcoin/addresses/address_encodings.h"
#include "wallets/bitcoin/spend/electrum_spending_wallet.h"
#include "wallets/bitcoin/tx/address_script.h"
#include "wallets/bitcoin/tx/transaction.h"

#include <boxstore/box.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace qv;

constexpr int kAddresses = 1000;
constexpr int kPerAddress = 10;
constexpr qint64 kCoinValue = 10000;
constexpr int kTip = 1000;
// With a fee of 68 vbytes per input at 1 sat/vB, about 937 inputs plus the rounds for the fee.
constexpr qint64 kAmount = 9'300'000;

class BenchWallet : public ElectrumSpendingWallet {
public:
    using ElectrumSpendingWallet::ElectrumSpendingWallet;
    std::optional<QString> privateKey() const override { return std::nullopt; }
    qint64 calculateEstimatedFee(const TransactionPriority&, std::optional<qint64>) override { return 0; }
    QCoro::Task<QString> signMessage(QString, std::optional<QString>) override { co_return QString(); }
    QCoro::Task<bool> verifyMessage(QString, QString, std::optional<QString>) override { co_return false; }
};

using bench::finish;
using bench::result;

// A wallet of the test seed whose first 1,000 P2WPKH receive addresses hold ten coins each, loaded
// from the scripted server once for every benchmark of the run.
struct Setup {
    Setup() {
        qputenv("QOVA_WALLET_DIR", dir.path().toUtf8());
        initDb();
        const auto& network = btc::bitcoinMainnet();
        const HdNode branch = test::accountNode(BitcoinAddressType::p2wpkh, 0, network).derive(0);
        // One parent pays every address's funding transaction, which makes its ten coins.
        btc::Transaction parent;
        parent.inputs.push_back({qvcommon::Bytes(32, 1), 0, qvcommon::Bytes{0x51}, 0xFFFFFFFFu, {}});
        for (int a = 0; a < kAddresses; ++a)
            parent.outputs.push_back({std::uint64_t(kCoinValue * kPerAddress + 1000), qvcommon::Bytes{0x51}});
        addTransaction(parent);
        const auto parentId = parent.txid();
        for (int a = 0; a < kAddresses; ++a) {
            const QString address = generateP2WPKHAddress(branch, a, network);
            const auto script = btc::outputScriptOfAddress(address.toStdString(), network);
            btc::Transaction funding;
            funding.inputs.push_back({qvcommon::Bytes(parentId.begin(), parentId.end()),
                                      std::uint32_t(a),
                                      qvcommon::Bytes{0x51},
                                      0xFFFFFFFEu,
                                      {}});
            for (int i = 0; i < kPerAddress; ++i)
                funding.outputs.push_back({std::uint64_t(kCoinValue), script});
            addTransaction(funding);
            const QString txid = QString::fromStdString(funding.txidHex());
            QJsonArray unspent;
            for (int i = 0; i < kPerAddress; ++i)
                unspent.append(
                    QJsonObject{{"tx_hash", txid}, {"tx_pos", i}, {"value", kCoinValue}, {"height", 10}});
            const QString scriptHash = QString::fromStdString(btc::electrumScriptHash(script));
            server.setUnspent(scriptHash, unspent);
            server.setHistory(scriptHash, QJsonArray{QJsonObject{{"tx_hash", txid}, {"height", 10}}});
        }
        server.setTip(kTip, QStringLiteral("00"));

        qvbox::BoxStore::setWarningHandler([](const std::string&) {});
        boxes = std::make_unique<qvbox::BoxStore>(dir.filePath("boxes").toStdString());
        boxes->registerAdapter(std::make_shared<UnspentCoinsInfoAdapter>());
        auto params = test::bookParams();
        auto info = params.walletInfo;
        info->name = QStringLiteral("bench");
        info->id = WalletBase::idFor(info->name, WalletType::bitcoin);
        book = std::shared_ptr<ElectrumWalletAddresses>(
            test::initialisedBook<BitcoinWalletAddresses>(std::move(params)));
        book->addAddresses(book->createNewAddresses(kAddresses, 0, false, 0, BitcoinAddressType::p2wpkh));
        ElectrumWalletParams p;
        p.walletInfo = info;
        p.derivationInfo = std::make_shared<DerivationInfo>();
        p.derivationInfo->derivationType = DerivationType::bip39;
        p.password = QStringLiteral("pw");
        p.network = &network;
        p.mnemonic = QString::fromLatin1(test::kTestMnemonic);
        p.seedBytes = qvcommon::bip39::toSeed(test::kTestMnemonic);
        p.walletAddresses = book;
        p.encryptionFileUtils = std::make_shared<test::MemoryFiles>();
        p.unspentCoinsInfo = std::make_shared<UnspentCoinsStore>(boxes->openBox("Unspent"));
        wallet = std::make_unique<BenchWallet>(std::move(p));
        auto node = std::make_shared<Node>(Node::fromUri(
            QUrl(QStringLiteral("tcp://127.0.0.1:%1").arg(server.port())), WalletType::bitcoin));
        node->useSSL = false;
        if (!finish(wallet->connectToNode(node), 10'000) || !wallet->electrumClient().isConnected()) {
            error = "cannot connect to the local server";
            return;
        }
        result(wallet->getUpdatedChainTip(), 10'000);
        if (!finish(wallet->updateAllUnspents()))
            error = "the coins did not load";
        else if (wallet->unspentCoins().size() != std::size_t(kAddresses * kPerAddress)) {
            static std::string text;
            text = "the wallet loaded " + std::to_string(wallet->unspentCoins().size()) + " coins";
            error = text.c_str();
        }
        output.address = generateP2WPKHAddress(
            test::accountNode(BitcoinAddressType::p2wpkh, 1, network).derive(0), 0, network);
        output.script = btc::outputScriptOfAddress(output.address.toStdString(), network);
        output.value = kAmount;
    }
    void addTransaction(const btc::Transaction& tx) {
        const QString hex = QString::fromStdString(qvcommon::toHex(tx.serialize()));
        server.addTransaction(QString::fromStdString(tx.txidHex()), hex,
                              QJsonObject{{"hex", hex}, {"time", 1600000000}, {"confirmations", kTip - 9}});
    }
    ~Setup() {
        if (wallet)
            finish(wallet->close(false), 10'000);
        wallet.reset();
        book.reset();
        boxes.reset();
        closeAppDatabase();
        qunsetenv("QOVA_WALLET_DIR");
    }

    QTemporaryDir dir;
    test::FakeElectrumServer server;
    std::unique_ptr<qvbox::BoxStore> boxes;
    std::shared_ptr<ElectrumWalletAddresses> book;
    std::unique_ptr<BenchWallet> wallet;
    PlanOutput output;
    const char* error = nullptr;
};

// Made by the first benchmark that needs it and dropped before the application object goes.
std::unique_ptr<Setup> g_setup;

Setup& setup() {
    if (!g_setup)
        g_setup = std::make_unique<Setup>();
    return *g_setup;
}

void BM_Estimate1000InputsOf10000Coins(benchmark::State& state) {
    Setup& s = setup();
    if (s.error) {
        state.SkipWithError(s.error);
        return;
    }
    std::size_t inputs = 0;
    for (auto _ : state) {
        s.wallet->beginTransaction();
        const auto plan = result(
            s.wallet->estimateTxForAmount(kAmount, {s.output}, 1, UnspentCoinType::any, false, std::nullopt));
        if (!plan) {
            state.SkipWithError("the estimate failed");
            return;
        }
        inputs = plan->utxos.size();
    }
    state.counters["inputs"] = double(inputs);
}

// What the estimate is measured against: the private keys of the 1,000 addresses, derived once.
void BM_Derive1000AddressKeys(benchmark::State& state) {
    const HdNode branch = test::testRoot().derivePath("m/84'/0'/0'/0");
    for (auto _ : state)
        for (std::uint32_t i = 0; i < std::uint32_t(kAddresses); ++i)
            benchmark::DoNotOptimize(branch.derive(i).privateKey());
}

BENCHMARK(BM_Estimate1000InputsOf10000Coins)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Derive1000AddressKeys)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    g_setup.reset();
    benchmark::Shutdown();
    return 0;
}
