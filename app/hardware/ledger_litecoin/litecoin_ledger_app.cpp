#include "hardware/ledger_litecoin/litecoin_ledger_app.h"

#include "hardware/ledger_litecoin/byte_utils.h"
#include "hardware/ledger_litecoin/litecoin_operations.h"
#include "hardware/ledger_litecoin/litecoin_signing.h"

#include "psbt/bip_path.h"

namespace qv::ledger_litecoin {

namespace {

QCoro::Task<WalletAddress> walletAddress(LedgerConnection& connection, const LitecoinTransformer& transformer,
                                         std::vector<std::uint32_t> elements) {
    LitecoinWalletAddressOperation operation(std::move(elements));
    auto sent = connection.sendOperation(operation, &transformer);
    co_return co_await std::move(sent);
}

std::vector<std::uint32_t> parentOf(const std::vector<std::uint32_t>& elements) {
    return std::vector<std::uint32_t>(elements.begin(), elements.end() - 1);
}

std::vector<LedgerTransaction> coinsOf(const std::vector<LedgerTransactionInput>& inputs) {
    std::vector<LedgerTransaction> out;
    for (const LedgerTransactionInput& in : inputs)
        out.push_back(
            {in.prevTxHex, in.outputIndex, in.ownerDerivationPath, fromHexString(in.ownerPublicKey)});
    return out;
}

std::vector<TransactionOutput> outputsOf(const std::vector<LedgerTransactionOutput>& outputs) {
    std::vector<TransactionOutput> out;
    for (const LedgerTransactionOutput& o : outputs)
        out.push_back({o.amount, o.script});
    return out;
}

std::string xpubOf(std::uint32_t version, const std::vector<std::uint32_t>& elements,
                   const WalletAddress& key, const WalletAddress& parent) {
    const std::uint32_t fingerprint =
        fingerprintOf(compressPublicKeySECP256(fromHexString(parent.publicKey)));
    return makeXpub(version, elements, key.remaining, fromHexString(key.publicKey), fingerprint);
}

} // namespace

QCoro::Task<std::string> LitecoinLedgerApp::getXPubKey(std::string path, std::uint32_t xpubVersion) {
    const std::vector<std::uint32_t> elements = qvcommon::BIPPath::fromString(path).path();
    auto keyRequest = walletAddress(*m_connection, m_transformer, elements);
    const WalletAddress key = co_await std::move(keyRequest);
    auto parentRequest = walletAddress(*m_connection, m_transformer, parentOf(elements));
    const WalletAddress parent = co_await std::move(parentRequest);
    co_return xpubOf(xpubVersion, elements, key, parent);
}

QCoro::Task<LedgerAppConfig> LitecoinLedgerApp::getAppConfig() {
    LitecoinAppConfigOperation operation;
    auto sent = m_connection->sendOperation(operation, &m_transformer);
    co_await std::move(sent);
    co_return LedgerAppConfig{};
}

QCoro::Task<std::string> LitecoinLedgerApp::createTransaction(std::vector<std::string> additionals,
                                                              std::optional<std::string> changePath,
                                                              std::vector<LedgerTransactionInput> inputs,
                                                              std::vector<LedgerTransactionOutput> outputs) {
    auto run = ledger_litecoin::createTransaction(*m_connection, std::move(additionals),
                                                  std::move(changePath), coinsOf(inputs), outputsOf(outputs));
    co_return co_await std::move(run);
}

} // namespace qv::ledger_litecoin
