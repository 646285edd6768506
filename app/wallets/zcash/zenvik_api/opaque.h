#pragma once
// An engine object the application holds: one counted reference, released when the object goes.

#include "wallets/zcash/zenvik_api/bridge_runtime.h"

#include <cstdint>
#include <memory>
#include <string>

namespace qv::zenvik {

class OpaqueObject : public std::enable_shared_from_this<OpaqueObject> {
public:
    OpaqueObject(ZenvikLibWire& wire, std::string type, std::uint64_t handle, std::int32_t sizeHint)
        : m_retain(wire.retain(type)), m_release(wire.release(type)), m_type(std::move(type)),
          m_handle(handle), m_sizeHint(sizeHint) {}
    OpaqueObject(const OpaqueObject&) = delete;
    OpaqueObject& operator=(const OpaqueObject&) = delete;
    virtual ~OpaqueObject() { dispose(); }

    // The handle for a call: one more reference, which the engine drops when the call is done with it.
    std::uint64_t retainForCall() const {
        requireLive();
        m_retain(reinterpret_cast<void*>(m_handle));
        return m_handle;
    }
    void dispose() {
        if (m_handle != 0)
            m_release(reinterpret_cast<void*>(std::exchange(m_handle, 0)));
    }
    bool isDisposed() const { return m_handle == 0; }
    std::uint64_t handle() const { return m_handle; }
    std::int32_t sizeHint() const { return m_sizeHint; }

private:
    void requireLive() const {
        if (m_handle == 0)
            throw DisposedObjectError("a disposed " + m_type + " was used");
    }
    ZenvikLibWire::RefFn m_retain;
    ZenvikLibWire::RefFn m_release;
    std::string m_type;
    std::uint64_t m_handle;
    std::int32_t m_sizeHint;
};

} // namespace qv::zenvik
