#pragma once
// Asks the resolver for the TXT RRset of a name and for every record needed to chain its signatures
// to the root: DNSKEY of each signer, DS of each zone below the root, and the targets of CNAMEs.

#include "dns_tcp.h"
#include "txt_proof.h"

// ldns defines bool, true and false as macros unless stdbool.h came first.
#include <stdbool.h>

#include <ldns/ldns.h>

#include <functional>
#include <string>

namespace sekdrov {

// The reason is what follows "Failed to build TXT proof: ".
class BuildError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Sends one query and returns the reply; throws TransportError.
using Exchange = std::function<Bytes(const Bytes& query)>;

// Throws BuildError or TransportError.
Bytes buildProof(const Exchange& exchange, const ldns_rdf* name, int maxQueries);

} // namespace sekdrov
