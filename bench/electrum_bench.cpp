// Reading one Electrum reply that lists 100,000 history entries: framing, JSON decoding, matching the
// reply to its request and turning the entries into the caller's list. And a new connection to a local
// server until the client reports it connected, against a bare socket connecting and having one request
// answered by the same server.

#include "electrum/fake_electrum_server.h"
#include "wallets/bitcoin/electrum/electrum_client.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTcpSocket>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kEntries = 100'000;

// Runs the event loop until `done` holds or ten seconds have passed.
template <class Done> bool spinUntil(Done done) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > 10'000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

QCoro::Task<> fetch(qv::ElectrumClient& client, std::shared_ptr<qsizetype> received) {
    const QList<QJsonObject> history = co_await client.getHistory(QStringLiteral("aa"));
    *received = history.size();
}

QCoro::Task<> open(qv::ElectrumClient& client, quint16 port, bool& connected) {
    co_await client.connectToUri(QUrl(QStringLiteral("tcp://127.0.0.1:%1").arg(port)), false);
    connected = true;
}

void BM_HistoryReply(benchmark::State& state) {
    qv::test::FakeElectrumServer server;
    server.silent = [](const qv::test::FakeElectrumServer::Request&) { return true; };
    qv::ElectrumClient client;
    bool connected = false;
    open(client, server.port(), connected);
    if (!spinUntil([&] { return connected; }) || !client.isConnected()) {
        state.SkipWithError("cannot connect to the local server");
        return;
    }
    QByteArray body = R"({"jsonrpc":"2.0","result":[)";
    for (int i = 0; i < kEntries; ++i) {
        if (i)
            body += ',';
        body += R"({"tx_hash":")" + QByteArray::number(i).rightJustified(64, '0') + R"(","height":)" +
                QByteArray::number(700000 + i) + "}";
    }
    body += R"(],"id":")";

    int id = 0;
    for (auto _ : state) {
        auto received = std::make_shared<qsizetype>(-1);
        fetch(client, received);
        ++id;
        server.sendRaw(body + QByteArray::number(id) + "\"}\n");
        if (!spinUntil([&] { return *received >= 0; }) || *received != kEntries) {
            state.SkipWithError("the reply was not read whole");
            return;
        }
    }
    state.counters["entries/s"] =
        benchmark::Counter(double(kEntries), benchmark::Counter::kIsIterationInvariantRate);
    state.SetBytesProcessed(int64_t(state.iterations()) * body.size());
}
BENCHMARK(BM_HistoryReply)->Unit(benchmark::kMillisecond)->UseRealTime();

// From the connect call to the status `connected`, as a wallet waits for it before its first sync.
void BM_ConnectUntilConnected(benchmark::State& state) {
    qv::test::FakeElectrumServer server;
    for (auto _ : state) {
        qv::ElectrumClient client;
        bool connected = false;
        client.onConnectionStatusChange = [&](qv::ConnectionStatus s) {
            connected = connected || s == qv::ConnectionStatus::connected;
        };
        bool ended = false;
        open(client, server.port(), ended);
        if (!spinUntil([&] { return connected; })) {
            state.SkipWithError("the client was not connected within ten seconds");
            return;
        }
        state.PauseTiming();
        client.close();
        // The sockets a closed client leaves are deleted later: here, before the next connection.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ConnectUntilConnected)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor: a bare socket connected to the same server and one request answered.
void BM_BareConnectAndOneAnswer(benchmark::State& state) {
    qv::test::FakeElectrumServer server;
    for (auto _ : state) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, server.port());
        if (!spinUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; })) {
            state.SkipWithError("the socket did not connect");
            return;
        }
        socket.write(R"({"jsonrpc": "2.0", "method": "server.ping", "id": "1",  "params": []})"
                     "\n");
        if (!spinUntil([&] { return socket.canReadLine(); })) {
            state.SkipWithError("the server did not answer");
            return;
        }
        benchmark::DoNotOptimize(socket.readLine());
        state.PauseTiming();
        socket.abort();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BareConnectAndOneAnswer)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
