#include "fake_trezor_monero.h"

#include <trezor_messages/messages_monero.pb.h>

#include <sodium.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>

namespace qvfaketrezor {
namespace {

namespace pb = hw::trezor::messages::monero;
using Bytes = FakeTrezorMonero::Bytes;

[[noreturn]] void refuse(const std::string& what) {
    throw std::runtime_error("fake Monero device: " + what);
}

std::uint64_t rotl(std::uint64_t x, int n) {
    return n == 0 ? x : (x << n) | (x >> (64 - n));
}

void keccakF(std::array<std::uint64_t, 25>& a) {
    static const std::uint64_t rc[24] = {
        0x0000000000000001ULL, 0x0000000000008082ULL, 0x800000000000808aULL, 0x8000000080008000ULL,
        0x000000000000808bULL, 0x0000000080000001ULL, 0x8000000080008081ULL, 0x8000000000008009ULL,
        0x000000000000008aULL, 0x0000000000000088ULL, 0x0000000080008009ULL, 0x000000008000000aULL,
        0x000000008000808bULL, 0x800000000000008bULL, 0x8000000000008089ULL, 0x8000000000008003ULL,
        0x8000000000008002ULL, 0x8000000000000080ULL, 0x000000000000800aULL, 0x800000008000000aULL,
        0x8000000080008081ULL, 0x8000000000008080ULL, 0x0000000080000001ULL, 0x8000000080008008ULL};
    static const int rho[25] = {0, 1, 62, 28, 27, 36, 44, 6, 55, 20, 3, 10, 43, 25, 39, 41, 45, 15, 21, 8, 18, 2, 61, 56, 14};
    for (int round = 0; round < 24; ++round) {
        std::uint64_t c[5], d[5];
        for (int x = 0; x < 5; ++x)
            c[x] = a[x] ^ a[x + 5] ^ a[x + 10] ^ a[x + 15] ^ a[x + 20];
        for (int x = 0; x < 5; ++x)
            d[x] = c[(x + 4) % 5] ^ rotl(c[(x + 1) % 5], 1);
        for (int i = 0; i < 25; ++i)
            a[i] ^= d[i % 5];
        std::array<std::uint64_t, 25> b{};
        for (int x = 0; x < 5; ++x)
            for (int y = 0; y < 5; ++y)
                b[y + 5 * ((2 * x + 3 * y) % 5)] = rotl(a[x + 5 * y], rho[x + 5 * y]);
        for (int x = 0; x < 5; ++x)
            for (int y = 0; y < 5; ++y)
                a[x + 5 * y] = b[x + 5 * y] ^ (~b[(x + 1) % 5 + 5 * y] & b[(x + 2) % 5 + 5 * y]);
        a[0] ^= rc[round];
    }
}

Bytes random(std::size_t size) {
    Bytes out(size);
    randombytes_buf(out.data(), out.size());
    return out;
}

std::string str(const Bytes& b) {
    return std::string(b.begin(), b.end());
}

template <class M> M parsed(const Bytes& payload, const char* name) {
    M message;
    if (!message.ParsePartialFromArray(payload.data(), static_cast<int>(payload.size())))
        refuse(std::string("unreadable ") + name);
    return message;
}

Bytes encoded(const google::protobuf::MessageLite& message) {
    const std::string s = message.SerializePartialAsString();
    return Bytes(s.begin(), s.end());
}

Bytes varint(std::uint64_t v) {
    Bytes out;
    while (v > 0x7F) {
        out.push_back(static_cast<std::uint8_t>((v & 0x7F) | 0x80));
        v >>= 7;
    }
    out.push_back(static_cast<std::uint8_t>(v));
    return out;
}

// The device's signature sealing: keys from Keccak-256 twice over key, label and index.
Bytes sealingKey(const Bytes& master, std::size_t index, const char* label) {
    Bytes buffer(48, 0);
    std::copy_n(master.begin(), 32, buffer.begin());
    std::memcpy(buffer.data() + 32, label, std::strlen(label));
    const Bytes v = varint(index);
    std::copy(v.begin(), v.end(), buffer.begin() + 44);
    return fakeMoneroKeccak(fakeMoneroKeccak(buffer));
}

class Reader {
public:
    explicit Reader(const Bytes& data) : m_data(data) {}
    std::uint64_t varint() {
        std::uint64_t value = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            const std::uint8_t b = byte();
            value |= static_cast<std::uint64_t>(b & 0x7F) << shift;
            if (!(b & 0x80))
                return value;
        }
        refuse("a varint too long");
    }
    std::uint8_t byte() {
        need(1);
        return m_data[m_at++];
    }
    Bytes take(std::size_t n) {
        need(n);
        Bytes out(m_data.begin() + static_cast<long>(m_at), m_data.begin() + static_cast<long>(m_at + n));
        m_at += n;
        return out;
    }
    std::size_t at() const { return m_at; }
    Bytes since(std::size_t from) const {
        return Bytes(m_data.begin() + static_cast<long>(from), m_data.begin() + static_cast<long>(m_at));
    }
    bool atEnd() const { return m_at == m_data.size(); }

private:
    void need(std::size_t n) const {
        if (m_data.size() - m_at < n)
            refuse("the signed transaction ends early");
    }
    const Bytes& m_data;
    std::size_t m_at = 0;
};

} // namespace

Bytes fakeMoneroKeccak(const Bytes& data) {
    constexpr std::size_t rate = 136;
    std::array<std::uint64_t, 25> state{};
    Bytes padded = data;
    padded.push_back(0x01);
    while (padded.size() % rate)
        padded.push_back(0x00);
    padded.back() |= 0x80;
    for (std::size_t block = 0; block < padded.size(); block += rate) {
        for (std::size_t i = 0; i < rate / 8; ++i) {
            std::uint64_t lane = 0;
            for (int b = 7; b >= 0; --b)
                lane = (lane << 8) | padded[block + i * 8 + static_cast<std::size_t>(b)];
            state[i] ^= lane;
        }
        keccakF(state);
    }
    Bytes out(32);
    for (std::size_t i = 0; i < 32; ++i)
        out[i] = static_cast<std::uint8_t>(state[i / 8] >> (8 * (i % 8)));
    return out;
}

FakeTrezorMonero::FakeTrezorMonero(Bytes signedTx, std::vector<std::uint32_t> accountPath)
    : m_tx(std::move(signedTx)), m_path(std::move(accountPath)) {
    if (sodium_init() < 0)
        refuse("libsodium did not start");
    parse();
}

void FakeTrezorMonero::parse() {
    Reader r(m_tx);
    if (r.varint() != 2)
        refuse("a transaction of another version");
    r.varint(); // unlock time
    const std::uint64_t inputs = r.varint();
    for (std::uint64_t i = 0; i < inputs; ++i) {
        const std::size_t start = r.at();
        if (r.byte() != 0x02)
            refuse("an input that is not to a key");
        r.varint();
        const std::uint64_t offsets = r.varint();
        for (std::uint64_t k = 0; k < offsets; ++k)
            r.varint();
        r.take(32);
        m_inputs.push_back(Input{.vini = r.since(start),
                                 .ring = static_cast<std::size_t>(offsets),
                                 .signature = {},
                                 .pseudoOut = {},
                                 .viniHmac = random(32),
                                 .pseudoOutHmac = random(32),
                                 .alpha = random(48),
                                 .spendKey = random(48)});
    }
    const std::uint64_t outputs = r.varint();
    for (std::uint64_t j = 0; j < outputs; ++j) {
        const std::size_t start = r.at();
        r.varint();
        const std::uint8_t tag = r.byte();
        if (tag != 0x02 && tag != 0x03)
            refuse("an output that is not to a key");
        Bytes key = r.take(32);
        if (tag == 0x03)
            r.take(1);
        m_outputs.push_back(Output{.txOut = r.since(start), .key = key, .ecdh = {}, .commitment = {}, .hmac = random(32)});
    }
    m_extra = r.take(static_cast<std::size_t>(r.varint()));
    m_prefix = r.since(0);
    m_rctType = r.byte();
    if (m_rctType != 6)
        refuse("RingCT type " + std::to_string(m_rctType));
    m_fee = r.varint();
    for (Output& o : m_outputs)
        o.ecdh = r.take(8);
    for (Output& o : m_outputs)
        o.commitment = r.take(32);
    if (r.varint() != 1)
        refuse("not one aggregate range proof");
    const std::size_t proof = r.at();
    r.take(6 * 32);
    r.take(32 * static_cast<std::size_t>(r.varint()));
    r.take(32 * static_cast<std::size_t>(r.varint()));
    m_rangeProof = r.since(proof);
    for (Input& in : m_inputs)
        in.signature = r.take(32 * in.ring + 64);
    for (Input& in : m_inputs)
        in.pseudoOut = r.take(32);
    if (!r.atEnd())
        refuse("bytes after the pseudo-outputs");
    // The caller's list gets the transaction's inputs in reverse.
    for (std::size_t i = 0; i < m_inputs.size(); ++i)
        m_callerIndex.push_back(m_inputs.size() - 1 - i);
}

Bytes FakeTrezorMonero::answer(std::uint16_t type, const Bytes& payload) {
    auto expect = [&](Step step, std::uint16_t id, const char* name) {
        if (m_step != step || type != id)
            refuse(std::string("expected ") + name + ", got message " + std::to_string(type));
    };
    switch (m_step) {
    case Step::init: {
        expect(Step::init, 501, "the init request");
        const auto init = parsed<pb::MoneroTransactionInitRequest>(payload, "init request");
        if (payload.size() < 2 || payload[0] != 0x08 || payload[1] != 0x00)
            refuse("the init request does not begin with version 0");
        if (std::vector<std::uint32_t>(init.address_n().begin(), init.address_n().end()) != m_path)
            refuse("another account path");
        if (init.has_network_type())
            refuse("a network type was sent");
        const auto& data = init.tsx_data();
        if (data.version() != 1 || data.client_version() != 3 || !data.chunkify())
            refuse("the transaction data's version, client version or chunkify");
        if (static_cast<std::size_t>(data.outputs_size()) != m_outputs.size())
            refuse("the transaction data has " + std::to_string(data.outputs_size()) + " outputs, the signed one " +
                   std::to_string(m_outputs.size()));
        if (data.num_inputs() != m_inputs.size())
            refuse("num_inputs differs from the signed transaction's inputs");
        for (const auto& o : data.outputs())
            m_sentOutputs.push_back(o.SerializePartialAsString());
        pb::MoneroTransactionInitAck ack;
        for (const Output& o : m_outputs)
            ack.add_hmacs(str(o.hmac));
        m_step = m_inputs.empty() ? Step::vini : Step::setInput;
        m_count = 0;
        return encoded(ack);
    }
    case Step::setInput: {
        expect(Step::setInput, 503, "an input");
        parsed<pb::MoneroTransactionSetInputRequest>(payload, "input");
        const Input& in = m_inputs[m_callerIndex[m_count]];
        pb::MoneroTransactionSetInputAck ack;
        ack.set_vini(str(in.vini));
        ack.set_vini_hmac(str(in.viniHmac));
        ack.set_pseudo_out(str(in.pseudoOut));
        ack.set_pseudo_out_hmac(str(in.pseudoOutHmac));
        ack.set_pseudo_out_alpha(str(in.alpha));
        ack.set_spend_key(str(in.spendKey));
        if (++m_count == m_inputs.size()) {
            m_step = Step::vini;
            m_count = 0;
        }
        return encoded(ack);
    }
    case Step::vini:
    case Step::sign: {
        const bool signing = m_step == Step::sign;
        if (!signing && type == 509 && m_count == m_inputs.size()) {
            m_step = Step::setOutput;
            m_count = 0;
            return {};
        }
        expect(m_step, signing ? 515 : 507, signing ? "a sign-input request" : "an input vini");
        if (m_count >= m_inputs.size())
            refuse("more inputs than the transaction has");
        const Input& in = m_inputs[m_count];
        const std::size_t callerIndex = m_callerIndex[m_count];
        std::string vini, hmac, pseudoHmac;
        std::uint32_t origIdx = 0;
        if (signing) {
            const auto request = parsed<pb::MoneroTransactionSignInputRequest>(payload, "sign-input request");
            if (request.pseudo_out_alpha() != str(in.alpha) || request.spend_key() != str(in.spendKey))
                refuse("the sign-input request's alpha or spend key is not the input's");
            vini = request.vini(), hmac = request.vini_hmac(), pseudoHmac = request.pseudo_out_hmac();
            origIdx = request.orig_idx();
        } else {
            const auto request = parsed<pb::MoneroTransactionInputViniRequest>(payload, "input vini");
            vini = request.vini(), hmac = request.vini_hmac(), pseudoHmac = request.pseudo_out_hmac();
            origIdx = request.orig_idx();
        }
        if (vini != str(in.vini) || hmac != str(in.viniHmac) || pseudoHmac != str(in.pseudoOutHmac))
            refuse("input " + std::to_string(m_count) + " is not the one next by key image, or not with its HMACs");
        if (origIdx != callerIndex)
            refuse("input " + std::to_string(m_count) + " carries index " + std::to_string(origIdx));
        ++m_count;
        if (!signing)
            return {};
        pb::MoneroTransactionSignInputAck ack;
        const std::size_t k = m_count - 1;
        if (m_openingKey.empty())
            m_openingKey = random(32);
        Bytes plain = {0x00};
        plain.insert(plain.end(), in.signature.begin(), in.signature.end());
        const Bytes key = sealingKey(m_openingKey, k, "sig-key");
        const Bytes nonce = sealingKey(m_openingKey, k, "sig-iv");
        Bytes sealed(plain.size() + crypto_aead_chacha20poly1305_ietf_ABYTES);
        unsigned long long length = 0;
        crypto_aead_chacha20poly1305_ietf_encrypt(sealed.data(), &length, plain.data(), plain.size(), nullptr, 0,
                                                  nullptr, nonce.data(), key.data());
        ack.set_signature(str(sealed));
        ack.set_pseudo_out(str(in.pseudoOut));
        if (m_count == m_inputs.size())
            m_step = Step::final;
        return encoded(ack);
    }
    case Step::setOutput: {
        if (m_count == m_outputs.size()) {
            m_step = Step::allOut;
            return answer(type, payload);
        }
        expect(Step::setOutput, 511, "an output");
        const auto request = parsed<pb::MoneroTransactionSetOutputRequest>(payload, "output");
        const Output& o = m_outputs[m_count];
        if (request.dst_entr().SerializePartialAsString() != m_sentOutputs[m_count])
            refuse("output " + std::to_string(m_count) + " is not the init request's");
        if (request.dst_entr_hmac() != str(o.hmac))
            refuse("output " + std::to_string(m_count) + " carries another HMAC");
        if (request.has_rsig_data() || request.has_is_offloaded_bp())
            refuse("a range proof was offloaded");
        pb::MoneroTransactionSetOutputAck ack;
        ack.set_tx_out(str(o.txOut));
        Bytes outPk = o.key;
        outPk.insert(outPk.end(), o.commitment.begin(), o.commitment.end());
        ack.set_out_pk(str(outPk));
        ack.set_ecdh_info(str(o.ecdh));
        ack.set_vouti_hmac(str(random(32)));
        if (++m_count == m_outputs.size())
            ack.mutable_rsig_data()->set_rsig(str(m_rangeProof));
        return encoded(ack);
    }
    case Step::allOut: {
        expect(Step::allOut, 513, "the all-outputs request");
        pb::MoneroTransactionAllOutSetAck ack;
        ack.set_extra(str(m_extra));
        ack.set_tx_prefix_hash(str(fakeMoneroKeccak(m_prefix)));
        ack.mutable_rv()->set_txn_fee(m_fee);
        ack.mutable_rv()->set_rv_type(m_rctType);
        ack.set_full_message_hash(str(random(32)));
        m_step = m_inputs.empty() ? Step::final : Step::sign;
        m_count = 0;
        return encoded(ack);
    }
    case Step::final: {
        expect(Step::final, 517, "the final request");
        pb::MoneroTransactionFinalAck ack;
        if (m_openingKey.empty())
            m_openingKey = random(32);
        ack.set_opening_key(str(m_openingKey));
        ack.set_salt(str(random(32)));
        m_step = Step::done;
        return encoded(ack);
    }
    case Step::done:
        break;
    }
    refuse("message " + std::to_string(type) + " after the run");
}

FakeTrezorMoneroKeys::FakeTrezorMoneroKeys(std::vector<SignedKeyImage> images, Bytes viewKey, std::string address,
                                           std::vector<std::uint32_t> accountPath)
    : m_images(std::move(images)), m_viewKey(std::move(viewKey)), m_address(std::move(address)),
      m_path(std::move(accountPath)) {
    if (sodium_init() < 0)
        refuse("libsodium did not start");
}

Bytes FakeTrezorMoneroKeys::answer(std::uint16_t type, const Bytes& payload) {
    auto checkPath = [&](const auto& request) {
        if (std::vector<std::uint32_t>(request.address_n().begin(), request.address_n().end()) != m_path)
            refuse("another account path");
        if (request.has_network_type())
            refuse("a network type was sent");
    };
    if (type == 542) {
        checkPath(parsed<pb::MoneroGetWatchKey>(payload, "watch-key request"));
        pb::MoneroWatchKey key;
        key.set_watch_key(str(m_viewKey));
        key.set_address(m_address);
        return encoded(key);
    }
    if (type == 530) {
        const auto init = parsed<pb::MoneroKeyImageExportInitRequest>(payload, "key-image export");
        checkPath(init);
        if (init.subs_size() != 0)
            refuse("a subaddress list was sent");
        m_num = init.num();
        m_hash = Bytes(init.hash().begin(), init.hash().end());
        m_stage = 1;
        return {};
    }
    if (type == 532 && m_stage == 1) {
        const auto step = parsed<pb::MoneroKeyImageSyncStepRequest>(payload, "key-image step");
        if (static_cast<std::uint64_t>(step.tdis_size()) != m_num)
            refuse("the step holds " + std::to_string(step.tdis_size()) + " details, the export announced " +
                   std::to_string(m_num));
        Bytes digests;
        pb::MoneroKeyImageSyncStepAck ack;
        m_key = random(crypto_aead_chacha20poly1305_ietf_KEYBYTES);
        for (const auto& tdi : step.tdis()) {
            if (tdi.out_key().size() < 32 || tdi.tx_pub_key().size() < 32)
                refuse("a detail's key is short");
            Bytes data(tdi.out_key().begin(), tdi.out_key().begin() + 32);
            data.insert(data.end(), tdi.tx_pub_key().begin(), tdi.tx_pub_key().begin() + 32);
            for (const std::string& additional : tdi.additional_tx_pub_keys())
                data.insert(data.end(), additional.begin(), additional.end());
            const Bytes index = varint(tdi.internal_output_index());
            data.insert(data.end(), index.begin(), index.end());
            const Bytes digest = fakeMoneroKeccak(data);
            digests.insert(digests.end(), digest.begin(), digest.end());

            const Bytes outKey(tdi.out_key().begin(), tdi.out_key().end());
            const auto found = std::find_if(m_images.begin(), m_images.end(),
                                            [&](const SignedKeyImage& image) { return image.outKey == outKey; });
            if (found == m_images.end())
                refuse("an output the wallet does not own");
            Bytes plain = found->keyImage;
            plain.insert(plain.end(), found->signature.begin(), found->signature.end());
            const Bytes iv = random(crypto_aead_chacha20poly1305_ietf_NPUBBYTES);
            Bytes sealed(plain.size() + crypto_aead_chacha20poly1305_ietf_ABYTES);
            unsigned long long length = 0;
            crypto_aead_chacha20poly1305_ietf_encrypt(sealed.data(), &length, plain.data(), plain.size(), nullptr, 0,
                                                      nullptr, iv.data(), m_key.data());
            auto* ki = ack.add_kis();
            ki->set_iv(str(iv));
            ki->set_blob(str(sealed));
        }
        if (fakeMoneroKeccak(digests) != m_hash)
            refuse("the export's digest is not that of the details");
        m_stage = 2;
        return encoded(ack);
    }
    if (type == 534 && m_stage == 2) {
        pb::MoneroKeyImageSyncFinalAck ack;
        ack.set_enc_key(str(m_key));
        m_stage = 0;
        return encoded(ack);
    }
    refuse("message " + std::to_string(type) + " out of order");
}

} // namespace qvfaketrezor
