#include "proof_builder.h"

#include "ldns_util.h"

#include <deque>
#include <set>
#include <utility>

namespace sekdrov {
namespace {

struct Query {
    RdfPtr name;
    ldns_rr_type type;
};

class Builder {
public:
    Builder(const Exchange& exchange, int maxQueries) : m_exchange(exchange), m_maxQueries(maxQueries) {}

    Bytes run(const ldns_rdf* name) {
        enqueue(name, LDNS_RR_TYPE_TXT);
        while (!m_queue.empty()) {
            Query q = std::move(m_queue.front());
            m_queue.pop_front();
            if (m_sent == m_maxQueries)
                throw BuildError("Too many requests required");
            const PktPtr reply = ask(q);
            take(q, reply.get());
        }
        return serialise();
    }

private:
    void enqueue(const ldns_rdf* name, ldns_rr_type type) {
        if (!m_asked.emplace(dnameText(name), type).second)
            return;
        m_queue.push_back(Query{RdfPtr(ldns_rdf_clone(name)), type});
    }

    PktPtr ask(const Query& q) {
        PktPtr query(ldns_pkt_query_new(ldns_rdf_clone(q.name.get()), q.type, LDNS_RR_CLASS_IN, LDNS_RD));
        if (!query)
            throw BuildError("out of memory");
        ldns_pkt_set_random_id(query.get());
        ldns_pkt_set_edns_udp_size(query.get(), 4096);
        ldns_pkt_set_edns_do(query.get(), true);
        std::uint8_t* wire = nullptr;
        std::size_t size = 0;
        if (ldns_pkt2wire(&wire, query.get(), &size) != LDNS_STATUS_OK)
            throw BuildError("could not encode the query");
        const Bytes message(wire, wire + size);
        free(wire);
        ++m_sent;
        const Bytes answer = m_exchange(message);

        ldns_pkt* parsed = nullptr;
        const ldns_status st = ldns_wire2pkt(&parsed, answer.data(), answer.size());
        PktPtr reply(parsed);
        if (st != LDNS_STATUS_OK)
            throw BuildError(std::string("The server returned a malformed answer: ") +
                             ldns_get_errorstr_by_id(st));
        if (!ldns_pkt_qr(reply.get()) || ldns_pkt_id(reply.get()) != ldns_pkt_id(query.get()))
            throw BuildError("The server's answer does not match the query");
        switch (ldns_pkt_get_rcode(reply.get())) {
        case LDNS_RCODE_NOERROR:
            break;
        case LDNS_RCODE_NXDOMAIN:
            throw BuildError("The server indicated the requested hostname does not exist");
        default:
            throw BuildError("The server answered with error code " +
                             std::to_string(static_cast<int>(ldns_pkt_get_rcode(reply.get()))));
        }
        return reply;
    }

    // Keeps the answer's records that the proof needs and queues what their signatures call for.
    void take(const Query& q, const ldns_pkt* reply) {
        const ldns_rr_list* answer = ldns_pkt_answer(reply);
        bool found = false;
        for (std::size_t i = 0; i < ldns_rr_list_rr_count(answer); ++i) {
            const ldns_rr* rr = ldns_rr_list_rr(answer, i);
            const ldns_rr_type type = ldns_rr_get_type(rr);
            if (type == LDNS_RR_TYPE_RRSIG && ldns_rr_rd_count(rr) < 9)
                continue; // a malformed signature proves nothing
            const ldns_rr_type covered =
                type == LDNS_RR_TYPE_RRSIG ? ldns_rdf2rr_type(ldns_rr_rrsig_typecovered(rr)) : type;
            const bool wanted =
                covered == q.type || (q.type == LDNS_RR_TYPE_TXT &&
                                      (covered == LDNS_RR_TYPE_CNAME || covered == LDNS_RR_TYPE_DNAME));
            if (!wanted || ldns_rr_get_class(rr) != LDNS_RR_CLASS_IN)
                continue;
            found = found || type == q.type;
            add(rr);
            if (type == LDNS_RR_TYPE_RRSIG)
                enqueue(ldns_rr_rrsig_signame(rr), LDNS_RR_TYPE_DNSKEY);
        }
        if (q.type == LDNS_RR_TYPE_TXT) {
            takeDenials(ldns_pkt_authority(reply));
            followAliases(q.name.get(), answer);
        } else if (q.type == LDNS_RR_TYPE_DNSKEY && ldns_dname_label_count(q.name.get()) > 0)
            enqueue(q.name.get(), LDNS_RR_TYPE_DS);
        if (!found && q.type != LDNS_RR_TYPE_TXT)
            throw BuildError("The server returned no " + typeName(q.type) + " record for " +
                             dnameText(q.name.get()));
    }

    // An answer made from a wildcard comes with NSEC or NSEC3 records in the authority section
    // that prove no closer name exists; the proof needs them and their signatures.
    void takeDenials(const ldns_rr_list* authority) {
        for (std::size_t i = 0; i < ldns_rr_list_rr_count(authority); ++i) {
            const ldns_rr* rr = ldns_rr_list_rr(authority, i);
            ldns_rr_type type = ldns_rr_get_type(rr);
            if (type == LDNS_RR_TYPE_RRSIG) {
                if (ldns_rr_rd_count(rr) < 9)
                    continue;
                type = ldns_rdf2rr_type(ldns_rr_rrsig_typecovered(rr));
            }
            if ((type != LDNS_RR_TYPE_NSEC && type != LDNS_RR_TYPE_NSEC3) ||
                ldns_rr_get_class(rr) != LDNS_RR_CLASS_IN)
                continue;
            add(rr);
            if (ldns_rr_get_type(rr) == LDNS_RR_TYPE_RRSIG)
                enqueue(ldns_rr_rrsig_signame(rr), LDNS_RR_TYPE_DNSKEY);
        }
    }

    // Walks the CNAME chain in the answer from the queried name; a target without its TXT RRset in
    // the answer is asked for on its own.
    void followAliases(const ldns_rdf* start, const ldns_rr_list* answer) {
        RdfPtr current(ldns_rdf_clone(start));
        for (std::size_t hops = 0; hops <= ldns_rr_list_rr_count(answer); ++hops) {
            bool hasTxt = false;
            const ldns_rdf* target = nullptr;
            for (std::size_t i = 0; i < ldns_rr_list_rr_count(answer); ++i) {
                const ldns_rr* rr = ldns_rr_list_rr(answer, i);
                if (!sameName(ldns_rr_owner(rr), current.get()))
                    continue;
                if (ldns_rr_get_type(rr) == LDNS_RR_TYPE_TXT)
                    hasTxt = true;
                else if (ldns_rr_get_type(rr) == LDNS_RR_TYPE_CNAME && ldns_rr_rd_count(rr) == 1)
                    target = ldns_rr_rdf(rr, 0);
            }
            if (hasTxt)
                return;
            if (target == nullptr) {
                if (!sameName(current.get(), start))
                    enqueue(current.get(), LDNS_RR_TYPE_TXT);
                else if (ldns_rr_list_rr_count(answer) == 0)
                    throw BuildError("The server returned no TXT record for " + dnameText(start));
                return;
            }
            current.reset(ldns_rdf_clone(target));
        }
        throw BuildError("The server's answer holds a CNAME loop");
    }

    void add(const ldns_rr* rr) {
        for (std::size_t i = 0; i < ldns_rr_list_rr_count(m_records.get()); ++i)
            if (ldns_rr_compare(ldns_rr_list_rr(m_records.get(), i), rr) == 0)
                return;
        ldns_rr_list_push_rr(m_records.get(), ldns_rr_clone(rr));
    }

    Bytes serialise() const {
        BufferPtr buffer(ldns_buffer_new(4096));
        for (std::size_t i = 0; i < ldns_rr_list_rr_count(m_records.get()); ++i)
            if (ldns_rr2buffer_wire(buffer.get(), ldns_rr_list_rr(m_records.get(), i), LDNS_SECTION_ANSWER) !=
                LDNS_STATUS_OK)
                throw BuildError("could not encode a record");
        const auto* data = ldns_buffer_begin(buffer.get());
        return Bytes(data, data + ldns_buffer_position(buffer.get()));
    }

    static std::string typeName(ldns_rr_type type) {
        char* s = ldns_rr_type2str(type);
        std::string out = s != nullptr ? s : "?";
        free(s);
        return out;
    }

    const Exchange& m_exchange;
    int m_maxQueries;
    int m_sent = 0;
    std::deque<Query> m_queue;
    std::set<std::pair<std::string, ldns_rr_type>> m_asked;
    RrListPtr m_records{ldns_rr_list_new()};
};

} // namespace

Bytes buildProof(const Exchange& exchange, const ldns_rdf* name, int maxQueries) {
    return Builder(exchange, maxQueries).run(name);
}

} // namespace sekdrov
