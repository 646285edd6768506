// A Zcash wallet's history rebuilt over 2,000 transactions of its engine database (the wallet's refresh:
// the engine lock, the account's context, its addresses, the history and every transaction's details,
// the tip, the rows and the wallet's map brought to them) against the bridge calls alone: the history
// query and the 2,000 detail requests, all issued at once, on a context opened once.
//
// The database is the engine's own: the wallet service creates the account through the bridge, then the
// fixture writes 2,000 transactions of that account into its tables (a received Orchard note, a payment
// to an outside address, or a shielding of transparent funds, each with its memo). The
// engine's server is a closed loopback port, so the tip query fails at once, as it does without a server.
#include "bench_event_loop.h"
#include "core/app_database.h"
#include "core/wallet_info.h"
#include "wallets/zcash/zcash_wallet.h"
#include "wallets/zcash/zcash_wallet_service.h"
#include "wallets/zcash/zenvik_api/zenvik_lib.h"

#include "app_directory_scope.h"

#include <benchmark/benchmark.h>

#include <QTcpServer>
#include <QTemporaryDir>

#include <dlfcn.h>

#include <memory>
#include <string>

namespace {

using namespace qv;
using namespace qv::zcashwallet;

constexpr std::uint32_t kTransactions = 2000;

const QString kPhrase =
    QStringLiteral("abandon abandon abandon abandon abandon abandon abandon abandon abandon "
                   "abandon abandon abandon abandon abandon abandon abandon abandon abandon "
                   "abandon abandon abandon abandon abandon art");
const QString kPassword = QStringLiteral("aGVsbG8td29ybGQtcGFzc3dvcmQtMzItYnl0");

// A port of 127.0.0.1 that nothing listens on.
quint16 closedLoopbackPort() {
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0))
        return 0;
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

// The statements below, for t from 1 to 2,000: every transaction brings a note to the account (a receipt,
// the change of a payment, or the Orchard side of a shielding) with its memo; a payment (t % 4 = 2) spends
// an Orchard note and pays an outside address, a shielding (t % 4 = 3) spends a transparent coin.
const char* const kHistory[] = {
    "INSERT INTO transactions(id_tx, txid, height, account, time, tpe, value, fee) "
    "SELECT t, randomblob(32), t, :account, 1700000000 + t, "
    "CASE t % 4 WHEN 2 THEN 2 WHEN 3 THEN 8 ELSE 1 END, "
    "CASE t % 4 WHEN 2 THEN -15000 WHEN 3 THEN -1000 ELSE 50000 END, 1000 FROM n",
    "INSERT INTO notes(id_note, height, account, pool, scope, nullifier, tx, value, diversifier) "
    "SELECT t, t, :account, 2, CASE t % 4 WHEN 2 THEN 1 ELSE 0 END, randomblob(32), t, "
    "CASE t % 4 WHEN 2 THEN 4000 WHEN 3 THEN 29000 ELSE 50000 END, randomblob(11) FROM n",
    "INSERT INTO notes(id_note, height, account, pool, scope, nullifier, tx, value, diversifier) "
    "SELECT 10000 + t, t - 1, :account, CASE t % 4 WHEN 2 THEN 2 ELSE 0 END, 0, randomblob(32), t - 1, "
    "CASE t % 4 WHEN 2 THEN 20000 ELSE 30000 END, randomblob(11) FROM n WHERE t % 4 IN (2, 3)",
    "INSERT INTO spends(id_note, height, account, pool, tx, value) "
    "SELECT 10000 + t, t, :account, CASE t % 4 WHEN 2 THEN 2 ELSE 0 END, t, "
    "CASE t % 4 WHEN 2 THEN -20000 ELSE -30000 END FROM n WHERE t % 4 IN (2, 3)",
    "INSERT INTO outputs(account, height, tx, pool, vout, value, address) "
    "SELECT :account, t, t, 2, 0, 15000, 'uregtest1outside' || (t % 50) FROM n WHERE t % 4 = 2",
    "INSERT INTO memos(account, height, tx, pool, vout, note, memo_text, memo_bytes) "
    "SELECT :account, t, t, 2, 0, t, 'thanks for the coffee', randomblob(512) FROM n",
};

// Written through the engine's own SQLCipher library (the instance the loaded engine uses), keyed as
// the engine keys it; the engine is idle meanwhile.
std::string writeTransactions(const std::string& path, std::uint32_t account) {
    void* library = dlopen("libsqlcipher.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return dlerror();
    using Open = int (*)(const char*, void**, int, const char*);
    using Exec = int (*)(void*, const char*, void*, void*, char**);
    using Close = int (*)(void*);
    using Message = const char* (*)(void*);
    const auto open = reinterpret_cast<Open>(dlsym(library, "sqlite3_open_v2"));
    const auto exec = reinterpret_cast<Exec>(dlsym(library, "sqlite3_exec"));
    const auto close = reinterpret_cast<Close>(dlsym(library, "sqlite3_close"));
    const auto message = reinterpret_cast<Message>(dlsym(library, "sqlite3_errmsg"));
    if (!open || !exec || !close || !message)
        return "not the SQLCipher library";
    void* db = nullptr;
    if (open(path.c_str(), &db, 0x2 /* read-write */, nullptr) != 0) {
        close(db);
        return "the database did not open";
    }
    std::string script = "PRAGMA key = '" + kPassword.toStdString() + "'; BEGIN;";
    for (const char* statement : kHistory) {
        std::string sql = statement;
        for (auto at = sql.find(":account"); at != std::string::npos; at = sql.find(":account"))
            sql.replace(at, 8, std::to_string(account));
        script += "WITH RECURSIVE n(t) AS (SELECT 1 UNION ALL SELECT t + 1 FROM n WHERE t < " +
                  std::to_string(kTransactions) + ") " + sql + ";";
    }
    script += "COMMIT;";
    std::string failure;
    if (exec(db, script.c_str(), nullptr, nullptr, nullptr) != 0)
        failure = message(db);
    close(db);
    return failure;
}

// One wallet of 2,000 transactions for the whole run.
struct Fixture {
    QTemporaryDir dir;
    std::shared_ptr<ZcashWallet> wallet;
    std::string failure;

    Fixture() {
        if (!dir.isValid() || !qv::test::useAppDirectory(dir.filePath(QStringLiteral("app")))) {
            failure = "no temporary application directory";
            return;
        }
        // Qt's SQLite driver and the engine's SQLCipher keep their own symbols.
        if (!dlopen("libsqlite3.so.0", RTLD_NOW | RTLD_GLOBAL)) {
            failure = dlerror();
            return;
        }
        initDb();
        ZcashWallet::setEngineDirectory(QStringLiteral(QV_ZENVIK_DIR));
        ZcashWallet::setPassword(kPassword);
        const quint16 port = closedLoopbackPort();
        if (port == 0) {
            failure = "no loopback port";
            return;
        }
        if (!qv::bench::finish(ZcashWallet::initEngine(ZcashNetwork::regtest))) {
            failure = "the engine did not start";
            return;
        }
        ZcashWallet::sharedCoin() = qv::zenvik::api::coin::setLwd(ZcashWallet::sharedCoin(), 0,
                                                                  "http://127.0.0.1:" + std::to_string(port));

        ZcashWalletService service;
        auto credentials = std::make_shared<ZcashNewWalletCredentials>();
        credentials->name = QStringLiteral("bench");
        credentials->password = QStringLiteral("pw");
        credentials->walletInfo = WalletInfo::external(
            WalletBase::idFor(credentials->name, WalletType::zcash), credentials->name, WalletType::zcash,
            false, 0, QDateTime::currentDateTime(), QString(), QString(), false);
        credentials->mnemonic = kPhrase;
        credentials->zcashNetwork = 2;
        auto created = qv::bench::result(service.create(credentials, std::nullopt));
        if (!created || !(wallet = std::dynamic_pointer_cast<ZcashWallet>(*created))) {
            failure = "the wallet was not created";
            return;
        }
        const std::string written = writeTransactions(
            ZcashWallet::getDbDataPath(ZcashNetwork::regtest).toStdString(), wallet->accountId());
        if (!written.empty()) {
            failure = "writing the transactions failed: " + written;
            wallet.reset();
        }
    }
};

Fixture* g_fixture = nullptr;

Fixture& fixture() {
    if (!g_fixture)
        g_fixture = new Fixture(); // the engine it opened stays loaded until the process ends
    return *g_fixture;
}

bool ready(benchmark::State& state) {
    if (fixture().wallet)
        return true;
    state.SkipWithError(fixture().failure.c_str());
    return false;
}

void BM_RebuildHistoryOf2000Transactions(benchmark::State& state) {
    if (!ready(state))
        return;
    ZcashWallet& wallet = *fixture().wallet;
    for (auto _ : state) {
        if (!qv::bench::finish(wallet.updateTransactions())) {
            state.SkipWithError("the refresh did not end");
            return;
        }
    }
    const std::size_t rows = wallet.transactionHistory().transactions.size();
    if (rows < kTransactions)
        state.SkipWithError("the history lacks rows");
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_RebuildHistoryOf2000Transactions)->Unit(benchmark::kMillisecond)->UseRealTime();

QCoro::Task<std::size_t> bridgeCallsAlone(qv::zenvik::Coin coin) {
    const std::vector<qv::zenvik::Tx> rows = co_await qv::zenvik::api::account::listTxHistory(coin);
    std::vector<QCoro::Task<qv::zenvik::TxAccount>> details;
    details.reserve(rows.size());
    for (const auto& row : rows)
        details.push_back(qv::zenvik::api::account::getTxDetails(row.id, coin));
    std::size_t notes = 0;
    for (auto& detail : details)
        notes += (co_await detail).notes.size();
    co_return notes;
}

QCoro::Task<qv::zenvik::Coin> openedCoin(std::uint32_t account) {
    const qv::zenvik::Coin shared = ZcashWallet::sharedCoin();
    qv::zenvik::Coin coin = qv::zenvik::api::coin::newCoin(std::nullopt);
    coin = co_await qv::zenvik::api::coin::openDatabase(std::move(coin), shared.dbFilepath,
                                                        kPassword.toStdString());
    coin = co_await qv::zenvik::api::coin::setAccount(std::move(coin), account);
    co_return coin;
}

void BM_BridgeCallsAloneOf2000Transactions(benchmark::State& state) {
    if (!ready(state))
        return;
    const auto coin = qv::bench::result(openedCoin(fixture().wallet->accountId()));
    if (!coin) {
        state.SkipWithError("the database did not open");
        return;
    }
    std::size_t notes = 0;
    for (auto _ : state) {
        const auto counted = qv::bench::result(bridgeCallsAlone(*coin));
        if (!counted) {
            state.SkipWithError("a bridge call failed");
            return;
        }
        notes = *counted;
    }
    state.counters["notes"] = double(notes);
}
BENCHMARK(BM_BridgeCallsAloneOf2000Transactions)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_fixture && g_fixture->wallet) {
        qv::bench::finish(g_fixture->wallet->close(false));
        g_fixture->wallet.reset();
    }
    // Before Qt's database registry goes with the process's statics.
    closeAppDatabase();
    if (g_fixture)
        g_fixture->dir.remove();
    return 0;
}
