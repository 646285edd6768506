#pragma once
// A real litecoind in regtest for the tests: the consensus referee of what the Bitcoin-family code
// builds and signs. One node per fixture, a temporary data directory, free ports on 127.0.0.1, no peers.

#include <QJsonArray>
#include <QJsonValue>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <stdexcept>

namespace qv::test {

// An error answer of the node's RPC: its code and message as the node gave them.
struct LitecoindRpcError : std::runtime_error {
    LitecoindRpcError(int code, const QString& message)
        : std::runtime_error(message.toStdString()), code(code) {}
    int code;
};

struct LitecoindOptions {
    // MWEB stays inactive by default, or blocks past height 431 need an MWEB peg-in; MWEB tests
    // turn it on and mine past the activation with a peg-in.
    bool mwebInactive = true;
    // Litecoin's own relay policy rather than Bitcoin's dust limit: dust is then 2,940 litoshi for a
    // P2WPKH output and 5,460 for P2PKH.
    bool litecoinPolicy = false;
    // The wallet the fixture creates and mines to; empty for none.
    QString wallet = QStringLiteral("fixture");
    QStringList extraArgs;
};

class LitecoindRegtest {
public:
    explicit LitecoindRegtest(LitecoindOptions options = {});
    ~LitecoindRegtest();
    LitecoindRegtest(const LitecoindRegtest&) = delete;
    LitecoindRegtest& operator=(const LitecoindRegtest&) = delete;

    // False when the node could not be started; error() says why.
    bool started() const { return m_started; }
    QString error() const { return m_error; }

    // One JSON-RPC call; throws LitecoindRpcError for an error answer and std::runtime_error when
    // the node cannot be reached. A non-empty wallet name sends the call to that wallet.
    QJsonValue rpc(const QString& method, const QJsonArray& params = {}, const QString& wallet = {}) const;

    // Mines blocks to a fresh address of the fixture's wallet; returns their hashes.
    QStringList mine(int blocks) const;
    // Sends an amount (in LTC) from the fixture's wallet to an output script; returns the txid.
    // Works for any script, also those the node's wallet cannot make (bech32m, bare scripts).
    QString fundScript(const QString& scriptHex, double amount) const;
    // Index of the output of txid that pays scriptHex, or -1.
    int outputIndex(const QString& txid, const QString& scriptHex) const;

    // The node's -datadir (its chain is in the "regtest" folder below).
    QString dataDir() const;
    int rpcPort() const { return m_rpcPort; }
    // "user:password" of the node's RPC, for a peer of the tests that calls it itself.
    QByteArray rpcCredentials() const { return m_rpcAuth; }

private:
    void start(const LitecoindOptions& options);
    void stop();

    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_process;
    int m_rpcPort = 0;
    // "user:password" of the node's RPC, chosen here for each node.
    QByteArray m_rpcAuth;
    QString m_wallet;
    bool m_started = false;
    QString m_error;
};

} // namespace qv::test
