#pragma once
// Turns a transaction the engine has planned (inputs with their previous transactions and key
// derivations, outputs with change derivations) into a PSBT in the shared version-2 container.

#include "wallets/bitcoin/psbt/utxo_records.h"

#include "psbt/psbt_v2.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qv::btc {

// The send request's output an output pays; its extra map may carry "bip353_name" and
// "bip353_proof" (Base64).
struct OutputInfo {
    std::string address;
    std::string extractedAddress;
    std::map<std::string, std::string> extra;
};

struct BitcoinOutput {
    std::string address;
    qvcommon::Bytes script; // the output script of address
    std::int64_t value = 0;
    bool isSilentPayment = false;
    bool isChange = false;
};

struct PSBTReadyBitcoinOutput {
    BitcoinOutput output;
    std::optional<std::string> derivationPath;
    std::optional<qvcommon::Bytes> masterFingerprint;
    std::optional<std::string> publicKey; // hex
    std::optional<OutputInfo> outputInfo;

    // No derivation data.
    static PSBTReadyBitcoinOutput fromOutput(const BitcoinOutput& output);
};

class PSBTTransactionBuild {
public:
    // Fails on a malformed key, path or hex text; a payment-name proof problem only skips the proof.
    PSBTTransactionBuild(const std::vector<PSBTReadyUtxoWithAddress>& inputs,
                         const std::vector<PSBTReadyBitcoinOutput>& outputs, std::uint32_t locktime = 0);

    qvcommon::PsbtV2 psbt;

    void setInputSegwit(std::size_t i, const PSBTReadyUtxoWithAddress& input);
    void setInputP2shSegwit(std::size_t i, const PSBTReadyUtxoWithAddress& input);
    void setInputP2pkh(std::size_t i, const PSBTReadyUtxoWithAddress& input);

private:
    void setDnssecProof(std::size_t i, const OutputInfo& info);
};

} // namespace qv::btc
