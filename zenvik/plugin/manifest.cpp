#include "plugin/manifest.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <iterator>
#include <set>

namespace zenvik::plugin {
namespace {

using nlohmann::json;

// Counts the bytes the JSON reader has taken, so that an error can say where it stands.
struct CountingIterator {
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    const char* at;
    std::size_t* consumed;

    reference operator*() const { return *at; }
    CountingIterator& operator++() {
        ++at;
        ++*consumed;
        return *this;
    }
    CountingIterator operator++(int) {
        CountingIterator before = *this;
        ++*this;
        return before;
    }
    bool operator==(const CountingIterator& o) const { return at == o.at; }
    bool operator!=(const CountingIterator& o) const { return at != o.at; }
};

enum class Want { text, optional_text, types, skip };

Want want_of(const std::string& key) {
    if (key == "id" || key == "name" || key == "version" || key == "min_app_version" || key == "entry_point")
        return Want::text;
    if (key == "author" || key == "description")
        return Want::optional_text;
    if (key == "types")
        return Want::types;
    return Want::skip;
}

class ManifestReader : public nlohmann::json_sax<json> {
public:
    ManifestReader(std::string_view text, const std::size_t& consumed) : m_text(text), m_consumed(consumed) {}

    PluginManifest manifest;
    std::string error;

    bool null() override { return scalar("null", true); }
    bool boolean(bool v) override { return scalar(std::string("boolean `") + (v ? "true" : "false") + "`"); }
    bool number_integer(number_integer_t v) override { return scalar("integer `" + std::to_string(v) + "`"); }
    bool number_unsigned(number_unsigned_t v) override {
        return scalar("integer `" + std::to_string(v) + "`");
    }
    bool number_float(number_float_t, const string_t& s) override {
        return scalar("floating point `" + s + "`");
    }
    bool binary(binary_t&) override { return scalar("bytes"); }
    bool string(string_t& v) override {
        if (m_in_types && m_depth == 2) {
            manifest.types.push_back(v);
            return true;
        }
        if (m_depth == 1 && !m_skipping) {
            if (m_want == Want::types)
                return fail("invalid type: string \"" + v + "\", expected a sequence");
            store(v);
            return true;
        }
        if (m_depth == 0)
            return fail("invalid type: string \"" + v + "\", expected struct PluginManifest");
        return true;
    }
    bool start_object(std::size_t) override { return open("map", false); }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open("sequence", true); }
    bool end_array() override { return close(); }
    bool key(string_t& k) override {
        if (m_depth != 1)
            return true;
        if (!m_seen.insert(k).second)
            return fail("duplicate field `" + k + "`");
        m_key = k;
        const Want w = want_of(k);
        m_skipping = w == Want::skip;
        m_want = w;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) override {
        std::string what = ex.what();
        // The library's own id in brackets tells a user nothing.
        const std::size_t bracket = what.find("] ");
        if (!what.empty() && what.front() == '[' && bracket != std::string::npos)
            what = what.substr(bracket + 2);
        error = what;
        return false;
    }

    // After a complete document: the required keys, the default entry point.
    bool finish() {
        for (const char* key : {"id", "name", "version", "min_app_version", "types"})
            if (m_seen.count(key) == 0)
                return fail(std::string("missing field `") + key + "`");
        if (m_seen.count("entry_point") == 0)
            manifest.entry_point = default_entry_point();
        return true;
    }

private:
    bool fail(const std::string& message) {
        std::size_t line = 1, column = 0;
        const std::size_t end = std::min(m_consumed, m_text.size());
        for (std::size_t i = 0; i < end; ++i) {
            if (m_text[i] == '\n') {
                ++line;
                column = 0;
            } else {
                ++column;
            }
        }
        error = message + " at line " + std::to_string(line) + " column " + std::to_string(column);
        return false;
    }

    std::string expected() const {
        if (m_want == Want::types)
            return "a sequence";
        return m_want == Want::optional_text ? "a string or null" : "a string";
    }

    bool scalar(const std::string& kind, bool is_null = false) {
        if (m_depth == 0)
            return fail("invalid type: " + kind + ", expected struct PluginManifest");
        if (m_depth == 1 && !m_skipping) {
            if (is_null && m_want == Want::optional_text)
                return true;
            return fail("invalid type: " + kind + ", expected " + expected());
        }
        if (m_in_types && m_depth == 2)
            return fail("invalid type: " + kind + ", expected a string");
        return true;
    }

    bool open(const char* kind, bool array) {
        if (m_depth == 0) {
            if (array)
                return fail("invalid type: sequence, expected struct PluginManifest");
            m_depth = 1;
            return true;
        }
        if (m_depth == 1 && !m_skipping) {
            if (array && m_want == Want::types) {
                m_in_types = true;
                ++m_depth;
                return true;
            }
            return fail(std::string("invalid type: ") + kind + ", expected " + expected());
        }
        if (m_in_types && m_depth == 2)
            return fail(std::string("invalid type: ") + kind + ", expected a string");
        ++m_depth;
        return true;
    }

    bool close() {
        --m_depth;
        if (m_depth == 1 && m_in_types)
            m_in_types = false;
        return true;
    }

    void store(const std::string& v) {
        if (m_key == "id")
            manifest.id = v;
        else if (m_key == "name")
            manifest.name = v;
        else if (m_key == "version")
            manifest.version = v;
        else if (m_key == "min_app_version")
            manifest.min_app_version = v;
        else if (m_key == "entry_point")
            manifest.entry_point = v;
        else if (m_key == "author")
            manifest.author = v;
        else if (m_key == "description")
            manifest.description = v;
    }

    std::string_view m_text;
    const std::size_t& m_consumed;
    int m_depth = 0;
    std::set<std::string> m_seen;
    std::string m_key;
    Want m_want = Want::skip;
    bool m_skipping = false;
    bool m_in_types = false;
};

void append_string(std::string& out, const std::string& text) {
    out += json(text).dump();
}

void append_optional(std::string& out, const std::optional<std::string>& text) {
    if (text)
        append_string(out, *text);
    else
        out += "null";
}

} // namespace

std::string default_entry_point() {
    return "main.rhai";
}

PluginManifest read_manifest(std::string_view text) {
    std::size_t consumed = 0;
    ManifestReader reader(text, consumed);
    CountingIterator first{text.data(), &consumed};
    CountingIterator last{text.data() + text.size(), &consumed};
    const bool read = json::sax_parse(first, last, &reader, nlohmann::detail::input_format_t::json, true);
    if (!read || !reader.finish())
        throw ManifestError(reader.error);
    return reader.manifest;
}

std::string serialize_types(const std::vector<std::string>& types) {
    std::string out = "[";
    for (std::size_t i = 0; i < types.size(); ++i) {
        if (i > 0)
            out += ",";
        append_string(out, types[i]);
    }
    return out + "]";
}

std::string serialize_manifest(const PluginManifest& m) {
    std::string out = "{\"id\":";
    append_string(out, m.id);
    out += ",\"name\":";
    append_string(out, m.name);
    out += ",\"version\":";
    append_string(out, m.version);
    out += ",\"author\":";
    append_optional(out, m.author);
    out += ",\"description\":";
    append_optional(out, m.description);
    out += ",\"min_app_version\":";
    append_string(out, m.min_app_version);
    out += ",\"types\":" + serialize_types(m.types);
    out += ",\"entry_point\":";
    append_string(out, m.entry_point);
    return out + "}";
}

std::optional<std::string> manifest_problem(const PluginManifest& m) {
    if (m.id.empty() || m.id.find("..") != std::string::npos || m.id.find('/') != std::string::npos ||
        m.id.find('\\') != std::string::npos)
        return "Invalid plugin id: " + m.id;
    if (m.types.empty())
        return std::string("Plugin must support at least one type");
    return std::nullopt;
}

} // namespace zenvik::plugin
