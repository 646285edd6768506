// Replace-by-fee: whether an own transaction can be replaced, and the replacement paying a new fee
// from its change, spare confirmed coins, and finally any output down to the dust amount.

#include "wallets/bitcoin/spend/electrum_spending_wallet.h"

#include "core/qova_exception.h"
#include "wallets/bitcoin/addresses/address_encodings.h"
#include "wallets/bitcoin/spend/bitcoin_spend_exceptions.h"
#include "wallets/bitcoin/tx/address_script.h"

#include "qvcommon/encoding.h"
#include "qvcommon/random.h"
#include "qvcommon/secp256k1.h"

#include <QPointer>
#include <QStringDecoder>

namespace qv {

namespace {

QString addressOf(const btc::TxOutput& out, const btc::Network& network) {
    return addressFromOutputScript(
        QByteArray(reinterpret_cast<const char*>(out.script.data()), qsizetype(out.script.size())), network);
}

std::optional<QString> memoOf(qvcommon::ByteView script) {
    const auto payload = btc::opReturnPayload(script);
    if (!payload || payload->empty())
        return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(
        QByteArray(reinterpret_cast<const char*>(payload->data()), qsizetype(payload->size())));
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

std::size_t secureBelow(std::size_t bound) {
    std::uint64_t r = 0;
    if (!qvcommon::secureRandomFill(&r, sizeof r))
        throw qvcommon::CryptoError("The secure random source failed");
    return std::size_t(r % bound); // 64-bit draw: the bias over a coin list is negligible
}

} // namespace

QCoro::Task<std::optional<QString>>
ElectrumSpendingWallet::canReplaceByFee(std::shared_ptr<ElectrumTransactionInfo> record) {
    try {
        const auto bundle = co_await getTransactionExpanded(record->txHash(), record->height());
        if (!bundle)
            co_return std::nullopt;
        updateInputsAndOutputs(*record, *bundle);
        if (bundle->confirmations >= 1)
            co_return std::nullopt;
        // Any non-final sequence signals replacement (BIP-125): 1 from this builder, 0xfffffffd from PSBTs.
        for (const auto& in : bundle->transaction.inputs)
            if (in.sequence < 0xFFFFFFFEu)
                co_return QString::fromStdString(qvcommon::toHex(bundle->transaction.serialize()));
        co_return std::nullopt;
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
}

void ElectrumSpendingWallet::updateInputsAndOutputs(ElectrumTransactionInfo& record,
                                                    const ElectrumTransactionBundle& bundle) {
    QStringList inputs = record.inputAddresses().value_or(QStringList());
    inputs.removeAll(QString());
    const QStringList outputs = record.outputAddresses().value_or(QStringList());
    if (!inputs.isEmpty() && !outputs.isEmpty())
        return;
    QStringList in, out;
    const auto& tx = bundle.transaction;
    for (std::size_t i = 0; i < tx.inputs.size() && i < bundle.inputTransactions.size(); ++i) {
        const auto& prev = bundle.inputTransactions[i];
        if (!prev || tx.inputs[i].prevIndex >= prev->outputs.size())
            continue;
        const QString address = addressOf(prev->outputs[tx.inputs[i].prevIndex], network());
        if (!address.isEmpty())
            in.push_back(address);
    }
    for (const auto& o : tx.outputs) {
        const QString address = addressOf(o, network());
        if (!address.isEmpty())
            out.push_back(address);
        if (const auto text = opReturnOutputText(o.script))
            out.push_back(*text);
    }
    record.setInputAddresses(in);
    record.setOutputAddresses(out);
    // The stored entry gains the addresses as a new record (its readers see the change), keeping its own
    // state: the caller's record may be an older copy.
    if (const auto stored = history().find(record.id())) {
        auto updated = ElectrumTransactionHistory::copyOf(*stored);
        updated->setInputAddresses(in);
        updated->setOutputAddresses(out);
        history().addOne(std::move(updated));
    }
}

QCoro::Task<bool> ElectrumSpendingWallet::isChangeSufficientForFee(QString txId, qint64 newFee) {
    const auto bundle = co_await getTransactionExpanded(txId, std::nullopt);
    if (!bundle)
        throw RbfException(QStringLiteral("Missing input transaction for fee calculation"));
    QSet<QString> own;
    for (const auto& r : walletAddresses().allAddresses())
        own.insert(r->address);
    qint64 receiver = 0, outputsTotal = 0, inputsTotal = 0;
    // What is left goes to the change output: Litecoin's nodes relay it only above that script's limit.
    qvcommon::Bytes changeScript;
    for (const auto& o : bundle->transaction.outputs) {
        outputsTotal += qint64(o.value);
        if (!own.contains(addressOf(o, network())))
            receiver += qint64(o.value);
        else if (changeScript.empty())
            changeScript = o.script;
    }
    if (receiver == 0)
        throw RbfException(QStringLiteral("Receiver output not found."));
    qint64 spendable = 0;
    for (const auto& coin : unspentCoinsForCurrentAccount())
        if (coin->isSending() && !coin->isFrozen())
            spendable += coin->value();
    const auto& tx = bundle->transaction;
    for (std::size_t i = 0; i < tx.inputs.size(); ++i) {
        const auto& prev = i < bundle->inputTransactions.size() ? bundle->inputTransactions[i] : std::nullopt;
        if (!prev || tx.inputs[i].prevIndex >= prev->outputs.size())
            throw RbfException(QStringLiteral("Missing input transaction for fee calculation"));
        inputsTotal += qint64(prev->outputs[tx.inputs[i].prevIndex].value);
    }
    qint64 increase = newFee - (inputsTotal - outputsTotal);
    if (increase < 1)
        increase = newFee;
    if (changeScript.empty() && network().coin == btc::Coin::litecoin)
        changeScript = btc::outputScriptOfAddress(walletAddresses().address().toStdString(), network());
    co_return spendable - receiver - increase >= smallestOutputValue(changeScript);
}

QCoro::Task<std::shared_ptr<PendingBitcoinTransaction>> ElectrumSpendingWallet::replaceByFee(QString txId,
                                                                                             qint64 newFee) {
    m_keyCache.clear();
    const auto bundle = co_await getTransactionExpanded(txId, std::nullopt);
    if (!bundle)
        throw RbfException(QStringLiteral("Missing input transaction for replace-by-fee"));
    const auto& old = bundle->transaction;

    std::map<QString, BaseAddressRecordPtr> records;
    for (const auto& r : walletAddresses().allAddresses())
        records.emplace(r->address, r);
    for (const auto& r : walletAddresses().silentAddressRecords.values())
        records.emplace(r->address, r);
    const auto isChangeAddress = [&](const QString& address) {
        const auto it = records.find(address);
        return it != records.end() && it->second->isHidden;
    };

    EstimatedTxResult plan{{}, {},    {},   Money::zero(currency()), Money::zero(currency()), false, false,
                           {}, false, false};
    bool parentsConfirmed = true;
    qint64 inputsTotal = 0;
    const auto addInput = [&](const QString& hash, std::uint32_t vout, qint64 value, const QString& address) {
        const auto it = records.find(address);
        if (it == records.end())
            throw ArgumentException(QStringLiteral("Address not found: %1").arg(address));
        SpendInput in;
        in.kind = spendKindOf(address);
        in.isTaproot = in.kind == btc::SpendKind::p2tr;
        const bool silent =
            dynamic_cast<const BitcoinSilentPaymentAddressRecord*>(it->second.get()) != nullptr;
        in.tweak = !silent;
        in.utxo.txHash = hash.toStdString();
        in.utxo.vout = vout;
        in.utxo.value = value;
        in.utxo.isSilentPayment = silent;
        in.utxo.ownerAddress = address.toStdString();
        in.utxo.ownerScript = btc::outputScriptOfAddress(in.utxo.ownerAddress, network());
        in.privateKey = privateKeyOf(*it->second);
        const qvcommon::Bytes publicKey = in.privateKey
                                              ? qvcommon::secp256k1::publicKeyFromPrivate(*in.privateKey)
                                              : publicKeyOf(*it->second);
        in.utxo.ownerPublicKey = qvcommon::toHex(publicKey);
        plan.utxos.push_back(std::move(in));
        inputsTotal += value;
    };

    for (std::size_t i = 0; i < old.inputs.size(); ++i) {
        const auto& prev = i < bundle->inputTransactions.size() ? bundle->inputTransactions[i] : std::nullopt;
        if (!prev || old.inputs[i].prevIndex >= prev->outputs.size())
            throw RbfException(QStringLiteral("Missing input transaction for replace-by-fee"));
        const auto& spent = prev->outputs[old.inputs[i].prevIndex];
        const QString parent = QString::fromStdString(btc::txidToHex(old.inputs[i].prevTxid));
        const auto parentRecord = history().find(parent);
        // A parent the history does not know as confirmed may be in the mempool.
        parentsConfirmed = parentsConfirmed && parentRecord &&
                           (parentRecord->confirmations() >= 1 || parentRecord->height().value_or(0) > 0);
        addInput(parent, old.inputs[i].prevIndex, qint64(spent.value), addressOf(spent, network()));
    }

    std::vector<PlanOutput>& outputs = plan.outputs;
    for (const auto& o : old.outputs) {
        if (btc::containsOpReturn(o.script) && !plan.memo) {
            const auto memo = memoOf(o.script);
            if (!memo)
                throw RbfException(QStringLiteral("Cannot decode OP_RETURN data"));
            plan.memo = memo;
            continue;
        }
        PlanOutput out;
        out.address = addressOf(o, network());
        out.script = o.script;
        out.value = qint64(o.value);
        out.isChange = isChangeAddress(out.address);
        outputs.push_back(std::move(out));
    }

    qint64 outputsTotal = 0;
    for (const auto& o : outputs)
        outputsTotal += o.value;
    qint64 toFind = newFee + outputsTotal - inputsTotal;
    if (toFind <= 0)
        throw ArgumentException(QStringLiteral("New fee must be higher than the current fee."));

    // Change first, from the last output.
    for (auto it = outputs.rbegin(); it != outputs.rend() && toFind > 0; ++it) {
        const qint64 floor = smallestOutputValue(it->script);
        if (!it->isChange || it->value <= floor)
            continue;
        const qint64 take = std::min(it->value - floor, toFind);
        it->value -= take;
        toFind -= take;
    }

    // Then spare confirmed coins; an unknown confirmation count may be a mempool coin.
    if (toFind > 0) {
        std::vector<std::shared_ptr<BitcoinUnspent>> spare;
        for (const auto& coin : unspentCoinsForCurrentAccount()) {
            if (!coin->isSending() || coin->isFrozen() || !coin->confirmations || *coin->confirmations < 1)
                continue;
            if (coin->hash() == txId)
                continue;
            spare.push_back(coin);
        }
        for (std::size_t i = spare.size(); i > 1; --i)
            std::swap(spare[i - 1], spare[secureBelow(i)]);
        for (const auto& coin : spare) {
            const QString address = coin->addressRecord ? coin->addressRecord->address : coin->address();
            addInput(coin->hash(), std::uint32_t(coin->vout()), coin->value(), address);
            toFind -= coin->value();
            if (toFind < 0) {
                const qint64 surplus = -toFind;
                auto own = std::find_if(outputs.begin(), outputs.end(),
                                        [&](const PlanOutput& o) { return records.contains(o.address); });
                if (own != outputs.end()) {
                    own->value += surplus;
                } else {
                    const AddressRecordPtr changeRecord = co_await walletAddresses().getChangeAddress();
                    PlanOutput change;
                    change.address = changeRecord->address;
                    change.script = btc::outputScriptOfAddress(change.address.toStdString(), network());
                    change.value = surplus;
                    change.isChange = true;
                    outputs.push_back(std::move(change));
                }
                toFind = 0;
            }
            if (toFind <= 0)
                break;
        }
    }

    // Last, any output down to the dust amount, recipients included.
    for (auto& o : outputs) {
        if (toFind <= 0)
            break;
        const qint64 floor = smallestOutputValue(o.script);
        if (o.value <= floor)
            continue;
        const qint64 take = std::min(o.value - floor, toFind);
        o.value -= take;
        toFind -= take;
    }
    if (toFind > 0)
        throw RbfException(QStringLiteral("Not enough funds to cover the fee."));

    qint64 changeTotal = 0;
    for (const auto& o : outputs) {
        if (isChangeAddress(o.address)) {
            changeTotal += o.value;
            plan.hasChange = true;
        }
    }
    plan.fee = Money(newFee, currency());
    plan.amount = Money(inputsTotal - newFee - changeTotal, currency());
    const auto oldRecord = history().find(txId);
    const int account =
        oldRecord && oldRecord->accountIndex ? *oldRecord->accountIndex : walletInfo()->currentAccountIndex;
    auto pending = buildPendingWith(plan, QString::number(newFee), parentsConfirmed, true, account);

    const QPointer<ElectrumSpendingWallet> self(this);
    storeBeforeBroadcast(*pending);
    pending->addListener([self, txId](std::shared_ptr<ElectrumTransactionInfo> record) -> QCoro::Task<void> {
        if (!self)
            co_return;
        for (const auto& stored : self->history().records()) {
            if (stored->id() == txId) {
                auto replaced = ElectrumTransactionHistory::copyOf(*stored);
                replaced->setIsReplaced(true);
                replaced->setIsPending(false);
                self->history().addOne(replaced);
            }
        }
        self->history().addOne(record);
        co_await self->history().save();
        if (!self)
            co_return;
        co_await self->updateAllUnspents();
        if (!self)
            co_return;
        co_await self->updateBalance();
    });
    co_return pending;
}

} // namespace qv
