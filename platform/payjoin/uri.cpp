#include "payjoin/uri.h"

#include "qvcommon/encoding.h"
#include "qvcommon/hash.h"
#include "qvcommon/secp256k1.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace qvpayjoin {
namespace {

using qvcommon::Bytes;
using qvcommon::ByteView;

constexpr std::string_view kCharset = "qpzry9x8gf2tvdw0s3jn54khce6mua7l";

std::string lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

std::string upper(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::toupper(c); });
    return out;
}

[[noreturn]] void bad(const std::string& what) {
    fail(ErrorKind::Input, what);
}

std::string percentDecode(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%') {
            if (i + 2 >= s.size() || !std::isxdigit(static_cast<unsigned char>(s[i + 1])) ||
                !std::isxdigit(static_cast<unsigned char>(s[i + 2])))
                bad("malformed percent encoding in the payment URI");
            out.push_back(static_cast<char>(std::stoi(std::string(s.substr(i + 1, 2)), nullptr, 16)));
            i += 2;
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}

std::uint64_t parseAmountSats(const std::string& text) {
    // Decimal coins with at most 8 places, never floating point.
    const auto dot = text.find('.');
    const std::string whole = text.substr(0, dot);
    std::string frac = dot == std::string::npos ? "" : text.substr(dot + 1);
    if (whole.empty() && frac.empty())
        bad("empty amount");
    if (frac.size() > 8 || !std::all_of(whole.begin(), whole.end(), ::isdigit) ||
        !std::all_of(frac.begin(), frac.end(), ::isdigit) || whole.size() > 10)
        bad("malformed amount " + text);
    frac.resize(8, '0');
    return (whole.empty() ? 0 : std::stoull(whole)) * 100000000ULL + std::stoull(frac);
}

bool isLoopbackOrOnion(const std::string& host) {
    return host == "localhost" || host.rfind("127.", 0) == 0 || host == "[::1]" ||
           (host.size() > 6 && host.compare(host.size() - 6, 6, ".onion") == 0);
}

} // namespace

std::optional<Network> networkByName(std::string_view name) {
    static const std::vector<Network> kNetworks = {
        {"bitcoin", "bitcoin", "bc", 0x00, 0x05},
        {"testnet", "bitcoin", "tb", 0x6F, 0xC4},
        {"regtest", "bitcoin", "bcrt", 0x6F, 0xC4},
        {"litecoin", "litecoin", "ltc", 0x30, 0x32},
        {"litecoin-testnet", "litecoin", "tltc", 0x6F, 0x3A},
        {"litecoin-regtest", "litecoin", "rltc", 0x6F, 0x3A},
    };
    for (const auto& n : kNetworks) {
        if (n.name == name)
            return n;
    }
    return std::nullopt;
}

Bytes addressScript(const Network& network, std::string_view address) {
    const std::string lowered = lower(address);
    if (lowered.rfind(network.bech32Hrp + "1", 0) == 0) {
        try {
            const auto decoded = qvcommon::segwitAddressDecode(network.bech32Hrp, address);
            Bytes script{
                static_cast<std::uint8_t>(decoded.witnessVersion == 0 ? 0x00 : 0x50 + decoded.witnessVersion),
                static_cast<std::uint8_t>(decoded.program.size())};
            script.insert(script.end(), decoded.program.begin(), decoded.program.end());
            return script;
        } catch (const std::exception& e) {
            bad(std::string("invalid address: ") + e.what());
        }
    }
    Bytes payload;
    try {
        payload = qvcommon::base58CheckDecode(address);
    } catch (const std::exception&) {
        bad("invalid address for " + network.name);
    }
    if (payload.size() != 21)
        bad("invalid address for " + network.name);
    const ByteView hash(payload.data() + 1, 20);
    if (payload[0] == network.p2pkhVersion) {
        Bytes script{0x76, 0xA9, 0x14};
        script.insert(script.end(), hash.begin(), hash.end());
        script.insert(script.end(), {0x88, 0xAC});
        return script;
    }
    if (payload[0] == network.p2shVersion) {
        Bytes script{0xA9, 0x14};
        script.insert(script.end(), hash.begin(), hash.end());
        script.push_back(0x87);
        return script;
    }
    bad("address of another network than " + network.name);
}

std::string encodeBech32Chars(ByteView data) {
    std::string out;
    for (const auto v : qvcommon::convertBits(data, 8, 5, true))
        out.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(kCharset[v]))));
    return out;
}

Bytes decodeBech32Chars(std::string_view text) {
    Bytes fives;
    for (const char c : text) {
        const auto at = kCharset.find(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
        if (at == std::string_view::npos)
            bad("invalid character in a payjoin parameter");
        fives.push_back(static_cast<std::uint8_t>(at));
    }
    // The padding bits of the last character are dropped, as a bech32 decoder does.
    Bytes out;
    std::uint32_t acc = 0;
    int bits = 0;
    for (const auto v : fives) {
        acc = (acc << 5) | v;
        bits += 5;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<std::uint8_t>(acc >> bits));
        }
    }
    return out;
}

std::string shortId(ByteView compressedPublicKey) {
    const qvcommon::Hash256 h = qvcommon::sha256(compressedPublicKey);
    return encodeBech32Chars(ByteView(h.data(), 8));
}

Bytes compactOhttpKeys(const qvcommon::ohttp::KeyConfig& config) {
    if (config.kem != qvcommon::hpke::Kem::Secp256k1Sha256)
        bad("the directory's key is not a secp256k1 key");
    Bytes out{config.keyId};
    const Bytes compressed = qvcommon::secp256k1::serializePublicKey(config.publicKey, true);
    out.insert(out.end(), compressed.begin(), compressed.end());
    return out;
}

qvcommon::ohttp::KeyConfig expandOhttpKeys(ByteView compact) {
    if (compact.size() != 34)
        bad("the OH parameter must hold 34 bytes");
    qvcommon::ohttp::KeyConfig config;
    config.keyId = compact[0];
    try {
        config.publicKey = qvcommon::secp256k1::serializePublicKey(compact.subspan(1), false);
    } catch (const std::exception&) {
        bad("the OH parameter holds no valid key");
    }
    config.algorithms = {{}};
    return config;
}

Url parseUrl(std::string_view url) {
    const auto schemeEnd = url.find("://");
    if (schemeEnd == std::string_view::npos)
        bad("not an http URL: " + std::string(url));
    Url out;
    out.scheme = lower(url.substr(0, schemeEnd));
    std::string_view rest = url.substr(schemeEnd + 3);
    const auto cut = rest.find_first_of("?#");
    if (cut != std::string_view::npos)
        rest = rest.substr(0, cut);
    const auto slash = rest.find('/');
    std::string_view authority = rest.substr(0, slash);
    out.path = slash == std::string_view::npos ? "/" : std::string(rest.substr(slash));
    if (authority.find('@') != std::string_view::npos)
        bad("URLs with user information are not used");
    const auto colon = authority.rfind(':');
    if (colon != std::string_view::npos && authority.find(']') == std::string_view::npos) {
        out.port = std::string(authority.substr(colon + 1));
        authority = authority.substr(0, colon);
        if (out.port.empty() || !std::all_of(out.port.begin(), out.port.end(), ::isdigit))
            bad("malformed port in " + std::string(url));
    }
    out.host = lower(authority);
    if (out.host.empty())
        bad("URL without a host");
    if (out.scheme != "https" && !(out.scheme == "http" && isLoopbackOrOnion(out.host)))
        bad("payjoin endpoints must use https (or an onion service): " + std::string(url));
    return out;
}

std::string PjUri::mailboxUrl() const {
    return endpoint.substr(0, endpoint.find('#'));
}

PjUri parsePjUri(std::string_view uri) {
    const auto colon = uri.find(':');
    if (colon == std::string_view::npos)
        bad("not a payment URI");
    const std::string scheme = lower(uri.substr(0, colon));
    if (scheme != "bitcoin" && scheme != "litecoin")
        bad("not a bitcoin or litecoin payment URI");
    std::string_view rest = uri.substr(colon + 1);
    const auto q = rest.find('?');
    PjUri out;
    out.address = std::string(rest.substr(0, q));
    if (out.address.empty())
        bad("payment URI without an address");
    std::string_view query = q == std::string_view::npos ? std::string_view{} : rest.substr(q + 1);
    bool hasPj = false;
    while (!query.empty()) {
        const auto amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
        const auto eq = pair.find('=');
        const std::string key = lower(pair.substr(0, eq));
        const std::string value = eq == std::string_view::npos ? "" : percentDecode(pair.substr(eq + 1));
        if (key == "amount")
            out.amountSats = parseAmountSats(value);
        else if (key == "pj" || key == "req-pj") {
            out.endpoint = value;
            hasPj = true;
        } else if (key == "pjos")
            out.outputSubstitution = value != "0";
        else if (key.rfind("req-", 0) == 0)
            bad("payment URI requires an unknown parameter " + key);
    }
    if (!hasPj || out.endpoint.empty())
        bad("the payment URI has no payjoin endpoint");
    parseUrl(out.endpoint);
    const auto hash = out.endpoint.find('#');
    if (hash != std::string::npos) {
        std::string_view fragment(out.endpoint);
        fragment.remove_prefix(hash + 1);
        while (!fragment.empty()) {
            const auto sep = fragment.find_first_of("-+");
            const std::string param = upper(fragment.substr(0, sep));
            fragment = sep == std::string_view::npos ? std::string_view{} : fragment.substr(sep + 1);
            if (param.size() < 4 || param[2] != '1')
                bad("malformed payjoin parameter " + param);
            const std::string name = param.substr(0, 2);
            const Bytes value = decodeBech32Chars(std::string_view(param).substr(3));
            if (name == "RK") {
                if (value.size() != 33 || !qvcommon::secp256k1::isValidPublicKey(value))
                    bad("the RK parameter holds no valid key");
                out.receiverKey = value;
            } else if (name == "OH") {
                expandOhttpKeys(value);
                out.ohttpKeys = value;
            } else if (name == "EX") {
                if (value.size() != 4)
                    bad("the EX parameter must hold 4 bytes");
                out.expiry = (std::uint32_t{value[0]} << 24) | (std::uint32_t{value[1]} << 16) |
                             (std::uint32_t{value[2]} << 8) | value[3];
            }
            // Parameters of later versions are ignored, as the URI scheme allows.
        }
    }
    return out;
}

} // namespace qvpayjoin
