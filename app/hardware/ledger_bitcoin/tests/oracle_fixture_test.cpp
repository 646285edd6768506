// Our APDUs, commitments and client-command answers against what npm ledger-bitcoin 0.3.0 computes
// for the same inputs (tests/oracles/ledger_bitcoin_fixture.mjs writes the fixture). That client
// speaks protocol version 1 (P2 = 01) and serializes policies in its version-2 form; ours is protocol
// version 0 with the version-1 policy, so P2 is compared as 00 and of the policy only its keys root.

#include "hardware/ledger_bitcoin/bitcoin_ledger_app.h"
#include "hardware/ledger_bitcoin/bitcoin_operations.h"

#include "qvcommon/encoding.h"

#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace qv::ledger_bitcoin {
namespace {

using qvcommon::fromHex;

QJsonObject fixture() {
    QFile file(QStringLiteral(QV_LEDGER_BITCOIN_FIXTURES "/ledger_bitcoin_oracle.json"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return QJsonDocument::fromJson(file.readAll()).object();
}

Bytes hexOf(const QJsonValue& v) {
    return fromHex(v.toString().toStdString());
}

// The oracle's APDU as protocol version 0 sends it.
Bytes asVersion0(Bytes apdu) {
    EXPECT_EQ(apdu.at(3), 0x01);
    apdu[3] = 0x00;
    return apdu;
}

void expectSameAnswers(ClientCommandInterpreter& interpreter, const QJsonArray& commands) {
    ASSERT_FALSE(commands.isEmpty());
    for (const QJsonValue& c : commands) {
        const QJsonObject command = c.toObject();
        EXPECT_EQ(qvcommon::toHex(interpreter.execute(hexOf(command["request"]))),
                  command["response"].toString().toStdString())
            << command["request"].toString().toStdString();
    }
}

TEST(LedgerBitcoinOracle, KeyAndFingerprintRequests) {
    const QJsonObject f = fixture();
    const QJsonObject xpub = f["xpub"].toObject();
    BitcoinExtendedPublicKeyOperation key(
        qvcommon::BIPPath::fromString(xpub["path"].toString().toStdString()));
    EXPECT_EQ(key.write(), std::vector<Bytes>{asVersion0(hexOf(xpub["apdu"]))});
    BitcoinMasterFingerprintOperation fingerprint;
    EXPECT_EQ(fingerprint.write(), std::vector<Bytes>{asVersion0(hexOf(f["fingerprintApdu"]))});
}

TEST(LedgerBitcoinOracle, PolicyKeysRoot) {
    const QJsonObject policy = fixture()["policy"].toObject();
    const Bytes serialized = NativeSegwitWalletPolicy(policy["key"].toString().toStdString()).serialize();
    EXPECT_EQ(Bytes(serialized.end() - 32, serialized.end()), hexOf(policy["keysRoot"]));
}

TEST(LedgerBitcoinOracle, MessageRequestAndItsChunkAnswers) {
    const QJsonObject message = fixture()["message"].toObject();
    const Bytes text = hexOf(message["hex"]);
    std::vector<Bytes> chunks;
    for (std::size_t at = 0; at < text.size(); at += 64)
        chunks.emplace_back(text.begin() + at, text.begin() + std::min(text.size(), at + 64));
    std::vector<Bytes> leaves;
    for (const Bytes& c : chunks)
        leaves.push_back(hashLeaf(c));
    BitcoinSignMessageOperation op(qvcommon::BIPPath::fromString(message["path"].toString().toStdString()),
                                   text.size(), Merkle(leaves).root());
    EXPECT_EQ(op.write(), std::vector<Bytes>{asVersion0(hexOf(message["apdu"]))});

    ClientCommandInterpreter interpreter;
    interpreter.addKnownList(chunks);
    expectSameAnswers(interpreter, message["commands"].toArray());
}

TEST(LedgerBitcoinOracle, PsbtCommitmentsAndMapAnswers) {
    for (const QJsonValue& entry : fixture()["psbts"].toArray()) {
        const QJsonObject p = entry.toObject();
        const QByteArray raw = QByteArray::fromBase64(p["psbt"].toString().toLatin1());
        qvcommon::PsbtV2 psbt;
        psbt.deserialize(qvcommon::ByteView(reinterpret_cast<const std::uint8_t*>(raw.data()), raw.size()));
        const MerkelizedPsbt merkleized(psbt);
        SCOPED_TRACE(std::to_string(merkleized.inputMapCommitments.size()) + " inputs");

        // The oracle's request with its own policy id; everything before it is the PSBT's commitments.
        const Bytes expected = asVersion0(hexOf(p["apdu"]));
        const Bytes policyId(expected.end() - 64, expected.end() - 32);
        auto rootOf = [](const std::vector<Bytes>& items) {
            std::vector<Bytes> leaves;
            for (const Bytes& i : items)
                leaves.push_back(hashLeaf(i));
            return Merkle(leaves).root();
        };
        BitcoinSignPsbtOperation op(merkleized.globalKeysValuesRoot(), merkleized.inputMapCommitments.size(),
                                    rootOf(merkleized.inputMapCommitments),
                                    merkleized.outputMapCommitments.size(),
                                    rootOf(merkleized.outputMapCommitments), policyId);
        EXPECT_EQ(op.write(), std::vector<Bytes>{expected});

        ClientCommandInterpreter interpreter;
        registerSigningData(interpreter, NativeSegwitWalletPolicy("[f5acc2fd/84'/0'/0']xpub/**"), merkleized);
        expectSameAnswers(interpreter, p["commands"].toArray());
    }
}

} // namespace
} // namespace qv::ledger_bitcoin
