#include "frost/session.h"

#include "bridge/error_chain.h"
#include "db/keys.h"
#include "init/log.h"

#include <charconv>

namespace zenvik::frost {

namespace {

using bridge::EngineError;

} // namespace

std::uint32_t get_funding_account(db::Connection& c) {
    auto s = c.prepare("SELECT value FROM props WHERE key = 'dkg_account'");
    if (!s.step())
        throw db::NoRows();
    const std::string text = s.text(0);
    std::uint32_t account = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), account);
    // The engine writes only numbers here: anything else is a damaged database, not a user error.
    if (ec != std::errc() || end != text.data() + text.size() || text.empty())
        throw std::logic_error("dkg_account is not an account number: " + text);
    return account;
}

DKGParams get_dkg_params(db::Connection& c, std::uint32_t account) {
    try {
        auto s = c.prepare("SELECT id, n, t, birth_height FROM dkg_params WHERE account = ?");
        s.bind(1, account);
        if (!s.step())
            throw db::NoRows();
        return {s.u8(0), s.u8(1), s.u8(2), s.u32(3)};
    } catch (const EngineError& e) {
        throw bridge::ChainedError("Fetch dkg_params", e);
    }
}

bool has_dkg_params(db::Connection& c) {
    return c.prepare("SELECT value FROM props WHERE key = 'dkg_account'").step();
}

std::uint32_t dkg_birth_height(std::uint32_t tip) {
    return (tip >= 10'000 ? tip - 10'000 : 0) + 1;
}

void set_dkg_params(db::Connection& c, const std::string& name, std::uint8_t id, std::uint8_t n,
                    std::uint8_t t, std::uint32_t funding_account, std::uint32_t birth_height) {
    if (id < 1 || id > n || t < 2 || t > n)
        throw EngineError("Invalid DKG parameters");
    log::emit(log::Level::info, "zenvik::frost", "birth_height " + std::to_string(birth_height));
    db::in_transaction(c, [&] {
        c.prepare("INSERT INTO dkg_params(account, id, n, t, seed, birth_height, name) VALUES (?, ?, ?, ?, "
                  "'', ?, ?)")
            .bind_all(funding_account, int(id), int(n), int(t), birth_height, name)
            .run();
        c.prepare("INSERT INTO props(key, value) VALUES ('dkg_account', ?1)")
            .bind(1, std::to_string(funding_account))
            .run();
    });
}

void set_dkg_address(db::Connection& c, std::uint8_t index, const std::string& address) {
    const std::uint32_t account = get_funding_account(c);
    const DKGParams params = get_dkg_params(c, account);
    if (index == params.id)
        return;
    // The table holds nothing but the address under its key, so replacing the row replaces the address.
    c.prepare("INSERT OR REPLACE INTO dkg_addresses(account, from_id, address) VALUES (?, ?, ?)")
        .bind_all(account, int(index), address)
        .run();
}

std::vector<std::string> get_addresses(db::Connection& c, std::uint32_t account, std::uint8_t n) {
    std::vector<std::string> out(n);
    auto s = c.prepare("SELECT from_id, address FROM dkg_addresses WHERE account = ?1");
    s.bind(1, account);
    while (s.step()) {
        const std::int64_t index = s.i64(0);
        // A row of no participant of this key generation: set_dkg_address stores indexes unchecked.
        if (index < 1 || index > n)
            continue;
        out[std::size_t(index - 1)] = s.text(1);
    }
    return out;
}

std::vector<std::string> get_dkg_addresses(db::Connection& c) {
    const std::uint32_t account = get_funding_account(c);
    return get_addresses(c, account, get_dkg_params(c, account).n);
}

bool has_dkg_addresses(db::Connection& c) {
    for (const auto& address : get_dkg_addresses(c))
        if (address.empty())
            return false;
    return true;
}

void cancel_dkg(db::Connection& c, std::uint32_t account) {
    for (const char* sql :
         {"DELETE FROM dkg_state WHERE account = ?", "DELETE FROM dkg_peers WHERE account = ?",
          "DELETE FROM dkg_addresses WHERE account = ?", "DELETE FROM dkg_params WHERE account = ?"})
        c.prepare(sql).bind(1, account).run();
    c.exec("DELETE FROM props WHERE key LIKE 'dkg_%'");
    delete_frost_state(c);
}

void delete_frost_state(db::Connection& c) {
    log::emit(log::Level::info, "zenvik::frost", "delete_frost_state");
    c.exec("DELETE FROM frost_signatures");
    c.exec("DELETE FROM frost_commitments");
    c.exec("DELETE FROM props WHERE key LIKE 'frost_%'");
    c.exec("DELETE FROM props WHERE key LIKE 'dkg_%'");
    std::vector<std::uint32_t> accounts;
    auto s = c.prepare("SELECT id_account FROM accounts WHERE name LIKE 'frost-%' AND internal = 1");
    while (s.step())
        accounts.push_back(s.u32(0));
    for (const std::uint32_t account : accounts)
        db::delete_account(c, account);
}

} // namespace zenvik::frost
