#include "coin/pool.h"

namespace zenvik::coin {

using Clock = std::chrono::steady_clock;

std::shared_ptr<Pool> Pool::create(db::OpenOptions options, PoolSettings settings) {
    return std::make_shared<Pool>(std::move(options), settings);
}

int Pool::open_connections() const {
    std::lock_guard lock(m_mutex);
    return m_open;
}

int Pool::waiting() const {
    std::lock_guard lock(m_mutex);
    return m_waiting;
}

PooledConnection Pool::acquire() {
    std::unique_lock lock(m_mutex);
    const std::uint64_t ticket = m_next_ticket++;
    ++m_waiting;
    struct Waiting {
        int& count;
        ~Waiting() { --count; } // under the lock: every exit below holds it
    } waiting{m_waiting};
    const auto deadline = Clock::now() + m_settings.acquire_timeout;
    struct Turn {
        Pool* pool;
        bool done = false;
        // Whatever happens, the next waiter gets its turn.
        void pass() {
            if (!done) {
                done = true;
                ++pool->m_serving;
                pool->m_cv.notify_all();
            }
        }
    } turn{this};
    for (;;) {
        const auto ready = [&] {
            return m_serving == ticket && (!m_idle.empty() || m_open < m_settings.max_connections);
        };
        if (!m_cv.wait_until(lock, deadline, ready)) {
            // Out of line: this ticket gives up its place, whether or not it had come up.
            if (m_serving == ticket) {
                turn.pass();
                skip_abandoned();
            } else
                m_skipped.push_back(ticket);
            throw db::SqlError(SQLITE_BUSY, "pool timed out while waiting for an open connection");
        }
        const auto now = Clock::now();
        while (!m_idle.empty()) {
            Idle idle = std::move(m_idle.front());
            m_idle.pop_front();
            const bool stale =
                now - idle.released > m_settings.idle_timeout || now - idle.created > m_settings.max_lifetime;
            if (stale || (m_settings.test_before_acquire && !idle.conn->is_healthy())) {
                --m_open;
                continue; // closed as it goes out of scope
            }
            turn.pass();
            skip_abandoned();
            return PooledConnection(shared_from_this(), std::move(idle.conn), idle.created);
        }
        if (m_open < m_settings.max_connections) {
            ++m_open;
            lock.unlock();
            std::unique_ptr<db::Connection> conn;
            try {
                conn = std::make_unique<db::Connection>(m_options);
            } catch (...) {
                lock.lock();
                --m_open;
                turn.pass();
                skip_abandoned();
                throw;
            }
            lock.lock();
            turn.pass();
            skip_abandoned();
            return PooledConnection(shared_from_this(), std::move(conn), Clock::now());
        }
    }
}

void Pool::skip_abandoned() {
    // Tickets whose waiters gave up are passed over.
    bool moved = true;
    while (moved) {
        moved = false;
        for (auto it = m_skipped.begin(); it != m_skipped.end(); ++it)
            if (*it == m_serving) {
                m_skipped.erase(it);
                ++m_serving;
                moved = true;
                break;
            }
    }
    m_cv.notify_all();
}

void Pool::give_back(std::unique_ptr<db::Connection> c, Clock::time_point created) {
    std::lock_guard lock(m_mutex);
    m_idle.push_back(Idle{std::move(c), created, Clock::now()});
    m_cv.notify_all();
}

PooledConnection::~PooledConnection() {
    if (m_conn && m_pool)
        m_pool->give_back(std::move(m_conn), m_created);
}

} // namespace zenvik::coin
