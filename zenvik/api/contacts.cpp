// The address book operations of the bridge: each takes one pooled connection for its whole run.

#include "contacts/contacts.h"
#include "bridge_ops.h"
#include "coin/coin.h"

namespace zenvik::api::contacts {

namespace book = zenvik::contacts;
using zenvik::coin::get_connection;
using zenvik::coin::network;

Contact create_contact(std::string name, std::vector<std::string> addresses, std::string notes, Coin c) {
    auto conn = get_connection(c);
    return book::create_contact(*conn, network(c), name, addresses, notes);
}

void delete_contacts(std::vector<std::uint32_t> ids, Coin c) {
    auto conn = get_connection(c);
    book::delete_contacts(*conn, ids);
}

std::string export_contacts_vcard(Coin c) {
    auto conn = get_connection(c);
    return book::export_contacts_vcard(*conn);
}

std::vector<ContactMatch> find_contacts_for_address(std::string address, Coin c) {
    auto conn = get_connection(c);
    return book::find_contacts_for_address(*conn, network(c), address);
}

std::vector<Contact> import_contacts_vcard(std::string vcard, Coin c) {
    auto conn = get_connection(c);
    return book::import_contacts_vcard(*conn, network(c), vcard);
}

std::vector<Contact> list_contacts(Coin c) {
    auto conn = get_connection(c);
    return book::list_contacts(*conn);
}

void update_contact(std::uint32_t id, std::optional<std::string> name,
                    std::optional<std::vector<std::string>> addresses, std::optional<std::string> notes,
                    Coin c) {
    auto conn = get_connection(c);
    book::update_contact(*conn, network(c), id, name, addresses, notes);
}

} // namespace zenvik::api::contacts
