#pragma once
// What the Litecoin signing service asks of the Ledger Litecoin app. The client in
// hardware/ledger_litecoin implements it over the Ledger transport.

#include "qvcommon/bytes.h"

#include <QCoroTask>

#include <optional>
#include <string>
#include <vector>

namespace qv {

struct LedgerTransactionInput {
    std::string prevTxHex;
    std::uint32_t outputIndex = 0;
    std::string ownerDerivationPath;
    std::string ownerPublicKey; // hex
};

struct LedgerTransactionOutput {
    qvcommon::Bytes amount; // 8 bytes little-endian
    qvcommon::Bytes script;
};

struct LedgerAppConfig {
    std::string version;
};

class LitecoinLedgerApp {
public:
    virtual ~LitecoinLedgerApp() = default;

    virtual QCoro::Task<LedgerAppConfig> getAppConfig() = 0;
    // The extended key of a path, written with the given version bytes.
    virtual QCoro::Task<std::string> getXPubKey(std::string path, std::uint32_t xpubVersion) = 0;
    // The app's legacy signing flow; the signed transaction as hex.
    virtual QCoro::Task<std::string> createTransaction(std::vector<std::string> additionals,
                                                       std::optional<std::string> changePath,
                                                       std::vector<LedgerTransactionInput> inputs,
                                                       std::vector<LedgerTransactionOutput> outputs) = 0;
};

} // namespace qv
