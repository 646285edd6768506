// The wallet cache as JSON: the document's member order and the forms of its plain-text members.

#include "cache_json_writer.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace monero_wallet {

namespace {
using Json = nlohmann::ordered_json;

// The application keeps its seeds and the seed passphrase among the attributes: they never leave.
bool secretAttribute(const std::string& key) {
    return key == "qovawallet.seed" || key == "qovawallet.seed.bip39" || key == "qovawallet.passphrase";
}

bool isPair(const Json& value) {
    return value.is_array() && value.size() == 2;
}

Json attributes(const Json& pairs) {
    Json object = Json::object();
    if (!pairs.is_array())
        return object;
    for (const Json& pair : pairs)
        if (isPair(pair) && pair[0].is_string() && !secretAttribute(pair[0].get<std::string>()))
            object[pair[0].get<std::string>()] = pair[1];
    return object;
}

Json accountTags(const Json& written) {
    Json tags = Json::object();
    Json accounts = Json::array();
    if (isPair(written)) {
        // The library keeps the tags in an ordered map: they arrive in ascending byte order already.
        if (written[0].is_array())
            for (const Json& pair : written[0])
                if (isPair(pair) && pair[0].is_string())
                    tags[pair[0].get<std::string>()] = pair[1];
        if (written[1].is_array())
            accounts = written[1];
    }
    return Json{{"tags_map", std::move(tags)}, {"account_list", std::move(accounts)}};
}
// The document's members in their order, each with the member of the library's cache it is written from.
constexpr std::array<std::pair<std::string_view, std::string_view>, 23> kMembers{{
    {"magic", "magic"},
    {"m_blockchain", "m_blockchain"},
    {"m_transfers", "m_transfers"},
    {"m_account_public_address", "m_account_public_address"},
    {"m_key_images", "m_key_images"},
    {"m_unconfirmed_txs", "m_unconfirmed_txs"},
    {"m_payments", "m_payments"},
    {"m_confirmed_txs", "m_confirmed_txs"},
    {"m_tx_notes", "m_tx_notes"},
    {"m_unconfirmed_payments", "m_unconfirmed_payments"},
    {"m_pub_keys", "m_pub_keys"},
    {"m_address_book", "m_address_book"},
    {"m_scanned_pool_txs_0", "m_scanned_pool_txs[0]"},
    {"m_scanned_pool_txs_1", "m_scanned_pool_txs[1]"},
    {"m_subaddresses", "m_subaddresses"},
    {"m_subaddress_labels", "m_subaddress_labels"},
    {"m_attributes", "m_attributes"},
    {"m_account_tags", "m_account_tags"},
    {"m_last_block_reward", "m_last_block_reward"},
    {"m_tx_device", "m_tx_device"},
    {"m_device_last_key_image_sync", "m_device_last_key_image_sync"},
    {"m_cold_key_images", "m_cold_key_images"},
    {"m_background_sync_data", "m_background_sync_data"},
}};

// The members the document gives a form of its own; every other member is written as the cache holds it.
Json reshaped(std::string_view key, Json value) {
    if (key == "m_attributes")
        return attributes(value);
    if (key == "m_account_tags")
        return accountTags(value);
    return value;
}

bool needsEscape(unsigned char c) {
    return c < 0x20 || c > 0x7e || c == '"' || c == '\\';
}
} // namespace

std::string dumpJson(const Json& document) {
    return document.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string cacheErrorDocument(const std::string& member) {
    if (member.empty())
        return dumpJson(Json{{"error", "Failed to finalize JSON serialization"}});
    if (member == "magic" || member == "version")
        return dumpJson(Json{{"error", "Failed to serialize " + member + " field"}});
    return dumpJson(Json{{"error", "Failed to serialize " + member}});
}

void appendJsonString(std::string& out, const char* text, std::size_t size) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    for (std::size_t i = 0; i < size; ++i)
        if (needsEscape(bytes[i])) {
            // Escapes, and bytes that may not be UTF-8, exactly as the document's own writer treats them.
            out += dumpJson(Json(std::string(text, size)));
            return;
        }
    out += '"';
    out.append(text, size);
    out += '"';
}

Json cacheDocument(Json& written) {
    Json document = Json::object();
    // Room for every member and "version" at once: a member moved in is never copied by a growing object.
    document.get_ref<Json::object_t&>().reserve(kMembers.size() + 1);
    for (const auto& [key, source] : kMembers) {
        const std::string name(source);
        Json value = written.is_object() && written.contains(name) ? std::move(written[name]) : Json(nullptr);
        document[std::string(key)] = reshaped(key, std::move(value));
        // The document's own format version; the library's cache version does not describe it.
        if (key == "magic")
            document["version"] = 2;
    }
    return document;
}

std::string streamedCacheDocument(StreamedCache& written) {
    std::string out;
    out.reserve(written.text.size() + 1024);
    out += '{';
    bool first = true;
    const auto appendKey = [&](std::string_view key) {
        if (!first)
            out += ',';
        first = false;
        appendJsonString(out, key.data(), key.size());
        out += ':';
    };
    for (const auto& [key, source] : kMembers) {
        appendKey(key);
        // A member written twice holds its last value, as in the tree form.
        const auto tree = std::find_if(written.trees.rbegin(), written.trees.rend(),
                                       [&](const auto& member) { return member.first == source; });
        const auto text = std::find_if(written.members.rbegin(), written.members.rend(),
                                       [&](const StreamedMember& member) { return member.key == source; });
        if (reshapedMembers().count(std::string(source)) != 0)
            out += dumpJson(reshaped(key, tree != written.trees.rend() ? std::move(tree->second) : Json()));
        else if (text != written.members.rend())
            out.append(written.text, text->start, text->end - text->start);
        else
            out += "null";
        if (key == "magic") {
            appendKey("version");
            out += '2';
        }
    }
    out += '}';
    return out;
}

} // namespace monero_wallet
