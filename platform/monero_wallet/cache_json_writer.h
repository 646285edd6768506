#pragma once
// Writes a serialisable record of the wallet library as JSON through the library's own serialisers: an
// archive of ours that builds an nlohmann document, so every text is escaped and the document is valid
// whatever the texts hold. Seen only by the seam and its tests.

#include "serialization/json_archive.h"
#include "serialization/serialization.h"
#include "serialization/variant.h"

#include <nlohmann/json.hpp>

#include <boost/mpl/bool.hpp>

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

// In the global namespace, as the library's archives are: its serialisers are found by argument lookup.
template <bool W> struct CacheJsonArchive;

template <> struct CacheJsonArchive<true> {
    using is_saving = boost::mpl::bool_<true>;
    using variant_tag_type = const char*;

    using Json = nlohmann::ordered_json;
    // Top-level members that are never written: the transactions' secret keys and the client's key.
    std::set<std::string> skipped;
    // Top-level members whose texts are written as themselves rather than as length and hex.
    std::set<std::string> plainText;

    bool good() const { return m_good; }
    void set_fail() { m_good = false; }
    void clear_fail() { m_good = true; }
    bool varint_bug_backward_compatibility_enabled() const { return false; }

    // The top-level member being written, for the error that names it.
    const std::string& member() const { return m_member; }
    // The finished top-level object.
    Json& root() { return m_root; }

    void tag(const char* name) {
        m_length = nullptr;
        if (m_frames.size() == 1 && m_skipDepth == 0) {
            m_member = name;
            m_skipping = skipped.count(m_member) != 0;
            m_plain = plainText.count(m_member) != 0;
            if (m_skipping)
                return;
        }
        if (m_skipping)
            return;
        if (m_frames.empty() || !m_frames.back().isObject) {
            set_fail();
            return;
        }
        Frame& frame = m_frames.back();
        // A member with no value of its own (a prefix standing in its holder, an absent signature) is null.
        closePendingKey(frame);
        frame.key = name;
        frame.keyPending = true;
    }
    void begin_object() { open(Json(nullptr), true); }
    void end_object() { close(); }
    void begin_variant() { begin_object(); }
    void end_variant() { end_object(); }
    void write_variant_tag(const char* name) { tag(name); }

    void begin_array(std::size_t = 0) { open(Json::array(), false); }
    void delimit_array() { m_length = nullptr; }
    void end_array() { close(); }

    template <class T> void serialize_int(T v) {
        m_length = nullptr;
        put(Json(+v));
    }
    template <class T> void serialize_varint(T& v) {
        m_length = nullptr;
        // A text is its length followed at once by its bytes: keep the slot to join them.
        m_length = put(Json(+v));
    }
    void begin_string(const char* = "\"") {
        m_length = nullptr;
        m_open = put(Json(std::string()));
    }
    void end_string(const char* = "\"") { m_open = nullptr; }
    void serialize_blob(void* buf, std::size_t len, const char* delimiter = "\"") {
        if (m_skipping)
            return;
        const auto* bytes = static_cast<const unsigned char*>(buf);
        if (m_length != nullptr && m_length->is_number_unsigned()) {
            Json* slot = m_length;
            m_length = nullptr;
            if (m_plain)
                *slot = std::string(reinterpret_cast<const char*>(bytes), len);
            else
                *slot = std::to_string(slot->get<std::uint64_t>()) + hex(bytes, len);
            return;
        }
        m_length = nullptr;
        if (delimiter != nullptr && *delimiter == '\0' && m_open != nullptr) {
            m_open->get_ref<std::string&>() += hex(bytes, len);
            return;
        }
        put(Json(hex(bytes, len)));
    }

private:
    // An object's members are gathered with keys that can move: the document's own objects hold theirs
    // const, so each time one grows it would copy every member written so far, whole arrays included.
    using Members = std::vector<std::pair<std::string, Json>>;
    struct Frame {
        Json value; // an array, or null while the frame is an object gathering `members`
        Members members;
        bool isObject = false;
        std::string key;
        bool keyPending = false;
    };

    static std::string hex(const unsigned char* bytes, std::size_t len) {
        static const char digits[] = "0123456789abcdef";
        std::string text;
        text.reserve(2 * len);
        for (std::size_t i = 0; i < len; ++i) {
            text.push_back(digits[bytes[i] >> 4]);
            text.push_back(digits[bytes[i] & 0xf]);
        }
        return text;
    }
    static void closePendingKey(Frame& frame) {
        if (frame.keyPending)
            slotOf(frame) = nullptr;
        frame.keyPending = false;
    }
    // The member of the frame's pending key; a key written again keeps its first place and its last value.
    static Json& slotOf(Frame& frame) {
        for (auto& member : frame.members)
            if (member.first == frame.key)
                return member.second;
        return frame.members.emplace_back(frame.key, Json()).second;
    }
    static Json objectOf(Members& members) {
        Json object = Json::object();
        auto& map = object.get_ref<Json::object_t&>();
        map.reserve(members.size());
        for (auto& member : members)
            map.emplace_back(std::move(member.first), std::move(member.second));
        return object;
    }
    void open(Json value, bool isObject) {
        m_length = nullptr;
        if (m_skipping) {
            ++m_skipDepth;
            return;
        }
        Frame frame;
        frame.value = std::move(value);
        frame.isObject = isObject;
        m_frames.push_back(std::move(frame));
    }
    void close() {
        m_length = nullptr;
        if (m_skipDepth > 0) {
            --m_skipDepth;
            return;
        }
        if (m_frames.empty()) {
            set_fail();
            return;
        }
        Frame frame = std::move(m_frames.back());
        m_frames.pop_back();
        if (frame.isObject) {
            closePendingKey(frame);
            frame.value = objectOf(frame.members);
        }
        if (m_frames.empty())
            m_root = std::move(frame.value);
        else
            put(std::move(frame.value));
    }
    Json* put(Json value) {
        if (m_skipping)
            return nullptr;
        if (m_frames.empty()) {
            set_fail();
            return nullptr;
        }
        Frame& frame = m_frames.back();
        if (!frame.isObject) {
            frame.value.push_back(std::move(value));
            return &frame.value.back();
        }
        if (!frame.keyPending) {
            set_fail();
            return nullptr;
        }
        frame.keyPending = false;
        Json& slot = slotOf(frame);
        slot = std::move(value);
        return &slot;
    }

    std::vector<Frame> m_frames;
    Json m_root;
    std::string m_member;
    bool m_good = true;
    bool m_skipping = false;
    bool m_plain = false;
    int m_skipDepth = 0;
    Json* m_length = nullptr;
    Json* m_open = nullptr;
};

// Variant kinds carry the tags the library gives them in its own JSON form.
template <class T> struct variant_serialization_traits<CacheJsonArchive<true>, T> {
    static const char* get_tag() { return variant_serialization_traits<json_archive<true>, T>::get_tag(); }
};

namespace monero_wallet {

// The document's members in their order, from the archive's top-level object; a member it lacks is null.
nlohmann::ordered_json cacheDocument(nlohmann::ordered_json& written);
// The error document of a member that could not be written.
std::string cacheErrorDocument(const std::string& member);
// Texts the wallet was given may be any bytes: a byte that is no UTF-8 becomes U+FFFD, never invalid JSON.
std::string dumpJson(const nlohmann::ordered_json& document);

// The wallet cache's members as one JSON document, or a one-member error document; both are valid JSON.
template <class Cache> std::string writeCacheJson(Cache& cache) {
    try {
        CacheJsonArchive<true> ar;
        ar.skipped = {"m_tx_keys", "m_additional_tx_keys", "m_ring_history_saved", "m_rpc_client_secret_key"};
        ar.plainText = {"m_subaddress_labels", "m_attributes", "m_account_tags"};
        if (!::do_serialize(ar, cache) || !ar.good())
            return cacheErrorDocument(ar.member());
        return dumpJson(cacheDocument(ar.root()));
    } catch (const std::exception& e) {
        return dumpJson(
            nlohmann::ordered_json{{"error", std::string("Failed to serialize wallet cache: ") + e.what()}});
    }
}

} // namespace monero_wallet
