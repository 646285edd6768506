// The engine context, its database files and the pool registry, through the engine's operations.

#include "bridge_harness.h"
#include "bridge_ops.h"
#include "coin/coin.h"
#include "coin/settings.h"
#include "db/files.h"
#include "db/schema.h"
#include "sqlcipher_cli.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

using namespace zenvik::test;
using namespace zenvik::wire;
namespace api = zenvik::api;
namespace fs = std::filesystem;

namespace {

Coin opened(const std::string& path, std::uint8_t network = 0, std::optional<std::string> password = "pw") {
    return api::coin::coin_open_database(api::coin::coin_new(network), path, password);
}

TEST(CoinContext, ANewContextHasItsDefaultsAndSettersChangeOnlyTheirField) {
    const Coin c = api::coin::coin_new(std::nullopt);
    EXPECT_EQ(c.coin, 0);
    EXPECT_EQ(c.account, 0u);
    EXPECT_TRUE(c.dbFilepath.empty() && c.url.empty() && c.proxy.empty());
    EXPECT_EQ(c.serverType, 0);
    EXPECT_FALSE(c.useTor);
    EXPECT_EQ(zenvik::coin::get_name(api::coin::coin_new(3)), "zsa");
    Coin five = c;
    five.coin = 5;
    EXPECT_THROW(zenvik::coin::get_name(five), zenvik::bridge::EngineError);
}

TEST(CoinContext, TheStoredNetworkComesFromTheCallerOrTheFilePath) {
    const TempDir dir;
    const struct {
        std::string folder;
        std::uint8_t caller;
        std::uint8_t stored;
    } cases[] = {
        {"testnet", 0, 1}, {"testnet", 2, 2}, {"zsa-testnet", 0, 1}, {"zsa", 0, 3},
        {"regtest", 0, 2}, {"main", 0, 0},    {"Testnet", 0, 0},
    };
    for (const auto& c : cases) {
        fs::create_directories(dir.file(c.folder));
        const std::string path = dir.file(c.folder) + "/w" + std::to_string(c.caller) + ".db";
        const Coin bound = opened(path, c.caller);
        EXPECT_EQ(bound.coin, c.stored) << c.folder << " " << int(c.caller);
        EXPECT_EQ(api::coin::get_prop("coin", bound), std::to_string(c.stored)) << c.folder;
    }
}

TEST(CoinContext, OpeningCreatesTheFileAndKeepsTheAccountAcrossOpens) {
    const TempDir dir;
    const std::string path = dir.file("zec.v2.db");
    Coin c = opened(path);
    EXPECT_TRUE(fs::exists(path));
    EXPECT_EQ(c.account, 0u);
    EXPECT_EQ(c.dbFilepath, path);
    c = api::coin::coin_set_account(c, 7);
    EXPECT_EQ(c.account, 7u);
    const Coin again = opened(path);
    EXPECT_EQ(again.account, 7u);
    // The first context keeps working on the pool that replaced its own.
    EXPECT_EQ(api::coin::get_prop("account", c), "7");

    EXPECT_EQ(api::coin::get_prop("never written", c), std::nullopt);
    api::coin::put_prop("k", "one", c);
    api::coin::put_prop("k", "two", c);
    EXPECT_EQ(api::coin::get_prop("k", c), "two");
}

TEST(CoinContext, AClosedOrUnknownDatabaseIsNotOpened) {
    const TempDir dir;
    const Coin c = opened(dir.file("a.db"));
    api::coin::close_pool(dir.file("a.db"));
    api::coin::close_pool(dir.file("never.db")); // nothing to do, no error
    EXPECT_EQ(failure(call_async(75, Args() << std::string("coin") << c)),
              std::make_pair(3, std::string("Database not opened")));
    Coin elsewhere = c;
    elsewhere.dbFilepath = dir.file("./a.db"); // another way to write the path is another entry
    EXPECT_THROW(api::coin::get_prop("coin", elsewhere), zenvik::coin::NotOpened);
}

TEST(CoinContext, AWrongKeyFailsWithSqlitesMessageAndRegistersNothing) {
    const TempDir dir;
    const std::string path = dir.file("k.db");
    opened(path, 0, "right");
    api::coin::close_pool(path);
    try {
        opened(path, 0, "wrong");
        FAIL() << "opened with a wrong key";
    } catch (const zenvik::bridge::EngineError& e) {
        EXPECT_EQ(std::string(e.what()), "file is encrypted or is not a database");
    }
    EXPECT_EQ(zenvik::coin::find_pool(path), nullptr);
    // Through the bridge, the same failure is the operation's error result.
    const auto reply =
        call_async(24, Args() << api::coin::coin_new(0) << path << std::optional<std::string>("wrong"));
    EXPECT_EQ(failure(reply), std::make_pair(1, std::string("file is encrypted or is not a database")));
}

TEST(CoinContext, TheDataDirectoryIsSetOnce) {
    success_void(call_async(88, Args() << std::string("/data/one")));
    success_void(call_async(87, Args() << std::string("/data/two")));
    EXPECT_EQ(zenvik::coin::datadir(), std::optional<std::string>("/data/one"));
    EXPECT_EQ(zenvik::coin::sapling_params_dir(), std::optional<std::string>("/data/one/.zcash-params"));
}

TEST(DatabaseFiles, ListingKeepsOnlyRegularFilesEndingInDotDb) {
    const TempDir dir;
    for (const char* name : {"a.db", "b.DB", "c.db-journal", "e", ".db"})
        std::ofstream(dir.file(name)) << "x";
    fs::create_directory(dir.file("d.db"));
    fs::create_symlink(dir.file("a.db"), dir.file("link.db"));
    auto names = api::db::list_db_names(dir.path());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a", "link"}));
    EXPECT_THROW(api::db::list_db_names(dir.file("missing")), zenvik::bridge::EngineError);
}

TEST(DatabaseFiles, PreviewsReadPlainFilesAndNeverCreateOrFail) {
    const TempDir dir;
    EXPECT_TRUE(api::db::list_db_accounts(dir.file("missing.db")).empty());
    EXPECT_FALSE(fs::exists(dir.file("missing.db")));

    const Coin plain = opened(dir.file("plain.db"), 0, std::nullopt);
    {
        auto conn = zenvik::coin::get_connection(plain);
        conn->exec("INSERT INTO accounts(id_account, name, aindex, dindex, def_dindex, birth, position, "
                   "use_internal, "
                   "hidden, saved) VALUES (4, 'second', 0, 0, 0, 1, 2, 1, 0, 0), (9, 'first', 0, 0, 0, 1, 1, "
                   "1, 0, 0)");
    }
    const auto preview = api::db::list_db_accounts(dir.file("plain.db"));
    ASSERT_EQ(preview.size(), 2u);
    EXPECT_EQ(preview[0], (DbAccountPreview{9, "first"}));
    EXPECT_EQ(preview[1], (DbAccountPreview{4, "second"}));

    opened(dir.file("keyed.db"));
    EXPECT_TRUE(api::db::list_db_accounts(dir.file("keyed.db")).empty());
}

TEST(DatabaseFiles, ChangingThePasswordKeysAPlainFileAndKeepsItsRows) {
    const TempDir dir;
    const std::string path = dir.file("zec.v2.db");
    Coin c = opened(path, 0, std::nullopt);
    api::coin::put_prop("marker", "kept", c);

    api::db::change_db_password(path, dir.path(), "", "new'pw");
    EXPECT_EQ(zenvik::coin::find_pool(path), nullptr) << "the pool is closed and not registered again";
    EXPECT_FALSE(fs::exists(dir.file("__tmp.db")));
    EXPECT_THROW(opened(path, 0, std::nullopt), zenvik::bridge::EngineError);
    c = opened(path, 0, "new'pw");
    EXPECT_EQ(api::coin::get_prop("marker", c), "kept");
    EXPECT_NE(sqlcipher(path, "SELECT value FROM props WHERE key = 'marker';", "new'pw").output.find("kept"),
              std::string::npos);

    // And back to a plain file.
    api::db::change_db_password(path, dir.path(), "new'pw", "");
    EXPECT_EQ(sqlcipher(path, "SELECT value FROM props WHERE key = 'marker';").output, "kept\n");
}

TEST(DatabaseFiles, AFailedPasswordChangeLeavesTheOldFileAndNoCopy) {
    const TempDir dir;
    const TempDir other_fs("/dev/shm");
    const std::string path = dir.file("zec.v2.db");
    opened(path, 0, "old");
    api::coin::close_pool(path);
    const auto before = file_bytes(path);

    const struct {
        const char* what;
        std::string tmp_dir;
        std::string old_password;
        std::string expected;
    } cases[] = {
        {"wrong current password", dir.path(), "not it", "is not a database"},
        {"relative temporary folder", "tmp", "old", "must be an absolute path"},
        {"empty temporary folder", "", "old", "must be an absolute path"},
        {"temporary folder on another file system", other_fs.path(), "old", "on another file system"},
        {"missing temporary folder", dir.file("missing"), "old", "cannot read"},
    };
    for (const auto& c : cases) {
        try {
            api::db::change_db_password(path, c.tmp_dir, c.old_password, "new");
            ADD_FAILURE() << c.what << ": no error";
        } catch (const zenvik::bridge::EngineError& e) {
            EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos)
                << c.what << ": " << e.what();
        }
        EXPECT_EQ(file_bytes(path), before) << c.what;
        EXPECT_FALSE(fs::exists(dir.file("__tmp.db"))) << c.what;
        EXPECT_FALSE(fs::exists(other_fs.file("__tmp.db"))) << c.what;
    }
    EXPECT_EQ(opened(path, 0, "old").dbFilepath, path);
}

TEST(ConnectionPool, ASixthRequestWaitsForAReleaseAndGivesUpAfterItsTime) {
    const TempDir dir;
    zenvik::db::OpenOptions o;
    o.filename = dir.file("p.db");
    zenvik::coin::PoolSettings settings;
    settings.acquire_timeout = std::chrono::milliseconds(300);
    auto pool = zenvik::coin::Pool::create(o, settings);
    std::vector<zenvik::coin::PooledConnection> held;
    for (int i = 0; i < 5; ++i)
        held.push_back(pool->acquire());
    EXPECT_EQ(pool->open_connections(), 5);
    try {
        pool->acquire();
        FAIL() << "a sixth connection";
    } catch (const zenvik::db::SqlError& e) {
        EXPECT_NE(std::string(e.what()).find("timed out"), std::string::npos);
    }
    std::thread releaser([&] { held.pop_back(); });
    auto sixth = pool->acquire(); // served by the released one
    releaser.join();
    EXPECT_EQ(pool->open_connections(), 5);
}

TEST(ConnectionPool, WaitingRequestsAreServedInTheirOrderOfArrival) {
    const TempDir dir;
    zenvik::db::OpenOptions o;
    o.filename = dir.file("order.db");
    zenvik::coin::PoolSettings settings;
    settings.max_connections = 1;
    auto pool = zenvik::coin::Pool::create(o, settings);
    std::optional<zenvik::coin::PooledConnection> held(pool->acquire());
    std::mutex m;
    std::vector<int> served;
    std::vector<std::thread> waiters;
    for (int i = 0; i < 4; ++i) {
        waiters.emplace_back([&, i] {
            auto conn = pool->acquire();
            std::lock_guard lock(m);
            served.push_back(i);
        });
        // The next one arrives only once this one waits.
        while (pool->waiting() != i + 1)
            std::this_thread::yield();
    }
    held.reset();
    for (auto& t : waiters)
        t.join();
    EXPECT_EQ(served, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(pool->waiting(), 0);
}

TEST(ConnectionPool, ARemovedPoolKeepsServingWhoHoldsIt) {
    const TempDir dir;
    const Coin c = opened(dir.file("r.db"));
    auto pool = zenvik::coin::get_pool(c);
    api::coin::close_pool(c.dbFilepath);
    auto conn = pool->acquire();
    EXPECT_EQ(zenvik::db::get_prop(*conn, "coin"), "0");
}

} // namespace
