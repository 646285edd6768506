#include "contacts/contacts.h"

#include "bridge/dispatch.h"
#include "contacts/vcard.h"
#include "init/log.h"
#include "key/key.h"

#include "zcash_protocol/address.h"
#include "zcash_protocol/unified.h"

#include <algorithm>
#include <map>

namespace zenvik::contacts {

namespace {

using zcash_protocol::NetworkType;
using Receivers = std::vector<std::pair<std::string, std::uint8_t>>;

constexpr NetworkType kNetworkTypes[] = {NetworkType::Main, NetworkType::Test, NetworkType::Regtest};
constexpr std::string_view kLogTarget = "zenvik::contacts";
constexpr std::string_view kAddressHeading = "Zcash addresses:";
constexpr std::string_view kAddressScheme = "zcash:";

template <class F> bool decodes(F&& f) {
    try {
        f();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

std::string trim(std::string_view s) {
    const auto first = s.find_first_not_of(" \t\r\n\f\v");
    if (first == std::string_view::npos)
        return {};
    const auto last = s.find_last_not_of(" \t\r\n\f\v");
    return std::string(s.substr(first, last - first + 1));
}

// The receivers of a unified text that decodes for some network; nothing when the text is not unified.
std::optional<Receivers> expand_unified(std::string_view text, const zcash_trees::Network& network) {
    std::optional<NetworkType> found;
    zcash_protocol::UnifiedItems items;
    for (const auto nt : kNetworkTypes) {
        try {
            items = zcash_protocol::decode_unified_items(
                text, zcash_protocol::network_constants(nt).hrp_unified_address);
            found = nt;
            break;
        } catch (const std::exception&) {
        }
    }
    if (!found)
        return std::nullopt;
    const auto nt = network.network_type();
    if (*found != nt)
        throw bridge::EngineError("Invalid network for address");
    const bool any_known =
        std::any_of(items.items.begin(), items.items.end(), [](const auto& i) { return i.typecode <= 3; });
    if (!any_known)
        throw bridge::EngineError("Address has no recognizable receivers");
    zcash_protocol::UnifiedAddress ua;
    try {
        ua = zcash_protocol::UnifiedAddress::decode(text, nt);
    } catch (const zcash_protocol::AddressError& e) {
        throw bridge::EngineError(std::string("Invalid unified address: ") + e.what());
    }
    Receivers out;
    if (ua.orchard) {
        zcash_protocol::UnifiedAddress only;
        only.orchard = ua.orchard;
        out.emplace_back(only.encode(nt), kReceiverOrchard);
    }
    if (ua.sapling)
        out.emplace_back(zcash_protocol::encode_sapling_address(*ua.sapling, nt), kReceiverSapling);
    if (ua.transparent)
        out.emplace_back(zcash_protocol::encode_transparent_address(*ua.transparent, nt),
                         kReceiverTransparent);
    if (out.empty())
        throw bridge::EngineError("Address has no recognizable receivers");
    return out;
}

bool is_transparent_of_any_network(std::string_view text) {
    for (const auto nt : kNetworkTypes)
        if (decodes([&] { zcash_protocol::decode_transparent_address(text, nt); }) ||
            decodes([&] { zcash_protocol::decode_tex_address(text, nt); }))
            return true;
    return false;
}

bool is_sapling_of_any_network(std::string_view text) {
    for (const auto nt : kNetworkTypes)
        if (decodes([&] { zcash_protocol::decode_sapling_address(text, nt); }))
            return true;
    return false;
}

bool is_sprout_of_any_network(std::string_view text) {
    for (const auto nt : kNetworkTypes)
        if (decodes([&] { zcash_protocol::decode_sprout_address(text, nt); }))
            return true;
    return false;
}

// Every address expanded before anything is written.
std::vector<Receivers> expand_all(const std::vector<std::string>& addresses,
                                  const zcash_trees::Network& network) {
    std::vector<Receivers> out;
    out.reserve(addresses.size());
    for (const auto& a : addresses)
        out.push_back(expand_address_to_receivers_with_pool(a, network));
    return out;
}

void insert_addresses(db::Connection& c, std::uint32_t id, const std::vector<std::string>& addresses,
                      const std::vector<Receivers>& expanded) {
    auto insert = c.prepare("INSERT INTO contact_addresses(contact_id, address, receiver, pool, ordinal) "
                            "VALUES (?1, ?2, ?3, ?4, ?5)");
    for (std::size_t ordinal = 0; ordinal < addresses.size(); ++ordinal) {
        for (const auto& [receiver, pool] : expanded[ordinal]) {
            insert.bind_all(id, addresses[ordinal], receiver, int(pool), std::int64_t(ordinal)).run();
            insert.reset();
        }
    }
}

// A contact's distinct addresses in their order.
std::vector<std::string> stored_addresses(db::Connection& c, std::uint32_t id) {
    auto s = c.prepare("SELECT address, MIN(ordinal) AS o FROM contact_addresses WHERE contact_id = ?1 "
                       "GROUP BY address ORDER BY o, address");
    s.bind(1, id);
    std::vector<std::string> out;
    while (s.step())
        out.push_back(s.text(0));
    return out;
}

Contact insert_contact(db::Connection& c, const std::string& name, const std::vector<std::string>& addresses,
                       const std::vector<Receivers>& expanded, const std::string& notes) {
    c.prepare("INSERT INTO contacts(name, notes) VALUES (?1, ?2)").bind_all(name, notes).run();
    auto q = c.prepare("SELECT id_contact FROM contacts WHERE name = ?1");
    q.bind(1, name);
    if (!q.step())
        throw db::NoRows();
    const auto id = q.u32(0);
    insert_addresses(c, id, addresses, expanded);
    return Contact{id, name, addresses, notes};
}

void write_update(db::Connection& c, std::uint32_t id, const std::optional<std::string>& name,
                  const std::optional<std::vector<std::string>>& addresses,
                  const std::optional<std::vector<Receivers>>& expanded,
                  const std::optional<std::string>& notes) {
    if (name)
        c.prepare("UPDATE contacts SET name = ?2 WHERE id_contact = ?1").bind_all(id, *name).run();
    if (notes)
        c.prepare("UPDATE contacts SET notes = ?2 WHERE id_contact = ?1").bind_all(id, *notes).run();
    if (addresses) {
        c.prepare("DELETE FROM contact_addresses WHERE contact_id = ?1").bind(1, id).run();
        insert_addresses(c, id, *addresses, *expanded);
    }
}

struct ImportedCard {
    std::string name;
    std::vector<std::string> addresses;
    std::string notes;
};

std::optional<ImportedCard> read_card(const vcard::Card& card) {
    ImportedCard out;
    out.name = card.first("FN").value_or("");
    if (out.name.empty())
        return std::nullopt;
    const std::string note = card.first("NOTE").value_or("");
    std::vector<std::string> note_lines;
    std::size_t pos = 0;
    while (pos <= note.size()) {
        auto end = note.find('\n', pos);
        if (end == std::string::npos)
            end = note.size();
        std::string line = note.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        pos = end + 1;
        const std::string t = trim(line);
        if (t.empty())
            continue;
        if (t.starts_with(kAddressScheme) && is_valid_zcash_address(t.substr(kAddressScheme.size())))
            out.addresses.push_back(t.substr(kAddressScheme.size()));
        else if (is_valid_zcash_address(t))
            out.addresses.push_back(t);
        else
            note_lines.push_back(line);
    }
    for (std::size_t i = 0; i < note_lines.size(); ++i)
        out.notes += (i ? "\n" : "") + note_lines[i];
    for (const auto& p : card.properties)
        if (p.name == "X-ZCASH-ADDRESS" && p.is_text &&
            std::find(out.addresses.begin(), out.addresses.end(), p.value) == out.addresses.end())
            out.addresses.push_back(p.value);
    if (out.addresses.empty())
        return std::nullopt;
    return out;
}

} // namespace

bool is_valid_zcash_address(std::string_view text) {
    return key::is_valid_address(text);
}

Receivers expand_address_to_receivers_with_pool(std::string_view text, const zcash_trees::Network& network) {
    if (auto unified = expand_unified(text, network))
        return *unified;
    if (is_transparent_of_any_network(text))
        return {{std::string(text), kReceiverTransparent}};
    if (is_sapling_of_any_network(text))
        return {{std::string(text), kReceiverSapling}};
    if (is_sprout_of_any_network(text))
        throw bridge::EngineError("Unrecognized address pool");
    throw bridge::EngineError("Not a valid Zcash address");
}

Contact create_contact(db::Connection& c, const zcash_trees::Network& network, const std::string& name,
                       const std::vector<std::string>& addresses, const std::string& notes) {
    const auto expanded = expand_all(addresses, network);
    return db::in_transaction(c, [&] { return insert_contact(c, name, addresses, expanded, notes); });
}

void update_contact(db::Connection& c, const zcash_trees::Network& network, std::uint32_t id,
                    const std::optional<std::string>& name,
                    const std::optional<std::vector<std::string>>& addresses,
                    const std::optional<std::string>& notes) {
    std::optional<std::vector<Receivers>> expanded;
    if (addresses)
        expanded = expand_all(*addresses, network);
    db::in_transaction(c, [&] { write_update(c, id, name, addresses, expanded, notes); });
}

void delete_contacts(db::Connection& c, const std::vector<std::uint32_t>& ids) {
    auto s = c.prepare("DELETE FROM contacts WHERE id_contact = ?1");
    for (const auto id : ids) {
        s.bind(1, id).run();
        s.reset();
    }
}

std::vector<Contact> list_contacts(db::Connection& c) {
    auto s = c.prepare("SELECT id_contact, name, notes, address, ordinal FROM contacts "
                       "LEFT JOIN contact_addresses ON contact_addresses.contact_id = contacts.id_contact "
                       "ORDER BY name, ordinal");
    std::vector<Contact> out;
    while (s.step()) {
        const auto id = s.u32(0);
        if (out.empty() || out.back().id != id)
            out.push_back(Contact{id, s.text(1), {}, s.text(2)});
        if (s.is_null(3))
            continue;
        auto address = s.text(3);
        auto& list = out.back().addresses;
        if (std::find(list.begin(), list.end(), address) == list.end())
            list.push_back(std::move(address));
    }
    return out;
}

std::vector<ContactMatch> find_contacts_for_address(db::Connection& c, const zcash_trees::Network& network,
                                                    std::string_view address) {
    const auto receivers = expand_address_to_receivers_with_pool(address, network);
    auto s = c.prepare("SELECT DISTINCT id_contact, name, notes, address FROM contacts "
                       "JOIN contact_addresses ON contact_addresses.contact_id = contacts.id_contact "
                       "WHERE receiver = ?1 AND pool = ?2 ORDER BY id_contact, address");
    std::vector<ContactMatch> out;
    for (const auto& [receiver, pool] : receivers) {
        s.bind_all(receiver, int(pool));
        while (s.step()) {
            const auto id = s.u32(0);
            auto matched = s.text(3);
            const bool seen = std::any_of(out.begin(), out.end(), [&](const ContactMatch& m) {
                return m.contact.id == id && m.address == matched;
            });
            if (seen)
                continue;
            out.push_back(ContactMatch{Contact{id, s.text(1), stored_addresses(c, id), s.text(2)}, matched});
        }
        s.reset();
    }
    return out;
}

std::string export_contacts_vcard(db::Connection& c) {
    std::string out;
    for (const auto& contact : list_contacts(c)) {
        std::string note = contact.notes;
        if (!contact.addresses.empty()) {
            std::string part(kAddressHeading);
            for (const auto& a : contact.addresses)
                part += "\n" + std::string(kAddressScheme) + a;
            note += (note.empty() ? "" : "\n\n") + part;
        }
        out += vcard::write_card(contact.name, note.empty() ? std::nullopt : std::optional(note));
        out += "\n";
    }
    return out;
}

std::vector<Contact> import_contacts_vcard(db::Connection& c, const zcash_trees::Network& network,
                                           std::string_view text) {
    constexpr std::string_view kEnd = "END:VCARD";
    std::vector<std::string> pieces;
    for (std::size_t pos = 0;;) {
        const auto end = text.find(kEnd, pos);
        pieces.push_back(
            trim(text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos)));
        if (end == std::string_view::npos)
            break;
        pos = end + kEnd.size();
    }
    std::vector<Contact> out;
    for (const auto& piece : pieces) {
        if (piece.empty())
            continue;
        std::optional<ImportedCard> card;
        try {
            card = read_card(vcard::parse_card(piece + "\n" + std::string(kEnd)));
        } catch (const vcard::ParseError& e) {
            log::emit(log::Level::info, kLogTarget, std::string("Skipping unparseable vCard: ") + e.what());
            continue;
        }
        if (!card)
            continue;
        auto existing = c.prepare("SELECT id_contact FROM contacts WHERE name = ?1");
        existing.bind(1, card->name);
        if (existing.step()) {
            const auto id = existing.u32(0);
            log::emit(log::Level::info, kLogTarget,
                      "Updating existing contact '" + card->name + "' from vCard import");
            auto merged = stored_addresses(c, id);
            for (const auto& a : card->addresses)
                if (std::find(merged.begin(), merged.end(), a) == merged.end())
                    merged.push_back(a);
            update_contact(c, network, id, card->name, merged, card->notes);
            out.push_back(Contact{id, card->name, card->addresses, card->notes});
        } else {
            out.push_back(create_contact(c, network, card->name, card->addresses, card->notes));
        }
    }
    return out;
}

} // namespace zenvik::contacts
