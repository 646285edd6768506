#include "net/zebra_rpc.h"

#include "bridge/dispatch.h"
#include "net/deadline.h"
#include "net/http_head.h"
#include "net/text.h"

#include <boost/asio/read.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <limits>

namespace zenvik::net::zebra {
namespace asio = boost::asio;
using bridge::EngineError;

namespace {

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& ch : out)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return out;
}

bool is_special(std::string_view scheme) {
    return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" || scheme == "ftp";
}

// Characters a host may not hold (the WHATWG URL standard's forbidden host code points, and controls).
bool forbidden_in_host(char ch) {
    const auto c = static_cast<unsigned char>(ch);
    return c <= 0x20 || c == 0x7f || std::string_view("#%/:<>?@[\\]^|").find(ch) != std::string_view::npos;
}

const char* json_kind(const nlohmann::json& value) {
    switch (value.type()) {
    case nlohmann::json::value_t::null:
        return "null";
    case nlohmann::json::value_t::boolean:
        return "boolean";
    case nlohmann::json::value_t::string:
        return "string";
    case nlohmann::json::value_t::array:
        return "array";
    case nlohmann::json::value_t::object:
        return "object";
    case nlohmann::json::value_t::number_float:
        return "floating point number";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
        return "integer";
    default:
        return "value";
    }
}

} // namespace

std::optional<std::uint16_t> default_port(std::string_view scheme) {
    if (scheme == "http" || scheme == "ws")
        return 80;
    if (scheme == "https" || scheme == "wss")
        return 443;
    if (scheme == "ftp")
        return 21;
    return std::nullopt;
}

NodeUrl NodeUrl::parse(std::string_view url) {
    while (!url.empty() && static_cast<unsigned char>(url.front()) <= 0x20)
        url.remove_prefix(1);
    while (!url.empty() && static_cast<unsigned char>(url.back()) <= 0x20)
        url.remove_suffix(1);

    const std::size_t colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(url[0])) ||
        !std::all_of(url.begin(), url.begin() + static_cast<std::ptrdiff_t>(colon), [](char ch) {
            return std::isalnum(static_cast<unsigned char>(ch)) || ch == '+' || ch == '-' || ch == '.';
        }))
        throw EngineError("relative URL without a base");
    NodeUrl out;
    out.scheme = lower(url.substr(0, colon));
    std::string_view rest = url.substr(colon + 1);

    bool has_authority = false;
    if (is_special(out.scheme)) {
        // A special scheme always has an authority, however many slashes lead to it.
        while (!rest.empty() && (rest.front() == '/' || rest.front() == '\\'))
            rest.remove_prefix(1);
        has_authority = true;
    } else if (rest.substr(0, 2) == "//") {
        rest.remove_prefix(2);
        has_authority = true;
    }

    std::optional<std::uint16_t> explicit_port;
    bool has_host = false;
    if (has_authority) {
        const std::size_t end = rest.find_first_of("/?#\\");
        std::string_view authority = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end);
        const std::size_t at = authority.rfind('@');
        if (at != std::string_view::npos)
            authority.remove_prefix(at + 1);
        std::string_view port_text;
        bool has_port = false;
        if (!authority.empty() && authority.front() == '[') {
            const std::size_t close = authority.find(']');
            if (close == std::string_view::npos)
                throw EngineError("invalid IPv6 address");
            out.host = lower(authority.substr(1, close - 1));
            boost::system::error_code ec;
            asio::ip::make_address_v6(out.host, ec);
            if (ec)
                throw EngineError("invalid IPv6 address");
            const std::string_view after = authority.substr(close + 1);
            if (!after.empty()) {
                if (after.front() != ':')
                    throw EngineError("invalid IPv6 address");
                port_text = after.substr(1);
                has_port = true;
            }
        } else {
            const std::size_t port_colon = authority.rfind(':');
            out.host = lower(authority.substr(0, port_colon));
            if (port_colon != std::string_view::npos) {
                port_text = authority.substr(port_colon + 1);
                has_port = true;
            }
            if (std::any_of(out.host.begin(), out.host.end(), forbidden_in_host))
                throw EngineError("invalid domain character");
        }
        if (out.host.empty() && is_special(out.scheme))
            throw EngineError("empty host");
        has_host = !out.host.empty();
        if (has_port && !port_text.empty()) {
            unsigned port = 0;
            const char* first = port_text.data();
            const char* last = first + port_text.size();
            const auto res = std::from_chars(first, last, port);
            if (res.ec != std::errc{} || res.ptr != last || port > 65535)
                throw EngineError("invalid port number");
            explicit_port = static_cast<std::uint16_t>(port);
        }
    }

    std::string_view path = rest.substr(0, rest.find_first_of("?#"));
    std::string_view after_path = rest.substr(path.size());
    out.query = std::string(after_path.substr(0, after_path.find('#')));
    out.path = std::string(path);
    std::replace(out.path.begin(), out.path.end(), '\\', '/');
    if (out.path.empty() || out.path.front() != '/')
        out.path.insert(out.path.begin(), '/');

    if (!has_host)
        throw EngineError("No host in URL");
    const auto scheme_port = default_port(out.scheme);
    if (!explicit_port && !scheme_port)
        throw EngineError("No known port");
    out.port = explicit_port ? *explicit_port : *scheme_port;
    if (out.scheme != "http" && out.scheme != "https")
        throw EngineError("Unsupported URL scheme");
    out.use_tls = out.scheme == "https";

    const bool v6 = out.host.find(':') != std::string::npos;
    out.text = out.scheme + "://" + (v6 ? "[" + out.host + "]" : out.host);
    if (explicit_port && explicit_port != scheme_port)
        out.text += ":" + std::to_string(*explicit_port);
    out.text += out.path;
    return out;
}

nlohmann::json make_request(std::string_view method, nlohmann::json params, std::uint64_t unix_seconds) {
    nlohmann::json request = nlohmann::json::object();
    request["id"] = std::to_string(unix_seconds);
    request["jsonrpc"] = "1.0";
    request["method"] = std::string(method);
    request["params"] = std::move(params);
    return request;
}

nlohmann::json make_request(std::string_view method, nlohmann::json params) {
    const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    if (since_epoch.count() < 0)
        throw EngineError("second time provided was later than self");
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since_epoch).count();
    return make_request(method, std::move(params), static_cast<std::uint64_t>(seconds));
}

nlohmann::json take_result(const nlohmann::json& answer) {
    if (answer.is_object()) {
        const auto error = answer.find("error");
        if (error != answer.end() && !error->is_null()) {
            std::string message = "unknown error";
            if (error->is_object()) {
                const auto text = error->find("message");
                if (text != error->end() && text->is_string())
                    message = text->get<std::string>();
            }
            throw EngineError("JSON RPC error: " + message);
        }
        const auto result = answer.find("result");
        if (result != answer.end())
            return *result;
    }
    throw EngineError("Missing result field in JSON-RPC response: " + answer.dump());
}

std::string result_text(const nlohmann::json& result) {
    if (!result.is_string())
        throw EngineError(std::string("invalid type: ") + json_kind(result) + ", expected a string");
    return result.get<std::string>();
}

std::uint32_t result_u32(const nlohmann::json& result) {
    if (result.is_number_unsigned()) {
        const auto value = result.get<std::uint64_t>();
        if (value <= std::numeric_limits<std::uint32_t>::max())
            return static_cast<std::uint32_t>(value);
        throw EngineError("invalid value: integer `" + std::to_string(value) + "`, expected u32");
    }
    if (result.is_number_integer())
        throw EngineError("invalid value: integer `" + std::to_string(result.get<std::int64_t>()) +
                          "`, expected u32");
    throw EngineError(std::string("invalid type: ") + json_kind(result) + ", expected u32");
}

std::uint32_t read_compact_u32(std::span<const std::uint8_t> bytes, std::size_t& offset) {
    constexpr const char* end_of_data = "failed to fill whole buffer";
    auto take = [&](std::size_t n, const char* context) {
        if (bytes.size() - offset < n)
            throw EngineError(std::string(context) + end_of_data);
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < n; ++i)
            value |= static_cast<std::uint32_t>(bytes[offset + i]) << (8 * i);
        offset += n;
        return value;
    };
    if (offset > bytes.size())
        offset = bytes.size();
    const std::uint32_t first = take(1, "Failed to read compact u32 type: ");
    if (first < 253)
        return first;
    if (first == 253)
        return take(2, "Failed to read compact u16: ");
    if (first == 254)
        return take(4, "Failed to read compact u32: ");
    throw EngineError("Invalid compact u32 type: " + std::to_string(first));
}

asio::awaitable<void> AsyncRW::write_all(std::string_view bytes) {
    const auto buffer = asio::buffer(bytes.data(), bytes.size());
    if (auto* plain = std::get_if<Plain>(&m_stream))
        co_await asio::async_write(*plain, buffer, asio::use_awaitable);
    else
        co_await asio::async_write(*std::get<std::unique_ptr<Secure>>(m_stream), buffer, asio::use_awaitable);
}

asio::awaitable<std::size_t> AsyncRW::read_some(std::span<char> into) {
    boost::system::error_code ec;
    std::size_t n = 0;
    const auto buffer = asio::buffer(into.data(), into.size());
    if (auto* plain = std::get_if<Plain>(&m_stream))
        n = co_await plain->async_read_some(buffer, asio::redirect_error(asio::use_awaitable, ec));
    else
        n = co_await std::get<std::unique_ptr<Secure>>(m_stream)->async_read_some(
            buffer, asio::redirect_error(asio::use_awaitable, ec));
    if (ec == asio::error::eof || ec == asio::ssl::error::stream_truncated)
        co_return n;
    if (ec)
        throw boost::system::system_error(ec);
    co_return n;
}

std::string raw_request(std::string_view host, std::string_view path, const nlohmann::json& body) {
    const std::string text = body.dump();
    std::string out;
    out.reserve(text.size() + host.size() + path.size() + 128);
    out.append("POST ").append(path).append(" HTTP/1.1\r\n");
    out.append("Host: ").append(host).append("\r\n");
    out.append("Content-Type: application/json\r\n");
    out.append("Content-Length: ").append(std::to_string(text.size())).append("\r\n");
    out.append("Connection: close\r\n\r\n");
    out.append(text);
    return out;
}

asio::awaitable<nlohmann::json> raw_exchange(AsyncRW& stream, std::string_view host, std::string_view path,
                                             const nlohmann::json& request, std::size_t max_bytes) {
    std::string answer;
    // A node that stays silent fails the exchange; one that keeps sending may take as long as it needs.
    const auto limit = net_deadlines().node_exchange;
    try {
        const std::string bytes = raw_request(host, path, request);
        auto write = stream.write_all(bytes);
        co_await within(std::move(write), limit, "sending the request to " + std::string(host));
        std::vector<char> chunk(64 * 1024);
        for (;;) {
            auto read = stream.read_some(chunk);
            const std::size_t n = co_await within(std::move(read), limit, "waiting for the answer of " + std::string(host));
            if (n == 0)
                break;
            // Past the limit is refused before it is kept: a server cannot make us hold more than that.
            if (n > max_bytes - answer.size())
                throw EngineError("Response too large");
            answer.append(chunk.data(), n);
        }
    } catch (const boost::system::system_error& e) {
        throw EngineError(e.what());
    }
    const ResponseHead head = parse_response_head(answer);
    if (!head.complete)
        throw EngineError("Invalid HTTP response");
    const std::string body = utf8_lossy(std::string_view(answer).substr(head.length));
    try {
        co_return nlohmann::json::parse(body);
    } catch (const nlohmann::json::exception& e) {
        throw EngineError(e.what());
    }
}

} // namespace zenvik::net::zebra
