// Checks a proof from its trust anchors: each zone's DNSKEY RRset must be signed by a key that an
// anchor or a verified DS names, each DS RRset by its parent's keys, and the TXT RRset (after any
// CNAME or DNAME on the way) by its zone's keys. Signatures are checked for their cryptography here;
// their time window is returned and compared with the clock by the caller.
#include "ldns_util.h"
#include "txt_proof.h"

#include <algorithm>
#include <limits>
#include <map>
#include <tuple>

namespace sekdrov {
namespace {

class Failure {
public:
    explicit Failure(const char* name) : name(name) {}
    const char* name;
};

struct RrsetKey {
    std::string owner;
    ldns_rr_type type;
    bool operator<(const RrsetKey& o) const { return std::tie(owner, type) < std::tie(o.owner, o.type); }
};

class Validator {
public:
    Validator(const TrustAnchors& anchors, int maxChecks) : m_maxChecks(maxChecks) {
        for (const std::string& text : anchors) {
            ldns_rr* rr = nullptr;
            if (ldns_rr_new_frm_str(&rr, text.c_str(), 0, nullptr, nullptr) != LDNS_STATUS_OK)
                continue;
            RrPtr owned(rr);
            m_anchors[dnameText(ldns_rr_owner(rr))].push_back(std::move(owned));
        }
    }

    void load(const ldns_rr_list* records) {
        for (std::size_t i = 0; i < ldns_rr_list_rr_count(records); ++i) {
            ldns_rr* rr = ldns_rr_list_rr(records, i);
            if (ldns_rr_get_class(rr) != LDNS_RR_CLASS_IN)
                continue;
            const std::string owner = dnameText(ldns_rr_owner(rr));
            if (ldns_rr_get_type(rr) == LDNS_RR_TYPE_RRSIG) {
                if (ldns_rr_rd_count(rr) >= 9)
                    m_sigs[{owner, ldns_rdf2rr_type(ldns_rr_rrsig_typecovered(rr))}].push_back(rr);
                continue;
            }
            auto& set = m_sets[{owner, ldns_rr_get_type(rr)}];
            if (!set)
                set.reset(ldns_rr_list_new());
            ldns_rr_list_push_rr(set.get(), rr); // borrowed: the list is freed shallowly below
        }
    }

    ~Validator() {
        for (auto& [key, set] : m_sets)
            ldns_rr_list_free(set.release());
    }

    ValidityWindow verifyTxt(const ldns_rdf* name) {
        RdfPtr current(ldns_rdf_clone(name));
        // Each alias step consumes a record of the proof, so the walk ends.
        for (std::size_t step = 0; step <= m_sets.size(); ++step) {
            const std::string owner = dnameText(current.get());
            if (m_sets.count({owner, LDNS_RR_TYPE_TXT}) != 0) {
                verifyAnswerSet({owner, LDNS_RR_TYPE_TXT});
                return m_window;
            }
            // A CNAME counts only when signed: the one a resolver synthesises from a DNAME is not,
            // and the DNAME above it is what proves the step.
            if (auto it = m_sets.find({owner, LDNS_RR_TYPE_CNAME});
                it != m_sets.end() && m_sigs.count(it->first) != 0) {
                verifyAnswerSet(it->first);
                const ldns_rr* cname = ldns_rr_list_rr(it->second.get(), 0);
                if (ldns_rr_list_rr_count(it->second.get()) != 1 || ldns_rr_rd_count(cname) != 1)
                    throw Failure("Invalid");
                current.reset(ldns_rdf_clone(ldns_rr_rdf(cname, 0)));
                continue;
            }
            current = followDname(current.get());
        }
        throw Failure("Invalid");
    }

private:
    // A signed DNAME at an ancestor of `name` rewrites its suffix.
    RdfPtr followDname(const ldns_rdf* name) {
        RdfPtr ancestor(ldns_dname_left_chop(name));
        while (ancestor) {
            const std::string owner = dnameText(ancestor.get());
            if (auto it = m_sets.find({owner, LDNS_RR_TYPE_DNAME}); it != m_sets.end()) {
                verifyAnswerSet(it->first);
                const ldns_rr* dname = ldns_rr_list_rr(it->second.get(), 0);
                if (ldns_rr_list_rr_count(it->second.get()) != 1 || ldns_rr_rd_count(dname) != 1)
                    throw Failure("Invalid");
                const std::uint8_t keep =
                    ldns_dname_label_count(name) - ldns_dname_label_count(ancestor.get());
                // The labels below the DNAME owner go in front of its target, rightmost first.
                RdfPtr rewritten(ldns_rdf_clone(ldns_rr_rdf(dname, 0)));
                for (int i = keep - 1; i >= 0; --i) {
                    RdfPtr label(ldns_dname_label(name, static_cast<std::uint8_t>(i)));
                    if (!label)
                        throw Failure("Invalid");
                    rewritten.reset(ldns_dname_cat_clone(label.get(), rewritten.get()));
                    if (!rewritten)
                        throw Failure("Invalid");
                }
                return rewritten;
            }
            if (ldns_dname_label_count(ancestor.get()) == 0)
                break;
            ancestor.reset(ldns_dname_left_chop(ancestor.get()));
        }
        throw Failure("Invalid");
    }

    // The trusted DNSKEY RRset of a zone.
    const ldns_rr_list* zoneKeys(const ldns_rdf* zone, int depth = 0) {
        const std::string name = dnameText(zone);
        if (auto it = m_trustedKeys.find(name); it != m_trustedKeys.end())
            return it->second;
        if (depth > 128)
            throw Failure("Invalid");
        auto keysIt = m_sets.find({name, LDNS_RR_TYPE_DNSKEY});
        if (keysIt == m_sets.end())
            throw Failure("Invalid");
        ldns_rr_list* keys = keysIt->second.get();

        // The DS-like records that vouch for this zone's keys: anchors, or its parent's DS RRset.
        std::vector<const ldns_rr*> vouchers;
        if (auto anchor = m_anchors.find(name); anchor != m_anchors.end()) {
            for (const RrPtr& rr : anchor->second)
                vouchers.push_back(rr.get());
        } else {
            if (ldns_dname_label_count(zone) == 0)
                throw Failure("Invalid"); // a root without an anchor
            auto dsIt = m_sets.find({name, LDNS_RR_TYPE_DS});
            if (dsIt == m_sets.end())
                throw Failure("Invalid");
            verifySignedSet(dsIt->first, depth + 1, /*signerMustBeAbove=*/true);
            for (std::size_t i = 0; i < ldns_rr_list_rr_count(dsIt->second.get()); ++i)
                vouchers.push_back(ldns_rr_list_rr(dsIt->second.get(), i));
        }

        auto sigIt = m_sigs.find({name, LDNS_RR_TYPE_DNSKEY});
        if (sigIt == m_sigs.end())
            throw Failure("Invalid");
        bool unsupported = false;
        for (std::size_t k = 0; k < ldns_rr_list_rr_count(keys); ++k) {
            ldns_rr* key = ldns_rr_list_rr(keys, k);
            const bool vouched = std::any_of(vouchers.begin(), vouchers.end(), [&](const ldns_rr* v) {
                return ldns_rr_get_type(v) == LDNS_RR_TYPE_DNSKEY ? ldns_rr_compare(v, key) == 0
                                                                  : ldns_rr_compare_ds(v, key);
            });
            if (!vouched)
                continue;
            for (ldns_rr* sig : sigIt->second) {
                const Result r = check(keys, sig, key, zone);
                if (r == Result::ok) {
                    m_trustedKeys[name] = keys;
                    return keys;
                }
                unsupported = unsupported || r == Result::unsupported;
            }
        }
        throw Failure(unsupported ? "UnsupportedAlgorithm" : "Invalid");
    }

    // Returns the signature that verified.
    const ldns_rr* verifySignedSet(const RrsetKey& key, int depth = 0, bool signerMustBeAbove = false) {
        ldns_rr_list* set = m_sets.at(key).get();
        auto sigIt = m_sigs.find(key);
        if (sigIt == m_sigs.end())
            throw Failure("Invalid");
        bool unsupported = false;
        const ldns_rdf* owner = ldns_rr_owner(ldns_rr_list_rr(set, 0));
        for (ldns_rr* sig : sigIt->second) {
            const ldns_rdf* signer = ldns_rr_rrsig_signame(sig);
            // A zone signs only names at or below its apex; a DS is signed by the zone above.
            const bool inZone =
                sameName(signer, owner) ? !signerMustBeAbove : ldns_dname_is_subdomain(owner, signer);
            if (!inZone)
                continue;
            const ldns_rr_list* keys = zoneKeys(signer, depth + 1);
            for (std::size_t k = 0; k < ldns_rr_list_rr_count(keys); ++k) {
                const Result r = check(set, sig, ldns_rr_list_rr(keys, k), signer);
                if (r == Result::ok)
                    return sig;
                unsupported = unsupported || r == Result::unsupported;
            }
        }
        throw Failure(unsupported ? "UnsupportedAlgorithm" : "Invalid");
    }

    // An answer RRset: when its signature shows it was made from a wildcard, the zone must also
    // prove, with a signed NSEC or NSEC3, that no closer name exists; otherwise the wildcard could
    // stand in for a name that has records of its own.
    void verifyAnswerSet(const RrsetKey& key) {
        const ldns_rr* sig = verifySignedSet(key);
        const ldns_rdf* owner = ldns_rr_owner(ldns_rr_list_rr(m_sets.at(key).get(), 0));
        const std::uint8_t labels = ldns_rdf2native_int8(ldns_rr_rrsig_labels(sig));
        const std::uint8_t ownerLabels = ldns_dname_label_count(owner);
        const bool literalWildcard = ldns_dname_is_wildcard(owner) && labels + 1 == ownerLabels;
        if (labels >= ownerLabels || literalWildcard)
            return;
        requireNoCloserMatch(owner, ldns_rr_rrsig_signame(sig), labels);
    }

    void requireNoCloserMatch(const ldns_rdf* owner, const ldns_rdf* zone, std::uint8_t wildcardLabels) {
        RdfPtr name(ldns_rdf_clone(owner));
        ldns_dname2canonical(name.get());
        // The next closer name: the closest encloser (the wildcard's parent) with one more label.
        RdfPtr nextCloser(ldns_rdf_clone(name.get()));
        for (int i = ldns_dname_label_count(owner) - wildcardLabels - 1; i > 0; --i)
            nextCloser.reset(ldns_dname_left_chop(nextCloser.get()));
        for (const auto& [key, set] : m_sets) {
            if (key.type != LDNS_RR_TYPE_NSEC && key.type != LDNS_RR_TYPE_NSEC3)
                continue;
            RrPtr denial(ldns_rr_clone(ldns_rr_list_rr(set.get(), 0)));
            ldns_rr2canonical(denial.get());
            if (!ldns_dname_is_subdomain(ldns_rr_owner(denial.get()), zone) &&
                !sameName(ldns_rr_owner(denial.get()), zone))
                continue;
            bool covers = false;
            if (key.type == LDNS_RR_TYPE_NSEC) {
                covers = ldns_nsec_covers_name(denial.get(), name.get());
            } else {
                RdfPtr hash(ldns_nsec3_hash_name_frm_nsec3(denial.get(), nextCloser.get()));
                RdfPtr nsec3Zone(ldns_dname_left_chop(ldns_rr_owner(denial.get())));
                if (hash && nsec3Zone) {
                    RdfPtr hashed(ldns_dname_cat_clone(hash.get(), nsec3Zone.get()));
                    ldns_dname2canonical(hashed.get());
                    covers = hashed && ldns_nsec_covers_name(denial.get(), hashed.get());
                }
            }
            if (!covers)
                continue;
            try {
                if (sameName(ldns_rr_rrsig_signame(verifySignedSet(key)), zone))
                    return;
            } catch (const Failure& f) {
                if (std::string_view(f.name) == "ValidationCountLimited")
                    throw;
            }
        }
        throw Failure("Invalid");
    }

    enum class Result { ok, unsupported, failed };

    Result check(ldns_rr_list* set, ldns_rr* sig, ldns_rr* key, const ldns_rdf* signer) {
        if (!sameName(ldns_rr_rrsig_signame(sig), signer) ||
            ldns_rdf2native_int16(ldns_rr_rrsig_keytag(sig)) != ldns_calc_keytag(key))
            return Result::failed;
        if (++m_checks > m_maxChecks)
            throw Failure("ValidationCountLimited");
        const std::int64_t inception = ldns_rdf2native_time_t(ldns_rr_rrsig_inception(sig));
        const std::int64_t expiration = ldns_rdf2native_time_t(ldns_rr_rrsig_expiration(sig));
        if (expiration < inception)
            return Result::failed;
        // Checked at the signature's own inception, so that only its cryptography decides here.
        const ldns_status st = ldns_verify_rrsig_time(set, sig, key, static_cast<time_t>(inception));
        if (st == LDNS_STATUS_CRYPTO_UNKNOWN_ALGO || st == LDNS_STATUS_CRYPTO_ALGO_NOT_IMPL)
            return Result::unsupported;
        if (st != LDNS_STATUS_OK)
            return Result::failed;
        m_window.validFrom = std::max(m_window.validFrom, inception);
        m_window.expires = std::min(m_window.expires, expiration);
        return Result::ok;
    }

    int m_maxChecks;
    int m_checks = 0;
    std::map<std::string, std::vector<RrPtr>> m_anchors;
    std::map<RrsetKey, RrListPtr> m_sets;
    std::map<RrsetKey, std::vector<ldns_rr*>> m_sigs;
    std::map<std::string, const ldns_rr_list*> m_trustedKeys;
    ValidityWindow m_window{0, std::numeric_limits<std::int64_t>::max()};
};

} // namespace

Verification verifyProof(const Bytes& proof, std::string_view name, const TrustAnchors& anchors,
                         int maxSignatureChecks) {
    RrListPtr records(ldns_rr_list_new());
    std::size_t pos = 0;
    while (pos < proof.size()) {
        ldns_rr* rr = nullptr;
        if (ldns_wire2rr(&rr, proof.data(), proof.size(), &pos, LDNS_SECTION_ANSWER) != LDNS_STATUS_OK)
            return {std::nullopt, "Invalid"};
        ldns_rr_list_push_rr(records.get(), rr);
    }
    RdfPtr qname(ldns_dname_new_frm_str(std::string(name).c_str()));
    if (!qname)
        return {std::nullopt, "Invalid"};
    Validator validator(anchors, maxSignatureChecks);
    validator.load(records.get());
    try {
        return {validator.verifyTxt(qname.get()), {}};
    } catch (const Failure& f) {
        return {std::nullopt, f.name};
    }
}

} // namespace sekdrov
