#pragma once

#include <functional>
#include <utility>

namespace qv::reactive {

// Owns a subscription (a reaction, an autorun, a change listener) and ends it when destroyed.
// Move-only; disposing twice is harmless.
class [[nodiscard]] Disposer {
public:
    Disposer() = default;
    explicit Disposer(std::function<void()> dispose) : m_dispose(std::move(dispose)) {}
    Disposer(Disposer&& other) noexcept : m_dispose(std::exchange(other.m_dispose, nullptr)) {}
    Disposer& operator=(Disposer&& other) noexcept {
        if (this != &other) {
            dispose();
            m_dispose = std::exchange(other.m_dispose, nullptr);
        }
        return *this;
    }
    Disposer(const Disposer&) = delete;
    Disposer& operator=(const Disposer&) = delete;
    ~Disposer() { dispose(); }

    void dispose() {
        if (auto fn = std::exchange(m_dispose, nullptr))
            fn();
    }
    explicit operator bool() const { return bool(m_dispose); }

private:
    std::function<void()> m_dispose;
};

} // namespace qv::reactive
