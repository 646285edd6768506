#pragma once
// A lightwalletd server for the engine's tests: grpc++ CompactTxStreamer on 127.0.0.1 over a ZcashChain,
// plain or TLS with a loopback test certificate. SendTransaction accepts only what a node would on the
// points it can check: the encoding, the consensus branch and expiry, unspent transparent inputs and their
// P2PKH signatures, the ZIP-244 signature digest under every RedJubjub and RedPallas signature (binding
// signatures included), the value balance, unspent nullifiers and known anchors. It cannot check the
// zero-knowledge proofs (no verifier here), so a spend of a note that never existed passes if its nullifier
// is fresh and its anchor known; it does not check coinbase maturity or fee rules; transactions before v5,
// scripts other than P2PKH and issuance bundles (whose signature it cannot check) are refused rather than
// taken on trust. Scripted faults: error statuses, stalls, a block stream cut after N blocks, a transparent
// history that fails, stalls or turns to junk after N transactions,
// reorganisations, and a SendTransaction answer with a given error code.

#include "engine_https_server.h"
#include "zcash_chain.h"

#include <grpcpp/grpcpp.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace zenvik::test {

// Why SendTransaction refused a transaction, as the node's error code and text.
struct Rejection {
    std::int32_t code = 0;
    std::string message;
};

// The checks of SendTransaction on their own, for the fake and for tests that want the verdict without a
// server. Nothing on success.
std::optional<Rejection> verify_transaction(const ZcashChain& chain, std::span<const std::uint8_t> raw,
                                            zp::Transaction* parsed = nullptr);

class FakeLightwalletd {
public:
    enum class Transport { plain, tls };
    // Method names as the service has them: "GetBlockRange", "SendTransaction", ...
    explicit FakeLightwalletd(ZcashChain chain = ZcashChain(), Transport transport = Transport::plain);
    FakeLightwalletd(ZcashChain chain, const LoopbackCertificate& certificate);
    ~FakeLightwalletd();
    FakeLightwalletd(const FakeLightwalletd&) = delete;
    FakeLightwalletd& operator=(const FakeLightwalletd&) = delete;

    std::uint16_t port() const { return m_port; }
    // "127.0.0.1:<port>", what a gRPC channel dials.
    std::string endpoint() const;
    // "http://127.0.0.1:<port>" or "https://...".
    std::string url() const;
    // The root a TLS client must trust; empty in plain mode.
    const std::string& certificate_pem() const { return m_certificate.certificate_pem; }

    // The chain under the server's lock; the server reads it from its own threads.
    void with_chain(const std::function<void(ZcashChain&)>& f);
    template <class F> auto read_chain(F f) const {
        std::lock_guard lock(m_mutex);
        return f(static_cast<const ZcashChain&>(m_chain));
    }
    std::uint32_t tip_height() const;

    // Accepted broadcasts stay in the mempool (the chain's next block) until mine(); by default each is
    // mined into a block at once.
    void hold_in_mempool(bool hold);
    void mine();
    void reorganize(std::uint32_t depth);

    // Every later call of the method fails with this status, until clear_faults().
    void fail(const std::string& method, grpc::StatusCode code, const std::string& message);
    // Calls of the method wait without answering until release() or the server stops.
    void stall(const std::string& method);
    void release();
    // GetBlockRange sends this many blocks, then ends with UNAVAILABLE.
    void cut_block_stream_after(std::size_t blocks);
    // GetTaddressTxids sends its headers and this many transactions, then ends with UNAVAILABLE, waits
    // without a word until release() (then goes on), or sends a message that is no transaction.
    enum class HistoryFault { fail, stall, junk };
    void break_history_after(std::size_t transactions, HistoryFault fault);
    // The next SendTransaction answers with this code and text without looking at the transaction.
    void answer_send_with(std::int32_t error_code, const std::string& message);
    // GetTransaction for `asked` answers with the transaction `instead` (a lying server), until
    // clear_faults().
    void answer_transaction_with(const zcash_protocol::Hash32& asked, const zcash_protocol::Hash32& instead);
    void clear_faults();

    int calls(const std::string& method) const;
    // The raw bytes of every SendTransaction request, in order, and the verdict each got.
    struct Broadcast {
        std::vector<std::uint8_t> raw;
        std::optional<Rejection> rejection;
    };
    std::vector<Broadcast> broadcasts() const;

private:
    class Service;
    friend class Service;
    void start(const std::shared_ptr<grpc::ServerCredentials>& credentials);
    // Counts the call and applies the scripted faults; a status to return instead of answering, if any.
    std::optional<grpc::Status> enter(const std::string& method, grpc::ServerContext* context);

    ZcashChain m_chain;
    Transport m_transport;
    LoopbackCertificate m_certificate;
    std::uint16_t m_port = 0;
    std::unique_ptr<Service> m_service;
    std::unique_ptr<grpc::Server> m_server;

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_stopping = false;
    bool m_hold = false;
    std::map<std::string, grpc::Status> m_failures;
    std::map<std::string, bool> m_stalls;
    std::map<zcash_protocol::Hash32, zcash_protocol::Hash32> m_substitutes;
    std::optional<std::size_t> m_cut_after;
    std::optional<std::pair<std::size_t, HistoryFault>> m_history_fault;
    bool m_history_stalled = false;
    std::optional<Rejection> m_send_answer;
    std::map<std::string, int> m_calls;
    std::vector<Broadcast> m_broadcasts;
    std::uint64_t m_generation = 0; // bumped whenever the chain or its mempool changes
};

} // namespace zenvik::test
