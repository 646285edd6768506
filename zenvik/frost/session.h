#pragma once
// A key generation's stored set-up: its parameters under the funding account (property "dkg_account"), the
// participants' mailbox addresses, and the wiping of all FROST state. Each function works on the
// connection lent to it, inside the caller's transaction if one is open.

#include "db/sqlite.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zenvik::frost {

struct DKGParams {
    std::uint8_t id = 0;
    std::uint8_t n = 0;
    std::uint8_t t = 0;
    std::uint32_t birth_height = 0;
};

// The value of "dkg_account"; db::NoRows when no key generation is set up.
std::uint32_t get_funding_account(db::Connection& c);
// "Fetch dkg_params" over the database's error.
DKGParams get_dkg_params(db::Connection& c, std::uint32_t account);
bool has_dkg_params(db::Connection& c);

// Ten thousand blocks below the tip, plus one: 1 for every tip up to 10 000.
std::uint32_t dkg_birth_height(std::uint32_t tip);

// Refuses an index outside 1..n or a threshold outside 2..n ("Invalid DKG parameters") before writing; the
// parameters row and "dkg_account" are written together or not at all.
void set_dkg_params(db::Connection& c, const std::string& name, std::uint8_t id, std::uint8_t n,
                    std::uint8_t t, std::uint32_t funding_account, std::uint32_t birth_height);

// A peer's mailbox address, replacing an earlier one; the own index changes nothing.
void set_dkg_address(db::Connection& c, std::uint8_t index, const std::string& address);

// n texts, position i − 1 the address of participant i or empty; a stored index of 0 or above n is ignored.
std::vector<std::string> get_addresses(db::Connection& c, std::uint32_t account, std::uint8_t n);
std::vector<std::string> get_dkg_addresses(db::Connection& c);
bool has_dkg_addresses(db::Connection& c);

// Removes the key generation's rows and properties, then all FROST state.
void cancel_dkg(db::Connection& c, std::uint32_t account);
// Removes every signing row, the "frost_" and "dkg_" properties and the internal "frost-" accounts.
void delete_frost_state(db::Connection& c);

} // namespace zenvik::frost
