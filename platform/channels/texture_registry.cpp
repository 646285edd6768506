#include "channels/texture_registry.h"

#include <vector>

namespace qv::channels {

std::int64_t LocalTextureRegistry::registerTexture() {
    std::lock_guard lock(m_mutex);
    const std::int64_t id = m_nextId++;
    m_textures.emplace(id, std::nullopt);
    return id;
}

void LocalTextureRegistry::unregisterTexture(std::int64_t id) {
    std::lock_guard lock(m_mutex);
    m_textures.erase(id);
}

void LocalTextureRegistry::publishFrame(std::int64_t id, TextureFrame frame) {
    std::vector<FrameListener> listeners;
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_textures.find(id);
        if (it == m_textures.end())
            return;
        it->second = std::move(frame);
        for (const auto& [handle, l] : m_listeners)
            listeners.push_back(l);
    }
    for (const auto& l : listeners)
        l(id);
}

std::optional<TextureFrame> LocalTextureRegistry::currentFrame(std::int64_t id) const {
    std::lock_guard lock(m_mutex);
    const auto it = m_textures.find(id);
    return it == m_textures.end() ? std::nullopt : it->second;
}

bool LocalTextureRegistry::isRegistered(std::int64_t id) const {
    std::lock_guard lock(m_mutex);
    return m_textures.count(id) != 0;
}

int LocalTextureRegistry::addFrameListener(FrameListener listener) {
    std::lock_guard lock(m_mutex);
    const int handle = m_nextListener++;
    m_listeners.emplace(handle, std::move(listener));
    return handle;
}

void LocalTextureRegistry::removeFrameListener(int handle) {
    std::lock_guard lock(m_mutex);
    m_listeners.erase(handle);
}

} // namespace qv::channels
