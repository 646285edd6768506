#include "txt_proof.h"

#include "dns_tcp.h"
#include "ldns_util.h"
#include "proof_builder.h"

#include <arpa/inet.h>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <ctime>
#include <netdb.h>
#include <netinet/in.h>

namespace sekdrov {
namespace {

// The description of the first invalid UTF-8 sequence, or empty when the text is valid.
std::string utf8Error(std::string_view s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const std::size_t n = s.size();
    for (std::size_t i = 0; i < n;) {
        const unsigned char c = p[i];
        std::size_t len = 0;
        std::uint32_t min = 0;
        if (c < 0x80) {
            ++i;
            continue;
        }
        if ((c & 0xE0) == 0xC0) {
            len = 2;
            min = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3;
            min = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4;
            min = 0x10000;
        } else {
            return "invalid utf-8 sequence at byte " + std::to_string(i);
        }
        if (i + len > n)
            return "incomplete utf-8 byte sequence at byte " + std::to_string(i);
        std::uint32_t cp = c & (0xFF >> (len + 1));
        for (std::size_t k = 1; k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                return "invalid utf-8 sequence at byte " + std::to_string(i);
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return "invalid utf-8 sequence at byte " + std::to_string(i);
        i += len;
    }
    return {};
}

struct Address {
    sockaddr_storage storage{};
    socklen_t length = 0;
};

bool parsePort(std::string_view text, std::uint16_t& port) {
    unsigned value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty() || value > 0xFFFF)
        return false;
    port = static_cast<std::uint16_t>(value);
    return true;
}

// A literal address with a port is used as it is; "host:port" is looked up through the system
// resolver and its first address is taken. Throws the error text.
Address resolveAddress(std::string_view text) {
    const auto colon = text.rfind(':');
    if (colon == std::string_view::npos)
        throw std::string("Failed to resolve socket address: invalid socket address");
    std::string host(text.substr(0, colon));
    std::uint16_t port = 0;
    const bool portOk = parsePort(text.substr(colon + 1), port);
    Address a;
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
        auto* v6 = reinterpret_cast<sockaddr_in6*>(&a.storage);
        if (!portOk || inet_pton(AF_INET6, host.substr(1, host.size() - 2).c_str(), &v6->sin6_addr) != 1)
            throw std::string("Failed to resolve socket address: invalid socket address");
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(port);
        a.length = sizeof(sockaddr_in6);
        return a;
    }
    auto* v4 = reinterpret_cast<sockaddr_in*>(&a.storage);
    if (portOk && inet_pton(AF_INET, host.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(port);
        a.length = sizeof(sockaddr_in);
        return a;
    }
    if (!portOk)
        throw std::string("Failed to resolve socket address: invalid port value");
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int rc = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
    if (rc != 0)
        throw std::string("Failed to resolve socket address: ") +
            (rc == EAI_SYSTEM ? std::strerror(errno) : gai_strerror(rc));
    if (found == nullptr)
        throw std::string("No socket address found");
    std::memcpy(&a.storage, found->ai_addr, found->ai_addrlen);
    a.length = found->ai_addrlen;
    freeaddrinfo(found);
    return a;
}

} // namespace

ClockReading systemClock() {
    timespec ts{};
    if (clock_gettime(CLOCK_REALTIME, &ts) != 0)
        return {0, std::strerror(errno)};
    return {static_cast<std::int64_t>(ts.tv_sec), {}};
}

ProofOutcome buildTxtProof(std::string_view resolver, std::string_view name, const TrustAnchors& anchors,
                           const Clock& clock, const Limits& limits) {
    const auto fail = [](std::string text) { return ProofOutcome{{}, std::move(text)}; };
    if (auto e = utf8Error(resolver); !e.empty())
        return fail("Invalid sockaddr UTF-8: " + e);
    if (auto e = utf8Error(name); !e.empty())
        return fail("Invalid query_name UTF-8: " + e);

    Address address;
    try {
        address = resolveAddress(resolver);
    } catch (const std::string& text) {
        return fail(text);
    }

    // Only a fully qualified name: the final dot, and nothing ldns refuses as a domain name.
    const std::string nameText(name);
    RdfPtr qname;
    if (!nameText.empty() && nameText.back() == '.' && nameText.find('\0') == std::string::npos)
        qname.reset(ldns_dname_new_frm_str(nameText.c_str()));
    if (!qname)
        return fail("Invalid domain name format");

    Bytes proof;
    try {
        DnsTcpConnection connection(address.storage, address.length, limits);
        proof = buildProof([&](const Bytes& query) { return connection.exchange(query); }, qname.get(),
                           limits.maxQueries);
    } catch (const std::exception& e) {
        return fail(std::string("Failed to build TXT proof: ") + e.what());
    }

    // The proof must read back as a stream of records before it is checked.
    for (std::size_t pos = 0; pos < proof.size();) {
        ldns_rr* rr = nullptr;
        if (ldns_wire2rr(&rr, proof.data(), proof.size(), &pos, LDNS_SECTION_ANSWER) != LDNS_STATUS_OK)
            return fail("Failed to parse RR stream: ()");
        ldns_rr_free(rr);
    }

    const Verification v = verifyProof(proof, nameText, anchors, limits.maxSignatureChecks);
    if (!v.window)
        return fail("Failed to verify RR stream: " + v.errorName);

    const ClockReading now = clock();
    if (!now.error.empty())
        return fail("Failed to get current time: " + now.error);
    if (now.seconds < v.window->validFrom)
        return fail("Verification failed: current time is before valid_from");
    if (now.seconds > v.window->expires)
        return fail("Verification failed: current time is after expires");
    return ProofOutcome{std::move(proof), {}};
}

} // namespace sekdrov
