// The Zebra client's pieces without a node: URL rules, JSON-RPC requests and answers, the hex codec, the
// compact count of a block, the response head, percent-encoding, and the hand-written exchange against a
// loopback socket.

#include "net/http_head.h"
#include "net/text.h"
#include "net/zebra_rpc.h"

#include "bridge/dispatch.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/streambuf.hpp>
#include <boost/asio/use_future.hpp>
#include <boost/asio/write.hpp>

#include <gtest/gtest.h>

#include <clocale>
#include <future>
#include <string>
#include <thread>
#include <utility>

namespace zenvik::net::zebra {
namespace {
namespace asio = boost::asio;
using tcp = asio::ip::tcp;

template <class F> std::string error_of(F&& f) {
    try {
        f();
    } catch (const bridge::EngineError& e) {
        return e.what();
    }
    return "(no error)";
}

TEST(ZebraUrl, NormalisesAndRefusesAsANodeClientMust) {
    struct Case {
        const char* url;
        const char* text;
        std::uint16_t port;
        bool tls;
        const char* path;
    };
    const Case accepted[] = {
        {"HTTP://LOCALHOST:18232", "http://localhost:18232/", 18232, false, "/"},
        {"https://node.example", "https://node.example/", 443, true, "/"},
        {"https://node.example:443/rpc", "https://node.example/rpc", 443, true, "/rpc"},
        {"http://node.example:80", "http://node.example/", 80, false, "/"},
        {"http://127.0.0.1:8232/a/b?x=1", "http://127.0.0.1:8232/a/b", 8232, false, "/a/b"},
        {"https://user:pass@node.example/rpc?key=s3cret#top", "https://node.example/rpc", 443, true, "/rpc"},
        {"http://[::1]:8232", "http://[::1]:8232/", 8232, false, "/"},
        {"  http://node.example:8232/  ", "http://node.example:8232/", 8232, false, "/"},
    };
    for (const Case& c : accepted) {
        SCOPED_TRACE(c.url);
        const NodeUrl url = NodeUrl::parse(c.url);
        EXPECT_EQ(url.text, c.text);
        EXPECT_EQ(url.port, c.port);
        EXPECT_EQ(url.use_tls, c.tls);
        EXPECT_EQ(url.path, c.path);
    }
    EXPECT_EQ(NodeUrl::parse("HTTP://LOCALHOST:18232").host, "localhost");
    EXPECT_EQ(NodeUrl::parse("http://[::1]:8232").host, "::1");
    // The query still goes to the node; only the shown text leaves it out.
    EXPECT_EQ(NodeUrl::parse("https://user:pass@node.example/rpc?key=s3cret#top").query, "?key=s3cret");
    EXPECT_EQ(NodeUrl::parse("http://node.example/").query, "");

    const std::pair<const char*, const char*> refused[] = {
        {"ftp://files.example", "Unsupported URL scheme"},
        {"ws://node.example", "Unsupported URL scheme"},
        {"mailto:someone@example.com", "No host in URL"},
        {"foo://node.example", "No known port"},
        {"node.example:8232", "No host in URL"},
        {"127.0.0.1:8232", "relative URL without a base"},
        {"/only/a/path", "relative URL without a base"},
        {"", "relative URL without a base"},
        {"http://", "empty host"},
        {"http://node.example:65536", "invalid port number"},
        {"http://node.example:80x", "invalid port number"},
        {"http://no de.example", "invalid domain character"},
        {"http://[::g]:1", "invalid IPv6 address"},
    };
    for (const auto& [url, text] : refused) {
        SCOPED_TRACE(url);
        EXPECT_EQ(error_of([&] { NodeUrl::parse(url); }), text);
    }
}

TEST(ZebraJsonRpc, RequestsAreCompactSortedAndCarryTheTimeAsText) {
    const auto request = make_request("getblock", nlohmann::json::array({"100", 0}), 1700000000);
    EXPECT_EQ(request.dump(), R"({"id":"1700000000","jsonrpc":"1.0","method":"getblock","params":["100",0]})");
    const auto now = make_request("getblockcount", nlohmann::json::array());
    ASSERT_TRUE(now["id"].is_string());
    EXPECT_GE(std::stoull(now["id"].get<std::string>()), 1700000000u);
    EXPECT_EQ(now["params"].dump(), "[]");
}

TEST(ZebraJsonRpc, AnswersGiveTheirResultOrTheNodesError) {
    using nlohmann::json;
    EXPECT_EQ(result_u32(take_result(json::parse(R"({"result":5,"error":null,"id":"1"})"))), 5u);
    EXPECT_EQ(result_u32(take_result(json::parse(R"({"result":4294967295})"))), 4294967295u);
    EXPECT_EQ(result_text(take_result(json::parse(R"({"result":"ab"})"))), "ab");
    EXPECT_EQ(take_result(json::parse(R"({"result":null})")), json());

    const std::pair<const char*, const char*> failing[] = {
        {R"({"result":5,"error":{"code":-8,"message":"Block not found"}})", "JSON RPC error: Block not found"},
        {R"({"error":{"code":-8}})", "JSON RPC error: unknown error"},
        {R"({"error":{"message":7}})", "JSON RPC error: unknown error"},
        {R"({"error":"plain text"})", "JSON RPC error: unknown error"},
        {R"({"id":"1","jsonrpc":"1.0"})", R"(Missing result field in JSON-RPC response: {"id":"1","jsonrpc":"1.0"})"},
        {R"([1,2])", "Missing result field in JSON-RPC response: [1,2]"},
    };
    for (const auto& [answer, text] : failing) {
        SCOPED_TRACE(answer);
        EXPECT_EQ(error_of([&] { take_result(json::parse(answer)); }), text);
    }
    const std::pair<const char*, const char*> mistyped_heights[] = {
        {"-1", "invalid value: integer `-1`, expected u32"},
        {"4294967296", "invalid value: integer `4294967296`, expected u32"},
        {"1.5", "invalid type: floating point number, expected u32"},
        {R"("5")", "invalid type: string, expected u32"},
        {"null", "invalid type: null, expected u32"},
    };
    for (const auto& [value, text] : mistyped_heights) {
        SCOPED_TRACE(value);
        EXPECT_EQ(error_of([&] { result_u32(json::parse(value)); }), text);
    }
    EXPECT_EQ(error_of([] { result_text(json()); }), "invalid type: null, expected a string");
    EXPECT_EQ(error_of([] { result_text(json(5)); }), "invalid type: integer, expected a string");
}

TEST(ZebraHex, DecodesEitherCaseAndNamesWhatIsWrong) {
    EXPECT_EQ(from_hex("00aBff"), (std::vector<std::uint8_t>{0x00, 0xab, 0xff}));
    EXPECT_TRUE(from_hex("").empty());
    EXPECT_EQ(to_hex(std::vector<std::uint8_t>{0x00, 0xab, 0xff}), "00abff");
    EXPECT_EQ(error_of([] { from_hex("abc"); }), "Odd number of digits");
    EXPECT_EQ(error_of([] { from_hex("0x12"); }), "Invalid character 'x' at position 1");
    EXPECT_EQ(error_of([] { from_hex("12 4"); }), "Invalid character ' ' at position 2");
}

TEST(ZebraCompactSize, ReadsEveryFormAndFailsOnTheRestWithItsText) {
    struct Case {
        std::vector<std::uint8_t> bytes;
        std::uint32_t value;
        std::size_t consumed;
    };
    const Case read[] = {
        {{0}, 0, 1},
        {{252, 9}, 252, 1},
        {{253, 2, 0}, 2, 3},
        {{253, 0xff, 0xff}, 0xffff, 3},
        {{254, 1, 0, 0, 0}, 1, 5},
        {{254, 0x78, 0x56, 0x34, 0x12}, 0x12345678, 5},
    };
    for (const Case& c : read) {
        std::size_t offset = 0;
        EXPECT_EQ(read_compact_u32(c.bytes, offset), c.value);
        EXPECT_EQ(offset, c.consumed);
    }
    const std::pair<std::vector<std::uint8_t>, const char*> refused[] = {
        {{255, 1, 0, 0, 0, 0, 0, 0, 0}, "Invalid compact u32 type: 255"},
        {{}, "Failed to read compact u32 type: failed to fill whole buffer"},
        {{253, 1}, "Failed to read compact u16: failed to fill whole buffer"},
        {{254, 1, 2, 3}, "Failed to read compact u32: failed to fill whole buffer"},
    };
    for (const auto& [bytes, text] : refused) {
        std::size_t offset = 0;
        EXPECT_EQ(error_of([&] { read_compact_u32(bytes, offset); }), text);
    }
}

TEST(HttpResponseHead, ParsesCompleteHeadsAndTellsPartialFromMalformed) {
    const auto head = parse_response_head("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nX-A:  b \r\n\r\n{}");
    ASSERT_TRUE(head.complete);
    EXPECT_EQ(head.status, 200u);
    EXPECT_EQ(head.reason, "OK");
    ASSERT_EQ(head.headers.size(), 2u);
    EXPECT_EQ(head.headers[1], (std::pair<std::string, std::string>{"X-A", "b"}));
    EXPECT_EQ(head.length, std::string("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nX-A:  b \r\n\r\n").size());

    const auto bare = parse_response_head("HTTP/1.0 500\n\nbody");
    ASSERT_TRUE(bare.complete);
    EXPECT_EQ(bare.status, 500u);
    EXPECT_EQ(bare.length, 14u);

    for (const char* partial : {"", "HTT", "HTTP/1.1 200 OK\r\n", "HTTP/1.1 200 OK\r\nA: b\r\n", "HTTP/1.1 2"})
        EXPECT_FALSE(parse_response_head(partial).complete) << partial;

    const std::pair<const char*, const char*> malformed[] = {
        {"SSH-2.0-OpenSSH\r\n", "invalid HTTP version"},
        {"HTTP/2 200 OK\r\n\r\n", "invalid HTTP version"},
        {"HTTP/1.1 2x0 OK\r\n\r\n", "invalid status code"},
        {"HTTP/1.1 200 OK\r\nBad Name: x\r\n\r\n", "invalid header name"},
        {"HTTP/1.1 200 OK\r\n: x\r\n\r\n", "invalid header name"},
        {"HTTP/1.1 200 OK\r\nA: \x01\r\n\r\n", "invalid header value"},
    };
    for (const auto& [bytes, text] : malformed)
        EXPECT_EQ(error_of([&] { parse_response_head(bytes); }), text) << bytes;

    std::string many = "HTTP/1.1 200 OK\r\n";
    for (int i = 0; i < 64; ++i)
        many += "H" + std::to_string(i) + ": v\r\n";
    EXPECT_TRUE(parse_response_head(many + "\r\n").complete);
    EXPECT_EQ(error_of([&] { parse_response_head(many + "H64: v\r\n\r\n"); }), "too many headers");
}

TEST(Utf8Lossy, ReplacesEachBrokenSequenceOnce) {
    EXPECT_EQ(utf8_lossy("plain \xC3\xA9 \xF0\x9F\x98\x80"), "plain \xC3\xA9 \xF0\x9F\x98\x80");
    EXPECT_EQ(utf8_lossy("a\xFFz"), "a\xEF\xBF\xBDz");
    EXPECT_EQ(utf8_lossy("a\xE2\x82z"), "a\xEF\xBF\xBDz");
    EXPECT_EQ(utf8_lossy("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_EQ(utf8_lossy("\xC0\xAF"), "\xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_EQ(utf8_lossy("end\xF0\x9F"), "end\xEF\xBF\xBD");
}

// Only the ASCII letters, digits and "-._~" go through as they are, whatever the locale says is a letter;
// every other byte, those of UTF-8 or Latin-1 letters among them, is escaped in upper-case hex.
TEST(PercentEncode, KeepsOnlyTheAsciiUnreservedCharacters) {
    auto every_byte = [] {
        for (int b = 0; b < 256; ++b) {
            const auto ch = static_cast<char>(b);
            const bool unreserved = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') ||
                                    (b >= '0' && b <= '9') || ch == '-' || ch == '.' || ch == '_' ||
                                    ch == '~';
            static constexpr char digits[] = "0123456789ABCDEF";
            const std::string expected =
                unreserved ? std::string(1, ch) : std::string{'%', digits[b >> 4], digits[b & 15]};
            EXPECT_EQ(percent_encode(std::string_view(&ch, 1)), expected) << "byte " << b;
        }
    };
    every_byte();
    // Under a Latin-1 locale 0xC0-0xFF are letters to the C library; where the machine has one, the same
    // sweep runs under it.
    const std::string saved = std::setlocale(LC_CTYPE, nullptr);
    for (const char* name : {"en_US.ISO-8859-1", "en_US.iso88591", "de_DE.ISO-8859-1", "de_DE.iso88591"}) {
        if (!std::setlocale(LC_CTYPE, name))
            continue;
        SCOPED_TRACE(name);
        every_byte();
    }
    std::setlocale(LC_CTYPE, saved.c_str());

    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"usd", "usd"},
        {"CG-key_1.2~x", "CG-key_1.2~x"},
        {"a b&c=d?e/f", "a%20b%26c%3Dd%3Fe%2Ff"},
        {"caf\xC3\xA9", "caf%C3%A9"},
        {"caf\xE9", "caf%E9"},
        {std::string("\0z", 2), "%00z"},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(expected);
        EXPECT_EQ(percent_encode(text), expected);
    }
}

// A loopback socket that reads one request (head and Content-Length body), keeps it, then writes the
// scripted bytes and closes.
class OneShotServer {
public:
    explicit OneShotServer(std::string answer, std::size_t repeat = 1)
        : m_answer(std::move(answer)), m_repeat(repeat) {
        m_acceptor.open(tcp::v4());
        m_acceptor.bind(tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
        m_acceptor.listen();
        m_thread = std::thread([this] { serve(); });
    }
    ~OneShotServer() {
        boost::system::error_code ec;
        m_acceptor.close(ec);
        if (m_thread.joinable())
            m_thread.join();
    }
    std::uint16_t port() const { return m_acceptor.local_endpoint().port(); }
    std::string request() { return m_request.get_future().get(); }

private:
    void serve() {
        boost::system::error_code ec;
        tcp::socket socket(m_io);
        m_acceptor.accept(socket, ec);
        if (ec) {
            m_request.set_value("");
            return;
        }
        asio::streambuf buffer;
        asio::read_until(socket, buffer, "\r\n\r\n", ec);
        std::string text(asio::buffers_begin(buffer.data()), asio::buffers_end(buffer.data()));
        const auto at = text.find("Content-Length: ");
        const std::size_t length = at == std::string::npos ? 0 : std::stoul(text.substr(at + 16));
        const std::size_t head = text.find("\r\n\r\n") + 4;
        if (text.size() < head + length) {
            std::string rest(head + length - text.size(), '\0');
            asio::read(socket, asio::buffer(rest), ec);
            text += rest;
        }
        m_request.set_value(text);
        for (std::size_t i = 0; i < m_repeat && !ec; ++i)
            asio::write(socket, asio::buffer(m_answer), ec);
        socket.shutdown(tcp::socket::shutdown_both, ec);
    }

    asio::io_context m_io;
    tcp::acceptor m_acceptor{m_io};
    std::string m_answer;
    std::size_t m_repeat;
    std::promise<std::string> m_request;
    std::thread m_thread;
};

nlohmann::json exchange(std::uint16_t port, std::size_t max_bytes = kMaxRawAnswerBytes) {
    asio::io_context io;
    auto run = [&]() -> asio::awaitable<nlohmann::json> {
        tcp::socket socket(io);
        co_await socket.async_connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port),
                                      asio::use_awaitable);
        AsyncRW stream(std::move(socket));
        const auto request = make_request("getblockcount", nlohmann::json::array(), 7);
        auto exchange = raw_exchange(stream, "node.example", "/rpc", request, max_bytes);
        co_return co_await std::move(exchange);
    };
    auto result = asio::co_spawn(io, run(), asio::use_future);
    io.run();
    return result.get();
}

TEST(ZebraRawExchange, WritesTheRequestAndReadsTheBodyUntilClose) {
    // The length header is wrong and the body is not valid UTF-8: the body is still every byte after the head.
    OneShotServer server("HTTP/1.1 503 Busy\r\nContent-Length: 2\r\n\r\n{\"result\":\"\xFF\",\"error\":null}");
    const auto answer = exchange(server.port());
    EXPECT_EQ(answer["result"], "\xEF\xBF\xBD");
    const std::string body = R"({"id":"7","jsonrpc":"1.0","method":"getblockcount","params":[]})";
    EXPECT_EQ(server.request(), "POST /rpc HTTP/1.1\r\nHost: node.example\r\nContent-Type: application/json\r\n"
                                "Content-Length: " + std::to_string(body.size()) +
                                    "\r\nConnection: close\r\n\r\n" + body);
}

TEST(ZebraRawExchange, FailsOnAShortHeadABadHeadABadBodyAndAnEndlessAnswer) {
    const std::pair<std::string, std::string> cases[] = {
        {"HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n", "Invalid HTTP response"},
        {"", "Invalid HTTP response"},
        {"garbage\r\n\r\n{}", "invalid HTTP version"},
    };
    for (const auto& [answer, text] : cases) {
        OneShotServer server(answer);
        EXPECT_EQ(error_of([&] { exchange(server.port()); }), text) << answer;
    }
    {
        OneShotServer server("HTTP/1.1 200 OK\r\n\r\nnot json");
        const std::string text = error_of([&] { exchange(server.port()); });
        EXPECT_NE(text.find("parse error"), std::string::npos) << text;
    }
    {
        // Exactly the limit is read; one byte more is refused.
        const std::string answer = "HTTP/1.1 200 OK\r\n\r\n{\"result\":1}";
        OneShotServer fits(answer);
        EXPECT_EQ(exchange(fits.port(), answer.size())["result"], 1);
        OneShotServer over(answer);
        EXPECT_EQ(error_of([&] { exchange(over.port(), answer.size() - 1); }), "Response too large");
    }
    {
        // A server that sends more than 64 MiB.
        OneShotServer endless(std::string(1 << 20, ' '), 65);
        EXPECT_EQ(error_of([&] { exchange(endless.port()); }), "Response too large");
    }
}

} // namespace
} // namespace zenvik::net::zebra
