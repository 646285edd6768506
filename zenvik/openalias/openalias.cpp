#include "openalias/openalias.h"

#include "bridge/dispatch.h"
#include "bridge/error_chain.h"
#include "init/log.h"
#include "net/text.h"
#include "zcash_protocol/address.h"
#include "zcash_protocol/unified.h"

#include <unbound.h>

#include <cctype>
#include <functional>
#include <memory>
#include <mutex>

namespace zenvik::openalias {
namespace {

using zcash_protocol::NetworkType;
constexpr std::string_view kTarget = "zenvik::openalias";
constexpr int kTypeTxt = 16;
constexpr int kClassIn = 1;

void info(const std::string& text) {
    log::emit(log::Level::info, kTarget, text);
}
void warn(const std::string& text) {
    log::emit(log::Level::warn, kTarget, text);
}

std::mutex g_mutex;
ResolverSettings g_settings;

struct Context {
    ub_ctx* ctx = nullptr;
    ~Context() {
        if (ctx)
            ub_ctx_delete(ctx);
    }
};

// A failure to set a resolver up is an error of the lookup that needed it; the next lookup tries again.
std::shared_ptr<Context> build_dns_resolver(bool validate) {
    ResolverSettings settings;
    {
        std::lock_guard lock(g_mutex);
        settings = g_settings;
    }
    auto c = std::make_shared<Context>();
    c->ctx = ub_ctx_create();
    if (!c->ctx)
        throw bridge::EngineError("cannot create a DNS resolver");
    const std::string flag = validate ? "true" : "false";
    for (const auto& [name, value] : settings.options)
        if (const int rc = ub_ctx_set_option(c->ctx, name.c_str(), value.c_str()); rc != 0)
            throw bridge::EngineError("cannot set the DNS resolver option " + name + " " + value + ": " +
                                      ub_strerror(rc));
    if (validate) {
        int rc = 0;
        if (settings.trust_anchors.empty()) {
            rc = ub_ctx_add_ta_file(c->ctx, settings.trust_anchor_file.c_str());
        } else {
            for (const auto& anchor : settings.trust_anchors)
                if ((rc = ub_ctx_add_ta(c->ctx, anchor.c_str())) != 0)
                    break;
        }
        if (rc != 0)
            throw bridge::EngineError(std::string("cannot load the DNSSEC trust anchor: ") + ub_strerror(rc));
    } else {
        // No validator at all: answers are taken as they come.
        ub_ctx_set_option(c->ctx, "module-config:", "iterator");
    }
    if (!settings.forwarder.empty()) {
        const int rc = ub_ctx_set_fwd(c->ctx, settings.forwarder.c_str());
        if (rc != 0)
            throw bridge::EngineError("cannot use the DNS resolver " + settings.forwarder + ": " + ub_strerror(rc));
        info("DNS resolver created from settings (DNSSEC: " + flag + ")");
        return c;
    }
    const int rc = ub_ctx_resolvconf(c->ctx, nullptr);
    if (rc == 0) {
        info("DNS resolver created from system config (DNSSEC: " + flag + ")");
        return c;
    }
    info(std::string("Failed to read system DNS config (") + ub_strerror(rc) +
         "); falling back to Google public DNS (DNSSEC: " + flag + ")");
    ub_ctx_set_fwd(c->ctx, "8.8.8.8");
    ub_ctx_set_fwd(c->ctx, "8.8.4.4");
    return c;
}

std::shared_ptr<Context> shared_resolver(bool validate) {
    static std::mutex mutex;
    static std::shared_ptr<Context> secure, insecure;
    std::lock_guard lock(mutex);
    auto& slot = validate ? secure : insecure;
    if (!slot)
        slot = build_dns_resolver(validate);
    return slot;
}

struct Result {
    ub_result* r = nullptr;
    ~Result() {
        if (r)
            ub_resolve_free(r);
    }
};

// The strings of every TXT record, each one on its own.
std::vector<std::string> txt_strings(const ub_result* r) {
    std::vector<std::string> out;
    for (int i = 0; r->data && r->data[i]; ++i) {
        const auto* p = reinterpret_cast<const unsigned char*>(r->data[i]);
        const int len = r->len[i];
        int at = 0;
        while (at < len) {
            const int n = p[at];
            if (at + 1 + n > len)
                break;
            out.emplace_back(reinterpret_cast<const char*>(p + at + 1), static_cast<std::size_t>(n));
            at += 1 + n;
        }
    }
    return out;
}

std::string_view trim(std::string_view s) {
    const auto space = [](char ch) { return std::isspace(static_cast<unsigned char>(ch)) != 0; };
    while (!s.empty() && space(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && space(s.back()))
        s.remove_suffix(1);
    return s;
}

std::string debug_list(const std::vector<std::string>& texts) {
    std::string out = "[";
    for (std::size_t i = 0; i < texts.size(); ++i)
        out += (i ? ", \"" : "\"") + texts[i] + "\"";
    return out + "]";
}

std::string debug_records(const std::vector<Oa1Record>& records) {
    std::string out = "[";
    for (std::size_t i = 0; i < records.size(); ++i)
        out += (i ? ", " : "") + std::string("Recipient { address: \"") + records[i].recipient_address + "\" }";
    return out + "]";
}

std::string network_text(NetworkType n) {
    switch (n) {
    case NetworkType::Main: return "Main";
    case NetworkType::Test: return "Test";
    default: return "Regtest";
    }
}

enum class AddressKind { sprout, sapling, unified, p2pkh, p2sh, tex };

// The network and kind of the first encoding that accepts the text.
std::optional<std::pair<NetworkType, AddressKind>> parse_any_address(std::string_view text) {
    for (const auto nt : {NetworkType::Main, NetworkType::Test, NetworkType::Regtest}) {
        const auto accepts = [&](const std::function<void()>& decode) {
            try {
                decode();
                return true;
            } catch (const std::exception&) {
                return false;
            }
        };
        if (accepts([&] { zcash_protocol::decode_sapling_address(text, nt); }))
            return std::pair{nt, AddressKind::sapling};
        if (accepts([&] { zcash_protocol::UnifiedAddress::decode(text, nt); }))
            return std::pair{nt, AddressKind::unified};
        zcash_protocol::TransparentAddress t;
        if (accepts([&] { t = zcash_protocol::decode_transparent_address(text, nt); }))
            return std::pair{nt, t.kind == zcash_protocol::TransparentAddress::Kind::P2pkh ? AddressKind::p2pkh
                                                                                            : AddressKind::p2sh};
        if (accepts([&] { zcash_protocol::decode_tex_address(text, nt); }))
            return std::pair{nt, AddressKind::tex};
        if (accepts([&] { zcash_protocol::decode_sprout_address(text, nt); }))
            return std::pair{nt, AddressKind::sprout};
    }
    return std::nullopt;
}

} // namespace

std::string status_to_string(Status status) {
    switch (status) {
    case Status::verified: return "verified";
    case Status::unsigned_zone: return "unsigned";
    default: return "bogus";
    }
}

void set_resolver_settings(ResolverSettings settings) {
    std::lock_guard lock(g_mutex);
    g_settings = std::move(settings);
}

std::optional<std::string> alias_to_fqdn(std::string_view name) {
    if (name.empty())
        return std::nullopt;
    std::string out(name);
    for (char& ch : out)
        if (ch == '@')
            ch = '.';
    if (out.find('.') == std::string::npos)
        return std::nullopt;
    if (out.back() != '.')
        out += '.';
    return out;
}

std::optional<Oa1Record> parse_oa1(std::string_view input) {
    std::string_view text = trim(input);
    if (text.substr(0, 4) != "oa1:")
        return std::nullopt;
    text.remove_prefix(4);
    const std::size_t space = text.find(' ');
    if (space == std::string_view::npos)
        return std::nullopt;
    const std::string_view tag = trim(text.substr(0, space));
    if (tag.empty())
        return std::nullopt;
    for (char ch : tag)
        if (ch < 'a' || ch > 'z')
            return std::nullopt;
    Oa1Record record;
    record.currency = std::string(tag);
    std::optional<std::string> address;

    // Pieces split at ";" outside double quotes.
    const std::string_view rest = text.substr(space + 1);
    std::vector<std::string_view> pieces;
    bool quoted = false;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= rest.size(); ++i) {
        if (i < rest.size() && rest[i] == '"')
            quoted = !quoted;
        if (i == rest.size() || (rest[i] == ';' && !quoted)) {
            pieces.push_back(rest.substr(start, i - start));
            start = i + 1;
        }
    }
    for (std::string_view raw : pieces) {
        const std::string_view piece = trim(raw);
        if (piece.empty())
            continue;
        const std::size_t eq = piece.find('=');
        if (eq == std::string_view::npos)
            return std::nullopt;
        const std::string_view key = trim(piece.substr(0, eq));
        const std::string_view value_text = trim(piece.substr(eq + 1));
        std::string value;
        if (value_text.size() >= 2 && value_text.front() == '"' && value_text.back() == '"') {
            value = std::string(value_text.substr(1, value_text.size() - 2));
        } else {
            for (std::size_t i = 0; i < value_text.size(); ++i) {
                if (value_text[i] == '\\' && i + 1 < value_text.size() && value_text[i + 1] == ' ') {
                    value += ' ';
                    ++i;
                } else {
                    value += value_text[i];
                }
            }
        }
        if (key == "recipient_address")
            address = value;
        else if (key == "tx_description")
            record.description = value;
    }
    if (!address)
        return std::nullopt;
    record.recipient_address = *address;
    return record;
}

TxtAnswer lookup_txt_with_dnssec(const std::string& fqdn) {
    TxtAnswer answer;
    {
        std::string why;
        try {
            auto secure = shared_resolver(true);
            Result r;
            const int rc = ub_resolve(secure->ctx, fqdn.c_str(), kTypeTxt, kClassIn, &r.r);
            if (rc != 0) {
                why = ub_strerror(rc);
            } else if (r.r->bogus) {
                why = r.r->why_bogus ? r.r->why_bogus : "the signatures do not validate";
            } else if (!r.r->secure) {
                answer.status = Status::unsigned_zone;
            } else if (!r.r->havedata) {
                why = r.r->nxdomain ? "no such name" : "no TXT records";
            } else {
                info("DNSSEC-validated OpenAlias resolution for " + fqdn);
                answer.strings = txt_strings(r.r);
                answer.status = Status::verified;
                return answer;
            }
        } catch (const std::exception& e) {
            why = e.what();
        }
        if (answer.status == Status::unsigned_zone) {
            warn("Domain for OpenAlias " + fqdn + " is not DNSSEC-signed; falling back to insecure DNS resolution");
        } else {
            answer.status = Status::bogus;
            warn("DNSSEC validation failed for OpenAlias " + fqdn + ": " + why +
                 ". Falling back to insecure DNS resolution \u2014 the response may have been tampered with");
        }
    }
    const std::string outer = "DNS lookup failed for OpenAlias: " + fqdn;
    std::shared_ptr<Context> plain;
    try {
        plain = shared_resolver(false);
    } catch (const std::exception& e) {
        throw bridge::ChainedError(outer, std::vector<std::string>{e.what()});
    }
    Result r;
    const int rc = ub_resolve(plain->ctx, fqdn.c_str(), kTypeTxt, kClassIn, &r.r);
    if (rc != 0)
        throw bridge::ChainedError(outer, std::vector<std::string>{ub_strerror(rc)});
    if (!r.r->havedata)
        throw bridge::ChainedError(outer,
                                   std::vector<std::string>{r.r->nxdomain ? "no such name" : "no TXT records"});
    answer.strings = txt_strings(r.r);
    return answer;
}

namespace {
std::vector<std::string> oa1_texts(const TxtAnswer& answer) {
    std::vector<std::string> out;
    for (const auto& s : answer.strings)
        if (s.size() >= 4 && s.compare(0, 4, "oa1:") == 0)
            out.push_back(net::utf8_lossy_each_byte(s));
    return out;
}
} // namespace

std::pair<std::vector<std::string>, Status> resolve_raw(const std::string& name) {
    const auto fqdn = alias_to_fqdn(name);
    if (!fqdn)
        throw bridge::EngineError("Invalid OpenAlias name: " + name);
    const TxtAnswer answer = lookup_txt_with_dnssec(*fqdn);
    return {oa1_texts(answer), answer.status};
}

std::pair<std::vector<Oa1Record>, Status> lookup_oa1_records(const std::string& name) {
    const auto fqdn = alias_to_fqdn(name);
    if (!fqdn)
        throw bridge::EngineError("Invalid OpenAlias name: " + name);
    info("Resolving OpenAlias: " + name + " \u2192 " + *fqdn);
    const TxtAnswer answer = lookup_txt_with_dnssec(*fqdn);
    const auto texts = oa1_texts(answer);
    info("OpenAlias DNS returned " + std::to_string(texts.size()) + " OA1 record(s) for " + name + ": " +
         debug_list(texts));
    std::vector<Oa1Record> records;
    for (const auto& text : texts) {
        if (auto record = parse_oa1(text))
            records.push_back(std::move(*record));
        else
            info("OpenAlias failed to parse OA1 record for " + name + ": " + text);
    }
    info("OpenAlias parsed " + std::to_string(records.size()) + " address(es) for " + name);
    return {std::move(records), answer.status};
}

std::pair<std::vector<Oa1Record>, Status> resolve_zcash_for_network(const std::string& name, NetworkType network) {
    auto [records, status] = lookup_oa1_records(name);
    std::vector<Oa1Record> zcash;
    for (auto& r : records) {
        std::string tag = r.currency;
        for (char& ch : tag)
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        if (tag == "zcash")
            zcash.push_back(std::move(r));
    }
    if (zcash.empty()) {
        info("No Zcash address found in OpenAlias result for " + name);
        throw bridge::EngineError("No Zcash address found for OpenAlias: " + name);
    }
    info("OpenAlias resolved " + name + " to " + std::to_string(zcash.size()) + " Zcash recipient(s): " +
         debug_records(zcash));
    std::vector<Oa1Record> valid;
    for (auto& r : zcash)
        if (validate_zcash_address(r.recipient_address, network))
            valid.push_back(r);
    const std::string net = network_text(network);
    if (valid.empty()) {
        info("No " + net + " Zcash address found for " + name + " (" + std::to_string(zcash.size()) +
             " zcash addresses found but none valid for this network)");
        throw bridge::EngineError("No valid Zcash " + net + " address found for OpenAlias: " + name);
    }
    info("OpenAlias " + name + " \u2192 " + debug_records(valid) + " valid " + net + " recipient(s)");
    return {std::move(valid), status};
}

void try_validate_zcash_address(std::string_view address, NetworkType expected) {
    const auto parsed = parse_any_address(address);
    if (!parsed)
        throw bridge::EngineError("Invalid Zcash address: no Zcash address encoding accepts it");
    const auto [network, kind] = *parsed;
    if (network == expected)
        return;
    // Sprout and transparent addresses are encoded alike on the test and regression-test networks.
    const bool shared = kind == AddressKind::sprout || kind == AddressKind::p2pkh || kind == AddressKind::p2sh;
    if (shared && network == NetworkType::Test && expected == NetworkType::Regtest)
        return;
    throw bridge::EngineError("Address " + std::string(address) + " is for " + network_text(network) +
                              " but we expected " + network_text(expected));
}

bool validate_zcash_address(std::string_view address, NetworkType network) {
    try {
        try_validate_zcash_address(address, network);
        return true;
    } catch (const bridge::EngineError&) {
        return false;
    }
}

} // namespace zenvik::openalias
