#pragma once
// The addresses and hosts of the product's chain features, one record of build settings that tests
// replace. Every value ships empty: a feature whose address or host is empty refuses before any request.

#include <QString>
#include <QStringList>

namespace qv {

struct CorvaneConfig {
    QString programme;   // the programme contract
    QStringList retired; // the nine retired contracts
    QString defaultSponsor;
    QString webHost;
    QString kvnToken; // the product token (the same build setting as the EVM engine's)
    QString usdtToken;
    QString wbnbToken;
    QString router;            // the V2 router
    QString pair;              // the KVN/WBNB pair
    QString usdtOrderContract; // the order contracts of the two DEX markets
    QString wbnbOrderContract;
    QString usdtTwapContract; // the TWAP contracts of the two DEX markets
    QString wbnbTwapContract;
    QString zap;             // the liquidity zap
    QString positionManager; // legacy range positions
    QString poolManager;
    QString rangeExit;
    QString poolKeyContract;
    QString backendHost; // the DEX backend ("host" or "host:port", over HTTPS)
    QString explorerHost;
    QString marketDataHost;
    QString aiChatHost;
    // The pool of legacy range positions: its 32-byte id, and the fee and parameters word of its key (the
    // key's other entries are the two tokens, the pool-key contract and the pool manager).
    QString rangePoolId;
    int rangePoolFee = 2500;
    QString rangePoolParameters;

    static const CorvaneConfig& current();
    // For tests: the record in force until the next call.
    static void replace(CorvaneConfig config);
};

} // namespace qv
