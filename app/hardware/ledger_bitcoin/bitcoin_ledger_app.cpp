#include "hardware/ledger_bitcoin/bitcoin_ledger_app.h"

#include "hardware/ledger_bitcoin/bitcoin_operations.h"
#include "hardware/ledger_bitcoin/ledger_bitcoin_error.h"
#include "hardware/ledger_bitcoin/merkelized_psbt.h"
#include "hardware/ledger_bitcoin/run_flow.h"
#include "hardware/ledger_bitcoin/wallet_policy.h"

#include "psbt/buffer.h"
#include "psbt/psbt_conversion.h"

#include <map>

namespace qv::ledger_bitcoin {

using qvcommon::BIPPath;
using qvcommon::Bytes;

namespace {

// Everything a signing request registers and sends, made outside the coroutine.
struct PsbtRequest {
    std::unique_ptr<ClientCommandInterpreter> interpreter = std::make_unique<ClientCommandInterpreter>();
    std::unique_ptr<BitcoinSignPsbtOperation> operation;
};

PsbtRequest psbtRequest(const qvcommon::PsbtV2& psbt, const Bytes& fingerprint, const BIPPath& account,
                        const std::string& xpub) {
    const std::string key = createKey(fingerprint, account.path(), xpub);
    const WalletPolicy policy = NativeSegwitWalletPolicy(key);
    const MerkelizedPsbt merkleized(psbt);
    PsbtRequest request;
    registerSigningData(*request.interpreter, policy, merkleized);
    auto rootOf = [](const std::vector<Bytes>& items) {
        std::vector<Bytes> hashes;
        for (const Bytes& item : items)
            hashes.push_back(hashLeaf(item));
        return Merkle(std::move(hashes)).root();
    };
    request.operation = std::make_unique<BitcoinSignPsbtOperation>(
        merkleized.globalKeysValuesRoot(), merkleized.inputMapCommitments.size(),
        rootOf(merkleized.inputMapCommitments), merkleized.outputMapCommitments.size(),
        rootOf(merkleized.outputMapCommitments), policy.id());
    return request;
}

struct MessageRequest {
    std::unique_ptr<ClientCommandInterpreter> interpreter = std::make_unique<ClientCommandInterpreter>();
    std::unique_ptr<BitcoinSignMessageOperation> operation;
};

MessageRequest messageRequest(const Bytes& message, const std::string& path) {
    std::vector<Bytes> chunks;
    for (std::size_t at = 0; at < message.size(); at += 64)
        chunks.emplace_back(message.begin() + static_cast<std::ptrdiff_t>(at),
                            message.begin() + static_cast<std::ptrdiff_t>(std::min(message.size(), at + 64)));
    MessageRequest request;
    request.interpreter->addKnownList(chunks);
    std::vector<Bytes> hashes;
    for (const Bytes& c : chunks)
        hashes.push_back(hashLeaf(c));
    request.operation = std::make_unique<BitcoinSignMessageOperation>(
        BIPPath::fromString(path), message.size(), Merkle(std::move(hashes)).root());
    return request;
}

QCoro::Task<std::string> sendXpub(LedgerConnection& connection, const LedgerTransformer& transformer,
                                  BIPPath path) {
    BitcoinExtendedPublicKeyOperation operation(std::move(path));
    co_return co_await connection.sendOperation(operation, &transformer);
}

} // namespace

void registerSigningData(ClientCommandInterpreter& i, const WalletPolicy& policy,
                         const MerkelizedPsbt& psbt) {
    std::vector<Bytes> keys;
    for (const std::string& k : policy.keys)
        keys.push_back(qvcommon::toBytes(k));
    i.addKnownList(keys);
    i.addKnownPreimage(policy.serialize());
    i.addKnownMapping(psbt.globalMerkleMap);
    for (const MerkleMap& map : psbt.inputMerkleMaps)
        i.addKnownMapping(map);
    for (const MerkleMap& map : psbt.outputMerkleMaps)
        i.addKnownMapping(map);
    i.addKnownList(psbt.inputMapCommitments);
    i.addKnownList(psbt.outputMapCommitments);
}

void applySignatures(qvcommon::PsbtV2& psbt, const std::vector<Bytes>& yielded) {
    std::map<std::size_t, Bytes> signatures;
    for (const Bytes& y : yielded) {
        // The input index is a compact-size integer, so inputs past 252 take more than one byte.
        qvcommon::BufferReader reader(y);
        std::uint64_t index = 0;
        try {
            index = reader.readVarInt();
        } catch (const qvcommon::PsbtError&) {
            reader = qvcommon::BufferReader(ByteView{});
        }
        if (y.size() < 2 || reader.remaining() == 0)
            throw LedgerBitcoinError("The Ledger yielded a signature of " + std::to_string(y.size()) +
                                     " bytes");
        if (index >= psbt.inputMaps.size())
            throw LedgerBitcoinError("The Ledger yielded a signature for input " + std::to_string(index) +
                                     ", which the PSBT does not have");
        const ByteView signature = reader.readView(reader.remaining());
        signatures[static_cast<std::size_t>(index)] = Bytes(signature.begin(), signature.end());
    }
    for (const auto& [index, signature] : signatures) {
        const auto keys = psbt.getInputKeyDatas(index, qvcommon::PSBTIn::bip32Derivation);
        if (keys.size() == 1)
            psbt.setInputPartialSig(index, keys.front(), signature);
        else if (!psbt.getInputKeyDatas(index, qvcommon::PSBTIn::tapBip32Derivation).empty())
            psbt.setInputTapKeySig(index, signature);
        else
            throw LedgerBitcoinError("Missing pubkey derivation for input " + std::to_string(index));
    }
}

QCoro::Task<std::string> BitcoinLedgerApp::getXPubKey(std::string path) {
    auto sent = sendXpub(*connection, transformer, BIPPath::fromString(path));
    co_return co_await std::move(sent);
}

QCoro::Task<Bytes> BitcoinLedgerApp::getMasterFingerprint() {
    BitcoinMasterFingerprintOperation operation;
    auto sent = connection->sendOperation(operation, &transformer);
    co_return co_await std::move(sent);
}

QCoro::Task<Bytes> BitcoinLedgerApp::signPsbt(qvcommon::PsbtV2& psbt) {
    const BIPPath account = BIPPath::fromString(derivationPath).toHardenedBIPPath();
    auto fingerprintTask = getMasterFingerprint();
    const Bytes fingerprint = co_await std::move(fingerprintTask);
    auto xpubTask = getXPubKey(account.toString());
    const std::string xpub = co_await std::move(xpubTask);
    PsbtRequest request = psbtRequest(psbt, fingerprint, account, xpub);
    auto flow = runFlow(*connection, *request.operation, *request.interpreter);
    co_await std::move(flow);
    applySignatures(psbt, request.interpreter->yielded);
    qvcommon::finalize(psbt);
    co_return qvcommon::extract(psbt);
}

QCoro::Task<Bytes> BitcoinLedgerApp::signMessage(Bytes message, std::optional<std::string> path) {
    MessageRequest request = messageRequest(message, path.value_or(derivationPath));
    auto flow = runFlow(*connection, *request.operation, *request.interpreter);
    co_return co_await std::move(flow);
}

} // namespace qv::ledger_bitcoin
