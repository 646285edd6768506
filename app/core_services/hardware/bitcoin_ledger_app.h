#pragma once
// Stands in for the Ledger Bitcoin app client until it exists: what the Bitcoin signing services ask
// of it; no APDU, transport or merkleized PSBT is here.

#include "psbt/psbt_v2.h"

#include <QCoroTask>

#include <optional>
#include <string>
#include <vector>

namespace qv {

// A wallet policy in the app's notation: a descriptor template over key placeholders and its keys.
struct LedgerWalletPolicy {
    std::string name; // empty for a default policy
    std::string descriptorTemplate;
    std::vector<std::string> keys;
};

// One signature the app yields for a PSBT input.
struct LedgerPartialSignature {
    std::size_t inputIndex = 0;
    qvcommon::Bytes pubkey; // 33 bytes, or 32 for a taproot key
    qvcommon::Bytes signature;
};

class BitcoinLedgerApp {
public:
    virtual ~BitcoinLedgerApp() = default;

    // The account path for PSBT signing and for messages without a path; starts as m/84'/0'/0'/0/0.
    std::string derivationPath = "m/84'/0'/0'/0/0";

    virtual QCoro::Task<qvcommon::Bytes> getMasterFingerprint() = 0;
    virtual QCoro::Task<std::string> getXPubKey(std::string path) = 0;
    virtual QCoro::Task<qvcommon::Bytes> signMessage(qvcommon::Bytes message,
                                                     std::optional<std::string> path) = 0;
    virtual QCoro::Task<std::vector<LedgerPartialSignature>> signPsbt(qvcommon::PsbtV2 psbt,
                                                                      LedgerWalletPolicy policy) = 0;
};

} // namespace qv
