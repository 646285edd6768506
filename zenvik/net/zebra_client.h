#pragma once
// The engine's client of a Zebra full node: the server interface over the node's JSON-RPC 1.0 interface on
// HTTP or HTTPS, with the light-client records built here from raw blocks and raw transactions. Requests
// go directly (or through the configured proxy), or, once the process's Tor client exists, as HTTP/1.1
// written by hand over a Tor stream with TLS inside it for https; a node on a loopback or private address
// (or named localhost), which Tor refuses, is still reached directly.

#include "net/connector.h"
#include "net/lwd_server.h"
#include "net/zebra_rpc.h"

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace boost::asio::ssl {
class context;
}

namespace zenvik::net {
class TorLock;
}

namespace zenvik::net::zebra {

struct ZebraOptions {
    // Further trusted certificates in PEM beside the built-in public roots (tests trust their own server).
    std::string extra_roots_pem;
    // The direct route's answers stop here (the Tor route keeps kMaxRawAnswerBytes).
    std::size_t max_answer_bytes = kMaxRawAnswerBytes;
};

// A block as the light-client record: the header's hash, previous hash and time, and an entry for every
// transaction with a Sapling, Orchard or Ironwood bundle or an issuance bundle. Throws bridge::EngineError
// ("Failed to parse block header: ...", the count's texts, the transaction reader's text).
CompactBlock parse_block(std::uint32_t branch, std::uint32_t height, std::span<const std::uint8_t> bytes);

// Copyable: a copy keeps the texts and shares the TLS configuration and the proxy route.
class ZebraClient : public LwdServer {
public:
    // An empty `proxy` means none. Throws bridge::EngineError: the URL's texts (NodeUrl::parse), or the
    // proxy URL's fault.
    ZebraClient(std::string_view url, std::string_view proxy, ZebraOptions options = {});

    const std::string& url() const { return m_url.text; }
    const std::string& host() const { return m_url.host; }
    const std::string& path() const { return m_url.path; }
    std::uint16_t port() const { return m_url.port; }
    bool use_tls() const { return m_url.use_tls; }

    // One exchange: the request of `method` and `params`, over Tor when the shared Tor client exists and
    // may reach the node's host, else directly; the "result" of the answer.
    boost::asio::awaitable<nlohmann::json> call(std::string_view method, nlohmann::json params) const;
    // The exchange over a Tor stream, the lock held by the caller.
    boost::asio::awaitable<nlohmann::json> post_tor(const TorLock& held, const nlohmann::json& request) const;
    // The Tor route once its stream is open: TLS for https ("TLS handshake failed over Tor stream" when it
    // fails), then the hand-written exchange.
    boost::asio::awaitable<nlohmann::json> exchange_over(boost::asio::ip::tcp::socket stream,
                                                         const nlohmann::json& request) const;
    // The direct route (through the proxy when one is set): an HTTP POST; a status from 400 to 599 fails.
    boost::asio::awaitable<nlohmann::json> post_direct(const nlohmann::json& request) const;

    boost::asio::awaitable<std::uint32_t> latest_height() override;
    boost::asio::awaitable<CompactBlock> block(Network network, std::uint32_t height) override;
    boost::asio::awaitable<CompactBlockStream> block_range(Network network, std::uint32_t start,
                                                           std::uint32_t end) override;
    boost::asio::awaitable<std::pair<std::uint32_t, Transaction>>
    transaction(Network network, std::vector<std::uint8_t> txid) override;
    // The node's answer as it gives it; a refusal is the node's JSON-RPC error.
    boost::asio::awaitable<std::string> post_transaction(std::uint32_t height,
                                                         std::vector<std::uint8_t> raw) override;
    boost::asio::awaitable<TransactionStream> taddress_txs(Network network, std::string address,
                                                           std::uint32_t start, std::uint32_t end) override;
    // A node offers no mempool watching: the stream ends at once.
    boost::asio::awaitable<TransactionStream> mempool_stream(Network network) override;
    boost::asio::awaitable<TreeStates> tree_state(std::uint32_t height) override;

private:
    struct RangeTask;
    struct HistoryTask;
    NodeUrl m_url;
    std::shared_ptr<boost::asio::ssl::context> m_tls;
    // Set when a proxy is configured: every direct connection goes through it.
    std::shared_ptr<const Connector> m_proxy;
    std::size_t m_max_answer_bytes = kMaxRawAnswerBytes;
};

} // namespace zenvik::net::zebra
