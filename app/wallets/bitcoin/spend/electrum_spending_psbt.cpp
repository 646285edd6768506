// The PSBT paths: a PSBT of a planned transaction (watch-only wallets, payjoin, hardware wallets),
// signing the wallet's inputs of a PSBT, and broadcasting a signed PSBT or a signer's scanned answer.

#include "wallets/bitcoin/spend/electrum_spending_wallet.h"

#include "core/qova_exception.h"
#include "wallets/bitcoin/psbt/psbt_qr.h"
#include "wallets/bitcoin/psbt/psbt_sign_with_utxo.h"
#include "wallets/bitcoin/psbt/psbt_signer.h"
#include "wallets/bitcoin/spend/bitcoin_spend_exceptions.h"
#include "wallets/bitcoin/tx/address_script.h"
#include "wallets/bitcoin/tx/script_templates.h"

#include "psbt/psbt_conversion.h"
#include "qvcommon/encoding.h"
#include "qvcommon/secp256k1.h"

#include <limits>

namespace qv {

using qvcommon::Bytes;

namespace {

Bytes fromBase64(const QString& text) {
    const auto decoded =
        QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        throw FormatException(QStringLiteral("The PSBT is not Base64 text"));
    return Bytes(decoded.decoded.begin(), decoded.decoded.end());
}

QString toBase64(const Bytes& bytes) {
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())).toBase64());
}

btc::OutputInfo psbtOutputInfo(const OutputInfo& info) {
    btc::OutputInfo out;
    out.address = info.address.toStdString();
    out.extractedAddress = info.extractedAddress.value_or(QString()).toStdString();
    for (auto it = info.extra.begin(); it != info.extra.end(); ++it)
        out.extra.emplace(it.key().toStdString(), it.value().toStdString());
    return out;
}

} // namespace

QCoro::Task<qvcommon::PsbtV2>
ElectrumSpendingWallet::buildPsbt(const std::vector<OutputInfo>& outputInfos, Bytes masterFingerprint,
                                  const std::vector<btc::BitcoinOutput>& outputs,
                                  const PublicKeysByHash& publicKeys,
                                  const std::vector<btc::UtxoWithOwner>& utxos) {
    std::vector<btc::PSBTReadyUtxoWithAddress> inputs;
    for (const auto& utxo : utxos) {
        const QString raw = co_await electrumClient().getTransactionHex(QString::fromStdString(utxo.txHash));
        // A PSBT without the spent transaction cannot be checked or signed by a signer.
        if (raw.isEmpty())
            throw QovaException(
                QStringLiteral("Cannot build the PSBT: the previous transaction %1 could not be "
                               "fetched from the server")
                    .arg(QString::fromStdString(utxo.txHash)));
        const auto key =
            publicKeys.find(publicKeyHashOf(QString::fromStdString(utxo.ownerAddress), network()));
        if (key == publicKeys.end())
            throw ArgumentException(QStringLiteral("No public key for the input address %1")
                                        .arg(QString::fromStdString(utxo.ownerAddress)));
        btc::PSBTReadyUtxoWithAddress in;
        in.utxo = utxo;
        in.rawTx = raw.toStdString();
        in.derivationPath = key->second.derivationPath.toStdString();
        in.masterFingerprint = masterFingerprint;
        in.publicKey = key->second.publicKey.toStdString();
        inputs.push_back(std::move(in));
    }
    std::vector<btc::PSBTReadyBitcoinOutput> ready;
    for (const auto& out : outputs) {
        auto r = btc::PSBTReadyBitcoinOutput::fromOutput(out);
        const QString address = QString::fromStdString(out.address).toLower();
        for (const auto& info : outputInfos) {
            if (info.address.toLower() == address ||
                info.extractedAddress.value_or(QString()).toLower() == address) {
                r.outputInfo = psbtOutputInfo(info);
                break;
            }
        }
        if (out.isChange) {
            const auto key = publicKeys.find(publicKeyHashOf(QString::fromStdString(out.address), network()));
            if (key != publicKeys.end()) {
                r.derivationPath = key->second.derivationPath.toStdString();
                r.publicKey = key->second.publicKey.toStdString();
                r.masterFingerprint = masterFingerprint;
            }
        }
        ready.push_back(std::move(r));
    }
    btc::PSBTTransactionBuild build(inputs, ready, antiFeeSnipingLocktime());
    co_return std::move(build.psbt);
}

QCoro::Task<QString> ElectrumSpendingWallet::signPsbt(QString base64,
                                                      std::vector<btc::UtxoWithPrivateKey> utxos) {
    qvcommon::PsbtV2 psbt;
    btc::PsbtSigner::deserializeV0(psbt, fromBase64(base64));
    const auto signer = [](Bytes digest, const btc::UtxoWithPrivateKey& utxo,
                           const qvcommon::SecureBytes& key,
                           std::uint8_t hashType) -> QCoro::Task<std::string> {
        if (utxo.utxo.scriptType == btc::UtxoScriptType::p2tr) {
            const qvcommon::SecureBytes tweaked =
                utxo.utxo.isSilentPayment
                    ? key
                    : btc::taprootTweakPrivateKey(key, qvcommon::fromHex(utxo.utxo.ownerPublicKey), {});
            co_return qvcommon::toHex(qvcommon::secp256k1::schnorrSign(tweaked, digest));
        }
        Bytes sig = qvcommon::secp256k1::signDer(key, digest);
        sig.push_back(hashType);
        co_return qvcommon::toHex(sig);
    };
    const QPointer<ElectrumSpendingWallet> self(this);
    const auto fetcher = [self](std::string txid, std::uint32_t vout) -> QCoro::Task<btc::TxOutput> {
        if (!self)
            throw QovaException(QStringLiteral("The wallet was closed"));
        const QString raw = co_await self->electrumClient().getTransactionHex(QString::fromStdString(txid));
        const btc::Transaction tx = btc::Transaction::parse(qvcommon::fromHex(raw.toStdString()));
        if (vout >= tx.outputs.size())
            throw QovaException(QStringLiteral("The spent output does not exist"));
        co_return tx.outputs[vout];
    };
    co_await btc::PsbtSigner::signWithUTXO(psbt, std::move(utxos), signer, fetcher);
    btc::InputFinalizer::finalizeV0(psbt);
    co_return toBase64(qvcommon::asPsbtV0(psbt));
}

btc::UtxoWithPrivateKey
ElectrumSpendingWallet::utxoWithPrivateKeyFromUnspent(const BitcoinUnspent& coin) const {
    if (!coin.addressRecord)
        throw ArgumentException(QStringLiteral("The coin %1 has no address record").arg(coin.identity()));
    const auto key = privateKeyOf(*coin.addressRecord);
    if (!key)
        throw WalletKeysException(QStringLiteral("Cannot find private key"));
    btc::UtxoWithPrivateKey out;
    const QString address = coin.addressRecord->address;
    const btc::SpendKind kind = spendKindOf(address);
    out.utxo.txHash = coin.hash().toStdString();
    out.utxo.vout = std::uint32_t(coin.vout());
    out.utxo.value = coin.value();
    out.utxo.scriptType = kind == btc::SpendKind::p2pkh        ? btc::UtxoScriptType::p2pkh
                          : kind == btc::SpendKind::p2shP2wpkh ? btc::UtxoScriptType::p2shP2wpkh
                          : kind == btc::SpendKind::p2wsh      ? btc::UtxoScriptType::p2wsh
                          : kind == btc::SpendKind::p2tr       ? btc::UtxoScriptType::p2tr
                                                               : btc::UtxoScriptType::p2wpkh;
    out.utxo.isSilentPayment =
        dynamic_cast<const BitcoinSilentPaymentAddressRecord*>(coin.addressRecord.get());
    out.utxo.ownerAddress = address.toStdString();
    out.utxo.ownerScript = btc::outputScriptOfAddress(out.utxo.ownerAddress, network());
    out.utxo.ownerPublicKey = qvcommon::toHex(qvcommon::secp256k1::publicKeyFromPrivate(*key));
    out.privateKey = *key;
    return out;
}

QCoro::Task<std::vector<btc::UtxoWithPrivateKey>>
ElectrumSpendingWallet::getUtxoWithPrivateKeys(bool confirmedOnly) {
    std::vector<btc::UtxoWithPrivateKey> out;
    for (const auto& coin : unspentCoinsForCurrentAccount()) {
        if (!coin->isSending() || coin->isFrozen())
            continue;
        if (confirmedOnly && coin->confirmations.value_or(0) < 1)
            continue;
        out.push_back(utxoWithPrivateKeyFromUnspent(*coin));
    }
    co_return out;
}

QCoro::Task<QString> ElectrumSpendingWallet::commitPsbt(QString base64) {
    qvcommon::PsbtV2 psbt;
    btc::PsbtSigner::deserializeV0(psbt, fromBase64(base64));
    btc::Transaction tx = btc::Transaction::parse(qvcommon::extract(psbt));
    // What each input spends, as the PSBT tells it: a payjoin's receiver input is no coin of ours.
    std::vector<std::optional<qint64>> values(tx.inputs.size());
    for (std::size_t i = 0; i < tx.inputs.size() && i < psbt.inputMaps.size(); ++i) {
        if (const auto utxo = psbt.getInputWitnessUtxo(i); utxo && utxo->amount.size() == 8) {
            std::uint64_t v = 0;
            for (int b = 7; b >= 0; --b)
                v = (v << 8) | utxo->amount[std::size_t(b)];
            if (v <= std::uint64_t(std::numeric_limits<qint64>::max()))
                values[i] = qint64(v);
        } else if (const auto prev = psbt.getInputNonWitnessUtxo(i)) {
            try {
                const btc::Transaction previous = btc::Transaction::parse(*prev);
                const auto index = tx.inputs[i].prevIndex;
                if (btc::txidToHex(tx.inputs[i].prevTxid) == previous.txidHex() &&
                    index < previous.outputs.size() &&
                    previous.outputs[index].value <= std::uint64_t(std::numeric_limits<qint64>::max()))
                    values[i] = qint64(previous.outputs[index].value);
            } catch (const std::exception&) {
                // An unreadable previous transaction leaves that input's value unknown.
            }
        }
    }
    auto pending = pendingOf(std::move(tx), std::move(values));
    co_await pending->commit();
    co_return pending->id();
}

QCoro::Task<void> ElectrumSpendingWallet::commitPsbtUR(QStringList texts) {
    std::vector<std::string> parts;
    for (const auto& t : texts)
        parts.push_back(t.trimmed().toStdString());
    const btc::SignerAnswer answer = btc::readSignerAnswer(parts);
    if (answer.isRawTransaction) {
        auto pending = pendingOf(btc::Transaction::parse(answer.bytes));
        co_await pending->commit();
        co_return;
    }
    co_await commitPsbt(toBase64(answer.bytes));
}

QCoro::Task<qvcommon::PsbtV2>
ElectrumSpendingWallet::psbtOfPending(const PendingBitcoinTransaction& pending,
                                      const std::vector<OutputInfo>& outputInfos,
                                      qvcommon::Bytes fingerprint) {
    std::vector<btc::UtxoWithOwner> inputs;
    for (const auto& in : pending.tx().inputs) {
        const std::string hash = btc::txidToHex(in.prevTxid);
        for (const auto& u : pending.utxos())
            if (u.txHash == hash && u.vout == in.prevIndex)
                inputs.push_back(u);
    }
    std::vector<btc::BitcoinOutput> outputs;
    for (const auto& out : pending.tx().outputs) {
        btc::BitcoinOutput o;
        o.address = addressFromOutputScript(QByteArray(reinterpret_cast<const char*>(out.script.data()),
                                                       qsizetype(out.script.size())),
                                            network())
                        .toStdString();
        o.script = out.script;
        o.value = qint64(out.value);
        for (const auto& d : pending.derivedOutputs())
            if (d.script == out.script) {
                o.isSilentPayment = d.isSilentPayment;
                o.isChange = d.isChange;
            }
        outputs.push_back(std::move(o));
    }
    co_return co_await buildPsbt(outputInfos, std::move(fingerprint), outputs,
                                 pending.publicKeys().value_or(PublicKeysByHash{}), inputs);
}

} // namespace qv
