// OpenAlias names as payment recipients for the application.

#include "bridge_ops.h"
#include "coin/coin.h"
#include "init/log.h"
#include "openalias/openalias.h"

namespace zenvik::api::openalias {
namespace {

namespace oa = zenvik::openalias;

Recipient to_recipient(const oa::Oa1Record& record) {
    Recipient r;
    r.address = record.recipient_address;
    r.amount = 0;
    r.memo = record.description;
    return r;
}

OpenAliasResolution resolution(const std::vector<oa::Oa1Record>& records, oa::Status status) {
    OpenAliasResolution out;
    for (const auto& record : records)
        out.recipients.push_back(to_recipient(record));
    out.status = oa::status_to_string(status);
    return out;
}

} // namespace

OpenAliasResolution resolve_openalias(std::string name, Coin c) {
    const auto network = zenvik::coin::network(c).network_type();
    const auto [records, status] = oa::resolve_zcash_for_network(name, network);
    return resolution(records, status);
}

OpenAliasResolution resolve_openalias_all(std::string name) {
    const auto [records, status] = oa::lookup_oa1_records(name);
    zenvik::log::emit(zenvik::log::Level::info, "zenvik::openalias",
                      "OpenAlias " + name + " resolved to " + std::to_string(records.size()) + " total recipient(s)");
    return resolution(records, status);
}

RawOpenAliasResolution resolve_openalias_raw(std::string name) {
    auto [texts, status] = oa::resolve_raw(name);
    RawOpenAliasResolution out;
    out.records = std::move(texts);
    out.status = oa::status_to_string(status);
    return out;
}

void try_validate_zcash_address(std::string address, Coin c) {
    oa::try_validate_zcash_address(address, zenvik::coin::network(c).network_type());
}

bool validate_openalias_name(std::string name) {
    return oa::alias_to_fqdn(name).has_value();
}

bool validate_zcash_address(std::string address, Coin c) {
    return oa::validate_zcash_address(address, zenvik::coin::network(c).network_type());
}

} // namespace zenvik::api::openalias
