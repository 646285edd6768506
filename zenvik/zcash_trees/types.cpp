#include "zcash_trees/types.h"

#include <span>
#include <type_traits>

namespace zcash_trees::types {

namespace {

std::string hex_prefix(std::span<const std::uint8_t> bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    const std::size_t n = bytes.size() < 8 ? bytes.size() : 8;
    out.reserve(2 * n);
    for (std::size_t i = 0; i < n; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 0xf];
    }
    return out;
}

std::string quoted_hex(std::span<const std::uint8_t> bytes) {
    return '"' + hex_prefix(bytes) + '"';
}

// A text in double quotes with quotes, backslashes and control characters escaped, so a logged message stays
// on one line and reads back unambiguously.
std::string quoted_text(const std::string& s) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out = "\"";
    for (const char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20 || c == 0x7f) {
                out += "\\u{";
                if (c >= 0x10)
                    out += digits[c >> 4];
                out += digits[c & 0xf];
                out += '}';
            } else {
                out += ch;
            }
        }
    }
    return out + '"';
}

std::string num(std::uint64_t v) {
    return std::to_string(v);
}
std::string num(std::int64_t v) {
    return std::to_string(v);
}
std::string num(std::uint32_t v) {
    return std::to_string(v);
}
std::string num(std::uint8_t v) {
    return std::to_string(unsigned(v));
}

} // namespace

SyncError::SyncError(Kind kind, std::string message, std::vector<std::string> causes, std::uint32_t height,
                     std::string detail)
    : ChainedError(std::move(message), std::move(causes)), m_kind(kind), m_height(height),
      m_detail(std::move(detail)) {}

SyncError SyncError::Reorg(std::uint32_t height) {
    return SyncError(Kind::Reorg, "Reorganization detected at block " + std::to_string(height), {}, height,
                     {});
}

SyncError SyncError::Cancelled() {
    return SyncError(Kind::Cancelled, "Sync cancelled", {}, 0, {});
}

SyncError SyncError::Rpc(std::string message) {
    std::string text = std::string(kRpcErrorPrefix) + ": " + message;
    return SyncError(Kind::Rpc, std::move(text), {}, 0, std::move(message));
}

SyncError SyncError::Other(const std::exception& inner) {
    std::vector<std::string> chain = ChainedError::chain_of(inner);
    std::string message = std::move(chain.front());
    chain.erase(chain.begin());
    std::string detail = message;
    return SyncError(Kind::Other, std::move(message), std::move(chain), 0, std::move(detail));
}

std::string SyncError::diagnostic() const {
    switch (m_kind) {
    case Kind::Reorg:
        return "Reorg(" + std::to_string(m_height) + ")";
    case Kind::Cancelled:
        return "Cancelled";
    case Kind::Rpc:
        return "Rpc(" + quoted_text(m_detail) + ")";
    case Kind::Other:
        break;
    }
    return "Other(" + std::string(what()) + ")";
}

std::string short_hex(const Bytes& bytes) {
    return hex_prefix(bytes);
}

std::string diagnostic(const BlockHeader& v) {
    return "BlockHeader { height: " + num(v.height) + ", hash: " + quoted_hex(v.hash) +
           ", time: " + num(v.time) + " }";
}

std::string diagnostic(const Transaction& v) {
    return "Transaction { id: " + num(v.id) + ", txid: " + quoted_hex(v.txid) + ", height: " + num(v.height) +
           ", account: " + num(v.account) + ", time: " + num(v.time) + ", value: " + num(v.value) + " }";
}

std::string diagnostic(const Note& v) {
    return "Note { id: " + num(v.id) + ", account: " + num(v.account) + ", scope: " + num(v.scope) +
           ", height: " + num(v.height) + ", position: " + num(v.position) + ", pool: " + num(v.pool) +
           ", id_tx: " + num(v.id_tx) + ", vout: " + num(v.vout) +
           ", diversifier: " + quoted_hex(v.diversifier) + ", value: " + num(v.value) +
           ", rcm: " + quoted_hex(v.rcm) + ", rho: " + quoted_hex(v.rho) + ", nf: " + quoted_hex(v.nf) +
           ", ivtx: " + num(v.ivtx) + ", cmx: " + quoted_hex(v.cmx) + ", txid: " + quoted_hex(v.txid) +
           ", asset_base: " + quoted_hex(v.asset_base) + " }";
}

std::string diagnostic(const ruze::Witness& v) {
    return "Witness { value: " + quoted_hex(v.value) + ", position: " + num(v.position) + " }";
}

std::string diagnostic(const UTXO& v) {
    return "UTXO { id: " + num(v.id) + ", account: " + num(v.account) + ", pool: " + num(v.pool) +
           ", nullifier: " + quoted_hex(v.nullifier) + ", value: " + num(v.value) +
           ", position: " + num(v.position) + ", cmx: " + quoted_hex(v.cmx) +
           ", witness: " + diagnostic(v.witness) + ", txid: " + quoted_hex(v.txid) + " }";
}

std::string diagnostic(const Issuance& v) {
    return "Issuance { asset_desc_hash: " + quoted_hex(v.asset_desc_hash) + ", ik: " + quoted_hex(v.ik) +
           ", asset_base: " + quoted_hex(v.asset_base) + ", height: " + num(v.height) +
           ", finalized: " + (v.finalized ? "true" : "false") + " }";
}

std::string diagnostic(const SyncError& v) {
    return v.diagnostic();
}

std::string diagnostic(const RuzeSyncMessage& m) {
    return std::visit(
        [](const auto& v) -> std::string {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, BlockHeader>)
                return "Header: " + num(v.height) + " " + hex_prefix(v.hash);
            else if constexpr (std::is_same_v<T, Transaction>)
                return "Tx: " + diagnostic(v);
            else if constexpr (std::is_same_v<T, Note>)
                return "Note: " + diagnostic(v);
            else if constexpr (std::is_same_v<T, Issuance>)
                return "Issuance: " + diagnostic(v);
            else if constexpr (std::is_same_v<T, WitnessUpdate>)
                return "Witness for " + num(v.account) + " @" + num(v.height) + ": " + hex_prefix(v.cmx) +
                       " " + diagnostic(v.witness);
            else if constexpr (std::is_same_v<T, Checkpoint>)
                return "Checkpoint for " + num(v.pool) + " @" + num(v.height);
            else if constexpr (std::is_same_v<T, Commit>)
                return "Commit";
            else if constexpr (std::is_same_v<T, Spend>)
                return "Spend " + diagnostic(v.utxo);
            else if constexpr (std::is_same_v<T, Rewind>)
                return "Rewind to @" + num(v.height);
            else
                return "SyncError: " + v.diagnostic();
        },
        m);
}

} // namespace zcash_trees::types
