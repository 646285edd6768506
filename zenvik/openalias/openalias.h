#pragma once
// OpenAlias: payment addresses published in DNS TXT records ("oa1:<currency> recipient_address=...;"),
// looked up with a DNSSEC-validating resolver first and a plain one after it, with the validation status
// kept beside the records. Both resolvers are libunbound contexts made once per process.

#include "zcash_protocol/consensus.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zenvik::openalias {

enum class Status { verified, unsigned_zone, bogus };
// "verified", "unsigned", "bogus".
std::string status_to_string(Status status);

struct Oa1Record {
    std::string currency;
    std::string recipient_address;
    std::optional<std::string> description;
    bool operator==(const Oa1Record&) const = default;
};

// Where the resolvers send their queries and what the validating one trusts. Read when a resolver is made,
// so set before the first lookup of the process.
struct ResolverSettings {
    // "address[@port]" of a recursive resolver to forward to; empty: the system's configuration.
    std::string forwarder;
    // DS or DNSKEY records trusted as the root's; empty: the anchor file below.
    std::vector<std::string> trust_anchors;
    // The root key of the dns-root-data package.
    std::string trust_anchor_file = "/usr/share/dns/root.key";
    // Further libunbound options ("name:", value), set on both resolvers.
    std::vector<std::pair<std::string, std::string>> options;
};
void set_resolver_settings(ResolverSettings settings);

// "user@domain" -> "user.domain." ; nothing for an empty name or one without "." or "@".
std::optional<std::string> alias_to_fqdn(std::string_view name);
std::optional<Oa1Record> parse_oa1(std::string_view text);

// The character strings of the TXT answer, one entry per string, in answer order.
struct TxtAnswer {
    std::vector<std::string> strings;
    Status status = Status::bogus;
};
// Throws bridge::EngineError "DNS lookup failed for OpenAlias: <name>" with the plain resolver's error.
TxtAnswer lookup_txt_with_dnssec(const std::string& fqdn);

// The texts that begin with "oa1:", and the status. Throws "Invalid OpenAlias name: <name>".
std::pair<std::vector<std::string>, Status> resolve_raw(const std::string& name);
std::pair<std::vector<Oa1Record>, Status> lookup_oa1_records(const std::string& name);
// The records tagged "zcash" whose address is valid on `network`; throws when there is none.
std::pair<std::vector<Oa1Record>, Status> resolve_zcash_for_network(const std::string& name,
                                                                    zcash_protocol::NetworkType network);

// Throws bridge::EngineError saying why the address is not one of `network`.
void try_validate_zcash_address(std::string_view address, zcash_protocol::NetworkType network);
bool validate_zcash_address(std::string_view address, zcash_protocol::NetworkType network);

} // namespace zenvik::openalias
