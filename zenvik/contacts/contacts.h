#pragma once
// The address book: contacts with a unique name, notes and Zcash addresses, each address stored once per
// receiver it carries so that any receiver finds its contact; and its exchange as vCard 4.0 text.

#include "bridge_records.h"
#include "db/sqlite.h"
#include "zcash_trees/network.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zenvik::contacts {

using Contact = wire::Contact;
using ContactMatch = wire::ContactMatch;

// Pool numbers of the receiver rows.
inline constexpr std::uint8_t kReceiverTransparent = 0;
inline constexpr std::uint8_t kReceiverSapling = 1;
inline constexpr std::uint8_t kReceiverOrchard = 2;

// Any Zcash address encoding (transparent, Sprout, Sapling, unified, TEX) of any network.
bool is_valid_zcash_address(std::string_view text);
// The receivers of a unified address of the network, each encoded on its own; any other address as given,
// with the first pool it can receive in.
std::vector<std::pair<std::string, std::uint8_t>>
expand_address_to_receivers_with_pool(std::string_view text, const zcash_trees::Network& network);

// Create and update check every address before writing and write in one transaction: a bad address leaves
// the address book as it was.
Contact create_contact(db::Connection& c, const zcash_trees::Network& network, const std::string& name,
                       const std::vector<std::string>& addresses, const std::string& notes);
void update_contact(db::Connection& c, const zcash_trees::Network& network, std::uint32_t id,
                    const std::optional<std::string>& name,
                    const std::optional<std::vector<std::string>>& addresses,
                    const std::optional<std::string>& notes);
void delete_contacts(db::Connection& c, const std::vector<std::uint32_t>& ids);
// In name order, each contact's addresses in their order, each once.
std::vector<Contact> list_contacts(db::Connection& c);
std::vector<ContactMatch> find_contacts_for_address(db::Connection& c, const zcash_trees::Network& network,
                                                    std::string_view address);

std::string export_contacts_vcard(db::Connection& c);
// One entry per card taken in; cards that do not parse, or have no name or no address, are skipped.
std::vector<Contact> import_contacts_vcard(db::Connection& c, const zcash_trees::Network& network,
                                           std::string_view text);

} // namespace zenvik::contacts
