#include "fake_lightwalletd.h"

#include "zcash_protocol/reddsa.h"

#include <qvcommon/hash.h>
#include <qvcommon/secp256k1.h>

#include <chrono>
#include <set>
#include <stdexcept>

namespace zenvik::test {

namespace rpc = cash::z::wallet::sdk::rpc;

namespace {

constexpr std::int64_t kMaxMoney = 21000000LL * 100000000LL;
// The node's error codes for a refused broadcast.
constexpr std::int32_t kDecodeError = -22;
constexpr std::int32_t kMissingInputs = -25;
constexpr std::int32_t kRejected = -26;
constexpr std::int32_t kAlreadyInChain = -27;

std::string as_string(std::span<const std::uint8_t> bytes) {
    return std::string(bytes.begin(), bytes.end());
}

std::optional<zp::Hash32> hash_of(const std::string& s) {
    if (s.size() != 32)
        return std::nullopt;
    zp::Hash32 h{};
    std::copy(s.begin(), s.end(), h.begin());
    return h;
}

Rejection rejected(std::string message) {
    return Rejection{kRejected, std::move(message)};
}

bool is_p2pkh(const std::vector<std::uint8_t>& s) {
    return s.size() == 25 && s[0] == 0x76 && s[1] == 0xa9 && s[2] == 0x14 && s[23] == 0x88 && s[24] == 0xac;
}

// <signature with its hash type> <public key>: two direct pushes and nothing else.
std::optional<Rejection> check_p2pkh_input(const zp::Transaction& tx, std::size_t index,
                                           const zp::SpentOutputs& spent) {
    const auto& script = tx.vin[index].script_sig;
    const auto& locking = spent.script_pubkeys[index];
    if (!is_p2pkh(locking))
        return rejected("only pay-to-public-key-hash inputs are accepted here");
    const auto bad = rejected("mandatory-script-verify-flag-failed (signature does not verify)");
    if (script.empty() || script[0] < 9 || script[0] > 73 || script.size() < std::size_t(script[0]) + 2)
        return bad;
    const std::size_t sig_len = script[0];
    const std::size_t key_len = script[sig_len + 1];
    if ((key_len != 33 && key_len != 65) || script.size() != sig_len + 2 + key_len)
        return bad;
    const std::vector<std::uint8_t> der(script.begin() + 1, script.begin() + static_cast<long>(sig_len));
    const std::uint8_t hash_type = script[sig_len];
    const std::vector<std::uint8_t> pubkey(script.begin() + static_cast<long>(sig_len) + 2, script.end());
    const auto hash = qvcommon::hash160(pubkey);
    if (!std::equal(hash.begin(), hash.end(), locking.begin() + 3))
        return bad;
    zp::Hash32 digest{};
    try {
        digest = zp::signature_digest(tx, hash_type, index, spent);
    } catch (const std::invalid_argument&) {
        return bad;
    }
    if (!qvcommon::secp256k1::verifyDer(pubkey, digest, der))
        return bad;
    return std::nullopt;
}

std::optional<Rejection> check_action_bundle(const zp::OrchardBundle& bundle, const zp::Hash32& sighash,
                                             const std::string& pool) {
    std::vector<zp::Bytes32> cvs;
    for (const auto& a : bundle.actions) {
        if (!zp::redpallas::verify(zp::SigKind::SpendAuth, a.rk, sighash, a.spend_auth_sig))
            return rejected("bad-txns-" + pool + "-spend-authorization-signature-invalid");
        cvs.push_back(a.cv);
    }
    const std::int64_t vb = bundle.value_balance;
    const auto magnitude = vb < 0 ? static_cast<std::uint64_t>(-vb) : static_cast<std::uint64_t>(vb);
    const auto bvk = zp::orchard_binding_verification_key(cvs, magnitude, vb < 0);
    if (!bvk || !zp::redpallas::verify(zp::SigKind::Binding, *bvk, sighash, bundle.binding_sig))
        return rejected("bad-txns-" + pool + "-binding-signature-invalid");
    return std::nullopt;
}

} // namespace

std::optional<Rejection> verify_transaction(const ZcashChain& chain, std::span<const std::uint8_t> raw,
                                            zp::Transaction* parsed) {
    const std::uint32_t height = chain.tip_height() + 1;
    const std::uint32_t branch = chain.branch_id(height);
    zp::Transaction tx;
    try {
        tx = zp::read_transaction(raw, branch);
    } catch (const zp::TransactionFormatError& e) {
        return Rejection{kDecodeError, std::string("TX decode failed: ") + e.what()};
    }
    if (parsed)
        *parsed = tx;

    if (tx.version < 5)
        return rejected("only v5 and v6 transactions are accepted here");
    if (tx.version > chain.tx_version(height))
        return rejected("bad-tx-version");
    if (tx.consensus_branch_id != branch)
        return rejected("bad-tx-consensus-branch-id");
    if (tx.is_coinbase())
        return rejected("coinbase");
    if (tx.expiry_height != 0 && height > tx.expiry_height)
        return rejected("tx-expired");
    const zp::Hash32 id = zp::txid(tx);
    if (chain.find_transaction(id))
        return Rejection{kAlreadyInChain, "transaction already in block chain"};
    for (const auto& p : chain.pending()) {
        if (p.txid == id)
            return rejected("txn-already-in-mempool");
    }

    // Transparent inputs: unspent, each once.
    zp::SpentOutputs spent;
    std::int64_t total_in = 0;
    std::set<std::pair<zp::Hash32, std::uint32_t>> inputs;
    for (const auto& in : tx.vin) {
        if (!inputs.insert({in.prevout.hash, in.prevout.index}).second)
            return rejected("bad-txns-inputs-duplicate");
        const auto coin = chain.unspent(in.prevout);
        if (!coin)
            return Rejection{kMissingInputs, "bad-txns-inputs-missingorspent"};
        spent.amounts.push_back(coin->out.value);
        spent.script_pubkeys.push_back(coin->out.script_pubkey);
        total_in += coin->out.value;
    }

    // Values: every amount in range, and no more out than in.
    std::int64_t total_out = 0;
    for (const auto& out : tx.vout) {
        if (out.value < 0 || out.value > kMaxMoney)
            return rejected("bad-txns-vout-toolarge");
        total_out += out.value;
        if (total_out > kMaxMoney)
            return rejected("bad-txns-txouttotal-toolarge");
    }
    std::int64_t balance = 0;
    for (const auto* vb : {tx.sapling ? &tx.sapling->value_balance : nullptr,
                           tx.orchard ? &tx.orchard->value_balance : nullptr,
                           tx.ironwood ? &tx.ironwood->value_balance : nullptr}) {
        if (!vb)
            continue;
        if (*vb > kMaxMoney || *vb < -kMaxMoney)
            return rejected("bad-txns-valuebalance-toolarge");
        balance += *vb;
    }
    if (total_in + balance - total_out < 0)
        return rejected("bad-txns-in-belowout");

    // Nullifiers: none revealed before, none twice here.
    std::set<std::pair<int, zp::Hash32>> nullifiers;
    auto fresh = [&](ShieldedPool pool, const zp::Hash32& nf) {
        return !chain.nullifier_spent(pool, nf) && nullifiers.insert({static_cast<int>(pool), nf}).second;
    };
    if (tx.sapling) {
        for (const auto& s : tx.sapling->spends) {
            if (!fresh(ShieldedPool::Sapling, s.nullifier))
                return rejected("bad-txns-sapling-duplicate-nullifier");
            if (!chain.anchor_known(ShieldedPool::Sapling, s.anchor))
                return rejected("bad-txns-sapling-spend-anchor-unknown");
        }
    }
    if (tx.orchard) {
        for (const auto& a : tx.orchard->actions) {
            if (!fresh(ShieldedPool::Orchard, a.nullifier))
                return rejected("bad-txns-orchard-duplicate-nullifier");
        }
        if (!chain.anchor_known(ShieldedPool::Orchard, tx.orchard->anchor))
            return rejected("bad-txns-orchard-anchor-unknown");
    }
    if (tx.ironwood) {
        for (const auto& a : tx.ironwood->actions) {
            if (!fresh(ShieldedPool::Ironwood, a.nullifier))
                return rejected("bad-txns-ironwood-duplicate-nullifier");
        }
        if (!chain.anchor_known(ShieldedPool::Ironwood, tx.ironwood->anchor))
            return rejected("bad-txns-ironwood-anchor-unknown");
    }
    if (tx.issuance && !tx.issuance->actions.empty())
        return rejected("issuance bundles are not accepted here: their signature cannot be checked");

    // Signatures, all over the one digest of the shielded parts, and each transparent input's own.
    zp::Hash32 sighash{};
    try {
        sighash = zp::signature_digest(tx, zp::kSighashAll, std::nullopt, spent);
    } catch (const std::invalid_argument& e) {
        return rejected(std::string("no signature digest: ") + e.what());
    }
    if (tx.sapling) {
        std::vector<zp::Bytes32> spend_cvs, output_cvs;
        for (const auto& s : tx.sapling->spends) {
            if (!zp::redjubjub::verify(zp::SigKind::SpendAuth, s.rk, sighash, s.spend_auth_sig))
                return rejected("bad-txns-sapling-spend-authorization-signature-invalid");
            spend_cvs.push_back(s.cv);
        }
        for (const auto& o : tx.sapling->outputs)
            output_cvs.push_back(o.cv);
        const std::int64_t vb = tx.sapling->value_balance;
        const auto magnitude = vb < 0 ? static_cast<std::uint64_t>(-vb) : static_cast<std::uint64_t>(vb);
        const auto bvk = zp::sapling_binding_verification_key(spend_cvs, output_cvs, magnitude, vb < 0);
        if (!bvk || !zp::redjubjub::verify(zp::SigKind::Binding, *bvk, sighash, tx.sapling->binding_sig))
            return rejected("bad-txns-sapling-binding-signature-invalid");
    }
    if (tx.orchard) {
        if (auto r = check_action_bundle(*tx.orchard, sighash, "orchard"))
            return r;
    }
    if (tx.ironwood) {
        if (auto r = check_action_bundle(*tx.ironwood, sighash, "ironwood"))
            return r;
    }
    for (std::size_t i = 0; i < tx.vin.size(); ++i) {
        if (auto r = check_p2pkh_input(tx, i, spent))
            return r;
    }
    return std::nullopt;
}

// ---- the service ----

class FakeLightwalletd::Service final : public rpc::CompactTxStreamer::Service {
public:
    explicit Service(FakeLightwalletd& owner) : m(owner) {}

    grpc::Status GetLatestBlock(grpc::ServerContext* context, const rpc::ChainSpec*,
                                rpc::BlockId* reply) override {
        if (auto s = m.enter("GetLatestBlock", context))
            return *s;
        std::lock_guard lock(m.m_mutex);
        reply->set_height(m.m_chain.tip_height());
        reply->set_hash(as_string(m.m_chain.tip().hash));
        return grpc::Status::OK;
    }

    grpc::Status GetBlock(grpc::ServerContext* context, const rpc::BlockId* request,
                          rpc::CompactBlock* reply) override {
        if (auto s = m.enter("GetBlock", context))
            return *s;
        std::lock_guard lock(m.m_mutex);
        const auto height = find_height(*request);
        if (!height)
            return not_found(*request);
        *reply = m.m_chain.block(*height).compact;
        return grpc::Status::OK;
    }

    grpc::Status GetBlockRange(grpc::ServerContext* context, const rpc::BlockRange* request,
                               grpc::ServerWriter<rpc::CompactBlock>* writer) override {
        if (auto s = m.enter("GetBlockRange", context))
            return *s;
        const std::uint64_t start = request->start().height();
        const std::uint64_t end = request->has_end() ? request->end().height() : start;
        std::optional<std::size_t> cut;
        {
            std::lock_guard lock(m.m_mutex);
            if (std::max(start, end) > m.m_chain.tip_height())
                return grpc::Status(grpc::StatusCode::OUT_OF_RANGE,
                                    "block " + std::to_string(std::max(start, end)) + " is beyond the tip " +
                                        std::to_string(m.m_chain.tip_height()));
            cut = m.m_cut_after;
        }
        // Ascending, or descending when the range is given backwards, as lightwalletd streams it.
        const bool down = start > end;
        std::size_t sent = 0;
        for (std::uint64_t h = start;; h = down ? h - 1 : h + 1) {
            if (cut && sent == *cut)
                return grpc::Status(grpc::StatusCode::UNAVAILABLE,
                                    "stream cut after " + std::to_string(sent) + " blocks");
            rpc::CompactBlock block;
            {
                std::lock_guard lock(m.m_mutex);
                if (h > m.m_chain.tip_height())
                    return grpc::Status(grpc::StatusCode::ABORTED,
                                        "the chain was reorganised below the range");
                block = m.m_chain.block(static_cast<std::uint32_t>(h)).compact;
            }
            if (!writer->Write(block))
                return grpc::Status(grpc::StatusCode::CANCELLED, "the client went away");
            ++sent;
            if (h == end)
                break;
        }
        return grpc::Status::OK;
    }

    grpc::Status GetTransaction(grpc::ServerContext* context, const rpc::TxFilter* request,
                                rpc::RawTransaction* reply) override {
        if (auto s = m.enter("GetTransaction", context))
            return *s;
        auto id = hash_of(request->hash());
        if (!id)
            return grpc::Status(grpc::StatusCode::INVALID_ARGUMENT, "a transaction id is 32 bytes");
        std::lock_guard lock(m.m_mutex);
        if (const auto substitute = m.m_substitutes.find(*id); substitute != m.m_substitutes.end())
            id = substitute->second;
        if (const auto found = m.m_chain.find_transaction(*id)) {
            reply->set_data(as_string(found->tx->raw));
            reply->set_height(found->height);
            return grpc::Status::OK;
        }
        for (const auto& p : m.m_chain.pending()) {
            if (p.txid == *id) {
                reply->set_data(as_string(p.raw));
                return grpc::Status::OK;
            }
        }
        return grpc::Status(grpc::StatusCode::NOT_FOUND, "no transaction " + ZcashChain::display_hex(*id));
    }

    grpc::Status SendTransaction(grpc::ServerContext* context, const rpc::RawTransaction* request,
                                 rpc::SendResponse* reply) override {
        if (auto s = m.enter("SendTransaction", context))
            return *s;
        const std::vector<std::uint8_t> raw(request->data().begin(), request->data().end());
        std::lock_guard lock(m.m_mutex);
        if (m.m_send_answer) {
            reply->set_error_code(m.m_send_answer->code);
            reply->set_error_message(m.m_send_answer->message);
            m.m_broadcasts.push_back({raw, m.m_send_answer});
            m.m_send_answer.reset();
            return grpc::Status::OK;
        }
        zp::Transaction tx;
        const auto rejection = verify_transaction(m.m_chain, raw, &tx);
        m.m_broadcasts.push_back({raw, rejection});
        if (rejection) {
            reply->set_error_code(rejection->code);
            reply->set_error_message(rejection->message);
            return grpc::Status::OK;
        }
        const zp::Hash32 id = m.m_chain.add_pending(tx);
        if (!m.m_hold)
            m.m_chain.mine();
        ++m.m_generation;
        m.m_changed.notify_all();
        // The node's answer is the id as a JSON string, quotes included, as lightwalletd passes it on.
        reply->set_error_code(0);
        reply->set_error_message("\"" + ZcashChain::display_hex(id) + "\"");
        return grpc::Status::OK;
    }

    grpc::Status GetTaddressTxids(grpc::ServerContext* context,
                                  const rpc::TransparentAddressBlockFilter* request,
                                  grpc::ServerWriter<rpc::RawTransaction>* writer) override {
        if (auto s = m.enter("GetTaddressTxids", context))
            return *s;
        std::vector<rpc::RawTransaction> found;
        {
            std::lock_guard lock(m.m_mutex);
            zp::TransparentAddress address;
            try {
                address =
                    zp::decode_transparent_address(request->address(), m.m_chain.network().network_type());
            } catch (const std::exception& e) {
                return grpc::Status(grpc::StatusCode::INVALID_ARGUMENT,
                                    std::string("bad address: ") + e.what());
            }
            const auto first = static_cast<std::uint32_t>(request->range().start().height());
            const auto last = request->range().has_end()
                                  ? static_cast<std::uint32_t>(request->range().end().height())
                                  : m.m_chain.tip_height();
            for (const auto& f : m.m_chain.transparent_transactions(address, first, last)) {
                rpc::RawTransaction raw;
                raw.set_data(as_string(f.tx->raw));
                raw.set_height(f.height);
                found.push_back(std::move(raw));
            }
        }
        std::optional<std::pair<std::size_t, HistoryFault>> fault;
        {
            std::lock_guard lock(m.m_mutex);
            fault = m.m_history_fault;
        }
        for (std::size_t sent = 0;; ++sent) {
            if (fault && sent == fault->first) {
                if (sent == 0)
                    writer->SendInitialMetadata();
                if (fault->second == HistoryFault::fail)
                    return grpc::Status(grpc::StatusCode::UNAVAILABLE,
                                        "history cut after " + std::to_string(sent) + " transactions");
                if (fault->second == HistoryFault::junk) {
                    rpc::RawTransaction junk;
                    junk.set_data("no transaction");
                    junk.set_height(1);
                    writer->Write(junk);
                    return grpc::Status::OK;
                }
                std::unique_lock lock(m.m_mutex);
                m.m_history_stalled = true;
                while (!m.m_stopping && !context->IsCancelled() && m.m_history_stalled)
                    m.m_changed.wait_for(lock, std::chrono::milliseconds(50));
                if (m.m_history_stalled)
                    return grpc::Status(grpc::StatusCode::CANCELLED, "the client went away");
            }
            if (sent == found.size())
                break;
            if (!writer->Write(found[sent]))
                return grpc::Status(grpc::StatusCode::CANCELLED, "the client went away");
        }
        return grpc::Status::OK;
    }

    // The mempool as it is, then each transaction that enters it, until the next block.
    grpc::Status GetMempoolStream(grpc::ServerContext* context, const rpc::Empty*,
                                  grpc::ServerWriter<rpc::RawTransaction>* writer) override {
        if (auto s = m.enter("GetMempoolStream", context))
            return *s;
        std::unique_lock lock(m.m_mutex);
        const zp::Hash32 tip = m.m_chain.tip().hash;
        std::size_t sent = 0;
        while (!m.m_stopping && !context->IsCancelled() && m.m_chain.tip().hash == tip) {
            std::vector<rpc::RawTransaction> next;
            const auto& pending = m.m_chain.pending();
            for (; sent < pending.size(); ++sent) {
                rpc::RawTransaction raw;
                raw.set_data(as_string(pending[sent].raw));
                next.push_back(std::move(raw));
            }
            if (!next.empty()) {
                lock.unlock();
                for (const auto& raw : next) {
                    if (!writer->Write(raw))
                        return grpc::Status(grpc::StatusCode::CANCELLED, "the client went away");
                }
                lock.lock();
                continue;
            }
            const auto generation = m.m_generation;
            // Woken by every change; the bound only lets a cancelled call notice.
            m.m_changed.wait_for(lock, std::chrono::milliseconds(50),
                                 [&] { return m.m_stopping || m.m_generation != generation; });
        }
        return grpc::Status::OK;
    }

    grpc::Status GetTreeState(grpc::ServerContext* context, const rpc::BlockId* request,
                              rpc::TreeState* reply) override {
        if (auto s = m.enter("GetTreeState", context))
            return *s;
        std::lock_guard lock(m.m_mutex);
        const auto height = find_height(*request);
        if (!height)
            return not_found(*request);
        *reply = m.m_chain.tree_state(*height);
        return grpc::Status::OK;
    }

private:
    // By hash when one is given, else by height; the caller holds the lock.
    std::optional<std::uint32_t> find_height(const rpc::BlockId& id) const {
        if (!id.hash().empty()) {
            for (std::uint32_t h = 0; h <= m.m_chain.tip_height(); ++h) {
                if (as_string(m.m_chain.block(h).hash) == id.hash())
                    return h;
            }
            return std::nullopt;
        }
        if (id.height() > m.m_chain.tip_height())
            return std::nullopt;
        return static_cast<std::uint32_t>(id.height());
    }
    grpc::Status not_found(const rpc::BlockId& id) const {
        return grpc::Status(grpc::StatusCode::NOT_FOUND,
                            id.hash().empty() ? "no block at height " + std::to_string(id.height()) +
                                                    " (tip " + std::to_string(m.m_chain.tip_height()) + ")"
                                              : "no block of that hash");
    }

    FakeLightwalletd& m;
};

// ---- the server ----

FakeLightwalletd::FakeLightwalletd(ZcashChain chain, Transport transport)
    : m_chain(std::move(chain)), m_transport(transport) {
    if (transport == Transport::tls)
        m_certificate = LoopbackCertificate::make();
    std::shared_ptr<grpc::ServerCredentials> credentials;
    if (transport == Transport::tls) {
        grpc::SslServerCredentialsOptions options;
        options.pem_key_cert_pairs.push_back({m_certificate.key_pem, m_certificate.certificate_pem});
        credentials = grpc::SslServerCredentials(options);
    } else {
        credentials = grpc::InsecureServerCredentials();
    }
    start(credentials);
}

FakeLightwalletd::FakeLightwalletd(ZcashChain chain, const LoopbackCertificate& certificate)
    : m_chain(std::move(chain)), m_transport(Transport::tls), m_certificate(certificate) {
    grpc::SslServerCredentialsOptions options;
    options.pem_key_cert_pairs.push_back({m_certificate.key_pem, m_certificate.certificate_pem});
    start(grpc::SslServerCredentials(options));
}

void FakeLightwalletd::start(const std::shared_ptr<grpc::ServerCredentials>& credentials) {
    m_service = std::make_unique<Service>(*this);
    grpc::ServerBuilder builder;
    int port = 0;
    builder.AddListeningPort("127.0.0.1:0", credentials, &port);
    builder.RegisterService(m_service.get());
    m_server = builder.BuildAndStart();
    if (!m_server || port <= 0)
        throw std::runtime_error("the lightwalletd fake could not listen on 127.0.0.1");
    m_port = static_cast<std::uint16_t>(port);
}

FakeLightwalletd::~FakeLightwalletd() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    // Calls still open (a stalled one, a mempool stream) are cancelled after a short grace.
    m_server->Shutdown(std::chrono::system_clock::now() + std::chrono::seconds(2));
    m_server->Wait();
}

std::string FakeLightwalletd::endpoint() const {
    return "127.0.0.1:" + std::to_string(m_port);
}

std::string FakeLightwalletd::url() const {
    return std::string(m_transport == Transport::tls ? "https://" : "http://") + endpoint();
}

void FakeLightwalletd::with_chain(const std::function<void(ZcashChain&)>& f) {
    {
        std::lock_guard lock(m_mutex);
        f(m_chain);
        ++m_generation;
    }
    m_changed.notify_all();
}

std::uint32_t FakeLightwalletd::tip_height() const {
    std::lock_guard lock(m_mutex);
    return m_chain.tip_height();
}

void FakeLightwalletd::hold_in_mempool(bool hold) {
    std::lock_guard lock(m_mutex);
    m_hold = hold;
}

void FakeLightwalletd::mine() {
    with_chain([](ZcashChain& c) { c.mine(); });
}

void FakeLightwalletd::reorganize(std::uint32_t depth) {
    with_chain([depth](ZcashChain& c) { c.reorganize(depth); });
}

void FakeLightwalletd::fail(const std::string& method, grpc::StatusCode code, const std::string& message) {
    std::lock_guard lock(m_mutex);
    m_failures[method] = grpc::Status(code, message);
}

void FakeLightwalletd::stall(const std::string& method) {
    std::lock_guard lock(m_mutex);
    m_stalls[method] = true;
}

void FakeLightwalletd::release() {
    {
        std::lock_guard lock(m_mutex);
        m_stalls.clear();
        m_history_stalled = false;
        ++m_generation;
    }
    m_changed.notify_all();
}

void FakeLightwalletd::cut_block_stream_after(std::size_t blocks) {
    std::lock_guard lock(m_mutex);
    m_cut_after = blocks;
}

void FakeLightwalletd::break_history_after(std::size_t transactions, HistoryFault fault) {
    std::lock_guard lock(m_mutex);
    m_history_fault = std::pair{transactions, fault};
}

void FakeLightwalletd::answer_send_with(std::int32_t error_code, const std::string& message) {
    std::lock_guard lock(m_mutex);
    m_send_answer = Rejection{error_code, message};
}

void FakeLightwalletd::answer_transaction_with(const zcash_protocol::Hash32& asked,
                                               const zcash_protocol::Hash32& instead) {
    std::lock_guard lock(m_mutex);
    m_substitutes[asked] = instead;
}

void FakeLightwalletd::clear_faults() {
    {
        std::lock_guard lock(m_mutex);
        m_substitutes.clear();
        m_failures.clear();
        m_stalls.clear();
        m_cut_after.reset();
        m_history_fault.reset();
        m_history_stalled = false;
        m_send_answer.reset();
        ++m_generation;
    }
    m_changed.notify_all();
}

int FakeLightwalletd::calls(const std::string& method) const {
    std::lock_guard lock(m_mutex);
    const auto it = m_calls.find(method);
    return it == m_calls.end() ? 0 : it->second;
}

std::vector<FakeLightwalletd::Broadcast> FakeLightwalletd::broadcasts() const {
    std::lock_guard lock(m_mutex);
    return m_broadcasts;
}

std::optional<grpc::Status> FakeLightwalletd::enter(const std::string& method, grpc::ServerContext* context) {
    std::unique_lock lock(m_mutex);
    ++m_calls[method];
    while (!m_stopping && !context->IsCancelled() && m_stalls.count(method)) {
        // Woken by release() and by the server stopping; the bound only lets a cancelled call notice.
        m_changed.wait_for(lock, std::chrono::milliseconds(50));
    }
    if (m_stopping)
        return grpc::Status(grpc::StatusCode::UNAVAILABLE, "the server is stopping");
    if (context->IsCancelled())
        return grpc::Status(grpc::StatusCode::CANCELLED, "the client went away");
    const auto it = m_failures.find(method);
    if (it != m_failures.end())
        return it->second;
    return std::nullopt;
}

} // namespace zenvik::test
