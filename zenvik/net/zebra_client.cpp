#include "net/zebra_client.h"

#include "bridge/error_chain.h"
#include "net/deadline.h"
#include "net/https_client.h"
#include "net/text.h"
#include "net/tor.h"

#include "zcash_protocol/block_header.h"

#include <lwd/service.pb.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <cctype>

namespace zenvik::net::zebra {
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace rpc = cash::z::wallet::sdk::rpc;
using tcp = asio::ip::tcp;
using bridge::ChainedError;
using bridge::EngineError;

namespace {

std::string bytes_text(std::span<const std::uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

template <std::size_t N> std::string bytes_text(const std::array<std::uint8_t, N>& bytes) {
    return bytes_text(std::span<const std::uint8_t>(bytes.data(), N));
}

// The first 52 bytes of a Sapling encrypted note: what trial decryption of a compact note reads.
std::string compact_ciphertext(const std::array<std::uint8_t, 580>& enc) {
    return {reinterpret_cast<const char*>(enc.data()), 52};
}

void add_actions(const zcash_protocol::OrchardBundle& bundle,
                 google::protobuf::RepeatedPtrField<rpc::CompactOrchardAction>& out) {
    for (const auto& action : bundle.actions) {
        auto* compact = out.Add();
        compact->set_nullifier(bytes_text(action.nullifier));
        compact->set_cmx(bytes_text(action.cmx));
        compact->set_ephemeral_key(bytes_text(action.ephemeral_key));
        compact->set_ciphertext(bytes_text(zcash_protocol::compact_note_ciphertext(action)));
    }
}

// A DNS name a TLS client may ask for, or an IP address text.
bool is_server_name(const std::string& host) {
    boost::system::error_code ec;
    asio::ip::make_address(host, ec);
    if (!ec)
        return true;
    if (host.empty() || host.size() > 253)
        return false;
    std::size_t start = 0;
    std::string_view name(host);
    if (name.back() == '.')
        name.remove_suffix(1);
    while (start <= name.size()) {
        const std::size_t dot = std::min(name.find('.', start), name.size());
        const std::string_view label = name.substr(start, dot - start);
        if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-')
            return false;
        for (char ch : label)
            if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != '-' && ch != '_')
                return false;
        start = dot + 1;
    }
    return true;
}

// A proxy URL the direct route can go through: one of the proxy kinds, with a host.
void check_proxy_url(std::string_view proxy) {
    const std::size_t colon = proxy.find("://");
    std::string scheme(proxy.substr(0, colon == std::string_view::npos ? 0 : colon));
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
    if (colon == std::string_view::npos)
        throw EngineError("Invalid proxy URL: relative URL without a base");
    if (scheme != "socks5h" && scheme != "socks5" && scheme != "http" && scheme != "https")
        throw EngineError("Invalid proxy URL: unsupported proxy scheme: " + scheme);
    std::string_view authority = proxy.substr(colon + 3);
    authority = authority.substr(0, authority.find_first_of("/?#"));
    const std::size_t at = authority.rfind('@');
    if (at != std::string_view::npos)
        authority.remove_prefix(at + 1);
    if (authority.empty() || authority.front() == ':')
        throw EngineError("Invalid proxy URL: proxy has no host");
}

const char* status_class(unsigned status) {
    return status < 500 ? "client error" : "server error";
}

nlohmann::json parse_json(std::string_view body) {
    try {
        return nlohmann::json::parse(utf8_lossy(body));
    } catch (const nlohmann::json::exception& e) {
        throw EngineError(std::string("error decoding response body: ") + e.what());
    }
}

// The request, and the answer read a part at a time: a node that stays silent for `limit` fails the
// exchange, one that keeps sending may take as long as it needs.
template <class Stream>
asio::awaitable<http::response<http::string_body>> post_over(Stream& stream, const NodeUrl& url,
                                                             const std::string& body, std::size_t max_bytes,
                                                             std::chrono::milliseconds limit) {
    http::request<http::string_body> request(http::verb::post, url.path + url.query, 11);
    const bool v6 = url.host.find(':') != std::string::npos;
    std::string host_header = v6 ? "[" + url.host + "]" : url.host;
    if (url.port != (url.use_tls ? 443 : 80))
        host_header += ":" + std::to_string(url.port);
    request.set(http::field::host, host_header);
    request.set(http::field::content_type, "application/json");
    request.set(http::field::accept, "*/*");
    request.set(http::field::connection, "close");
    request.body() = body;
    request.prepare_payload();
    auto write = http::async_write(stream, request, asio::use_awaitable);
    co_await within(std::move(write), limit, "sending the request to " + url.host);

    beast::flat_buffer buffer;
    http::response_parser<http::string_body> parser;
    parser.header_limit(64 * 1024);
    parser.body_limit(max_bytes);
    while (!parser.is_done()) {
        boost::system::error_code ec;
        auto read =
            http::async_read_some(stream, buffer, parser, asio::redirect_error(asio::use_awaitable, ec));
        co_await within(std::move(read), limit, "waiting for the answer of " + url.host);
        if (ec == http::error::body_limit)
            throw EngineError("Response too large");
        if (ec)
            throw boost::system::system_error(ec);
    }
    co_return parser.release();
}

// A TCP connection to the node, each of its addresses tried in turn.
asio::awaitable<tcp::socket> connect_node(std::string host, std::uint16_t port) {
    auto executor = co_await asio::this_coro::executor;
    tcp::socket socket(executor);
    tcp::resolver resolver(executor);
    const auto addresses = co_await resolver.async_resolve(host, std::to_string(port), asio::use_awaitable);
    co_await asio::async_connect(socket, addresses, asio::use_awaitable);
    co_return socket;
}

} // namespace

// The tasks that fill the two streams hold their own copy of the client, so that the client that handed
// out a stream can go while the stream is read.
struct ZebraClient::RangeTask {
    std::shared_ptr<ZebraClient> client;
    Network network;
    std::uint32_t start;
    std::uint32_t end;

    asio::awaitable<void> operator()(StreamSender<CompactBlock>& out) const {
        // `end` may be the largest height, so the loop counts in 64 bits.
        for (std::uint64_t height = start; height <= end; ++height) {
            auto fetch = client->block(network, static_cast<std::uint32_t>(height));
            CompactBlock block = co_await std::move(fetch);
            auto send = out.send(std::move(block));
            if (!co_await std::move(send))
                co_return;
        }
    }
};

struct ZebraClient::HistoryTask {
    std::shared_ptr<ZebraClient> client;
    Network network;
    std::vector<std::string> ids;

    asio::awaitable<void> operator()(StreamSender<TransactionItem>& out) const {
        for (const std::string& text : ids) {
            std::vector<std::uint8_t> txid;
            try {
                txid = from_hex(text);
            } catch (const EngineError& e) {
                throw EngineError(std::string("Invalid txid hex from node: ") + e.what());
            }
            std::reverse(txid.begin(), txid.end());
            auto fetch = client->transaction(network, std::move(txid));
            auto found = co_await std::move(fetch);
            TransactionItem item{found.first, std::move(found.second), 0};
            auto send = out.send(std::move(item));
            if (!co_await std::move(send))
                co_return;
        }
    }
};

CompactBlock parse_block(std::uint32_t branch, std::uint32_t height, std::span<const std::uint8_t> bytes) {
    std::size_t offset = 0;
    zcash_protocol::BlockHeader header;
    try {
        header = zcash_protocol::read_block_header(bytes, offset);
    } catch (const std::exception& e) {
        throw EngineError(std::string("Failed to parse block header: ") + e.what());
    }
    const std::uint32_t count = read_compact_u32(bytes, offset);

    CompactBlock block;
    block.set_proto_version(0);
    block.set_height(height);
    block.set_hash(bytes_text(zcash_protocol::block_hash(header)));
    block.set_prev_hash(bytes_text(header.prev_block));
    block.set_time(header.time);
    for (std::uint32_t index = 0; index < count; ++index) {
        std::size_t used = 0;
        zcash_protocol::Transaction tx;
        try {
            tx = zcash_protocol::read_transaction(bytes.subspan(offset), branch, used);
        } catch (const zcash_protocol::TransactionFormatError& e) {
            throw EngineError(e.what());
        }
        offset += used;
        // A transaction that only issues an asset still carries notes for the wallet: it gets an entry.
        if (!tx.sapling && !tx.orchard && !tx.ironwood && !tx.issuance)
            continue;
        rpc::CompactTx* compact = block.add_vtx();
        compact->set_index(index);
        compact->set_hash(bytes_text(zcash_protocol::txid(tx)));
        compact->set_fee(0);
        if (tx.sapling) {
            for (const auto& spend : tx.sapling->spends)
                compact->add_spends()->set_nf(bytes_text(spend.nullifier));
            for (const auto& output : tx.sapling->outputs) {
                auto* out = compact->add_outputs();
                out->set_cmu(bytes_text(output.cmu));
                out->set_epk(bytes_text(output.ephemeral_key));
                out->set_ciphertext(compact_ciphertext(output.enc_ciphertext));
            }
        }
        if (tx.orchard)
            add_actions(*tx.orchard, *compact->mutable_actions());
        if (tx.ironwood)
            add_actions(*tx.ironwood, *compact->mutable_ironwood_actions());
        if (tx.issuance) {
            for (const auto& action : tx.issuance->actions) {
                auto* issuance = compact->add_issuances();
                issuance->set_asset_desc_hash(bytes_text(action.asset_desc_hash));
                issuance->set_finalize(action.finalize);
                issuance->set_ik(bytes_text(tx.issuance->issuer));
                std::uint64_t amount = 0;
                for (const auto& note : action.notes) {
                    amount += note.value;
                    auto* issued = issuance->add_notes();
                    issued->set_recipient(bytes_text(note.recipient));
                    issued->set_value(note.value);
                    issued->set_rho(bytes_text(note.rho));
                    issued->set_rseed(bytes_text(note.rseed));
                }
                issuance->set_issued_amount(amount);
            }
        }
    }
    return block;
}

ZebraClient::ZebraClient(std::string_view url, std::string_view proxy, ZebraOptions options)
    : m_max_answer_bytes(options.max_answer_bytes) {
    if (!proxy.empty()) {
        check_proxy_url(proxy);
        m_proxy = std::make_shared<const Connector>(proxy_connector(std::string(proxy)));
    }
    m_url = NodeUrl::parse(url);
    auto tls = std::make_shared<asio::ssl::context>(asio::ssl::context::tls_client);
    trust_public_roots(*tls, options.extra_roots_pem);
    m_tls = std::move(tls);
}

asio::awaitable<nlohmann::json> ZebraClient::call(std::string_view method, nlohmann::json params) const {
    const nlohmann::json request = make_request(method, std::move(params));
    nlohmann::json answer;
    // Once the process runs Tor, every exchange goes through it, whatever the proxy setting says, except
    // with a node on this machine or the local network: Tor refuses such addresses, and the node is
    // reached directly as before Tor ran.
    if (auto tor = tor_may_reach(m_url.host) ? existing_tor_client() : nullptr) {
        const TorLock held = co_await tor->lock();
        answer = co_await post_tor(held, request);
    } else {
        answer = co_await post_direct(request);
    }
    co_return take_result(answer);
}

asio::awaitable<nlohmann::json> ZebraClient::post_tor(const TorLock& held,
                                                      const nlohmann::json& request) const {
    if (!is_server_name(m_url.host))
        throw EngineError("invalid dns name: " + m_url.host);
    auto open = held->open_stream(held, m_url.host, m_url.port);
    tcp::socket stream = co_await std::move(open);
    auto exchange = exchange_over(std::move(stream), request);
    co_return co_await std::move(exchange);
}

asio::awaitable<nlohmann::json> ZebraClient::exchange_over(tcp::socket stream,
                                                           const nlohmann::json& request) const {
    // The request target keeps the URL's query, as the direct route's does.
    const std::string target = m_url.path + m_url.query;
    if (!m_url.use_tls) {
        AsyncRW plain(std::move(stream));
        co_return co_await raw_exchange(plain, m_url.host, target, request);
    }
    auto secure = std::make_unique<AsyncRW::Secure>(std::move(stream), *m_tls);
    verify_host(secure->native_handle(), m_url.host);
    boost::system::error_code ec;
    auto handshake = secure->async_handshake(asio::ssl::stream_base::client,
                                             asio::redirect_error(asio::use_awaitable, ec));
    co_await within(std::move(handshake), net_deadlines().node_exchange,
                    "the TLS handshake with " + m_url.host);
    if (ec)
        throw ChainedError("TLS handshake failed over Tor stream", std::vector<std::string>{ec.message()});
    AsyncRW wrapped(std::move(secure));
    co_return co_await raw_exchange(wrapped, m_url.host, target, request);
}

asio::awaitable<nlohmann::json> ZebraClient::post_direct(const nlohmann::json& request) const {
    const std::string body = request.dump();
    const std::string failed = "error sending request for url (" + m_url.text + ")";
    const auto limit = net_deadlines().node_exchange;
    http::response<http::string_body> response;
    try {
        auto executor = co_await asio::this_coro::executor;
        tcp::socket socket(executor);
        if (m_proxy) {
            // The proxy's connector keeps its own limit.
            auto open = (*m_proxy)(m_url.host, m_url.port);
            socket = co_await std::move(open);
        } else {
            auto reach = connect_node(m_url.host, m_url.port);
            socket = co_await within(std::move(reach), limit, "connecting to " + m_url.host);
        }
        if (m_url.use_tls) {
            asio::ssl::stream<tcp::socket> secure(std::move(socket), *m_tls);
            verify_host(secure.native_handle(), m_url.host);
            auto handshake = secure.async_handshake(asio::ssl::stream_base::client, asio::use_awaitable);
            co_await within(std::move(handshake), limit, "the TLS handshake with " + m_url.host);
            auto post = post_over(secure, m_url, body, m_max_answer_bytes, limit);
            response = co_await std::move(post);
        } else {
            auto post = post_over(socket, m_url, body, m_max_answer_bytes, limit);
            response = co_await std::move(post);
        }
    } catch (const boost::system::system_error& e) {
        throw ChainedError(failed, std::vector<std::string>{e.code().message()});
    } catch (const ChainedError&) {
        throw;
    } catch (const EngineError& e) {
        throw ChainedError(failed, e);
    }
    const unsigned status = response.result_int();
    if (status >= 400 && status <= 599)
        throw EngineError("HTTP status " + std::string(status_class(status)) + " (" + std::to_string(status) +
                          " " + std::string(response.reason()) + ") for url (" + m_url.text + ")");
    co_return parse_json(response.body());
}

asio::awaitable<std::uint32_t> ZebraClient::latest_height() {
    auto exchange = call("getblockcount", nlohmann::json::array());
    const nlohmann::json result = co_await std::move(exchange);
    co_return result_u32(result);
}

asio::awaitable<CompactBlock> ZebraClient::block(Network network, std::uint32_t height) {
    // Every awaited call is a statement of its own, its arguments made before: g++ 12 mishandles the
    // temporaries of a co_await's operand (braced lists, by-value arguments).
    auto exchange = call("getblock", nlohmann::json::array({std::to_string(height), 0}));
    const std::string hex = result_text(co_await std::move(exchange));
    std::vector<std::uint8_t> bytes;
    try {
        bytes = from_hex(hex);
    } catch (const EngineError& e) {
        throw EngineError(std::string("Failed to decode block hex: ") + e.what());
    }
    co_return parse_block(network.consensus_branch_id(height), height, bytes);
}

asio::awaitable<CompactBlockStream> ZebraClient::block_range(Network network, std::uint32_t start,
                                                             std::uint32_t end) {
    const auto executor = co_await asio::this_coro::executor;
    RangeTask task{std::make_shared<ZebraClient>(*this), network, start, end};
    co_return spawn_stream<CompactBlock>(executor, std::move(task));
}

asio::awaitable<std::pair<std::uint32_t, Transaction>>
ZebraClient::transaction(Network network, std::vector<std::uint8_t> txid) {
    std::reverse(txid.begin(), txid.end());
    auto exchange = call("getrawtransaction", nlohmann::json::array({to_hex(txid), 1}));
    const nlohmann::json result = co_await std::move(exchange);
    const auto hex = result.is_object() ? result.find("hex") : result.end();
    if (!result.is_object() || hex == result.end() || !hex->is_string())
        throw EngineError("Invalid response from node: No hex field");
    const auto height_field = result.find("height");
    if (height_field == result.end() || !height_field->is_number_integer() ||
        (!height_field->is_number_unsigned() && height_field->get<std::int64_t>() < 0))
        throw EngineError("Invalid response from node: No height field");
    // The interface's heights are 32-bit; a larger one is no height of this chain.
    const std::uint64_t wide = height_field->get<std::uint64_t>();
    if (wide > std::numeric_limits<std::uint32_t>::max())
        throw EngineError("Invalid response from node: No height field");
    const auto height = static_cast<std::uint32_t>(wide);
    const std::vector<std::uint8_t> bytes = from_hex(hex->get<std::string>());
    try {
        co_return std::pair{height,
                            zcash_protocol::read_transaction(bytes, network.consensus_branch_id(height))};
    } catch (const zcash_protocol::TransactionFormatError& e) {
        throw EngineError(e.what());
    }
}

asio::awaitable<std::string> ZebraClient::post_transaction(std::uint32_t, std::vector<std::uint8_t> raw) {
    auto exchange = call("sendrawtransaction", nlohmann::json::array({to_hex(raw)}));
    const nlohmann::json result = co_await std::move(exchange);
    co_return result_text(result);
}

asio::awaitable<TransactionStream> ZebraClient::taddress_txs(Network network, std::string address,
                                                             std::uint32_t start, std::uint32_t end) {
    nlohmann::json filter = {{"addresses", nlohmann::json::array({address})}, {"end", end}, {"start", start}};
    auto exchange = call("getaddresstxids", nlohmann::json::array({std::move(filter)}));
    const nlohmann::json result = co_await std::move(exchange);
    if (!result.is_array())
        throw EngineError("Invalid response from node: No result field");
    std::vector<std::string> ids;
    for (const auto& id : result) {
        if (!id.is_string())
            throw EngineError("Invalid txid in response");
        ids.push_back(id.get<std::string>());
    }
    const auto executor = co_await asio::this_coro::executor;
    HistoryTask task{std::make_shared<ZebraClient>(*this), network, std::move(ids)};
    co_return spawn_stream<TransactionItem>(executor, std::move(task));
}

asio::awaitable<TransactionStream> ZebraClient::mempool_stream(Network) {
    const auto executor = co_await asio::this_coro::executor;
    co_return TransactionStream::empty(executor);
}

asio::awaitable<TreeStates> ZebraClient::tree_state(std::uint32_t height) {
    auto exchange = call("z_gettreestate", nlohmann::json::array({std::to_string(height)}));
    const nlohmann::json result = co_await std::move(exchange);
    auto final_state = [&](const char* pool) -> const nlohmann::json* {
        if (!result.is_object())
            return nullptr;
        const auto p = result.find(pool);
        if (p == result.end() || !p->is_object())
            return nullptr;
        const auto commitments = p->find("commitments");
        if (commitments == p->end() || !commitments->is_object())
            return nullptr;
        const auto state = commitments->find("finalState");
        if (state == commitments->end() || !state->is_string())
            return nullptr;
        return &*state;
    };
    const nlohmann::json* sapling = final_state("sapling");
    if (!sapling)
        throw EngineError("Invalid response from node: No sapling commitments final state field");
    const nlohmann::json* orchard = final_state("orchard");
    if (!orchard)
        throw EngineError("Invalid response from node: No orchard commitments final state field");
    TreeStates states;
    states.sapling = from_hex(sapling->get<std::string>());
    states.orchard = from_hex(orchard->get<std::string>());
    // A node without the Ironwood pool gives no text, which is the empty tree. A text that does not decode
    // is a broken answer, not an empty tree: the wallet's Ironwood witnesses would be built on a tree
    // that is not the chain's.
    if (const nlohmann::json* ironwood = final_state("ironwood")) {
        try {
            states.ironwood = from_hex(ironwood->get<std::string>());
        } catch (const EngineError& e) {
            throw EngineError(std::string("Failed to decode ironwood tree hex: ") + e.what());
        }
    }
    co_return states;
}

} // namespace zenvik::net::zebra
