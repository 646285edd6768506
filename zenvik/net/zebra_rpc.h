#pragma once
// The pieces of the Zebra node client that do not need a connection: the node URL, JSON-RPC 1.0 requests
// and answers, the compact size of a block's transaction count, and one HTTP/1.1 exchange written by hand
// over a byte stream (the route through Tor, which Beast's client cannot take because the answer is read
// until the server closes).

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zenvik::net::zebra {

// A node URL as the client keeps it. Throws bridge::EngineError: the parser's text for a malformed URL,
// "No host in URL", "No known port", "Unsupported URL scheme".
struct NodeUrl {
    // For error texts and logs. Normalised: lower-case scheme and host, a default port dropped, the path at
    // least "/"; without the query, which may carry an access key (nor does it ever hold a user name or
    // password: those are dropped).
    std::string text;
    std::string scheme;
    std::string host; // without brackets for an IPv6 literal
    std::uint16_t port = 0;
    std::string path;
    // The query with its "?", if the URL had one.
    std::string query;
    bool use_tls = false;

    static NodeUrl parse(std::string_view url);
};

// The port of a scheme when the URL names none.
std::optional<std::uint16_t> default_port(std::string_view scheme);

// {"id": "<unix seconds>", "jsonrpc": "1.0", "method": ..., "params": ...}; written compact, members in
// ascending key order.
nlohmann::json make_request(std::string_view method, nlohmann::json params, std::uint64_t unix_seconds);
// The request of this moment. Throws bridge::EngineError when the clock stands before 1970.
nlohmann::json make_request(std::string_view method, nlohmann::json params);

// The "result" of an answer, after its "error". Throws bridge::EngineError: "JSON RPC error: " with the
// node's message (or "unknown error"), "Missing result field in JSON-RPC response: " with the answer.
nlohmann::json take_result(const nlohmann::json& answer);
// The result as a text or as a height; anything else fails with the type it is.
std::string result_text(const nlohmann::json& result);
std::uint32_t result_u32(const nlohmann::json& result);

// A count of at most four bytes after its marker: below 253 itself, 253 a 16-bit, 254 a 32-bit little-endian
// count; 255 is refused. Need not be the shortest form. Advances `offset`; throws bridge::EngineError.
std::uint32_t read_compact_u32(std::span<const std::uint8_t> bytes, std::size_t& offset);

// A byte stream the hand-written exchange runs over: the plain stream, or TLS over it.
class AsyncRW {
public:
    using Plain = boost::asio::ip::tcp::socket;
    using Secure = boost::asio::ssl::stream<boost::asio::ip::tcp::socket>;
    explicit AsyncRW(Plain plain) : m_stream(std::move(plain)) {}
    explicit AsyncRW(std::unique_ptr<Secure> secure) : m_stream(std::move(secure)) {}

    boost::asio::awaitable<void> write_all(std::string_view bytes);
    // 0 at the end of the stream (a TLS stream cut without its close counts as an end too).
    boost::asio::awaitable<std::size_t> read_some(std::span<char> into);

private:
    std::variant<Plain, std::unique_ptr<Secure>> m_stream;
};

// Answers stop here, on either route: the largest the engine asks for, a block's raw text, is a few
// megabytes.
inline constexpr std::size_t kMaxRawAnswerBytes = 16u << 20;

// The request, byte for byte: POST of the path, Host without port, the JSON type, its length and
// Connection: close, then the compact JSON body.
std::string raw_request(std::string_view host, std::string_view path, const nlohmann::json& body);

// Writes the request, reads until the server closes (at most `max_bytes`, else "Response too large"), parses
// the head ("Invalid HTTP response" when it is incomplete, the parser's text when it is malformed; the status
// is not looked at) and returns the body, taken as UTF-8 with invalid sequences replaced, as JSON.
boost::asio::awaitable<nlohmann::json> raw_exchange(AsyncRW& stream, std::string_view host,
                                                    std::string_view path, const nlohmann::json& request,
                                                    std::size_t max_bytes = kMaxRawAnswerBytes);

} // namespace zenvik::net::zebra
