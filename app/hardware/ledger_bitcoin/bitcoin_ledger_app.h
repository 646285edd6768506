#pragma once
// The client of the Bitcoin app on a Ledger: extended public keys, the master fingerprint, PSBT
// signing under the native segwit wallet policy of the signing account, and message signing.

#include "hardware/ledger_bitcoin/bitcoin_transformer.h"
#include "hardware/ledger_bitcoin/client_command_interpreter.h"
#include "hardware/ledger_bitcoin/merkelized_psbt.h"
#include "hardware/ledger_bitcoin/wallet_policy.h"

#include "ledger_transport/ledger_transport.h"
#include "psbt/psbt_v2.h"

#include <QCoroTask>

#include <memory>
#include <optional>
#include <string>

namespace qv::ledger_bitcoin {

class BitcoinLedgerApp {
public:
    explicit BitcoinLedgerApp(std::shared_ptr<LedgerConnection> connection,
                              std::string derivationPath = "m/84'/0'/0'/0/0")
        : connection(std::move(connection)), derivationPath(std::move(derivationPath)) {}

    QCoro::Task<std::string> getXPubKey(std::string path);
    QCoro::Task<qvcommon::Bytes> getMasterFingerprint();
    // Signs, finalizes and extracts in place; the network transaction. Nothing the device yielded is
    // applied unless the request ends with 90 00.
    QCoro::Task<qvcommon::Bytes> signPsbt(qvcommon::PsbtV2& psbt);
    // The signature as the device returns it.
    QCoro::Task<qvcommon::Bytes> signMessage(qvcommon::Bytes message,
                                             std::optional<std::string> path = std::nullopt);

    std::shared_ptr<LedgerConnection> connection;
    BitcoinTransformer transformer;
    // The signing account's path; the wallet sets it before each signature.
    std::string derivationPath;
};

// What a signing request registers, in the order the device expects to find it: the policy's keys,
// the serialized policy, the global map, each input map, each output map, the input and output
// commitments.
void registerSigningData(ClientCommandInterpreter& interpreter, const WalletPolicy& policy,
                         const MerkelizedPsbt& psbt);

// Puts the yielded signatures (compact-size input index, then the signature) on their inputs: a partial signature
// under the input's one BIP-32 key, else its taproot key signature.
void applySignatures(qvcommon::PsbtV2& psbt, const std::vector<qvcommon::Bytes>& yielded);

} // namespace qv::ledger_bitcoin
