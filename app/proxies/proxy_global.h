#pragma once

#include <functional>
#include <memory>
#include <stdexcept>

namespace qv {

// One process-wide proxy: made on its first read by the factory its engine registered at start-up,
// then never reassigned and never released. It stays null when its family is out of the build or
// no engine registered. Read and written on the UI thread only.
template <class Interface> class ProxyGlobal {
public:
    using Factory = std::function<std::unique_ptr<Interface>()>;

    explicit ProxyGlobal(bool inBuild) : m_inBuild(inBuild) {}
    ProxyGlobal(const ProxyGlobal&) = delete;
    ProxyGlobal& operator=(const ProxyGlobal&) = delete;

    // Once, before the first read: a later registration would change what callers already saw.
    void registerFactory(Factory factory) {
        if (m_read)
            throw std::logic_error("a proxy was registered after its global was read");
        if (m_factory)
            throw std::logic_error("a proxy was registered twice");
        m_factory = std::move(factory);
    }

    Interface* get() {
        if (!m_read) {
            m_read = true;
            if (m_inBuild && m_factory)
                m_instance = m_factory().release(); // lives until the process ends
        }
        return m_instance;
    }

    bool inBuild() const { return m_inBuild; }

private:
    bool m_inBuild;
    bool m_read = false;
    Factory m_factory;
    Interface* m_instance = nullptr;
};

} // namespace qv
