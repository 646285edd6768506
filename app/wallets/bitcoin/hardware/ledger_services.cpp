#include "wallets/bitcoin/hardware/ledger_services.h"

#include "wallets/bitcoin/hardware/hardware_support.h"

#include "psbt/bip_path.h"
#include "psbt/psbt_conversion.h"
#include "qvcommon/encoding.h"

namespace qv::btc {

using qvcommon::Bytes;

namespace {

const std::string kBitcoinHrp = "bc";
const std::string kLitecoinHrp = "ltc";

// Key sources for account discovery, made outside any coroutine so that nothing in them refers to a
// coroutine's own variables.
AccountKeySource xpubSource(std::shared_ptr<ledger_bitcoin::BitcoinLedgerApp> app) {
    return [app](std::string path) { return app->getXPubKey(path); };
}

AccountKeySource xpubSource(std::shared_ptr<LitecoinLedgerApp> app) {
    return [app](std::string path) { return app->getXPubKey(path, kLitecoinXpubVersion); };
}

} // namespace

// --- Bitcoin --------------------------------------------------------------------------------------

QCoro::Task<std::vector<HardwareAccountData>> BitcoinLedgerService::getAvailableAccounts(int index) {
    co_await m_app->getMasterFingerprint(); // the app answers key requests once it has been asked this
    co_return co_await discoverAccounts(index, 0, qvcommon::bip32::kXpubVersion, kBitcoinHrp,
                                        xpubSource(m_app));
}

QCoro::Task<Bytes> BitcoinLedgerService::getMasterFingerprint() {
    co_return co_await m_app->getMasterFingerprint();
}

QCoro::Task<Bytes> BitcoinLedgerService::signTransaction(QString psbtBase64) {
    // The app registers its account's policy, signs, finalizes and extracts.
    qvcommon::PsbtV2 psbt = psbtV2FromBase64(psbtBase64);
    auto signing = m_app->signPsbt(psbt);
    co_return co_await std::move(signing);
}

QCoro::Task<Bytes> BitcoinLedgerService::signMessage(Bytes message,
                                                     std::optional<std::string> derivationPath) {
    std::optional<std::string> path = derivationPath.value_or(m_app->derivationPath);
    co_return co_await m_app->signMessage(std::move(message), std::move(path));
}

// --- Litecoin -------------------------------------------------------------------------------------

namespace {

// The app's option for native segwit change.
std::vector<std::string> bech32Option() {
    return {"bech32"};
}

// Each input with the key that owns it; an input no key of the wallet owns cannot be signed.
std::vector<LedgerTransactionInput>
ledgerInputsOf(const std::vector<PSBTReadyUtxoWithAddress>& inputs,
               const std::map<std::string, PublicKeyWithDerivationPath>& keys) {
    std::vector<LedgerTransactionInput> out;
    for (const PSBTReadyUtxoWithAddress& in : inputs) {
        const auto owner = keys.find(publicKeyHashOf(in.utxo.ownerScript));
        if (owner == keys.end())
            throw QovaException(QStringLiteral("No key of this wallet owns input %1:%2")
                                    .arg(QString::fromStdString(in.utxo.txHash))
                                    .arg(in.utxo.vout));
        out.push_back({in.rawTx, in.utxo.vout, owner->second.derivationPath, owner->second.publicKey});
    }
    return out;
}

} // namespace

QCoro::Task<std::vector<HardwareAccountData>> LitecoinLedgerService::getAvailableAccounts(int index) {
    co_await m_app->getAppConfig(); // opens the conversation with the app
    co_return co_await discoverAccounts(index, 2, kLitecoinXpubVersion, kLitecoinHrp, xpubSource(m_app));
}

QCoro::Task<std::string> LitecoinLedgerService::signLitecoinTransaction(
    std::vector<PSBTReadyUtxoWithAddress> inputs, std::vector<PSBTReadyBitcoinOutput> outputs,
    std::map<std::string, PublicKeyWithDerivationPath> publicKeys) {
    std::vector<LedgerTransactionInput> ledgerInputs = ledgerInputsOf(inputs, publicKeys);
    std::optional<std::string> changePath;
    std::vector<LedgerTransactionOutput> ledgerOutputs;
    for (const PSBTReadyBitcoinOutput& out : outputs) {
        if (out.output.isChange && !changePath)
            changePath = out.derivationPath;
        ledgerOutputs.push_back(
            {qvcommon::toUint64LE(static_cast<std::uint64_t>(out.output.value)), out.output.script});
    }
    std::vector<std::string> additionals = bech32Option();
    co_return co_await m_app->createTransaction(std::move(additionals), changePath, std::move(ledgerInputs),
                                                std::move(ledgerOutputs));
}

} // namespace qv::btc
