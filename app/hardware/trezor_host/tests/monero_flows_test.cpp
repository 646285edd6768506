// The Monero flows against a scripted client: the signing run's requests and the transaction it
// assembles from the answers, the sealing keys, the key-image sync and the watch key.

#include "connection_test_manager.h"
#include "scripted_trezor_client.h"

#include "hardware/trezor_host/messages/trezor_exception.h"
#include "hardware/trezor_host/monero/trezor_monero.h"

#include "qvcommon/cipher.h"
#include "qvcommon/encoding.h"
#include "qvcommon/hash.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace qvtrezor;
using qvcommon::Bytes;
using trezortest::finished;

using Sent = trezortest::SentMessage;
using ScriptedClient = trezortest::ScriptedTrezorClient;
using trezortest::parsed;

std::string str(const Bytes& b) {
    return std::string(b.begin(), b.end());
}

Bytes filled(std::size_t size, std::uint8_t value) {
    return Bytes(size, value);
}

Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes keccak(const Bytes& data) {
    const qvcommon::Hash256 h = qvcommon::keccak256(data);
    return Bytes(h.begin(), h.end());
}

// The sealing key written out by hand: master key, label, index varint, hashed twice.
Bytes handSealingKey(const Bytes& master, const std::string& label, const Bytes& varint) {
    Bytes buffer(48, 0);
    std::copy_n(master.begin(), 32, buffer.begin());
    std::copy(label.begin(), label.end(), buffer.begin() + 32);
    std::copy(varint.begin(), varint.end(), buffer.begin() + 44);
    return keccak(keccak(buffer));
}

Bytes seal(const Bytes& master, const Bytes& varint, const Bytes& plain) {
    const Bytes nonce = handSealingKey(master, "sig-iv", varint);
    const Bytes key = handSealingKey(master, "sig-key", varint);
    return qvcommon::chacha20Poly1305Encrypt(key, qvcommon::ByteView(nonce).first(12), plain);
}

const Bytes kOpeningKey = filled(32, 0x5A);

struct Output {
    Bytes txOut;
    Bytes outPk;
    Bytes ecdh;
    Bytes rsig; // empty: none
};

// One signing run's device answers, with the transaction they should assemble into.
struct Script {
    std::vector<Bytes> vinis{}; // in the caller's order
    std::vector<Output> outputs{};
    Bytes extra{};
    std::uint32_t rvType = 6;
    std::uint64_t fee = 300;
    std::size_t hmacs = 0;               // defaults to one per output
    std::optional<Bytes> prefixHash{};   // defaults to the right one
    Bytes openingKey = kOpeningKey;

    std::vector<int> sortedOrder() const {
        std::vector<int> order(vinis.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = static_cast<int>(i);
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            return std::lexicographical_compare(vinis[b].end() - 32, vinis[b].end(), vinis[a].end() - 32,
                                                vinis[a].end());
        });
        return order;
    }
    // Counts stay below 128 here, so each varint is one byte.
    Bytes prefix() const {
        Bytes p = {0x02, 0x00, static_cast<std::uint8_t>(vinis.size())};
        for (const int i : sortedOrder())
            p = cat({p, vinis[i]});
        p.push_back(static_cast<std::uint8_t>(outputs.size()));
        for (const Output& o : outputs)
            p = cat({p, o.txOut});
        p.push_back(static_cast<std::uint8_t>(extra.size()));
        return cat({p, extra});
    }
    Bytes plainSignature(std::size_t k) const { return cat({Bytes{0xEE}, filled(64, static_cast<std::uint8_t>(k + 1))}); }
    Bytes pseudoOut(std::size_t k) const { return filled(32, static_cast<std::uint8_t>(0x90 + k)); }

    void load(ScriptedClient& client) const {
        hw::trezor::messages::monero::MoneroTransactionInitAck init;
        for (std::size_t j = 0; j < (hmacs ? hmacs : outputs.size()); ++j)
            init.add_hmacs(str(filled(32, static_cast<std::uint8_t>(0xA0 + j))));
        client.answerWith(encodeMessage(init));
        for (std::size_t i = 0; i < vinis.size(); ++i) {
            hw::trezor::messages::monero::MoneroTransactionSetInputAck ack;
            ack.set_vini(str(vinis[i]));
            ack.set_vini_hmac(str(filled(32, static_cast<std::uint8_t>(0x10 + i))));
            ack.set_pseudo_out(str(filled(32, static_cast<std::uint8_t>(0x20 + i))));
            ack.set_pseudo_out_hmac(str(filled(32, static_cast<std::uint8_t>(0x30 + i))));
            ack.set_pseudo_out_alpha(str(filled(48, static_cast<std::uint8_t>(0x40 + i))));
            ack.set_spend_key(str(filled(48, static_cast<std::uint8_t>(0x50 + i))));
            client.answerWith(encodeMessage(ack));
        }
        for (std::size_t i = 0; i < vinis.size(); ++i)
            client.answerWith({});
        client.answerWith({});
        for (const Output& o : outputs) {
            hw::trezor::messages::monero::MoneroTransactionSetOutputAck ack;
            ack.set_tx_out(str(o.txOut));
            ack.set_out_pk(str(o.outPk));
            ack.set_ecdh_info(str(o.ecdh));
            if (!o.rsig.empty())
                ack.mutable_rsig_data()->set_rsig(str(o.rsig));
            client.answerWith(encodeMessage(ack));
        }
        hw::trezor::messages::monero::MoneroTransactionAllOutSetAck all;
        all.set_extra(str(extra));
        all.set_tx_prefix_hash(str(prefixHash ? *prefixHash : keccak(prefix())));
        all.mutable_rv()->set_txn_fee(fee);
        all.mutable_rv()->set_rv_type(rvType);
        client.answerWith(encodeMessage(all));
        for (std::size_t k = 0; k < vinis.size(); ++k) {
            hw::trezor::messages::monero::MoneroTransactionSignInputAck ack;
            ack.set_signature(str(seal(kOpeningKey, Bytes{static_cast<std::uint8_t>(k)}, plainSignature(k))));
            ack.set_pseudo_out(str(pseudoOut(k)));
            client.answerWith(encodeMessage(ack));
        }
        hw::trezor::messages::monero::MoneroTransactionFinalAck final;
        final.set_opening_key(str(openingKey));
        final.set_salt("unused");
        client.answerWith(encodeMessage(final));
    }

    // The transaction written out by hand from the answers.
    std::string expectedHex() const {
        Bytes tx = prefix();
        tx.push_back(static_cast<std::uint8_t>(rvType));
        tx.push_back(static_cast<std::uint8_t>((fee & 0x7F) | 0x80));
        tx.push_back(static_cast<std::uint8_t>(fee >> 7));
        for (const Output& o : outputs)
            tx = cat({tx, o.ecdh});
        for (const Output& o : outputs)
            tx = cat({tx, Bytes(o.outPk.begin() + 32, o.outPk.begin() + 64)});
        std::uint8_t proofs = 0;
        for (const Output& o : outputs)
            proofs += o.rsig.empty() ? 0 : 1;
        tx.push_back(proofs);
        for (const Output& o : outputs)
            tx = cat({tx, o.rsig});
        for (std::size_t k = 0; k < vinis.size(); ++k) {
            const Bytes s = plainSignature(k);
            tx.insert(tx.end(), s.begin() + 1, s.end());
        }
        for (std::size_t k = 0; k < vinis.size(); ++k)
            tx = cat({tx, pseudoOut(k)});
        return qvcommon::toHex(tx);
    }
};

Bytes keyImageVini(std::uint8_t prefixByte, std::uint8_t image, std::uint8_t last) {
    Bytes vini = cat({Bytes{0x02, 0x00, 0x0B, prefixByte}, filled(31, image), Bytes{last}});
    return vini;
}

QJsonObject commitWith(int outputs, int inputs, int unlockTime = 0) {
    QJsonArray outs;
    for (int j = 0; j < outputs; ++j)
        outs.push_back(QJsonObject{{"amount", 1000 + j}});
    QJsonArray ins;
    for (int i = 0; i < inputs; ++i)
        ins.push_back(QJsonObject{{"amount", 2000 + i}, {"real_output", i}});
    return QJsonObject{{"tsx_data", QJsonObject{{"version", 2}, {"outputs", outs}, {"unlock_time", unlockTime}}},
                       {"inputs", ins},
                       {"path", "ignored"}};
}

const Output kPlainOutput{Bytes{0x01, 0x02}, cat({filled(32, 0x0C), filled(32, 0x0D)}), filled(8, 0xEC), {}};

namespace pb = hw::trezor::messages::monero;

TEST(MoneroSigning, InputsGoInKeyImageOrderKeepingTheirCallersPlace) {
    ScriptedClient client;
    // A's key image is all zeros, B's all 0xFF: B is sent and signed first.
    Script script{.vinis = {keyImageVini(0x01, 0x00, 0x00), keyImageVini(0x02, 0xFF, 0xFF)},
                  .outputs = {kPlainOutput}};
    script.load(client);
    TrezorMonero device(std::shared_ptr<TrezorClient>(&client, [](TrezorClient*) {}));
    const QString hex = finished(device.signTransaction(commitWith(1, 2, 777)));
    EXPECT_EQ(hex.toStdString(), script.expectedHex());
    EXPECT_TRUE(client.answers.empty());

    ASSERT_EQ(client.sent.size(), 1u + 2 + 2 + 1 + 1 + 1 + 2 + 1);
    const auto init = parsed<pb::MoneroTransactionInitRequest>(client.sent[0]);
    EXPECT_EQ(client.sent[0].type, TrezorMessageType::moneroTransactionInitRequest);
    // `version` 0 is written explicitly, first; no network type.
    EXPECT_EQ(Bytes(client.sent[0].payload.begin(), client.sent[0].payload.begin() + 2), (Bytes{0x08, 0x00}));
    EXPECT_FALSE(init.has_network_type());
    EXPECT_EQ(std::vector<std::uint32_t>(init.address_n().begin(), init.address_n().end()),
              (std::vector<std::uint32_t>{2147483692u, 2147483776u, 2147483648u}));
    EXPECT_EQ(init.tsx_data().unlock_time(), 777u);
    EXPECT_EQ(parsed<pb::MoneroTransactionSetInputRequest>(client.sent[1]).src_entr().amount(), 2000u);
    EXPECT_EQ(parsed<pb::MoneroTransactionSetInputRequest>(client.sent[2]).src_entr().amount(), 2001u);
    auto checkOrder = [&](const auto& first, const auto& second, const char* step) {
        EXPECT_EQ(first.orig_idx(), 1u) << step;
        EXPECT_EQ(first.src_entr().amount(), 2001u) << step;
        EXPECT_EQ(first.vini(), str(script.vinis[1])) << step;
        EXPECT_EQ(first.pseudo_out_hmac(), str(filled(32, 0x31))) << step;
        EXPECT_EQ(second.orig_idx(), 0u) << step;
        EXPECT_EQ(second.vini_hmac(), str(filled(32, 0x10))) << step;
        EXPECT_EQ(second.pseudo_out(), str(filled(32, 0x20))) << step;
    };
    checkOrder(parsed<pb::MoneroTransactionInputViniRequest>(client.sent[3]),
               parsed<pb::MoneroTransactionInputViniRequest>(client.sent[4]), "vini");
    checkOrder(parsed<pb::MoneroTransactionSignInputRequest>(client.sent[8]),
               parsed<pb::MoneroTransactionSignInputRequest>(client.sent[9]), "sign");
    const auto sign = parsed<pb::MoneroTransactionSignInputRequest>(client.sent[8]);
    EXPECT_EQ(client.sent[8].type, TrezorMessageType::moneroTransactionSignInputRequest);
    EXPECT_EQ(sign.pseudo_out_alpha(), str(filled(48, 0x41)));
    EXPECT_EQ(sign.spend_key(), str(filled(48, 0x51)));
    const auto output = parsed<pb::MoneroTransactionSetOutputRequest>(client.sent[6]);
    EXPECT_EQ(output.dst_entr().amount(), 1000u);
    EXPECT_EQ(output.dst_entr_hmac(), str(filled(32, 0xA0)));
    EXPECT_FALSE(output.has_rsig_data());
    EXPECT_FALSE(output.has_is_offloaded_bp());
    EXPECT_TRUE(client.sent[5].payload.empty());
    EXPECT_EQ(client.sent[5].type, TrezorMessageType::moneroTransactionAllInputsSetRequest);
    EXPECT_EQ(client.sent[7].type, TrezorMessageType::moneroTransactionAllOutSetRequest);
    EXPECT_EQ(client.sent[10].type, TrezorMessageType::moneroTransactionFinalRequest);
}

TEST(MoneroSigning, SerialisationEdges) {
    struct Case {
        const char* name;
        Script script;
    };
    const Bytes proof = {0xB0, 0xB1, 0xB2};
    Case cases[] = {
        {"no range proof, empty extra", {.vinis = {keyImageVini(0, 0x33, 0x01)}, .outputs = {kPlainOutput, kPlainOutput}}},
        {"one range proof",
         {.vinis = {keyImageVini(0, 0x33, 0x01)},
          .outputs = {kPlainOutput, Output{Bytes{0x07}, filled(64, 0x44), Bytes{0x08}, proof}},
          .extra = Bytes{0x01, 0x02, 0x03}}},
        {"no outputs, three inputs",
         {.vinis = {keyImageVini(0, 0x10, 0x05), keyImageVini(0, 0x10, 0x07), keyImageVini(0, 0x10, 0x06)}}},
    };
    for (const Case& c : cases) {
        ScriptedClient client;
        c.script.load(client);
        TrezorMonero device(std::shared_ptr<TrezorClient>(&client, [](TrezorClient*) {}));
        const QString hex =
            finished(device.signTransaction(commitWith(static_cast<int>(c.script.outputs.size()),
                                                       static_cast<int>(c.script.vinis.size()))));
        EXPECT_EQ(hex.toStdString(), c.script.expectedHex()) << c.name;
    }
    // The range-proof count after the commitments (the second half of each outPk), then the first
    // opened signature byte 0x01.
    const std::string commitment = qvcommon::toHex(filled(32, 0x0D));
    EXPECT_NE(cases[0].script.expectedHex().find(commitment + commitment + "0001"), std::string::npos);
    EXPECT_NE(cases[1].script.expectedHex().find(qvcommon::toHex(filled(32, 0x44)) + "01b0b1b201"),
              std::string::npos);
}

TEST(MoneroSigning, KeyImagesSortByTheirLastThirtyTwoBytesOnly) {
    auto record = [](Bytes vini) {
        MoneroProtocolStateVinis r;
        r.vini = std::move(vini);
        return r;
    };
    std::vector<MoneroProtocolStateVinis> records = {
        record(cat({Bytes{0xFF, 0xFF}, filled(31, 0x20), Bytes{0x01}})),
        record(cat({filled(31, 0x20), Bytes{0x03}})),
        record(cat({Bytes{0x00}, filled(31, 0x20), Bytes{0x02}})),
        record(cat({Bytes{0x01}, filled(31, 0x20), Bytes{0x03}})),
    };
    for (std::size_t i = 0; i < records.size(); ++i)
        records[i].origIdx = static_cast<std::uint32_t>(i);
    sortByKeyImageDescending(records);
    std::vector<std::uint32_t> order;
    for (const auto& r : records)
        order.push_back(r.origIdx);
    EXPECT_EQ(order, (std::vector<std::uint32_t>{1, 3, 2, 0}));
}

TEST(MoneroSigning, ShortDeviceFieldsFailNamingTheField) {
    struct Case {
        const char* field;
        std::function<void(Script&)> breakIt;
    };
    const Case cases[] = {
        {"vini", [](Script& s) { s.vinis[1] = filled(31, 0x01); s.prefixHash = Bytes{}; }},
        {"hmacs", [](Script& s) { s.hmacs = 1; }},
        {"outPk", [](Script& s) { s.outputs[1].outPk = filled(63, 0x01); }},
        {"openingKey", [](Script& s) { s.openingKey = filled(31, 0x5A); }},
    };
    for (const Case& c : cases) {
        Script script{.vinis = {keyImageVini(0, 0x01, 0x01), keyImageVini(0, 0x02, 0x02)},
                      .outputs = {kPlainOutput, kPlainOutput}};
        c.breakIt(script);
        ScriptedClient client;
        script.load(client);
        TrezorMonero device(std::shared_ptr<TrezorClient>(&client, [](TrezorClient*) {}));
        try {
            finished(device.signTransaction(commitWith(2, 2)));
            ADD_FAILURE() << c.field << " was accepted";
        } catch (const TrezorProtocolException& e) {
            EXPECT_NE(e.message().find(std::string("device's ") + c.field + " "), std::string::npos) << e.message();
        }
    }
}

TEST(MoneroSigning, PrefixAndSealingFailures) {
    struct Case {
        const char* name;
        std::function<void(Script&)> breakIt;
        std::string text;
    };
    const Case cases[] = {
        // The device hashed an unlock time of 777; we always write 0.
        {"unlock time", [](Script& s) { Bytes p = s.prefix(); p[1] = 0x89; p.insert(p.begin() + 2, 0x06); s.prefixHash = keccak(p); },
         "invalid transaction prefix"},
        {"no prefix hash", [](Script& s) { s.prefixHash = Bytes{}; }, "invalid transaction prefix"},
        {"other opening key", [](Script& s) { s.openingKey = filled(32, 0x5B); }, ""},
        {"fee beyond signed 64 bits", [](Script& s) { s.fee = 1ull << 63; }, "value out of range"},
    };
    for (const Case& c : cases) {
        Script script{.vinis = {keyImageVini(0, 0x01, 0x01)}, .outputs = {kPlainOutput}};
        c.breakIt(script);
        ScriptedClient client;
        script.load(client);
        TrezorMonero device(std::shared_ptr<TrezorClient>(&client, [](TrezorClient*) {}));
        try {
            finished(device.signTransaction(commitWith(1, 1, 777)));
            ADD_FAILURE() << c.name << " was accepted";
        } catch (const std::exception& e) {
            if (!c.text.empty()) {
                EXPECT_EQ(std::string(e.what()), c.text) << c.name;
            }
        }
    }
}

TEST(MoneroSigning, WrongRequestsFailBeforeAnythingIsSent) {
    const char* documents[] = {
        R"({"inputs": []})",
        R"({"tsx_data": [], "inputs": []})",
        R"({"tsx_data": {}})",
        R"({"tsx_data": {}, "inputs": [5]})",
        R"({"tsx_data": {"fee": "1"}, "inputs": []})",
        R"({"tsx_data": {}, "inputs": [{"mask": [1]}]})",
    };
    for (const char* document : documents) {
        ScriptedClient client;
        TrezorMonero device(std::shared_ptr<TrezorClient>(&client, [](TrezorClient*) {}));
        EXPECT_THROW(finished(device.signTransaction(QJsonDocument::fromJson(document).object())), MoneroTypeError)
            << document;
        EXPECT_TRUE(client.sent.empty()) << document;
    }
}

TEST(MoneroSigning, SealingKeysAndVarints) {
    // Index 0: its varint is the single byte 0x00 at byte 44.
    const Bytes master = cat({filled(32, 0x11), filled(8, 0x99)});
    const auto key = computeSealingKey(0, false, master);
    EXPECT_EQ(Bytes(key.begin(), key.end()), handSealingKey(master, "sig-key", Bytes{0x00}));
    const auto nonce = computeSealingKey(300, true, master);
    EXPECT_EQ(Bytes(nonce.begin(), nonce.end()), handSealingKey(master, "sig-iv", Bytes{0xAC, 0x02}));
    EXPECT_NO_THROW(computeSealingKey(268435455, true, master));
    try {
        computeSealingKey(268435456, true, master);
        ADD_FAILURE() << "a five-byte index was accepted";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "index is too big");
    }
    const Bytes plain = {1, 2, 3};
    EXPECT_EQ(decryptChaCha(5, seal(master, Bytes{0x05}, plain), master), plain);

    const std::pair<std::int64_t, Bytes> varints[] = {
        {0, {0x00}}, {127, {0x7F}}, {128, {0x80, 0x01}}, {300, {0xAC, 0x02}}, {16384, {0x80, 0x80, 0x01}}};
    for (const auto& [value, bytes] : varints)
        EXPECT_EQ(encodeMoneroVarint(value), bytes) << value;
    EXPECT_THROW(encodeMoneroVarint(-1), std::out_of_range);
    EXPECT_NO_THROW(verifyTransactionPrefix(Bytes{}, keccak(Bytes{})));
    const Bytes emptyHash = keccak(Bytes{});
    EXPECT_THROW(verifyTransactionPrefix(Bytes{}, Bytes(emptyHash.begin(), emptyHash.begin() + 31)),
                 std::invalid_argument);
    EXPECT_THROW(verifyTransactionPrefix(Bytes{0x00}, emptyHash), std::invalid_argument);
}

qv::MoneroKeyImageTxData detail(std::uint64_t index, std::vector<QString> additional = {}) {
    return {.outKey = QString(64, QChar('a')),
            .txPubKey = QString(64, QChar('b')),
            .additionalTxPubKeys = std::move(additional),
            .internalOutputIndex = index,
            .subAddrMajor = 0,
            .subAddrMinor = 0};
}

Bytes detailDigest(const Bytes& indexVarint, const Bytes& additional = {}) {
    return keccak(cat({filled(32, 0xAA), filled(32, 0xBB), additional, indexVarint}));
}

void loadSync(ScriptedClient& client, int images) {
    client.answerWith({});
    pb::MoneroKeyImageSyncStepAck step;
    for (int i = 0; i < images; ++i) {
        auto* ki = step.add_kis();
        ki->set_iv(str(filled(12, static_cast<std::uint8_t>(i))));
        ki->set_blob(str(filled(3, 0xF0)));
    }
    client.answerWith(encodeMessage(step));
    pb::MoneroKeyImageSyncFinalAck final;
    final.set_enc_key(str(filled(32, 0xCD)));
    client.answerWith(encodeMessage(final));
}

TEST(MoneroKeyImages, DigestsOfTheTransferDetails) {
    struct Case {
        const char* name;
        std::vector<qv::MoneroKeyImageTxData> details;
        Bytes hash;
    };
    auto changed = detail(128);
    changed.subAddrMajor = 3;
    changed.subAddrMinor = 9;
    const Case cases[] = {
        {"empty", {}, keccak({})},
        {"no additional keys", {detail(0)}, keccak(detailDigest({0x00}))},
        {"index 128", {detail(128)}, keccak(detailDigest({0x80, 0x01}))},
        {"subaddress changed", {changed}, keccak(detailDigest({0x80, 0x01}))},
        {"additional keys whole, in order",
         {detail(1, {"0102", "03"}), detail(2)},
         keccak(cat({detailDigest({0x01}, {1, 2, 3}), detailDigest({0x02})}))},
    };
    for (const Case& c : cases) {
        const auto hash = moneroKeyImagesHash(c.details);
        EXPECT_EQ(Bytes(hash.begin(), hash.end()), c.hash) << c.name;
    }
    EXPECT_ANY_THROW(moneroKeyImagesHash({qv::MoneroKeyImageTxData{.outKey = "aa", .txPubKey = QString(64, 'b'), .additionalTxPubKeys = {}}}));
}

TEST(MoneroKeyImages, SyncRunsThreeRequestsAndMapsTheAnswer) {
    ScriptedClient client;
    loadSync(client, 2);
    TrezorMonero device(std::shared_ptr<TrezorClient>(&client, [](TrezorClient*) {}));
    std::vector<qv::MoneroKeyImageTxData> details = {detail(0, {"0c"}), detail(1, {"0c"})};
    details[1].subAddrMinor = 4;
    const qv::MoneroKeyImageResponse response = finished(device.syncKeyImages(details));

    ASSERT_EQ(client.sent.size(), 3u);
    EXPECT_EQ(client.sent[0].type, TrezorMessageType::moneroKeyImageExportInitRequest);
    const auto init = parsed<pb::MoneroKeyImageExportInitRequest>(client.sent[0]);
    EXPECT_EQ(init.num(), 2u);
    const auto hash = moneroKeyImagesHash(details);
    EXPECT_EQ(init.hash(), std::string(hash.begin(), hash.end()));
    EXPECT_EQ(init.address_n_size(), 3);
    EXPECT_FALSE(init.has_network_type());
    EXPECT_EQ(init.subs_size(), 0);
    EXPECT_EQ(client.sent[1].type, TrezorMessageType::moneroKeyImageSyncStepRequest);
    const auto step = parsed<pb::MoneroKeyImageSyncStepRequest>(client.sent[1]);
    ASSERT_EQ(step.tdis_size(), 2);
    EXPECT_EQ(step.tdis(1).out_key(), str(filled(32, 0xAA)));
    EXPECT_EQ(step.tdis(1).tx_pub_key(), str(filled(32, 0xBB)));
    EXPECT_EQ(step.tdis(1).additional_tx_pub_keys(0), "\x0c");
    EXPECT_EQ(step.tdis(1).internal_output_index(), 1u);
    EXPECT_EQ(step.tdis(1).sub_addr_minor(), 4u);
    EXPECT_EQ(client.sent[2].type, TrezorMessageType::moneroKeyImageSyncFinalRequest);

    const QVariantMap map = response.toMap();
    EXPECT_EQ(map.value("signature").toString().toStdString(), qvcommon::toHex(filled(32, 0xCD)));
    const QVariantList images = map.value("key_images").toList();
    ASSERT_EQ(images.size(), 2);
    EXPECT_EQ(images[1].toMap().value("iv").toString(), QString("010101010101010101010101"));
    EXPECT_EQ(images[1].toMap().value("key_image").toString(), QString("f0f0f0"));
}

TEST(MoneroKeyImages, EmptyListStillSendsAnEmptyStep) {
    ScriptedClient client;
    loadSync(client, 0);
    TrezorMonero device(std::shared_ptr<TrezorClient>(&client, [](TrezorClient*) {}));
    const qv::MoneroKeyImageResponse response = finished(device.syncKeyImages({}));
    ASSERT_EQ(client.sent.size(), 3u);
    EXPECT_TRUE(client.sent[1].payload.empty());
    EXPECT_EQ(response.signature.toStdString(), qvcommon::toHex(filled(32, 0xCD)));
    EXPECT_TRUE(response.toMap().value("key_images").toList().isEmpty());
}

TEST(MoneroKeyImages, AnAnswerWithAnotherCountOfImagesFailsBeforeTheFinalRequest) {
    for (const int images : {1, 3}) {
        SCOPED_TRACE(images);
        ScriptedClient client;
        loadSync(client, images);
        TrezorMonero device(std::shared_ptr<TrezorClient>(&client, [](TrezorClient*) {}));
        try {
            finished(device.syncKeyImages({detail(0), detail(1)}));
            ADD_FAILURE() << "a count other than the outputs' was taken";
        } catch (const TrezorProtocolException& e) {
            EXPECT_EQ(e.message(), "The device's key images hold " + std::to_string(images) + " entries for 2 outputs");
        }
        EXPECT_EQ(client.sent.size(), 2u);
    }
}

TEST(MoneroWatchKey, ViewKeyAndAddress) {
    struct Case {
        std::string address;
        bool valid;
    };
    const Case cases[] = {{"4Adr", true}, {std::string("\xC3\x28", 2), false}};
    for (const Case& c : cases) {
        ScriptedClient client;
        pb::MoneroWatchKey answer;
        answer.set_watch_key(str(filled(32, 0x0F)));
        answer.set_address(c.address);
        client.answerWith(encodeMessage(answer));
        TrezorMonero device(std::shared_ptr<TrezorClient>(&client, [](TrezorClient*) {}), "m/44'/1'/5'");
        if (c.valid) {
            const qv::MoneroWatchCredentials credentials = finished(device.getWatchCredentials());
            EXPECT_EQ(credentials.watchKey.toStdString(), qvcommon::toHex(filled(32, 0x0F)));
            EXPECT_EQ(credentials.address.toStdString(), c.address);
        } else {
            EXPECT_THROW(finished(device.getWatchCredentials()), TrezorProtocolException);
        }
        ASSERT_EQ(client.sent.size(), 1u);
        EXPECT_EQ(client.sent[0].type, TrezorMessageType::moneroGetWatchKey);
        const auto request = parsed<pb::MoneroGetWatchKey>(client.sent[0]);
        // The fixed account path, whatever text the caller set; no network type.
        EXPECT_EQ(std::vector<std::uint32_t>(request.address_n().begin(), request.address_n().end()),
                  (std::vector<std::uint32_t>{2147483692u, 2147483776u, 2147483648u}));
        EXPECT_FALSE(request.has_network_type());
    }
}

} // namespace
