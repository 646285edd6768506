// Memo plugin archives and manifests from untrusted bytes: only the reader's own errors may come out, and
// a manifest that reads writes a stored form that reads back the same.

#include "plugin/archive.h"
#include "plugin/manifest.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void manifest_round_trip(const std::string& text) {
    using namespace zenvik::plugin;
    try {
        const PluginManifest m = read_manifest(text);
        const std::string stored = serialize_manifest(m);
        if (serialize_manifest(read_manifest(stored)) != stored)
            std::abort();
    } catch (const ManifestError&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zenvik::plugin;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    manifest_round_trip(bytes);
    try {
        const PluginArchive archive(bytes);
        for (const char* name : {"manifest.json", "main.rhai"}) {
            if (auto entry = archive.open(name)) {
                try {
                    const std::string content = entry->read(kMaxEntryBytes);
                    if (content.size() > kMaxEntryBytes)
                        std::abort();
                    manifest_round_trip(content);
                } catch (const ArchiveError&) {
                }
            }
        }
    } catch (const ArchiveError&) {
    }
    return 0;
}
