#pragma once
// The shell's texture registry: a plug-in registers a texture, publishes each new frame as plain
// BGRA pixels, and the viewer in App copies the newest one when told a frame is available. Plain
// data and callbacks only, so App's non-UI modules need no Qt Gui and nothing but this interface
// crosses from the shell into App.

#include <QByteArray>

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>

namespace qv::channels {

// 32-bit pixels in B, G, R, A byte order, rows of `bytesPerLine` bytes.
struct TextureFrame {
    int width = 0;
    int height = 0;
    int bytesPerLine = 0;
    QByteArray pixels;
};

class TextureRegistry {
public:
    using FrameListener = std::function<void(std::int64_t textureId)>;
    virtual ~TextureRegistry() = default;

    virtual std::int64_t registerTexture() = 0;
    // Drops the texture and its frame; later frames for the id are ignored.
    virtual void unregisterTexture(std::int64_t id) = 0;
    virtual void publishFrame(std::int64_t id, TextureFrame frame) = 0;
    virtual std::optional<TextureFrame> currentFrame(std::int64_t id) const = 0;
    virtual bool isRegistered(std::int64_t id) const = 0;

    // Told on the thread that publishes (the main thread) after each new frame.
    virtual int addFrameListener(FrameListener listener) = 0;
    virtual void removeFrameListener(int handle) = 0;
};

class LocalTextureRegistry : public TextureRegistry {
public:
    std::int64_t registerTexture() override;
    void unregisterTexture(std::int64_t id) override;
    void publishFrame(std::int64_t id, TextureFrame frame) override;
    std::optional<TextureFrame> currentFrame(std::int64_t id) const override;
    bool isRegistered(std::int64_t id) const override;
    int addFrameListener(FrameListener listener) override;
    void removeFrameListener(int handle) override;

private:
    mutable std::mutex m_mutex;
    std::map<std::int64_t, std::optional<TextureFrame>> m_textures;
    std::map<int, FrameListener> m_listeners;
    std::int64_t m_nextId = 1;
    int m_nextListener = 1;
};

} // namespace qv::channels
