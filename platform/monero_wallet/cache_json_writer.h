#pragma once
// Writes a serialisable record of the wallet library as JSON through the library's own serialisers: an
// archive of ours that builds an nlohmann document, so every text is escaped and the document is valid
// whatever the texts hold. Seen only by the seam and its tests.

#include "serialization/json_archive.h"
#include "serialization/serialization.h"
#include "serialization/variant.h"

#include <nlohmann/json.hpp>

#include <boost/mpl/bool.hpp>

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <type_traits>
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

// A top-level member as the stream wrote it: its value is the text between `start` and `end`.
struct StreamedMember {
    std::string key;
    std::size_t start = 0;
    std::size_t end = 0;
};

// What the stream gathered: the members' texts, and the members the document reshapes as documents.
struct StreamedCache {
    std::string text;
    std::vector<StreamedMember> members;
    std::vector<std::pair<std::string, nlohmann::ordered_json>> trees;
};

// The top-level members the document reshapes, gathered whole rather than streamed.
inline const std::set<std::string>& reshapedMembers() {
    static const std::set<std::string> names{"m_attributes", "m_account_tags"};
    return names;
}

// Appends a text as a JSON string exactly as dumpJson writes it.
void appendJsonString(std::string& out, const char* text, std::size_t size);

// The document's members in their order, from the archive's top-level object; a member it lacks is null.
nlohmann::ordered_json cacheDocument(nlohmann::ordered_json& written);
// The same document from what the stream gathered, the same text to the byte.
std::string streamedCacheDocument(StreamedCache& written);
// The error document of a member that could not be written.
std::string cacheErrorDocument(const std::string& member);
// Texts the wallet was given may be any bytes: a byte that is no UTF-8 becomes U+FFFD, never invalid JSON.
std::string dumpJson(const nlohmann::ordered_json& document);

} // namespace monero_wallet

// Writes the same JSON as CacheJsonArchive straight into text while the library walks its records: the
// whole document is never held as a tree (a wallet of a few thousand outputs holds millions of values).
// Members keep the tree's rule — a key written again keeps its first place and its last value — by
// rewriting only the object that repeats a key. Whatever the tree form would refuse, or any order of calls
// it was not made for, marks the stream unusable: the caller then writes the tree form instead, so the
// result never differs.
template <bool W> struct CacheJsonStream;

template <> struct CacheJsonStream<true> {
    using is_saving = boost::mpl::bool_<true>;
    using variant_tag_type = const char*;
    using Json = nlohmann::ordered_json;

    std::set<std::string> skipped;
    std::set<std::string> plainText;

    // Room for the cache of a wallet of a few thousand outputs: growing copies what was written so far.
    CacheJsonStream() { m_out.text.reserve(std::size_t(1) << 22); }

    bool good() const { return m_good; }
    void set_fail() { m_good = false; }
    void clear_fail() { m_good = true; }
    bool varint_bug_backward_compatibility_enabled() const { return false; }

    // True when the stream holds the whole document the tree form would give.
    bool streamed() const { return m_good && !m_unusable && m_rootDone && !m_tree; }
    monero_wallet::StreamedCache& written() { return m_out; }

    void tag(const char* name) {
        if (m_tree) {
            if (m_treeDepth > 0)
                return m_tree->tag(name);
            finishTree();
        }
        if (!ordinary())
            return;
        flushNumber();
        if (m_frames.size() == 1 && m_skipDepth == 0) {
            m_member = name;
            m_skipping = skipped.count(m_member) != 0;
            m_plain = plainText.count(m_member) != 0;
            if (m_skipping)
                return;
        }
        if (m_skipping)
            return;
        if (m_frames.empty() || !m_frames.back().isObject)
            return unusable();
        Frame& frame = m_frames.back();
        if (frame.keyPending)
            writeNull(frame);
        frame.key = name;
        frame.keyPending = true;
        if (m_frames.size() == 1 && monero_wallet::reshapedMembers().count(m_member) != 0)
            startTree(name);
    }
    void begin_object() { open(true); }
    void end_object() { close(false); }
    void begin_variant() { begin_object(); }
    void end_variant() { end_object(); }
    void write_variant_tag(const char* name) { tag(name); }

    void begin_array(std::size_t = 0) { open(false); }
    void delimit_array() {
        if (m_tree)
            return m_tree->delimit_array();
        if (ordinary())
            flushNumber();
    }
    void end_array() { close(true); }

    template <class T> void serialize_int(T v) {
        if (m_tree)
            return m_tree->serialize_int(v);
        if (!ordinary())
            return;
        flushNumber();
        if (beginValue())
            appendNumber(+v);
    }
    template <class T> void serialize_varint(T& v) {
        if (m_tree)
            return m_tree->serialize_varint(v);
        if (!ordinary())
            return;
        flushNumber();
        // A text is its length followed at once by its bytes: the number waits to see which it is.
        if (!beginValue())
            return;
        using Promoted = decltype(+v);
        if constexpr (std::is_integral_v<Promoted>) {
            m_number = static_cast<std::uint64_t>(+v);
            m_numberIsUnsigned = std::is_unsigned_v<Promoted>;
            m_numberIsSigned = !m_numberIsUnsigned;
            m_numberPending = true;
        } else {
            appendNumber(+v);
        }
    }
    void begin_string(const char* delimiter = "\"") {
        if (m_tree)
            return m_tree->begin_string(delimiter);
        if (!ordinary())
            return;
        flushNumber();
        if (beginValue()) {
            m_out.text += '"';
            m_stringOpen = true;
        }
    }
    void end_string(const char* delimiter = "\"") {
        if (m_tree)
            return m_tree->end_string(delimiter);
        if (m_stringOpen)
            m_out.text += '"';
        m_stringOpen = false;
    }
    void serialize_blob(void* buf, std::size_t len, const char* delimiter = "\"") {
        if (m_tree)
            return m_tree->serialize_blob(buf, len, delimiter);
        if (m_skipping)
            return;
        const auto* bytes = static_cast<const unsigned char*>(buf);
        if (m_numberPending && m_numberIsUnsigned) {
            m_numberPending = false;
            if (m_plain) {
                monero_wallet::appendJsonString(m_out.text, reinterpret_cast<const char*>(bytes), len);
            } else {
                m_out.text += '"';
                appendDecimal(m_number, false);
                appendHex(bytes, len);
                m_out.text += '"';
            }
            return;
        }
        flushNumber();
        if (delimiter != nullptr && *delimiter == '\0' && m_stringOpen)
            return appendHex(bytes, len);
        if (!ordinary())
            return;
        if (beginValue()) {
            m_out.text += '"';
            appendHex(bytes, len);
            m_out.text += '"';
        }
    }

    // The top-level member being written, for the error that names it.
    const std::string& member() const { return m_member; }

private:
    struct Member {
        std::string key;
        std::size_t start = 0;
        std::size_t end = 0;
    };
    struct Frame {
        bool isObject = false;
        bool isRoot = false;
        bool keyPending = false;
        bool dirty = false;
        std::size_t start = 0;
        std::size_t count = 0;
        std::size_t last = 0;
        std::string key;
        std::vector<Member> members;
    };

    void unusable() {
        m_unusable = true;
        set_fail();
    }
    // Inside an open string only its bytes and its end are expected.
    bool ordinary() {
        if (m_stringOpen)
            unusable();
        return !m_stringOpen;
    }

    void startTree(const char* name) {
        m_tree = std::make_unique<CacheJsonArchive<true>>();
        m_tree->plainText = plainText;
        m_tree->begin_object();
        m_tree->tag(name);
        m_treeDepth = 0;
    }
    void finishTree() {
        std::unique_ptr<CacheJsonArchive<true>> tree = std::move(m_tree);
        tree->end_object();
        Frame& root = m_frames.back();
        root.keyPending = false;
        if (!tree->good())
            return unusable();
        Json& value = tree->root();
        m_out.trees.emplace_back(root.key, value.contains(root.key) ? std::move(value[root.key]) : Json());
    }

    void open(bool isObject) {
        if (m_tree) {
            ++m_treeDepth;
            return isObject ? m_tree->begin_object() : m_tree->begin_array();
        }
        if (!ordinary())
            return;
        flushNumber();
        if (m_skipping) {
            ++m_skipDepth;
            return;
        }
        if (m_frames.empty()) {
            // One top-level object, once.
            if (m_rootDone || !isObject)
                return unusable();
            push(true, true);
            return;
        }
        if (!beginValue())
            return;
        push(isObject, false);
        m_out.text += isObject ? '{' : '[';
    }
    void close(bool isArray) {
        if (m_tree) {
            if (m_treeDepth > 0) {
                --m_treeDepth;
                return isArray ? m_tree->end_array() : m_tree->end_object();
            }
            finishTree();
        }
        if (!ordinary())
            return;
        flushNumber();
        if (m_skipDepth > 0) {
            --m_skipDepth;
            return;
        }
        if (m_frames.empty())
            return unusable();
        Frame& frame = m_frames.back();
        if (frame.isObject && frame.keyPending)
            writeNull(frame);
        if (frame.isObject && !frame.members.empty())
            frame.members[frame.last].end = m_out.text.size();
        if (frame.isRoot) {
            for (Member& member : frame.members)
                m_out.members.push_back({std::move(member.key), member.start, member.end});
            m_rootDone = true;
        } else if (frame.dirty) {
            rewrite(frame);
        } else {
            m_out.text += frame.isObject ? '}' : ']';
        }
        m_frames.pop_back();
    }

    void push(bool isObject, bool isRoot) {
        Frame frame;
        frame.isObject = isObject;
        frame.isRoot = isRoot;
        frame.start = m_out.text.size();
        m_frames.push_back(std::move(frame));
    }

    // Starts a value in the innermost frame, writing its separator or its key; false when there is no
    // place for it (skipped, or a place the tree form would refuse).
    bool beginValue() {
        if (m_skipping)
            return false;
        if (m_frames.empty()) {
            unusable();
            return false;
        }
        Frame& frame = m_frames.back();
        if (!frame.isObject) {
            if (frame.count++ != 0)
                m_out.text += ',';
            return true;
        }
        if (!frame.keyPending) {
            unusable();
            return false;
        }
        frame.keyPending = false;
        startMember(frame);
        return true;
    }
    void startMember(Frame& frame) {
        std::string& out = m_out.text;
        if (!frame.members.empty())
            frame.members[frame.last].end = out.size();
        std::size_t found = frame.members.size();
        for (std::size_t i = 0; i < frame.members.size(); ++i)
            if (frame.members[i].key == frame.key) {
                found = i;
                break;
            }
        if (!frame.isRoot) {
            if (frame.count++ != 0)
                out += ',';
            monero_wallet::appendJsonString(out, frame.key.data(), frame.key.size());
            out += ':';
        }
        if (found == frame.members.size()) {
            frame.members.push_back({frame.key, out.size(), out.size()});
        } else {
            frame.dirty = true;
            frame.members[found].start = out.size();
        }
        frame.last = found;
    }
    // A member closed without a value of its own is null.
    void writeNull(Frame& frame) {
        frame.keyPending = false;
        startMember(frame);
        m_out.text += "null";
    }
    // An object that repeated a key: each member once, in its first place, with its last value.
    void rewrite(const Frame& frame) {
        std::string& out = m_out.text;
        std::string object;
        object.reserve(out.size() - frame.start);
        object += '{';
        for (std::size_t i = 0; i < frame.members.size(); ++i) {
            const Member& member = frame.members[i];
            if (i != 0)
                object += ',';
            monero_wallet::appendJsonString(object, member.key.data(), member.key.size());
            object += ':';
            object.append(out, member.start, member.end - member.start);
        }
        object += '}';
        out.resize(frame.start);
        out += object;
    }

    void flushNumber() {
        if (!m_numberPending)
            return;
        m_numberPending = false;
        appendDecimal(m_number, m_numberIsSigned);
    }
    template <class T> void appendNumber(T v) {
        if constexpr (std::is_integral_v<T>)
            appendDecimal(static_cast<std::uint64_t>(v), std::is_signed_v<T>);
        else
            m_out.text += monero_wallet::dumpJson(Json(v));
    }
    void appendDecimal(std::uint64_t bits, bool isSigned) {
        char digits[24];
        const auto result = isSigned ? std::to_chars(digits, digits + sizeof digits, std::int64_t(bits))
                                     : std::to_chars(digits, digits + sizeof digits, bits);
        m_out.text.append(digits, result.ptr);
    }
    void appendHex(const unsigned char* bytes, std::size_t len) {
        static const char digits[] = "0123456789abcdef";
        std::string& out = m_out.text;
        const std::size_t at = out.size();
        out.resize(at + 2 * len);
        char* to = out.data() + at;
        for (std::size_t i = 0; i < len; ++i) {
            *to++ = digits[bytes[i] >> 4];
            *to++ = digits[bytes[i] & 0xf];
        }
    }

    monero_wallet::StreamedCache m_out;
    std::vector<Frame> m_frames;
    std::unique_ptr<CacheJsonArchive<true>> m_tree;
    int m_treeDepth = 0;
    std::string m_member;
    bool m_good = true;
    bool m_unusable = false;
    bool m_rootDone = false;
    bool m_skipping = false;
    bool m_plain = false;
    int m_skipDepth = 0;
    bool m_stringOpen = false;
    bool m_numberPending = false;
    bool m_numberIsUnsigned = false;
    bool m_numberIsSigned = false;
    std::uint64_t m_number = 0;
};

template <class T> struct variant_serialization_traits<CacheJsonStream<true>, T> {
    static const char* get_tag() { return variant_serialization_traits<json_archive<true>, T>::get_tag(); }
};

namespace monero_wallet {

inline void configure(std::set<std::string>& skipped, std::set<std::string>& plainText) {
    skipped = {"m_tx_keys", "m_additional_tx_keys", "m_ring_history_saved", "m_rpc_client_secret_key"};
    plainText = {"m_subaddress_labels", "m_attributes", "m_account_tags"};
}

// The wallet cache's members as one JSON document built as a tree, or a one-member error document; both
// are valid JSON.
template <class Cache> std::string writeCacheJsonTree(Cache& cache) {
    try {
        CacheJsonArchive<true> ar;
        configure(ar.skipped, ar.plainText);
        if (!::do_serialize(ar, cache) || !ar.good())
            return cacheErrorDocument(ar.member());
        return dumpJson(cacheDocument(ar.root()));
    } catch (const std::exception& e) {
        return dumpJson(
            nlohmann::ordered_json{{"error", std::string("Failed to serialize wallet cache: ") + e.what()}});
    }
}

// The same document written as the library walks the cache; nothing when only the tree form can write it.
template <class Cache> std::optional<std::string> streamCacheJson(Cache& cache) {
    try {
        CacheJsonStream<true> ar;
        configure(ar.skipped, ar.plainText);
        if (!::do_serialize(ar, cache) || !ar.streamed())
            return std::nullopt;
        return streamedCacheDocument(ar.written());
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The wallet cache's members as one JSON document, or a one-member error document; both are valid JSON.
template <class Cache> std::string writeCacheJson(Cache& cache) {
    if (std::optional<std::string> streamed = streamCacheJson(cache))
        return std::move(*streamed);
    return writeCacheJsonTree(cache);
}

} // namespace monero_wallet
