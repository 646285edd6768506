#pragma once
// A plugin's zip archive, opened in place from the bytes held in memory; entries are looked up by their
// exact name and read with a size limit. Nothing is extracted to disk.

#include "bridge/dispatch.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

struct zip;
struct zip_file;

namespace zenvik::plugin {

class ArchiveError : public bridge::EngineError {
public:
    using bridge::EngineError::EngineError;
};

// The limits of an installation: the whole download, and each entry it reads.
inline constexpr std::size_t kMaxArchiveBytes = 10u << 20;
inline constexpr std::size_t kMaxEntryBytes = 1u << 20;

class PluginArchive {
public:
    // Throws ArchiveError when the bytes are not a zip archive. The archive reads `bytes` in place.
    explicit PluginArchive(const std::string& bytes);
    ~PluginArchive();
    PluginArchive(const PluginArchive&) = delete;
    PluginArchive& operator=(const PluginArchive&) = delete;

    class Entry {
    public:
        ~Entry();
        Entry(Entry&& o) noexcept;
        Entry(const Entry&) = delete;
        // The whole content; throws ArchiveError for a damaged entry or one over `limit` bytes.
        std::string read(std::size_t limit) const;

    private:
        friend class PluginArchive;
        Entry(zip_file* file, std::string name) : m_file(file), m_name(std::move(name)) {}
        zip_file* m_file;
        std::string m_name;
    };

    // The entry of exactly that name (case and folders included), opened; nothing when it is absent or
    // cannot be opened (an encrypted entry, an unknown compression).
    std::unique_ptr<Entry> open(const std::string& name) const;

private:
    zip* m_zip = nullptr;
};

} // namespace zenvik::plugin
