#pragma once
// A Chainflip broker's API: the asset list, native quotes, deposit channels and the status of each
// channel from the ledger by its trade id. Every request but the public asset list's needs `apiKey` as
// its "apiKey" (else 401); `forcedStatus` answers every request with that status and a text body.
//
// Deposit addresses belong to the test peers, all of secp256k1 private key 1 or of the ed25519 seed of
// 32 bytes 0x01, so a test can pay them for real: its P2WPKH script written as a Bitcoin address (fund
// it on litecoind through `deriveaddresses "raw(...)"`), its ganache account, its Tron account, and its
// Solana account on the SVM server.

#include "swap_providers/fake_swap_service.h"

#include <QJsonArray>
#include <QJsonObject>

#include <optional>

namespace qv::test {

class FakeChainflip : public FakeSwapService {
public:
    static inline const QString kBitcoinDeposit =
        QStringLiteral("bc1qw508d6qejxtdg4y5r3zarvary0c5xw7kv8f3t4");
    static inline const QString kEvmDeposit = QStringLiteral("0x7E5F4552091A69125d5DfCb7b8C2659029395Bdf");
    static inline const QString kTronDeposit = QStringLiteral("TMVQGm1qAQYVdetCeGRRkTWYYrLXuHK2HC");
    static inline const QString kSolanaDeposit =
        QStringLiteral("AKnL4NNf3DGWZJS6cPknBuEGnVsV4A4m5tgebLHaRSZ9");

    QString apiKey;
    std::optional<int> forcedStatus;
    QJsonArray assets{QJsonObject{{"id", "btc.btc"}, {"minimalAmountNative", "70000"}},
                      QJsonObject{{"id", "eth.eth"}, {"minimalAmountNative", "10000000000000000"}},
                      QJsonObject{{"id", "usdc.eth"}, {"minimalAmountNative", "20000000"}},
                      QJsonObject{{"id", "sol.sol"}, {"minimalAmountNative", "0"}},
                      QJsonObject{{"id", "trx.tron"}}};
    // The quote answer: a list of quotes, of which the client takes the best.
    QJsonArray quotes{QJsonObject{{"egressAmount", 15.3},
                                  {"egressAmountNative", "15300000000000000000"},
                                  {"estimatedPrice", 15.3},
                                  {"numberOfChunks", 3},
                                  {"chunkIntervalBlocks", 2}}};
    // Replaces the JSON of every 200 answer when set.
    std::optional<QByteArray> body;
    // The deposit address of each source asset id.
    std::map<QString, QString> depositAddresses{
        {"btc.btc", kBitcoinDeposit}, {"eth.eth", kEvmDeposit},     {"usdc.eth", kEvmDeposit},
        {"usdt.eth", kEvmDeposit},    {"flip.eth", kEvmDeposit},    {"wbtc.eth", kEvmDeposit},
        {"eth.arb", kEvmDeposit},     {"usdc.arb", kEvmDeposit},    {"usdt.arb", kEvmDeposit},
        {"sol.sol", kSolanaDeposit},  {"usdc.sol", kSolanaDeposit}, {"usdt.sol", kSolanaDeposit},
        {"trx.tron", kTronDeposit},   {"usdt.tron", kTronDeposit}};
    // The members of each opened channel's "status" object besides its state, by trade id
    // ("issuedBlock-network-channelId"); a test may add channels of its own, and members such as
    // "deposit", "swapEgress" and "refundEgress".
    std::map<QString, QJsonObject> channels;

protected:
    Answer answer(const FakeHttpRequest& request) override;

private:
    int m_opened = 0;
};

} // namespace qv::test
