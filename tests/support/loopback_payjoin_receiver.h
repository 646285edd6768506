#pragma once
// A payjoin receiver of one P2WPKH key on loopback (version 1), its coin funded on a litecoind regtest
// node: its answer to an original adds that coin, signed, and grows its payment by that coin less the fee
// of the added input, as a receiver that pays for its own input does; the sender's inputs are emptied as
// the protocol asks. Links: qv_fake_payjoin, qv_wallets_bitcoin, qv_litecoind_regtest, gtest.

#include "wallets/bitcoin/payjoin/payjoin_storage.h"
#include "wallets/bitcoin/tx/sighash.h"
#include "wallets/bitcoin/tx/transaction.h"

#include "fake_payjoin_servers.h"
#include "litecoind_regtest.h"
#include "wait_until.h"

#include <gtest/gtest.h>
#include <qvcommon/encoding.h>
#include <qvcommon/hash.h>
#include <qvcommon/secp256k1.h>

#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace qv::test {

class LoopbackPayjoinReceiver {
public:
    LoopbackPayjoinReceiver(LitecoindRegtest& node, double coins)
        : m_key(qvcommon::sha256(qvcommon::view(std::string("payjoin receiver")))) {
        m_publicKey =
            qvcommon::secp256k1::publicKeyFromPrivate(qvcommon::ByteView(m_key.data(), m_key.size()));
        const auto hash = qvcommon::hash160(m_publicKey);
        m_program.assign(hash.begin(), hash.end());
        m_script = qvcommon::Bytes{0x00, 0x14};
        m_script.insert(m_script.end(), m_program.begin(), m_program.end());
        const QString scriptHex = scriptText();
        coinTxid = node.fundScript(scriptHex, coins);
        coinIndex = std::uint32_t(node.outputIndex(coinTxid, scriptHex));
        coinValue = qint64(std::llround(coins * 1e8));
        server.propose = [this](const qvpayjoin::Psbt& original, const QByteArray&) {
            return QByteArray::fromStdString(proposal(original).toBase64());
        };
    }
    // Its address written for Bitcoin, as the payer's wallet reads it.
    QString address() const {
        return QString::fromStdString(qvcommon::segwitAddressEncode("bc", 0, m_program));
    }
    const qvcommon::Bytes& script() const { return m_script; }
    QString scriptText() const { return QString::fromStdString(qvcommon::toHex(m_script)); }
    QString coinOutpoint() const { return coinTxid + QLatin1Char(':') + QString::number(coinIndex); }
    QString endpoint() const { return server.url() + QStringLiteral("/pj"); }
    // The payjoin the payer's session with this endpoint broadcast (the session does, not the wallet)
    // after one request here; empty, the test failed, if the session did not end in success.
    QString payjoinOfThePayer(std::shared_ptr<qvbox::Box> sessions) const {
        const payjoin::PayjoinStorage storage(std::move(sessions));
        const QString key = PayjoinSession::senderKey(endpoint());
        std::optional<PayjoinSession> session;
        const bool over = waitUntil([&] {
            session = storage.get(key);
            return session && !session->isOpen();
        });
        EXPECT_TRUE(over) << "the payer's session ends";
        EXPECT_EQ(server.requests, 1);
        if (!over)
            return {};
        EXPECT_EQ(session->status, "success") << session->error.value_or(QString()).toStdString();
        EXPECT_TRUE(session->txId);
        return session->status == "success" ? session->txId.value_or(QString()) : QString();
    }

    static constexpr qint64 kAddedInputFee = 200; // 2 sat/vB over a P2WPKH input, with room
    FakeV1Receiver server;
    QString coinTxid;
    std::uint32_t coinIndex = 0;
    qint64 coinValue = 0;

private:
    qvpayjoin::Psbt proposal(const qvpayjoin::Psbt& original) const {
        qvpayjoin::Psbt p = original;
        for (auto& map : p.inputs)
            map = qvcommon::PsbtMap{};
        qvpayjoin::TxIn coin;
        coin.prevTxid = qvcommon::fromHex(coinTxid.toStdString());
        std::reverse(coin.prevTxid.begin(), coin.prevTxid.end());
        coin.prevIndex = coinIndex;
        coin.sequence = p.tx.inputs.front().sequence;
        p.tx.inputs.push_back(coin);
        for (auto& out : p.tx.outputs)
            if (out.script == m_script)
                out.value += std::uint64_t(coinValue - kAddedInputFee);
        // BIP-143 over the proposal as it will be signed; its outputs are final.
        const btc::Transaction tx = btc::Transaction::parse(p.tx.serialize(false));
        qvcommon::Bytes scriptCode{0x76, 0xa9, 0x14};
        scriptCode.insert(scriptCode.end(), m_program.begin(), m_program.end());
        scriptCode.insert(scriptCode.end(), {0x88, 0xac});
        const auto digest = btc::SignatureHasher(tx).witnessV0(p.tx.inputs.size() - 1, scriptCode,
                                                               std::uint64_t(coinValue), btc::kSighashAll);
        qvcommon::Bytes signature = qvcommon::secp256k1::signDer(
            qvcommon::ByteView(m_key.data(), m_key.size()), qvcommon::ByteView(digest.data(), digest.size()));
        signature.push_back(btc::kSighashAll);
        qvcommon::Bytes witness{0x02, std::uint8_t(signature.size())};
        witness.insert(witness.end(), signature.begin(), signature.end());
        witness.push_back(std::uint8_t(m_publicKey.size()));
        witness.insert(witness.end(), m_publicKey.begin(), m_publicKey.end());
        qvcommon::Bytes utxo(8);
        for (int i = 0; i < 8; ++i)
            utxo[std::size_t(i)] = std::uint8_t(std::uint64_t(coinValue) >> (8 * i));
        utxo.push_back(std::uint8_t(m_script.size()));
        utxo.insert(utxo.end(), m_script.begin(), m_script.end());
        qvcommon::PsbtMap map;
        map.set(qvcommon::keyText(0x01), utxo);
        map.set(qvcommon::keyText(0x08), witness);
        p.inputs.push_back(map);
        return p;
    }

    qvcommon::Hash256 m_key;
    qvcommon::Bytes m_publicKey;
    qvcommon::Bytes m_program;
    qvcommon::Bytes m_script;
};

} // namespace qv::test
