#pragma once
// Zip archives made in memory for the plugin tests.

#include <zip.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace zenvik::test {

struct ZipEntry {
    ZipEntry(std::string n, std::string c, std::optional<std::string> p = std::nullopt)
        : name(std::move(n)), content(std::move(c)), password(std::move(p)) {}
    std::string name;
    std::string content;
    std::optional<std::string> password; // the entry is AES-encrypted with it
};

inline std::string make_zip(const std::vector<ZipEntry>& entries) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_source_keep(target);
    zip_t* archive = zip_open_from_source(target, ZIP_TRUNCATE, &error);
    if (archive == nullptr)
        throw std::runtime_error("cannot start a zip archive");
    for (const auto& e : entries) {
        zip_source_t* source = zip_source_buffer(archive, e.content.data(), e.content.size(), 0);
        const zip_int64_t index = zip_file_add(archive, e.name.c_str(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0)
            throw std::runtime_error("cannot add " + e.name);
        if (e.password && zip_file_set_encryption(archive, static_cast<zip_uint64_t>(index), ZIP_EM_AES_256,
                                                  e.password->c_str()) < 0)
            throw std::runtime_error("cannot encrypt " + e.name);
    }
    if (zip_close(archive) < 0)
        throw std::runtime_error("cannot write the zip archive");
    zip_source_open(target);
    zip_source_seek(target, 0, SEEK_END);
    const zip_int64_t size = zip_source_tell(target);
    zip_source_seek(target, 0, SEEK_SET);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    zip_source_read(target, bytes.data(), static_cast<zip_uint64_t>(size));
    zip_source_close(target);
    zip_source_free(target);
    zip_error_fini(&error);
    return bytes;
}

} // namespace zenvik::test
