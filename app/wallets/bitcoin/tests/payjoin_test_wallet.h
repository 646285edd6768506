#pragma once
// A payjoin wallet of stand-in signatures for the manager's tests: it "signs" the inputs that spend
// its script with a witness of the usual size and records what it broadcasts.

#include "wallets/bitcoin/payjoin/payjoin_manager.h"

#include "payjoin/tests/payjoin_test_support.h"

namespace qv::test {

using qvcommon::Bytes;
using qvpayjoin::Psbt;

inline std::string address(std::uint8_t seed) {
    return payjoin_test::regtestAddress(seed);
}

inline QByteArray qt(const Bytes& b) {
    return QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(b.size()));
}

// A wallet of stand-in signatures: it "signs" the inputs that spend its scripts with a witness of
// the usual size and records what it broadcasts.
class TestWallet : public payjoin::PayjoinWallet {
public:
    TestWallet(QString id, std::uint8_t seed, QString dir)
        : m_id(std::move(id)), m_seed(seed), m_dir(std::move(dir)) {}
    QString walletId() const override { return m_id; }
    QString walletDirectory() const override { return m_dir; }
    QString payjoinNetwork() const override { return network; }
    QCoro::Task<std::vector<btc::UtxoWithPrivateKey>> getUtxoWithPrivateKeys(bool) override {
        co_return utxos;
    }
    QCoro::Task<void> updateAllUnspents() override {
        ++unspentRefreshes;
        co_return;
    }
    bool isMine(const QByteArray& script) const override {
        return script == qt(payjoin_test::p2wpkhScript(m_seed));
    }
    QCoro::Task<QString> signPsbt(QString base64, std::vector<btc::UtxoWithPrivateKey> with) override {
        if (failSigning)
            throw std::runtime_error("signer unavailable");
        Psbt p = Psbt::fromBase64(base64.toStdString());
        for (std::size_t i = 0; i < p.inputs.size(); ++i) {
            const auto spent = p.spentOutput(i);
            for (const auto& u : with) {
                if (spent && spent->script == u.utxo.ownerScript)
                    p.inputs[i].set(qvcommon::keyText(0x08), payjoin_test::standInWitness());
            }
        }
        co_return QString::fromStdString(p.toBase64());
    }
    QCoro::Task<QString> commitPsbt(QString base64) override {
        if (failBroadcast)
            throw std::runtime_error("the node refused it");
        const Psbt p = Psbt::fromBase64(base64.toStdString());
        broadcast.push_back(p);
        co_return QString::fromStdString(p.extractTx().txidHex());
    }
    QCoro::Task<void> newPayjoinReceiver() override {
        ++freshReceivers;
        co_return;
    }

    void addCoin(std::uint8_t txid, std::uint64_t value) {
        btc::UtxoWithPrivateKey u;
        u.utxo.txHash = qvcommon::toHex(Bytes(32, txid));
        u.utxo.vout = 0;
        u.utxo.value = std::int64_t(value);
        u.utxo.ownerAddress = address(m_seed);
        u.utxo.ownerScript = payjoin_test::p2wpkhScript(m_seed);
        u.privateKey = qvcommon::toSecure(Bytes(32, m_seed));
        utxos.push_back(u);
    }

    QString network = QStringLiteral("regtest");
    std::vector<btc::UtxoWithPrivateKey> utxos;
    std::vector<Psbt> broadcast;
    bool failBroadcast = false;
    bool failSigning = false;
    int unspentRefreshes = 0;
    int freshReceivers = 0;

private:
    QString m_id;
    std::uint8_t m_seed;
    QString m_dir;
};

} // namespace qv::test
