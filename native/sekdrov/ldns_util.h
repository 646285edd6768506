#pragma once
// Owning handles for ldns objects and the few conversions the proof code shares.

// ldns defines bool, true and false as macros unless stdbool.h came first.
#include <stdbool.h>

#include <ldns/ldns.h>

#include <memory>
#include <string>

namespace sekdrov {

struct LdnsDeleter {
    void operator()(ldns_rr* p) const { ldns_rr_free(p); }
    void operator()(ldns_rr_list* p) const { ldns_rr_list_deep_free(p); }
    void operator()(ldns_rdf* p) const { ldns_rdf_deep_free(p); }
    void operator()(ldns_pkt* p) const { ldns_pkt_free(p); }
    void operator()(ldns_buffer* p) const { ldns_buffer_free(p); }
};
using RrPtr = std::unique_ptr<ldns_rr, LdnsDeleter>;
using RrListPtr = std::unique_ptr<ldns_rr_list, LdnsDeleter>;
using RdfPtr = std::unique_ptr<ldns_rdf, LdnsDeleter>;
using PktPtr = std::unique_ptr<ldns_pkt, LdnsDeleter>;
using BufferPtr = std::unique_ptr<ldns_buffer, LdnsDeleter>;

// Lower-case presentation form with the final dot, for keys and messages.
inline std::string dnameText(const ldns_rdf* name) {
    RdfPtr copy(ldns_rdf_clone(name));
    ldns_dname2canonical(copy.get());
    char* s = ldns_rdf2str(copy.get());
    std::string out = s != nullptr ? s : "";
    free(s);
    return out;
}

inline bool sameName(const ldns_rdf* a, const ldns_rdf* b) {
    return ldns_dname_compare(a, b) == 0;
}

} // namespace sekdrov
