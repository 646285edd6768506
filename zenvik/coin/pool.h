#pragma once
// A pool of connections to one database file: at most `max_connections` open at once, waiting requests
// served in arrival order, idle and old connections closed, each tested before it is handed out.

#include "db/sqlite.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace zenvik::coin {

struct PoolSettings {
    int max_connections = 5;
    std::chrono::milliseconds acquire_timeout = std::chrono::seconds(30);
    std::chrono::milliseconds idle_timeout = std::chrono::seconds(30);
    std::chrono::milliseconds max_lifetime = std::chrono::seconds(3600);
    bool test_before_acquire = true;
};

class Pool;

// A connection on loan; it goes back to its pool when this goes.
class PooledConnection {
public:
    PooledConnection(std::shared_ptr<Pool> pool, std::unique_ptr<db::Connection> c,
                     std::chrono::steady_clock::time_point created)
        : m_pool(std::move(pool)), m_conn(std::move(c)), m_created(created) {}
    PooledConnection(PooledConnection&&) noexcept = default;
    PooledConnection(const PooledConnection&) = delete;
    ~PooledConnection();
    db::Connection& operator*() const { return *m_conn; }
    db::Connection* operator->() const { return m_conn.get(); }

private:
    std::shared_ptr<Pool> m_pool;
    std::unique_ptr<db::Connection> m_conn;
    std::chrono::steady_clock::time_point m_created;
};

class Pool : public std::enable_shared_from_this<Pool> {
public:
    static std::shared_ptr<Pool> create(db::OpenOptions options, PoolSettings settings = {});
    Pool(db::OpenOptions options, PoolSettings settings)
        : m_options(std::move(options)), m_settings(settings) {}

    // Waits for a free connection; the SQL layer's time-out error after the wait.
    PooledConnection acquire();
    const db::OpenOptions& options() const { return m_options; }
    int open_connections() const;
    // Requests waiting for a connection now.
    int waiting() const;

private:
    friend class PooledConnection;
    struct Idle {
        std::unique_ptr<db::Connection> conn;
        std::chrono::steady_clock::time_point created;
        std::chrono::steady_clock::time_point released;
    };
    void give_back(std::unique_ptr<db::Connection> c, std::chrono::steady_clock::time_point created);
    void skip_abandoned();

    db::OpenOptions m_options;
    PoolSettings m_settings;
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    std::deque<Idle> m_idle;
    int m_open = 0;    // connections that exist, idle or on loan
    int m_waiting = 0; // requests inside acquire
    std::uint64_t m_next_ticket = 0;
    std::uint64_t m_serving = 0;          // the ticket whose turn it is
    std::vector<std::uint64_t> m_skipped; // tickets of waiters that timed out before their turn
};

} // namespace zenvik::coin
