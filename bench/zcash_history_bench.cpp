// A Zcash wallet's history rebuilt over 2,000 and over 10,000 transactions of its engine database (the
// wallet's refresh: the engine lock, the account's context, its addresses, the history and every
// transaction's details, the tip, the rows and the wallet's map brought to them) against the bridge calls
// alone (the history query and the detail requests, all issued at once, on a context opened once) and
// against reading the same rows with one plain statement per table on the same file.
//
// The database is the engine's own: the wallet service creates the accounts through the bridge, then the
// fixture writes each account's transactions into its tables (a received Orchard note, a payment to an
// outside address, or a shielding of transparent funds, each with its memo). It writes them in a child run
// of this program: SQLite keeps a process's POSIX locks in a table of its own library copy, so a second
// copy writing the same file in the engine's process loses its locks whenever the engine closes a
// descriptor of that file, and the engine then takes the writer's journal for a crashed one. The engine's
// server is a closed loopback port, so the tip query fails at once, as it does without a server.
#include "bench_event_loop.h"
#include "core/app_database.h"
#include "core/wallet_info.h"
#include "wallets/zcash/zcash_wallet.h"
#include "wallets/zcash/zcash_wallet_service.h"
#include "wallets/zcash/zenvik_api/zenvik_lib.h"

#include "app_directory_scope.h"

#include <benchmark/benchmark.h>

#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>

#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {

using namespace qv;
using namespace qv::zcashwallet;

constexpr std::uint32_t kSmall = 2000;
constexpr std::uint32_t kLarge = 10000;

const QString kPhrase =
    QStringLiteral("abandon abandon abandon abandon abandon abandon abandon abandon abandon "
                   "abandon abandon abandon abandon abandon abandon abandon abandon abandon "
                   "abandon abandon abandon abandon abandon art");
const QString kOtherPhrase = QStringLiteral(
    "zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo vote");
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

// The statements below, for t from 1 to the account's count, with ids from :base on: every transaction
// brings a note to the account (a receipt, the change of a payment, or the Orchard side of a shielding)
// with its memo; a payment (t % 4 = 2) spends an Orchard note and pays an outside address, a shielding
// (t % 4 = 3) spends a transparent coin.
const char* const kHistory[] = {
    "INSERT INTO transactions(id_tx, txid, height, account, time, tpe, value, fee) "
    "SELECT :base + t, randomblob(32), t, :account, 1700000000 + t, "
    "CASE t % 4 WHEN 2 THEN 2 WHEN 3 THEN 8 ELSE 1 END, "
    "CASE t % 4 WHEN 2 THEN -15000 WHEN 3 THEN -1000 ELSE 50000 END, 1000 FROM n",
    "INSERT INTO notes(id_note, height, account, pool, scope, nullifier, tx, value, diversifier) "
    "SELECT :base + t, t, :account, 2, CASE t % 4 WHEN 2 THEN 1 ELSE 0 END, randomblob(32), :base + t, "
    "CASE t % 4 WHEN 2 THEN 4000 WHEN 3 THEN 29000 ELSE 50000 END, randomblob(11) FROM n",
    "INSERT INTO notes(id_note, height, account, pool, scope, nullifier, tx, value, diversifier) "
    "SELECT :base + 500000 + t, t - 1, :account, CASE t % 4 WHEN 2 THEN 2 ELSE 0 END, 0, randomblob(32), "
    ":base + t - 1, CASE t % 4 WHEN 2 THEN 20000 ELSE 30000 END, randomblob(11) FROM n WHERE t % 4 IN (2, 3)",
    "INSERT INTO spends(id_note, height, account, pool, tx, value) "
    "SELECT :base + 500000 + t, t, :account, CASE t % 4 WHEN 2 THEN 2 ELSE 0 END, :base + t, "
    "CASE t % 4 WHEN 2 THEN -20000 ELSE -30000 END FROM n WHERE t % 4 IN (2, 3)",
    "INSERT INTO outputs(account, height, tx, pool, vout, value, address) "
    "SELECT :account, t, :base + t, 2, 0, 15000, 'uregtest1outside' || (t % 50) FROM n WHERE t % 4 = 2",
    "INSERT INTO memos(account, height, tx, pool, vout, note, memo_text, memo_bytes) "
    "SELECT :account, t, :base + t, 2, 0, :base + t, 'thanks for the coffee', randomblob(512) FROM n",
};

// What one account's rows are read back with, one plain statement per table.
const char* const kPlainReads[] = {
    "SELECT id_tx, txid, height, time, tpe, value, fee FROM transactions WHERE account = :account",
    "SELECT id_note, height, pool, tx, scope, diversifier, value FROM notes WHERE account = :account",
    "SELECT id_note, pool, height, tx, value FROM spends WHERE account = :account",
    "SELECT id_output, pool, height, tx, value, address FROM outputs WHERE account = :account",
    "SELECT note, tx, pool, memo_text, memo_bytes FROM memos WHERE account = :account",
};

std::string withNumbers(std::string sql, std::uint32_t account) {
    const std::pair<const char*, std::string> names[] = {{":account", std::to_string(account)},
                                                         {":base", std::to_string(account * 1000000ull)}};
    for (const auto& [name, value] : names)
        for (auto at = sql.find(name); at != std::string::npos; at = sql.find(name))
            sql.replace(at, std::string_view(name).size(), value);
    return sql;
}

// The SQLCipher library the engine is built on, bound by name and to itself (the engine carries a copy of
// its own, so in the engine's process this copy only reads).
constexpr int kReadOnly = 0x1;
constexpr int kReadWrite = 0x2;

struct SqlCipher {
    using Open = int (*)(const char*, void**, int, const char*);
    using Exec = int (*)(void*, const char*, int (*)(void*, int, char**, char**), void*, char**);
    using Close = int (*)(void*);
    using Message = const char* (*)(void*);
    using BusyTimeout = int (*)(void*, int);
    Open open = nullptr;
    Exec exec = nullptr;
    Close close = nullptr;
    Message message = nullptr;
    BusyTimeout busyTimeout = nullptr;

    static const SqlCipher* bound() {
        static const SqlCipher library = [] {
            SqlCipher l;
            if (void* handle = dlopen("libsqlcipher.so.0", RTLD_NOW | RTLD_LOCAL | RTLD_DEEPBIND)) {
                l.open = reinterpret_cast<Open>(dlsym(handle, "sqlite3_open_v2"));
                l.exec = reinterpret_cast<Exec>(dlsym(handle, "sqlite3_exec"));
                l.close = reinterpret_cast<Close>(dlsym(handle, "sqlite3_close"));
                l.message = reinterpret_cast<Message>(dlsym(handle, "sqlite3_errmsg"));
                l.busyTimeout = reinterpret_cast<BusyTimeout>(dlsym(handle, "sqlite3_busy_timeout"));
            }
            return l;
        }();
        const SqlCipher& l = library;
        return l.open && l.exec && l.close && l.message && l.busyTimeout ? &l : nullptr;
    }

    // A connection keyed as the engine keys it, waiting as the engine waits for another connection's lock.
    void* connect(const std::string& path, int flags, std::string& failure) const {
        void* db = nullptr;
        if (open(path.c_str(), &db, flags, nullptr) != 0) {
            close(db);
            failure = "the database did not open";
            return nullptr;
        }
        busyTimeout(db, 30000);
        const std::string key = "PRAGMA key = '" + kPassword.toStdString() + "';";
        if (exec(db, key.c_str(), nullptr, nullptr, nullptr) != 0) {
            failure = message(db);
            close(db);
            return nullptr;
        }
        return db;
    }
};

// The child run's first argument: it writes the transactions and ends.
constexpr const char* kWriterFlag = "--write-transactions";

std::string writeTransactions(const std::string& path, std::uint32_t account, std::uint32_t count) {
    const SqlCipher* sql = SqlCipher::bound();
    if (!sql)
        return "not the SQLCipher library";
    std::string failure;
    void* db = sql->connect(path, kReadWrite, failure);
    if (!db)
        return failure;
    std::string script = "BEGIN IMMEDIATE;";
    for (const char* statement : kHistory)
        script += "WITH RECURSIVE n(t) AS (SELECT 1 UNION ALL SELECT t + 1 FROM n WHERE t < " +
                  std::to_string(count) + ") " + withNumbers(statement, account) + ";";
    script += "COMMIT;";
    if (sql->exec(db, script.c_str(), nullptr, nullptr, nullptr) != 0)
        failure = sql->message(db);
    sql->close(db);
    return failure;
}

// The transactions written by a child run of this program, which the engine's locks see as another
// process; empty, or why not.
std::string writtenInChild(const QString& path, std::uint32_t account, std::uint32_t count) {
    QProcess writer;
    writer.setProcessChannelMode(QProcess::ForwardedOutputChannel);
    writer.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kWriterFlag), path,
                                                          QString::number(account), QString::number(count)});
    if (!writer.waitForFinished(-1) || writer.exitStatus() != QProcess::NormalExit)
        return "the writer did not run to its end";
    const QByteArray said = writer.readAllStandardError().trimmed();
    if (writer.exitCode() != 0)
        return said.isEmpty() ? std::string("the writer failed") : said.toStdString();
    return {};
}

// Two wallets of the same engine database for the whole run: one of 2,000 transactions, one of 10,000.
struct Fixture {
    QTemporaryDir dir;
    std::shared_ptr<ZcashWallet> small;
    std::shared_ptr<ZcashWallet> large;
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
        small = made(QStringLiteral("small"), kPhrase, kSmall);
        if (small)
            large = made(QStringLiteral("large"), kOtherPhrase, kLarge);
        if (!large)
            small.reset();
    }

    std::shared_ptr<ZcashWallet> made(const QString& name, const QString& phrase, std::uint32_t count) {
        ZcashWalletService service;
        auto credentials = std::make_shared<ZcashNewWalletCredentials>();
        credentials->name = name;
        credentials->password = QStringLiteral("pw");
        credentials->walletInfo = WalletInfo::external(
            WalletBase::idFor(credentials->name, WalletType::zcash), credentials->name, WalletType::zcash,
            false, 0, QDateTime::currentDateTime(), QString(), QString(), false);
        credentials->mnemonic = phrase;
        credentials->zcashNetwork = 2;
        auto created = qv::bench::result(service.create(credentials, std::nullopt));
        std::shared_ptr<ZcashWallet> wallet;
        if (!created || !(wallet = std::dynamic_pointer_cast<ZcashWallet>(*created))) {
            failure = "the wallet was not created";
            return nullptr;
        }
        const std::string written =
            writtenInChild(ZcashWallet::getDbDataPath(ZcashNetwork::regtest), wallet->accountId(), count);
        if (!written.empty()) {
            failure = "writing the transactions failed: " + written;
            return nullptr;
        }
        return wallet;
    }

    void close() {
        for (auto* wallet : {&small, &large})
            if (*wallet) {
                qv::bench::finish((*wallet)->close(false));
                wallet->reset();
            }
    }
};

Fixture* g_fixture = nullptr;

Fixture& fixture() {
    if (!g_fixture)
        g_fixture = new Fixture(); // the engine it opened stays loaded until the process ends
    return *g_fixture;
}

// The wallet of the case's count of transactions, or null after the case was told why.
ZcashWallet* walletOf(benchmark::State& state) {
    Fixture& f = fixture();
    if (!f.large) {
        state.SkipWithError(f.failure.c_str());
        return nullptr;
    }
    return state.range(0) == kLarge ? f.large.get() : f.small.get();
}

void BM_RebuildHistory(benchmark::State& state) {
    ZcashWallet* wallet = walletOf(state);
    if (!wallet)
        return;
    for (auto _ : state) {
        if (!qv::bench::finish(wallet->updateTransactions())) {
            state.SkipWithError("the refresh did not end");
            return;
        }
    }
    const std::size_t rows = wallet->transactionHistory().transactions.size();
    if (rows < std::size_t(state.range(0)))
        state.SkipWithError("the history lacks rows");
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_RebuildHistory)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMillisecond)->UseRealTime();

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

void BM_BridgeCallsAlone(benchmark::State& state) {
    ZcashWallet* wallet = walletOf(state);
    if (!wallet)
        return;
    const auto coin = qv::bench::result(openedCoin(wallet->accountId()));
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
BENCHMARK(BM_BridgeCallsAlone)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same rows read with one plain statement per table, every value of every row stepped over, on a
// read-only connection of this program to the same file.
void BM_PlainStatements(benchmark::State& state) {
    ZcashWallet* wallet = walletOf(state);
    if (!wallet)
        return;
    const SqlCipher* sql = SqlCipher::bound();
    std::string failure;
    // Read-only: a connection of another library copy cannot see the engine's locks, and must never take
    // a journal the engine is writing for a crashed one and roll it back.
    void* db = sql ? sql->connect(ZcashWallet::getDbDataPath(ZcashNetwork::regtest).toStdString(), kReadOnly,
                                  failure)
                   : nullptr;
    if (!db) {
        state.SkipWithError(sql ? "the database did not open" : "not the SQLCipher library");
        return;
    }
    std::size_t values = 0;
    const auto count = [](void* into, int columns, char**, char**) {
        *static_cast<std::size_t*>(into) += std::size_t(columns);
        return 0;
    };
    for (auto _ : state) {
        values = 0;
        for (const char* statement : kPlainReads)
            if (sql->exec(db, withNumbers(statement, wallet->accountId()).c_str(), count, &values, nullptr) !=
                0) {
                state.SkipWithError("a plain statement failed");
                break;
            }
    }
    sql->close(db);
    state.counters["values"] = double(values);
}
BENCHMARK(BM_PlainStatements)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], kWriterFlag) == 0) {
        const std::string failure =
            writeTransactions(argv[2], std::uint32_t(std::stoul(argv[3])), std::uint32_t(std::stoul(argv[4])));
        if (failure.empty())
            return 0;
        std::fprintf(stderr, "%s\n", failure.c_str());
        return 1;
    }
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_fixture)
        g_fixture->close();
    closeAppDatabase();
    if (g_fixture)
        g_fixture->dir.remove();
    return 0;
}
