// An EVM wallet's history update cycle over 5,000 stored rows (the explorer, a local fake, has nothing
// new) against the floor of its file: decrypting, decoding, re-encoding and encrypting it. The cycle
// should stay within 3 times that floor.

#include "bench_event_loop.h"
#include "core/app_database.h"
#include "core/app_directory.h"
#include "core/erc20_token.h"
#include "core_services/xchacha20_file_utils.h"
#include "http/fake_http_server.h"
#include "test_certificate.h"
#include "wallets/evm/evm_chain_wallet.h"
#include "wallets/evm/evm_endpoints.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using namespace qv;
using namespace qv::evmchain;

class QuietExplorer : public qv::test::FakeHttpServer {
protected:
    void handle(const qv::test::FakeHttpRequest&, Respond respond, QTcpSocket*) override {
        respond(200, "application/json", R"({"status":"0","message":"No transactions found","result":[]})");
    }
};

struct Fixture {
    Fixture() {
        qputenv("QOVA_WALLET_DIR", dir.path().toUtf8());
        setRootDirFromEnv();
        initDb();
        static const auto certificate =
            qv::test::makeSelfSignedCertificate(QStringList{QStringLiteral("IP:127.0.0.1")});
        qv::test::FakeHttpServer::trustInThisProcess(certificate.certificate);
        explorer.useTls(certificate.certificate, certificate.key);
        EvmEndpoints endpoints = EvmEndpoints::current();
        endpoints.explorerHost = QStringLiteral("127.0.0.1:%1").arg(explorer.port());
        endpoints.explorerKey = QStringLiteral("KEY");
        EvmEndpoints::replace(endpoints);

        auto info = WalletInfo::external(WalletBase::idFor(QStringLiteral("bench"), WalletType::ethereum),
                                         QStringLiteral("bench"), WalletType::ethereum, false, 0,
                                         QDateTime::currentDateTime(), QString(), QString(), false);
        info->derivationInfo = std::make_shared<DerivationInfo>();
        wallet = std::make_unique<EVMChainWallet>(
            info,
            EVMChainWallet::Keys{
                std::nullopt,
                QStringLiteral("4c0883a69102937d6231471b5dbb6204fe5129617082792ae468d01a3f362318"),
                std::nullopt},
            QStringLiteral("pw"), files, 1);
        qv::bench::finish(wallet->init());
        Erc20Token::Args args;
        args.decimal = 6;
        args.symbol = QStringLiteral("USDC");
        auto usdc = std::make_shared<Erc20Token>(args);
        std::vector<std::shared_ptr<TransactionInfo>> rows;
        for (int i = 0; i < 5000; ++i) {
            auto row = std::make_shared<EVMChainTransactionInfo>();
            row->setId(QStringLiteral("0x%1").arg(i, 64, 16, QLatin1Char('0')));
            row->setHeight(i);
            row->exponent = 6;
            row->tokenSymbol = QStringLiteral("USDC");
            row->setAmount(Money(1000 + i, usdc));
            row->setFee(Money(21000, wallet->currency()));
            row->setDirection(i % 3 ? TransactionDirection::incoming : TransactionDirection::outgoing);
            row->setDate(QDateTime::fromSecsSinceEpoch(1700000000 + i));
            row->setIsPending(false);
            row->setTo(QStringLiteral("0x3535353535353535353535353535353535353535"));
            row->setFrom(QStringLiteral("0x2222222222222222222222222222222222222222"));
            row->contractAddress = QStringLiteral("0xa0b86991c6218b36c1d19d4a2e9eb0ce3606eb48");
            row->chainId = 1;
            rows.push_back(row);
        }
        wallet->transactionHistory().addMany(rows);
        qv::bench::finish(wallet->transactionHistory().save());
        path = static_cast<EVMChainTransactionHistory&>(wallet->transactionHistory()).filePath();
    }

    QTemporaryDir dir;
    QuietExplorer explorer;
    std::shared_ptr<EncryptionFileUtils> files = encryptionFileUtilsFor(false);
    std::unique_ptr<EVMChainWallet> wallet;
    QString path;
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void UpdateCycleOver5000Rows(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        if (!qv::bench::finish(f.wallet->updateTransactionsHistory()) ||
            f.wallet->historyStatus.get() != EvmHistoryStatus::ready)
            state.SkipWithError("the update cycle failed");
    }
}

void DecryptDecodeEncodeEncrypt(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        auto text = qv::bench::result(f.files->read(f.path, QStringLiteral("pw")));
        if (!text) {
            state.SkipWithError("the file did not read");
            break;
        }
        const QJsonObject rows =
            QJsonDocument::fromJson(text->toUtf8()).object().value(QStringLiteral("transactions")).toObject();
        QString out = QStringLiteral("{\"transactions\":{");
        bool first = true;
        for (auto it = rows.begin(); it != rows.end(); ++it) {
            auto row = EVMChainTransactionInfo::fromJson(it.value().toObject(), 1);
            if (!first)
                out += u',';
            first = false;
            out += u'"' + it.key() + QStringLiteral("\":") + row->toJson();
        }
        out += QStringLiteral("}}");
        qv::bench::finish(f.files->write(f.path, QStringLiteral("pw"), out));
    }
}

} // namespace

BENCHMARK(UpdateCycleOver5000Rows)->Unit(benchmark::kMillisecond);
BENCHMARK(DecryptDecodeEncodeEncrypt)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    closeAppDatabase();
    return 0;
}
