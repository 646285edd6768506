#include "wallets/bitcoin/hardware/trezor_services.h"

#include "wallets/bitcoin/hardware/hardware_support.h"
#include "wallets/bitcoin/tx/address_script.h"
#include "wallets/bitcoin/tx/transaction.h"

#include "psbt/bip_path.h"
#include "qvcommon/encoding.h"

#include <QJsonArray>

namespace qv::btc {

using qvcommon::Bytes;
using qvcommon::PsbtV2;

namespace {

Bytes displayOrder(qvcommon::ByteView internal) {
    Bytes b(internal.rbegin(), internal.rend());
    return b;
}

TrezorPrevTx describe(const Transaction& tx) {
    TrezorPrevTx prev;
    prev.version = tx.version;
    prev.lockTime = tx.locktime;
    prev.inputsCount = static_cast<std::uint32_t>(tx.inputs.size());
    prev.outputsCount = static_cast<std::uint32_t>(tx.outputs.size());
    for (const TxInput& in : tx.inputs)
        prev.inputs.push_back({displayOrder(in.prevTxid), in.prevIndex, in.scriptSig, in.sequence});
    for (const TxOutput& out : tx.outputs)
        prev.outputs.push_back({out.value, out.script});
    return prev;
}

// The first BIP-32 derivation entry of a map, as the device identifies keys by it.
std::optional<qvcommon::Bip32Derivation> firstDerivation(const qvcommon::PsbtMap& map, std::uint8_t type) {
    for (const auto& [key, value] : map.entries())
        if (PsbtV2::isKeyType(key, type))
            return PsbtV2::decodeBip32Derivation(value);
    return std::nullopt;
}

struct TrezorRequest {
    std::vector<TrezorTxInput> inputs;
    std::vector<TrezorTxOutput> outputs;
    std::map<std::string, TrezorPrevTx> prevTxs;
};

TrezorRequest translate(const PsbtV2& psbt, const Bytes& fingerprint) {
    TrezorRequest request;
    const std::uint64_t inputs = psbt.getGlobalInputCount();
    for (std::size_t i = 0; i < inputs; ++i) {
        const QString index = QString::number(i);
        const std::optional<Bytes> prevRaw = psbt.getInputNonWitnessUtxo(i);
        if (!prevRaw)
            throw QovaException(
                QStringLiteral("PSBT input %1 is missing its previous transaction").arg(index));
        const std::uint32_t prevIndex = psbt.getInputOutputIndex(i);
        const Bytes prevHash = displayOrder(psbt.getInputPreviousTxid(i));
        const std::optional<qvcommon::Bip32Derivation> derivation =
            i < psbt.inputMaps.size() ? firstDerivation(psbt.inputMaps[i], 0x06) : std::nullopt;
        if (!derivation)
            throw QovaException(QStringLiteral("PSBT input %1 is missing its BIP32 derivation").arg(index));
        if (derivation->fingerprint != fingerprint)
            throw QovaException(QStringLiteral("Fingerprint missmatch with the PSBT"));
        const Transaction prev = Transaction::parse(*prevRaw);
        if (prevIndex >= prev.outputs.size())
            throw QovaException(
                QStringLiteral("PSBT input %1 spends an output its previous transaction lacks").arg(index));
        request.inputs.push_back({derivation->path, prevHash, prevIndex, prev.outputs[prevIndex].value,
                                  psbt.getInputSequence(i).value_or(0xFFFFFFFFu),
                                  TrezorInputScriptType::SPENDWITNESS});
        request.prevTxs[qvcommon::toHex(prevHash)] = describe(prev);
    }
    const std::uint64_t outputs = psbt.getGlobalOutputCount();
    for (std::size_t j = 0; j < outputs; ++j) {
        TrezorTxOutput out;
        out.amount = static_cast<std::uint64_t>(psbt.getOutputAmount(j));
        const std::optional<qvcommon::Bip32Derivation> derivation =
            j < psbt.outputMaps.size() ? firstDerivation(psbt.outputMaps[j], 0x02) : std::nullopt;
        if (derivation && derivation->fingerprint == fingerprint) {
            out.addressN = derivation->path;
            out.scriptType = TrezorOutputScriptType::PAYTOWITNESS;
        } else {
            out.address = encodeAddress(destinationOfScript(psbt.getOutputScript(j)), bitcoinMainnet());
            out.scriptType = TrezorOutputScriptType::PAYTOADDRESS;
        }
        request.outputs.push_back(std::move(out));
    }
    return request;
}

} // namespace

// --- Bitcoin --------------------------------------------------------------------------------------

namespace {

QCoro::Task<std::string> trezorXpub(std::shared_ptr<TrezorBitcoin> client, std::string path) {
    const TrezorPublicKey key = co_await client->getPublicKey(std::move(path), true);
    co_return key.xpub;
}

} // namespace

// Not a coroutine: the key source is made here and moved into the discovery's frame.
QCoro::Task<std::vector<HardwareAccountData>> BitcoinTrezorService::getAvailableAccounts(int index) {
    return discoverAccounts(
        index, 0, qvcommon::bip32::kXpubVersion, "bc",
        [client = m_client](std::string path) { return trezorXpub(client, std::move(path)); });
}

QCoro::Task<Bytes> BitcoinTrezorService::getMasterFingerprint() {
    std::string path = accountPath(0, 0);
    const TrezorPublicKey key = co_await m_client->getPublicKey(std::move(path));
    const std::uint32_t f = key.rootFingerprint;
    co_return Bytes{static_cast<std::uint8_t>(f >> 24), static_cast<std::uint8_t>(f >> 16),
                    static_cast<std::uint8_t>(f >> 8), static_cast<std::uint8_t>(f)};
}

QCoro::Task<Bytes> BitcoinTrezorService::signTransaction(QString psbtBase64) {
    const PsbtV2 psbt = psbtV2FromBase64(psbtBase64);
    const Bytes fingerprint = co_await getMasterFingerprint();
    TrezorRequest request = translate(psbt, fingerprint);
    co_return co_await m_client->signTransaction(
        std::move(request.inputs), psbt.getGlobalFallbackLocktime().value_or(0), std::move(request.outputs),
        std::move(request.prevTxs), psbt.getGlobalTxVersion());
}

QCoro::Task<Bytes> BitcoinTrezorService::signMessage(Bytes message,
                                                     std::optional<std::string> derivationPath) {
    std::string path = derivationPath.value_or(kDefaultMessagePath);
    co_return co_await m_client->signMessage(std::move(path), std::move(message));
}

// --- Litecoin -------------------------------------------------------------------------------------

namespace {

namespace tc = trezorconnect;

std::vector<qint64> pathLevels(const std::vector<std::uint32_t>& path) {
    return {path.begin(), path.end()};
}

std::vector<tc::TrezorGetPublicKeyParams> publicKeyBundle(int first) {
    std::vector<tc::TrezorGetPublicKeyParams> bundle;
    for (int k = first; k < first + 5; ++k)
        bundle.push_back({QString::fromStdString(accountPath(2, k)), true, false, QStringLiteral("LTC")});
    return bundle;
}

std::vector<HardwareAccountData> accountsOfBundle(const std::vector<tc::TrezorAddressPublicKey>& keys) {
    std::vector<HardwareAccountData> accounts;
    for (const tc::TrezorAddressPublicKey& key : keys) {
        if (key.path.size() < 3)
            throw QovaException(QStringLiteral("Trezor Connect answered a path without an account level"));
        const int account = static_cast<int>(key.path[2] - static_cast<qint64>(qvcommon::BIPPath::kHardened));
        accounts.push_back(accountFromXpub(key.xpub.toStdString(), account, key.serializedPath.toStdString(),
                                           kLitecoinXpubVersion, "ltc"));
    }
    return accounts;
}

QString outputScriptType(qvcommon::ByteView script) {
    OutputKind kind;
    try {
        kind = destinationOfScript(script).kind;
    } catch (const std::invalid_argument&) {
        throw QovaException(QStringLiteral("Unknown Address Type"));
    }
    switch (kind) {
    case OutputKind::p2pkh:
        return QStringLiteral("PAYTOADDRESS");
    case OutputKind::p2sh:
        return QStringLiteral("PAYTOSCRIPTHASH");
    case OutputKind::p2tr:
        return QStringLiteral("PAYTOTAPROOT");
    case OutputKind::p2wsh:
        return QStringLiteral("PAYTOP2SHWITNESS");
    case OutputKind::p2wpkh:
        return QStringLiteral("PAYTOWITNESS");
    }
    throw QovaException(QStringLiteral("Unknown Address Type"));
}

std::vector<tc::TrezorTxInput> inputRecords(const std::vector<PSBTReadyUtxoWithAddress>& inputs) {
    std::vector<tc::TrezorTxInput> out;
    for (const PSBTReadyUtxoWithAddress& in : inputs)
        out.push_back({QString::fromStdString(in.utxo.txHash), static_cast<qint64>(in.utxo.vout),
                       static_cast<qint64>(in.utxo.value),
                       pathLevels(qvcommon::BIPPath::fromString(in.derivationPath).path()),
                       QStringLiteral("SPENDWITNESS")});
    return out;
}

// The wallet's own outputs go by path (the device shows them as change), the others by address.
std::vector<tc::TrezorTxOutput>
outputRecords(const std::vector<PSBTReadyBitcoinOutput>& outputs,
              const std::map<std::string, PublicKeyWithDerivationPath>& publicKeys) {
    std::vector<tc::TrezorTxOutput> out;
    for (const PSBTReadyBitcoinOutput& o : outputs) {
        tc::TrezorTxOutput record;
        record.amount = static_cast<qint64>(o.output.value);
        record.scriptType = outputScriptType(o.output.script);
        const auto own = publicKeys.find(publicKeyHashOf(o.output.script));
        if (own != publicKeys.end())
            record.addressN = pathLevels(qvcommon::BIPPath::fromString(own->second.derivationPath).path());
        else
            record.address = QString::fromStdString(o.output.address);
        out.push_back(std::move(record));
    }
    return out;
}

QString methodName(const char* name) {
    return QString::fromLatin1(name);
}

std::optional<std::vector<tc::TrezorAddressPublicKey>>
publicKeysOf(const std::optional<QJsonValue>& payload) {
    if (!payload)
        return std::nullopt;
    return tc::bundleOf<tc::TrezorAddressPublicKey>(*payload, QStringLiteral("public keys"));
}

std::optional<tc::TrezorSignedTransaction> signedOf(const std::optional<QJsonValue>& payload) {
    if (!payload)
        return std::nullopt;
    return tc::TrezorSignedTransaction::fromJson(*payload);
}

std::string serializedTxOf(const std::optional<tc::TrezorSignedTransaction>& signedTx) {
    if (!signedTx || signedTx->serializedTx.isEmpty())
        throw QovaException(QStringLiteral("Trezor Connect returned no signed transaction"));
    return signedTx->serializedTx.toStdString();
}

} // namespace

QByteArray
TrezorConnectBitcoin::getPublicKeyBundleParams(const std::vector<tc::TrezorGetPublicKeyParams>& bundle) {
    std::vector<tc::OrderedJsonObject> entries;
    for (const tc::TrezorGetPublicKeyParams& entry : bundle) {
        tc::OrderedJsonObject e;
        e.add(QStringLiteral("path"), entry.path)
            .add(QStringLiteral("showOnTrezor"), entry.showOnTrezor)
            .add(QStringLiteral("chunkify"), entry.chunkify)
            .add(QStringLiteral("coin"), entry.coin);
        entries.push_back(std::move(e));
    }
    tc::OrderedJsonObject params;
    params.addRaw(QStringLiteral("bundle"), tc::jsonArrayText(entries));
    return params.text();
}

QByteArray TrezorConnectBitcoin::signTransactionParams(const std::vector<tc::TrezorTxInput>& inputs,
                                                       const std::vector<tc::TrezorTxOutput>& outputs) {
    std::vector<tc::OrderedJsonObject> ins;
    for (const tc::TrezorTxInput& in : inputs)
        ins.push_back(in.toParams());
    std::vector<tc::OrderedJsonObject> outs;
    for (const tc::TrezorTxOutput& out : outputs)
        outs.push_back(out.toParams());
    tc::OrderedJsonObject params;
    params.add(QStringLiteral("coin"), QStringLiteral("LTC"))
        .addRaw(QStringLiteral("inputs"), tc::jsonArrayText(ins))
        .addRaw(QStringLiteral("outputs"), tc::jsonArrayText(outs));
    return params.text();
}

QCoro::Task<std::optional<std::vector<tc::TrezorAddressPublicKey>>>
TrezorConnectBitcoin::getPublicKeyBundle(std::shared_ptr<TrezorConnect> connect,
                                         std::vector<tc::TrezorGetPublicKeyParams> bundle) {
    const QString method = methodName("getPublicKey");
    QByteArray params = getPublicKeyBundleParams(bundle);
    const std::optional<QJsonValue> payload = co_await connect->requestJson(method, std::move(params));
    co_return publicKeysOf(payload);
}

QCoro::Task<std::optional<tc::TrezorSignedTransaction>>
TrezorConnectBitcoin::signTransaction(std::shared_ptr<TrezorConnect> connect,
                                      std::vector<tc::TrezorTxInput> inputs,
                                      std::vector<tc::TrezorTxOutput> outputs) {
    const QString method = methodName("signTransaction");
    QByteArray params = signTransactionParams(inputs, outputs);
    const std::optional<QJsonValue> payload = co_await connect->requestJson(method, std::move(params));
    co_return signedOf(payload);
}

QCoro::Task<std::vector<HardwareAccountData>> LitecoinTrezorService::getAvailableAccounts(int index) {
    auto task = TrezorConnectBitcoin::getPublicKeyBundle(m_connect, publicKeyBundle(index));
    const std::optional<std::vector<tc::TrezorAddressPublicKey>> keys = co_await std::move(task);
    if (!keys)
        co_return std::vector<HardwareAccountData>{};
    co_return accountsOfBundle(*keys);
}

QCoro::Task<std::string> LitecoinTrezorService::signLitecoinTransaction(
    std::vector<PSBTReadyUtxoWithAddress> inputs, std::vector<PSBTReadyBitcoinOutput> outputs,
    std::map<std::string, PublicKeyWithDerivationPath> publicKeys) {
    auto task = TrezorConnectBitcoin::signTransaction(m_connect, inputRecords(inputs),
                                                      outputRecords(outputs, publicKeys));
    const std::optional<tc::TrezorSignedTransaction> signedTx = co_await std::move(task);
    co_return serializedTxOf(signedTx);
}

} // namespace qv::btc
