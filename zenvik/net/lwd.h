#pragma once
// The lightwalletd implementation of the server interface: each operation is one gRPC call of the
// CompactTxStreamer service over a channel that the caller opened (directly, or through the loopback relay
// of a Tor or proxy connection). The three stream operations hand out a queue that a detached task fills
// from the server stream, reading the next message only once the last one is queued.

#include "net/lwd_server.h"

#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace grpc {
class Channel;
}

namespace zenvik::net::lwd {

// A failed call: the gRPC status code and the client's rendering of the status as the message.
class GrpcError : public bridge::EngineError {
public:
    GrpcError(int code, const std::string& text) : bridge::EngineError(text), m_code(code) {}
    // The grpc::StatusCode value.
    int code() const { return m_code; }

private:
    int m_code;
};

// What the server answered to a broadcast.
struct SendResult {
    std::int32_t error_code = 0;
    // Code 0: the transaction id with its surrounding double quotes removed; otherwise the server's
    // text unchanged.
    std::string text;
};

// Strict hexadecimal: digits in either case, an even length; nothing for anything else.
std::optional<std::vector<std::uint8_t>> decode_hex(std::string_view text);
// The text without its leading and trailing double-quote characters.
std::string trim_quotes(std::string_view text);

// Starts the gRPC library for the rest of the process (once); every client does so, and so must code that
// makes channels or servers before the first client.
void keep_grpc_initialised();

class CompactTxStreamerClient final : public LwdServer {
public:
    // `keep_alive` lives as long as the client (the relay a Tor or proxy channel dials).
    explicit CompactTxStreamerClient(std::shared_ptr<grpc::Channel> channel,
                                     std::shared_ptr<void> keep_alive = {});
    ~CompactTxStreamerClient() override;

    boost::asio::awaitable<std::uint32_t> latest_height() override;
    boost::asio::awaitable<CompactBlock> block(Network network, std::uint32_t height) override;
    boost::asio::awaitable<CompactBlockStream> block_range(Network network, std::uint32_t start,
                                                           std::uint32_t end) override;
    boost::asio::awaitable<std::pair<std::uint32_t, Transaction>> transaction(Network network,
                                                                              std::vector<std::uint8_t> txid) override;
    // Throws BroadcastRejected for a non-zero code.
    boost::asio::awaitable<std::string> post_transaction(std::uint32_t height, std::vector<std::uint8_t> raw) override;
    boost::asio::awaitable<TransactionStream> taddress_txs(Network network, std::string address,
                                                           std::uint32_t start, std::uint32_t end) override;
    boost::asio::awaitable<TransactionStream> mempool_stream(Network network) override;
    boost::asio::awaitable<TreeStates> tree_state(std::uint32_t height) override;

    // The broadcast with the server's code, for a caller that wants to see it without a failure.
    boost::asio::awaitable<SendResult> send_transaction(std::uint32_t height, std::vector<std::uint8_t> raw);

    const std::shared_ptr<grpc::Channel>& channel() const { return m_channel; }

private:
    struct Impl;
    std::shared_ptr<grpc::Channel> m_channel;
    std::shared_ptr<void> m_keep_alive;
    std::unique_ptr<Impl> m_impl;
};

} // namespace zenvik::net::lwd
