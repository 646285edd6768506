#include "plugin/archive.h"

#include <zip.h>

#include <utility>

namespace zenvik::plugin {

PluginArchive::PluginArchive(const std::string& bytes) {
    // The zip library takes no bytes for an archive without entries; a download without a body is not one.
    if (bytes.empty())
        throw ArchiveError("The archive is empty");
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (source == nullptr) {
        const std::string text = zip_error_strerror(&error);
        zip_error_fini(&error);
        throw ArchiveError(text);
    }
    m_zip = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (m_zip == nullptr) {
        zip_source_free(source);
        const std::string text = zip_error_strerror(&error);
        zip_error_fini(&error);
        throw ArchiveError(text);
    }
    zip_error_fini(&error);
}

PluginArchive::~PluginArchive() {
    if (m_zip != nullptr)
        zip_discard(m_zip);
}

PluginArchive::Entry::~Entry() {
    if (m_file != nullptr)
        zip_fclose(m_file);
}

PluginArchive::Entry::Entry(Entry&& o) noexcept
    : m_file(std::exchange(o.m_file, nullptr)), m_name(std::move(o.m_name)) {}

std::unique_ptr<PluginArchive::Entry> PluginArchive::open(const std::string& name) const {
    // Names are compared byte for byte, as stored.
    const zip_int64_t index = zip_name_locate(m_zip, name.c_str(), ZIP_FL_ENC_RAW);
    if (index < 0)
        return nullptr;
    zip_file_t* file = zip_fopen_index(m_zip, static_cast<zip_uint64_t>(index), 0);
    if (file == nullptr)
        return nullptr;
    return std::unique_ptr<Entry>(new Entry(file, name));
}

std::string PluginArchive::Entry::read(std::size_t limit) const {
    std::string out;
    char chunk[16384];
    for (;;) {
        const zip_int64_t n = zip_fread(m_file, chunk, sizeof chunk);
        if (n < 0)
            throw ArchiveError(m_name + ": " + zip_file_strerror(m_file));
        if (n == 0)
            return out;
        if (out.size() + static_cast<std::size_t>(n) > limit)
            throw ArchiveError(m_name + " is larger than " + std::to_string(limit) + " bytes");
        out.append(chunk, static_cast<std::size_t>(n));
    }
}

} // namespace zenvik::plugin
