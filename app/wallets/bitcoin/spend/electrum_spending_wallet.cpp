#include "wallets/bitcoin/spend/electrum_spending_wallet.h"

#include "core/qova_exception.h"
#include "core/sync_status.h"
#include "wallets/bitcoin/spend/bitcoin_spend_exceptions.h"
#include "wallets/bitcoin/tx/address_script.h"
#include "wallets/bitcoin/tx/script_templates.h"
#include "wallets/bitcoin/tx/signed_message.h"

#include "qvcommon/encoding.h"
#include "qvcommon/secp256k1.h"

#include <QPointer>

#include <unordered_map>

namespace qv {

using qvcommon::Bytes;
using qvcommon::SecureBytes;

namespace {

qint64 toInt64(const BigInt& v) {
    if (v > std::numeric_limits<qint64>::max() || v < std::numeric_limits<qint64>::min())
        throw ArgumentException(QStringLiteral("The amount is out of range"));
    return v.convert_to<qint64>();
}

btc::UtxoScriptType scriptTypeOf(btc::SpendKind kind) {
    switch (kind) {
    case btc::SpendKind::p2pkh:
        return btc::UtxoScriptType::p2pkh;
    case btc::SpendKind::p2shP2wpkh:
        return btc::UtxoScriptType::p2shP2wpkh;
    case btc::SpendKind::p2wpkh:
        return btc::UtxoScriptType::p2wpkh;
    case btc::SpendKind::p2wsh:
        return btc::UtxoScriptType::p2wsh;
    case btc::SpendKind::p2tr:
        return btc::UtxoScriptType::p2tr;
    case btc::SpendKind::mweb:
        break;
    }
    return btc::UtxoScriptType::unknown;
}

bool isUnconfirmed(const BitcoinUnspent& coin) {
    // A coin whose transaction could not be resolved may well be in the mempool.
    return !coin.confirmations || *coin.confirmations < 1;
}

bool isMwebCoin(const BitcoinUnspent& coin) {
    return coin.addressRecord && coin.addressRecord->type == BitcoinAddressType::mweb;
}

// The coin's identity ("hash:vout") as the selection order keys it, without a QString on the way.
std::string identityText(const BitcoinUnspent& coin) {
    std::string text = coin.hash().toStdString();
    text += ':';
    text += std::to_string(coin.vout());
    return text;
}

QString hexOf(qvcommon::ByteView b) {
    return QString::fromStdString(qvcommon::toHex(b));
}

// The output size of the fee estimates' table for what an output pays to.
int outputSizeOf(const PlanOutput& out) {
    if (out.isSilentPayment())
        return estimatedOutputSize(BitcoinAddressType::p2sp);
    if (btc::isMwebScript(out.script))
        return int(8 + 1 + out.script.size());
    switch (btc::destinationOfScript(out.script).kind) {
    case btc::OutputKind::p2pkh:
        return estimatedOutputSize(BitcoinAddressType::p2pkh);
    case btc::OutputKind::p2sh:
        return estimatedOutputSize(BitcoinAddressType::p2shP2wpkh);
    case btc::OutputKind::p2wsh:
        return estimatedOutputSize(BitcoinAddressType::p2wsh);
    case btc::OutputKind::p2tr:
        return estimatedOutputSize(BitcoinAddressType::p2tr);
    case btc::OutputKind::p2wpkh:
        break;
    }
    return estimatedOutputSize(BitcoinAddressType::p2wpkh);
}

} // namespace

// ---- keys -------------------------------------------------------------------------------------

btc::SpendKind ElectrumSpendingWallet::spendKindOf(const QString& address) const {
    if (btc::mwebScriptOfAddress(address.toStdString(), network()))
        return btc::SpendKind::mweb;
    switch (btc::decodeAddress(address.toStdString(), network()).kind) {
    case btc::OutputKind::p2pkh:
        return btc::SpendKind::p2pkh;
    case btc::OutputKind::p2sh:
        return btc::SpendKind::p2shP2wpkh;
    case btc::OutputKind::p2wsh:
        return btc::SpendKind::p2wsh;
    case btc::OutputKind::p2tr:
        return btc::SpendKind::p2tr;
    case btc::OutputKind::p2wpkh:
        break;
    }
    return btc::SpendKind::p2wpkh;
}

std::optional<SecureBytes>
ElectrumSpendingWallet::privateKeyOf(const BaseBitcoinAddressRecord& record) const {
    if (const auto* silent = dynamic_cast<const BitcoinSilentPaymentAddressRecord*>(&record)) {
        const auto master = masterHd();
        if (!master || !master->isPrivate() || !silent->silentPaymentTweak)
            return std::nullopt;
        const HdNode spend = master->derivePath(silent->spendDerivationPath.toStdString());
        return qvcommon::secp256k1::privateKeyTweakAdd(
            spend.privateKey(), qvcommon::fromHex(silent->silentPaymentTweak->toStdString()));
    }
    if (!hasPrivateKeys() || isHardwareWallet())
        return std::nullopt;
    auto& cached = m_keyCache[record.address];
    if (!cached.privateKey) {
        const auto* plain = dynamic_cast<const BitcoinAddressRecord*>(&record);
        if (!plain)
            return std::nullopt;
        const HdNode child = hdForAddressRecord(*plain).derive(std::uint32_t(plain->index));
        if (!child.isPrivate())
            return std::nullopt;
        cached.privateKey = child.privateKey();
        cached.publicKey = child.publicKey();
    }
    return cached.privateKey;
}

Bytes ElectrumSpendingWallet::publicKeyOf(const BaseBitcoinAddressRecord& record) const {
    if (dynamic_cast<const BitcoinSilentPaymentAddressRecord*>(&record)) {
        const auto key = privateKeyOf(record);
        if (!key)
            throw WalletKeysException(QStringLiteral("Cannot find private key"));
        return qvcommon::secp256k1::publicKeyFromPrivate(*key);
    }
    auto& cached = m_keyCache[record.address];
    if (cached.publicKey.empty()) {
        const auto* plain = dynamic_cast<const BitcoinAddressRecord*>(&record);
        if (!plain)
            throw ArgumentException(QStringLiteral("No key for address %1").arg(record.address));
        cached.publicKey = hdForAddressRecord(*plain).derive(std::uint32_t(plain->index)).publicKey();
    }
    return cached.publicKey;
}

QString ElectrumSpendingWallet::derivationPathOf(const BitcoinAddressRecord& record) const {
    QString account = accountDerivationPathForRecord(record);
    const auto cut = account.lastIndexOf(QLatin1Char('\''));
    if (cut >= 0)
        account.truncate(cut + 1);
    return QStringLiteral("%1/%2/%3").arg(account).arg(record.isHidden ? 1 : 0).arg(record.index);
}

// ---- signed messages --------------------------------------------------------------------------

qvcommon::Bytes ElectrumSpendingWallet::messageSignature(const QString& message,
                                                         const std::optional<QString>& address) const {
    if (address) {
        for (const auto& r : walletAddresses().allAddresses()) {
            if (r->address != *address)
                continue;
            if (r->type == BitcoinAddressType::p2tr)
                throw btc::UnsupportedOperation("Cannot sign message with Taproot address");
            const HdNode key = hdForAddressRecord(*r).derive(std::uint32_t(r->index));
            const auto kind = btc::decodeAddress(r->address.toStdString(), network()).kind;
            return btc::signMessage(message.toUtf8().toStdString(), key.privateKey(), kind, messagePrefix());
        }
    }
    return btc::signMessage(message.toUtf8().toStdString(), accountHD().derive(0).privateKey(),
                            btc::OutputKind::p2pkh, messagePrefix());
}

qint64 ElectrumSpendingWallet::calculateEstimatedFee(const TransactionPriority& priority,
                                                     std::optional<qint64> amount) {
    if (!dynamic_cast<const BitcoinTransactionPriority*>(&priority))
        return 0;
    return calculateEstimatedFeeWithFeeRate(priorityFeeRate(priority), amount.value_or(0));
}

std::optional<QString> ElectrumSpendingWallet::privateKey() const {
    const QString key = keys().privateKey;
    if (key.isEmpty())
        return std::nullopt;
    return key;
}

QCoro::Task<QString> ElectrumSpendingWallet::signMessage(QString message, std::optional<QString> address) {
    const qvcommon::Bytes sig = messageSignature(message, address);
    co_return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(sig.data()), qsizetype(sig.size())).toBase64());
}

QCoro::Task<bool> ElectrumSpendingWallet::verifyMessage(QString message, QString signature,
                                                        std::optional<QString> address) {
    if (!address)
        co_return false;
    co_return btc::verifyMessage(message.toUtf8().toStdString(), signature.toStdString(),
                                 address->toStdString(), network(), messagePrefix());
}

// ---- coin selection ---------------------------------------------------------------------------

btc::SpendKind ElectrumSpendingWallet::spendKindOfCoin(const BitcoinUnspent& coin) {
    const QString address = coin.addressRecord ? coin.addressRecord->address : coin.address();
    if (const auto known = m_kindOfAddress.constFind(address); known != m_kindOfAddress.cend())
        return *known;
    const btc::SpendKind kind = spendKindOf(address);
    m_kindOfAddress.insert(address, kind);
    return kind;
}

SpendInput ElectrumSpendingWallet::spendInputOf(const std::shared_ptr<BitcoinUnspent>& coin,
                                                UtxoDetails& details) {
    // A later round of the same transaction takes the input as the first one made it.
    if (const auto memo = m_inputMemo.find(coin.get()); memo != m_inputMemo.end()) {
        details.spendsSilentPayment = details.spendsSilentPayment || memo->second.input.utxo.isSilentPayment;
        details.spendsUnconfirmed = details.spendsUnconfirmed || isUnconfirmed(*coin);
        if (!memo->second.keyHash.isEmpty())
            details.publicKeys[memo->second.keyHash] = memo->second.key;
        return memo->second.input;
    }
    SpendInput in;
    in.coin = coin;
    const auto& record = coin->addressRecord;
    const QString address = record ? record->address : coin->address();
    in.kind = spendKindOfCoin(*coin);
    in.isTaproot = in.kind == btc::SpendKind::p2tr;
    const bool silent = dynamic_cast<const BitcoinSilentPaymentAddressRecord*>(record.get()) != nullptr;
    in.tweak = !silent;
    details.spendsSilentPayment = details.spendsSilentPayment || silent;
    details.spendsUnconfirmed = details.spendsUnconfirmed || isUnconfirmed(*coin);
    in.utxo.txHash = coin->hash().toStdString();
    in.utxo.vout = std::uint32_t(coin->vout());
    in.utxo.value = coin->value();
    in.utxo.scriptType = scriptTypeOf(in.kind);
    in.utxo.isSilentPayment = silent;
    in.utxo.ownerAddress = address.toStdString();
    if (!record)
        throw ArgumentException(QStringLiteral("The coin %1 has no address record").arg(coin->identity()));
    if (in.kind == btc::SpendKind::mweb) {
        // No key of the regular chains owns it: the MWEB daemon spends it with the MWEB keys.
        in.utxo.ownerScript = *btc::mwebScriptOfAddress(in.utxo.ownerAddress, network());
        m_inputMemo.insert_or_assign(coin.get(), InputMemo{in, QString(), {}});
        return in;
    }
    in.utxo.ownerScript = btc::outputScriptOfAddress(in.utxo.ownerAddress, network());
    in.privateKey = privateKeyOf(*record);
    // The key derived with the private one, kept for the later rounds of this transaction.
    const Bytes publicKey = publicKeyOf(*record);
    in.utxo.ownerPublicKey = qvcommon::toHex(publicKey);
    QString path;
    if (const auto* plain = dynamic_cast<const BitcoinAddressRecord*>(record.get()))
        path = derivationPathOf(*plain);
    else if (const auto* sp = dynamic_cast<const BitcoinSilentPaymentAddressRecord*>(record.get()))
        path = sp->spendDerivationPath;
    InputMemo memo{in, publicKeyHashOf(address, network()), {path, hexOf(publicKey)}};
    details.publicKeys[memo.keyHash] = memo.key;
    m_inputMemo.insert_or_assign(coin.get(), std::move(memo));
    return in;
}

const std::vector<std::shared_ptr<BitcoinUnspent>>&
ElectrumSpendingWallet::selectionCandidates(UnspentCoinType coinType,
                                            std::vector<std::shared_ptr<BitcoinUnspent>>* unconfirmed) {
    const auto coins = unspentCoinsForCurrentAccount();
    const auto eligible = [coinType](const BitcoinUnspent& coin) {
        if (!coin.isSending() || coin.isFrozen())
            return false;
        const bool mweb = isMwebCoin(coin);
        return !((coinType == UnspentCoinType::mweb && !mweb) ||
                 (coinType == UnspentCoinType::nonMweb && mweb));
    };
    // The rounds of one transaction see the same coins: their order is worked out once.
    bool known = m_selectionOrder.has_value();
    if (known) {
        const auto& before = m_selectionOrder->eligible;
        std::size_t k = 0;
        for (const auto& coin : coins) {
            if (!eligible(*coin))
                continue;
            if (k == before.size() || before[k] != coin) {
                known = false;
                break;
            }
            ++k;
        }
        known = known && k == before.size();
    }
    if (!known) {
        SelectionOrder order;
        for (const auto& coin : coins)
            if (eligible(*coin))
                order.eligible.push_back(coin);
        std::vector<btc::CoinSelectionOrder::Candidate> keys;
        keys.reserve(order.eligible.size());
        for (const auto& coin : order.eligible)
            keys.push_back({identityText(*coin), isMwebCoin(*coin)});
        order.candidates.reserve(order.eligible.size());
        for (const std::size_t i : coinSelectionKeys.order(keys))
            order.candidates.push_back(order.eligible[i]);
        m_selectionOrder = std::move(order);
    }
    if (unconfirmed)
        for (const auto& coin : m_selectionOrder->eligible)
            if (isUnconfirmed(*coin))
                unconfirmed->push_back(coin);
    return m_selectionOrder->candidates;
}

UtxoDetails ElectrumSpendingWallet::createUTXOS(const CreateUtxosOptions& o) {
    UtxoDetails d;
    const auto& candidates = selectionCandidates(o.coinTypeToSpendFrom, &d.unconfirmedCandidates);
    // The previous round's candidates, when they are these, are taken rather than copied again.
    UtxoDetails* previous =
        o.previousRound && o.previousRound->candidateCoins == candidates ? o.previousRound : nullptr;
    d.candidateCoins = previous ? std::move(previous->candidateCoins) : candidates;

    std::optional<int> inputsCount = o.inputsCount;
    const bool anyMweb = std::any_of(d.candidateCoins.begin(), d.candidateCoins.end(),
                                     [](const auto& c) { return isMwebCoin(*c); });
    if (!o.sendAll && !inputsCount && o.credentialsAmount > 0 && o.feeRate > 0 && o.outputsVBytes &&
        *o.outputsVBytes > 0 && !anyMweb) {
        std::vector<std::int64_t> values, costs;
        for (const auto& coin : d.candidateCoins) {
            values.push_back(coin->value());
            costs.push_back(o.feeRate * estimatedInputSize(coin->addressRecord ? coin->addressRecord->type
                                                                               : BitcoinAddressType::p2wpkh));
        }
        const std::int64_t target = o.credentialsAmount + o.feeRate * (*o.outputsVBytes + 10);
        if (const auto match = btc::changelessMatch(costs, target, values, dustAmount())) {
            std::vector<std::shared_ptr<BitcoinUnspent>> reordered;
            for (const std::size_t i : btc::chosenFirst(d.candidateCoins.size(), *match))
                reordered.push_back(d.candidateCoins[i]);
            d.candidateCoins = std::move(reordered);
            inputsCount = int(match->indices.size());
        }
    }

    qint64 left = o.credentialsAmount;
    const auto checkInput = [&](const BitcoinUnspent& coin) {
        if (o.paysToSilentPayment && coin.addressRecord &&
            coin.addressRecord->type == BitcoinAddressType::p2wsh)
            throw BitcoinTransactionSilentPaymentsNotSupported();
    };
    // A round that adds one input to the previous round's, over the same candidates, takes that
    // round's inputs and keys as they are: they are the ones the memo would give again.
    if (previous && inputsCount && !o.sendAll && previous->utxos.size() < std::size_t(*inputsCount)) {
        d.utxos = std::move(previous->utxos);
        d.publicKeys = std::move(previous->publicKeys);
        d.spendsSilentPayment = previous->spendsSilentPayment;
        for (std::size_t i = 0; i < d.utxos.size(); ++i) {
            const BitcoinUnspent& coin = *d.candidateCoins[i];
            checkInput(coin);
            d.spendsUnconfirmed = d.spendsUnconfirmed || isUnconfirmed(coin);
            left -= coin.value();
            d.inputTotal += coin.value();
        }
    }
    for (std::size_t i = d.utxos.size(); i < d.candidateCoins.size(); ++i) {
        const auto& coin = d.candidateCoins[i];
        checkInput(*coin);
        d.utxos.push_back(spendInputOf(coin, d));
        left -= coin->value();
        d.inputTotal += coin->value();
        if (o.sendAll)
            continue;
        if ((!inputsCount && left <= 0) || (inputsCount && int(d.utxos.size()) == *inputsCount))
            break;
    }
    if (d.utxos.empty())
        throw BitcoinTransactionNoInputsException();
    return d;
}

// ---- estimates --------------------------------------------------------------------------------

void ElectrumSpendingWallet::beginTransaction() {
    coinSelectionKeys.reset();
    m_selectionOrder.reset();
    m_inputMemo.clear();
    m_keyCache.clear();
    m_kindOfAddress.clear();
}

bool ElectrumSpendingWallet::isBelowDust(qint64 amount, qvcommon::ByteView script) const {
    if (network().name == "bitcoinTestnet")
        return false;
    if (network().coin == btc::Coin::litecoin && !script.empty() && !btc::isMwebScript(script))
        return amount < 0 ||
               std::uint64_t(amount) < btc::relayDustThreshold(script, btc::kLitecoinDustRelayFeePerKvB);
    return amount <= dustAmount();
}

qint64 ElectrumSpendingWallet::smallestOutputValue(qvcommon::ByteView script) const {
    if (network().coin == btc::Coin::litecoin && !script.empty() && !btc::isMwebScript(script))
        return qint64(btc::relayDustThreshold(script, btc::kLitecoinDustRelayFeePerKvB));
    return dustAmount();
}

std::uint32_t ElectrumSpendingWallet::antiFeeSnipingLocktime() const {
    const qint64 tip = getCurrentChainTip();
    if (!isSyncStatus<SyncedSyncStatus>(syncStatus.get()) || tip < 1)
        return 0;
    return std::uint32_t(tip);
}

qint64 ElectrumSpendingWallet::calcFee(qint64 rate, const std::optional<QString>& memo,
                                       const std::vector<PlanOutput>& outputs,
                                       const std::vector<btc::SpendKind>& inputs) const {
    std::vector<std::size_t> sizes;
    sizes.reserve(outputs.size() + 1);
    for (const auto& out : outputs)
        sizes.push_back(out.isSilentPayment() ? 34 : out.script.size());
    if (memo)
        sizes.push_back(btc::memoScript(memo->toStdString()).size());
    const bool forkId = network().coin == btc::Coin::bitcoinCash;
    return feeAmountWithFeeRate(rate, 0, 0, qint64(btc::estimateVSize(inputs, sizes, forkId)));
}

namespace {
std::vector<btc::SpendKind> kindsOf(const std::vector<SpendInput>& inputs) {
    std::vector<btc::SpendKind> kinds;
    kinds.reserve(inputs.size());
    for (const auto& in : inputs)
        kinds.push_back(in.kind);
    return kinds;
}
} // namespace

qint64 ElectrumSpendingWallet::maxSpendableNoChangeAmount(UnspentCoinType coinType, qint64 feeRate,
                                                          const PlanOutput& output,
                                                          const std::optional<QString>& memo) {
    // Every candidate is an input of a send-all; its size needs the inputs' kinds only, no keys.
    qint64 inputTotal = 0;
    std::vector<btc::SpendKind> kinds;
    for (const auto& coin : selectionCandidates(coinType, nullptr)) {
        if (output.isSilentPayment() && coin->addressRecord &&
            coin->addressRecord->type == BitcoinAddressType::p2wsh)
            throw BitcoinTransactionSilentPaymentsNotSupported();
        kinds.push_back(spendKindOfCoin(*coin));
        inputTotal += coin->value();
    }
    if (kinds.empty())
        throw BitcoinTransactionNoInputsException();
    PlanOutput single = output;
    single.value = 0;
    const qint64 fee = calcFee(feeRate, memo, {single}, kinds);
    const qint64 left = inputTotal - fee;
    return left < 1 ? 0 : left;
}

EstimatedTxResult ElectrumSpendingWallet::estimateSendAllTx(std::vector<PlanOutput> outputs, qint64 feeRate,
                                                            UnspentCoinType coinType, bool hasSilentPayment,
                                                            std::optional<QString> memo) {
    CreateUtxosOptions o;
    o.sendAll = true;
    o.paysToSilentPayment = hasSilentPayment;
    o.coinTypeToSpendFrom = coinType;
    UtxoDetails d = createUTXOS(o);
    const qint64 fee = calcFee(feeRate, memo, outputs, kindsOf(d.utxos));
    if (fee < 1)
        throw BitcoinTransactionNoFeeException();
    const qint64 amount = d.inputTotal - fee;
    if (amount <= 0)
        throw BitcoinTransactionWrongBalanceException(BigInt(d.inputTotal + fee));
    if (isBelowDust(amount,
                    outputs.size() == 1 ? qvcommon::ByteView(outputs[0].script) : qvcommon::ByteView()))
        throw BitcoinTransactionNoDustException();
    if (outputs.size() == 1) {
        outputs[0].value = amount;
        outputs[0].isChange = false;
    }
    EstimatedTxResult r{std::move(d.utxos),
                        std::move(d.publicKeys),
                        std::move(outputs),
                        Money(fee, currency()),
                        Money(amount, currency()),
                        false,
                        true,
                        memo,
                        d.spendsSilentPayment,
                        d.spendsUnconfirmed};
    return r;
}

QCoro::Task<EstimatedTxResult>
ElectrumSpendingWallet::estimateTxForAmount(qint64 amount, std::vector<PlanOutput> outputs, qint64 feeRate,
                                            UnspentCoinType coinType, bool paysToSilentPayment,
                                            std::optional<QString> memo, std::optional<int> inputsCount) {
    auto round = estimateRound(amount, std::move(outputs), feeRate, coinType, paysToSilentPayment,
                               std::move(memo), inputsCount, nullptr);
    co_return co_await round;
}

QCoro::Task<EstimatedTxResult>
ElectrumSpendingWallet::estimateRound(qint64 amount, std::vector<PlanOutput> outputs, qint64 feeRate,
                                      UnspentCoinType coinType, bool paysToSilentPayment,
                                      std::optional<QString> memo, std::optional<int> inputsCount,
                                      UtxoDetails* previous) {
    if (isBelowDust(amount))
        throw BitcoinTransactionNoDustException();
    coinType = spendableCoinType(coinType);
    // A round that adds one more input has the first round's coins: its answer stands.
    if (outputs.size() == 1 && !inputsCount) {
        const qint64 max = maxSpendableNoChangeAmount(coinType, feeRate, outputs[0], memo);
        if (amount > max)
            throw BitcoinTransactionWrongBalanceException();
        if (amount == max) {
            PlanOutput single = outputs[0];
            single.value = 0;
            single.isChange = false;
            co_return estimateSendAllTx({single}, feeRate, coinType, paysToSilentPayment, memo);
        }
    }
    qint64 outputsVBytes = 0;
    for (const auto& out : outputs)
        outputsVBytes += outputSizeOf(out);

    CreateUtxosOptions o;
    o.paysToSilentPayment = paysToSilentPayment;
    o.coinTypeToSpendFrom = coinType;
    o.credentialsAmount = amount;
    o.feeRate = feeRate;
    o.inputsCount = inputsCount;
    o.outputsVBytes = outputsVBytes;
    o.previousRound = previous;
    UtxoDetails d = createUTXOS(o);
    const bool spendingAll = d.utxos.size() == d.candidateCoins.size();
    const auto plan = [&](qint64 fee, bool hasChange, std::vector<PlanOutput> outs) {
        return EstimatedTxResult{std::move(d.utxos),
                                 std::move(d.publicKeys),
                                 std::move(outs),
                                 Money(fee, currency()),
                                 Money(amount, currency()),
                                 hasChange,
                                 spendingAll,
                                 memo,
                                 d.spendsSilentPayment,
                                 d.spendsUnconfirmed};
    };
    // The next round takes this one's inputs over unless the change key stood for one of them too and
    // went with the change output.
    bool inputsKeptWhole = true;
    const auto oneMore = [&, this]() -> QCoro::Task<EstimatedTxResult> {
        const int count = int(d.utxos.size()) + 1;
        auto next = estimateRound(amount, outputs, feeRate, coinType, paysToSilentPayment, memo, count,
                                  inputsKeptWhole ? &d : nullptr);
        co_return co_await next;
    };

    if (d.inputTotal - amount > 0) {
        const AddressRecordPtr changeRecord = co_await walletAddresses().getChangeAddress();
        std::vector<PlanOutput> withChange = outputs;
        PlanOutput change;
        change.address = changeRecord->address;
        change.script = btc::outputScriptOfAddress(change.address.toStdString(), network());
        change.value = d.inputTotal - amount;
        change.isChange = true;
        withChange.push_back(change);
        const QString changeKey = publicKeyHashOf(change.address, network());
        inputsKeptWhole = !d.publicKeys.contains(changeKey);
        d.publicKeys[changeKey] = {derivationPathOf(*changeRecord), hexOf(publicKeyOf(*changeRecord))};

        qint64 fee = calcFee(feeRate, memo, withChange, kindsOf(d.utxos));
        if (fee < 1)
            throw BitcoinTransactionNoFeeException();
        const qint64 changeLeft = d.inputTotal - amount - fee;
        if (changeLeft < 0 || isBelowDust(changeLeft, change.script)) {
            d.publicKeys.erase(changeKey);
            if (changeLeft < 0) {
                const qint64 feeWithoutChange = calcFee(feeRate, memo, outputs, kindsOf(d.utxos));
                if (d.inputTotal - amount - feeWithoutChange < 0) {
                    if (spendingAll)
                        throw BitcoinTransactionWrongBalanceException();
                    co_return co_await oneMore();
                }
                fee = d.inputTotal - amount;
            } else {
                fee += changeLeft;
            }
            co_return plan(fee, false, outputs);
        }
        withChange.back().value = changeLeft;
        co_return plan(fee, true, std::move(withChange));
    }
    if (!spendingAll)
        co_return co_await oneMore();
    throw BitcoinTransactionWrongBalanceException();
}

// ---- building ---------------------------------------------------------------------------------

void ElectrumSpendingWallet::resolveSilentPayments(std::vector<PlanOutput>& outputs,
                                                   const std::vector<SpendInput>& inputs) const {
    std::vector<qvcommon::bip352::Address> recipients;
    for (const auto& out : outputs)
        if (out.isSilentPayment())
            recipients.push_back(*out.silentPayment);
    if (recipients.empty())
        return;
    std::vector<qvcommon::bip352::Outpoint> outpoints;
    std::vector<qvcommon::bip352::SenderKey> keys;
    for (const auto& in : inputs) {
        outpoints.push_back({qvcommon::fromHex(in.utxo.txHash), in.utxo.vout});
        if (in.kind == btc::SpendKind::p2wsh)
            continue;
        if (!in.privateKey)
            throw WalletKeysException(QStringLiteral("A silent payment needs the inputs' private keys"));
        qvcommon::bip352::SenderKey key;
        key.taproot = in.isTaproot;
        key.privateKey =
            in.isTaproot && in.tweak
                ? btc::taprootTweakPrivateKey(*in.privateKey, qvcommon::fromHex(in.utxo.ownerPublicKey), {})
                : *in.privateKey;
        keys.push_back(std::move(key));
    }
    const auto outputKeys = qvcommon::bip352::senderOutputKeys(outpoints, keys, recipients);
    std::size_t k = 0;
    for (auto& out : outputs) {
        if (!out.isSilentPayment())
            continue;
        out.script = btc::witnessScript(1, outputKeys[k++]);
    }
}

namespace {

// Signs with the plan's keys, by the input's public key.
class PlanSigner {
public:
    PlanSigner(const std::vector<SpendInput>& inputs, bool keysErrorOnly) : m_keysErrorOnly(keysErrorOnly) {
        for (const auto& in : inputs)
            if (in.privateKey)
                m_keys.emplace(in.utxo.ownerPublicKey, &in), m_order.push_back(&in);
    }

    Bytes sign(const qvcommon::Hash256& digest, const btc::PlannedInput& input, std::uint8_t hashType,
               const std::string& address) const {
        const std::string publicKey = qvcommon::toHex(input.publicKey);
        const auto it = m_keys.find(publicKey);
        if (it == m_keys.end())
            fail(publicKey, address);
        const SpendInput& own = *it->second;
        if (input.kind == btc::SpendKind::p2tr) {
            const SecureBytes key = own.tweak
                                        ? btc::taprootTweakPrivateKey(*own.privateKey, input.publicKey, {})
                                        : *own.privateKey;
            return qvcommon::secp256k1::schnorrSign(key, digest);
        }
        Bytes sig = qvcommon::secp256k1::signDer(*own.privateKey, digest);
        sig.push_back(hashType);
        return sig;
    }

private:
    [[noreturn]] void fail(const std::string& publicKey, const std::string& address) const {
        if (m_keysErrorOnly)
            throw WalletKeysException(QStringLiteral("Cannot find private key"));
        QString text = QStringLiteral("Cannot find private key.");
        if (m_order.empty()) {
            text += QStringLiteral("\nNo private keys generated.");
        } else {
            text += QStringLiteral("\nAddress: ") + QString::fromStdString(address);
            for (const SpendInput* in : m_order)
                text += QStringLiteral("\nExpected: ") + QString::fromStdString(publicKey) +
                        QStringLiteral("\nPubkey: ") + QString::fromStdString(in->utxo.ownerPublicKey);
        }
        throw TransactionGenerationException(text);
    }

    bool m_keysErrorOnly;
    std::unordered_map<std::string, const SpendInput*> m_keys;
    std::vector<const SpendInput*> m_order;
};

} // namespace

std::shared_ptr<PendingBitcoinTransaction>
ElectrumSpendingWallet::buildPending(const EstimatedTxResult& plan, qint64 feeRate, bool enableRbf) {
    return buildPendingWith(plan, QString::number(feeRate), enableRbf, false);
}

std::shared_ptr<PendingBitcoinTransaction>
ElectrumSpendingWallet::buildPendingWith(const EstimatedTxResult& plan, QString feeRateText, bool enableRbf,
                                         bool keysErrorOnly, std::optional<int> accountIndex) {
    std::vector<PlanOutput> outputs = plan.outputs;
    if (hasPrivateKeys())
        resolveSilentPayments(outputs, plan.utxos);

    btc::BuildRequest request;
    for (const auto& in : plan.utxos) {
        btc::PlannedInput p;
        p.prevTxid = btc::txidFromHex(in.utxo.txHash);
        p.vout = in.utxo.vout;
        p.value = std::uint64_t(in.utxo.value);
        p.kind = in.kind;
        p.publicKey = qvcommon::fromHex(in.utxo.ownerPublicKey);
        p.spentScript = in.utxo.ownerScript;
        request.inputs.push_back(std::move(p));
    }
    for (const auto& out : outputs) {
        if (out.script.empty())
            throw WalletKeysException(QStringLiteral("A silent payment needs the inputs' private keys"));
        request.outputs.push_back(
            {out.script, std::uint64_t(out.value), out.isChange, out.isSilentPayment()});
    }
    if (plan.memo)
        request.memo = plan.memo->toStdString();
    request.fee = std::uint64_t(toInt64(plan.fee.amount()));
    request.enableRbf = enableRbf;
    request.locktime = antiFeeSnipingLocktime();
    request.forkId = network().coin == btc::Coin::bitcoinCash;

    const PlanSigner signer(plan.utxos, keysErrorOnly);
    const bool canSign = hasPrivateKeys();
    // The address a key's failure names: of the last coin with that key, looked up once per input, so a
    // send-all of thousands of coins stays linear.
    std::unordered_map<std::string, const std::string*> addressOfKey;
    if (canSign)
        for (const auto& in : plan.utxos)
            addressOfKey[in.utxo.ownerPublicKey] = &in.utxo.ownerAddress;
    btc::TransactionBuilder builder(std::move(request));
    const btc::BuiltTransaction built = builder.build(
        [&](const qvcommon::Hash256& digest, const btc::PlannedInput& input, std::uint8_t hashType) {
            if (!canSign)
                return Bytes{};
            static const std::string kNoAddress;
            const auto found = addressOfKey.find(qvcommon::toHex(input.publicKey));
            const std::string& address = found == addressOfKey.end() ? kNoAddress : *found->second;
            return signer.sign(digest, input, hashType, address);
        });

    std::vector<bool> changeOutputs;
    for (const auto& origin : built.outputOrder)
        changeOutputs.push_back(origin && outputs[*origin].isChange);
    PendingBitcoinTransaction::Details details;
    details.isSendAll = plan.isSendAll;
    details.hasTaprootInputs = built.hasTaprootInputs && canSign;
    for (const auto& in : plan.utxos)
        details.utxos.push_back(in.utxo);
    for (const auto& out : outputs)
        details.derivedOutputs.push_back(
            {out.address.toStdString(), out.script, out.value, out.isSilentPayment(), out.isChange});
    details.publicKeys = plan.publicKeys;
    return std::make_shared<PendingBitcoinTransaction>(
        built.tx, std::move(changeOutputs), type(), accountIndex.value_or(walletInfo()->currentAccountIndex),
        plan.amount, &electrumClient(), plan.fee, std::move(feeRateText), plan.hasChange, !canSign, network(),
        std::move(details));
}

QCoro::Task<btc::Transaction>
ElectrumSpendingWallet::buildHardwareWalletTransaction(const EstimatedTxResult&) {
    throw UnimplementedError(QStringLiteral("This wallet cannot sign with a hardware wallet"));
    co_return btc::Transaction{};
}

QCoro::Task<std::shared_ptr<PendingTransaction>>
ElectrumSpendingWallet::createTransaction(std::shared_ptr<const TransactionCredentials> credentials) {
    const auto* bitcoin = dynamic_cast<const BitcoinTransactionCredentials*>(credentials.get());
    if (!bitcoin)
        throw ArgumentException(QStringLiteral("Not a Bitcoin-family transaction request"));
    co_return co_await createBitcoinTransaction(*bitcoin);
}

QCoro::Task<std::shared_ptr<PendingBitcoinTransaction>>
ElectrumSpendingWallet::createBitcoinTransaction(BitcoinTransactionCredentials credentials) {
    beginTransaction();
    co_await updateAllUnspents();
    if (credentials.outputs.empty())
        throw ArgumentException(QStringLiteral("A transaction needs at least one output"));

    const bool hasMultiDestination = credentials.outputs.size() > 1;
    const bool sendAll = !hasMultiDestination && credentials.outputs.front().sendAll;
    std::optional<QString> memo = credentials.outputs.front().memo;
    if (memo && memo->isEmpty())
        memo.reset();

    qint64 total = 0;
    bool paysToSilentPayment = false;
    std::vector<PlanOutput> outputs;
    for (const OutputInfo& info : credentials.outputs) {
        const qint64 amount = toInt64(info.cryptoAmount.amount());
        if (!sendAll && isBelowDust(amount))
            throw BitcoinTransactionNoDustException();
        if (hasMultiDestination && info.sendAll)
            throw BitcoinTransactionWrongBalanceException();
        total += amount;
        PlanOutput out;
        out.address = info.isParsedAddress && info.extractedAddress ? *info.extractedAddress : info.address;
        const std::string text = out.address.trimmed().toStdString();
        const bool silentText = text.starts_with("sp1") || text.starts_with("tsp1");
        if (silentText && network().coin == btc::Coin::bitcoin) {
            auto decoded = qvcommon::bip352::decodeAddress(text);
            const std::string_view hrp =
                network().isTestnet ? qvcommon::bip352::kTestnetHrp : qvcommon::bip352::kMainnetHrp;
            if (decoded.hrp != hrp)
                throw ArgumentException(QStringLiteral("The silent-payment address is for another network"));
            out.silentPayment = std::move(decoded);
            paysToSilentPayment = true;
        } else if (auto mweb = btc::mwebScriptOfAddress(text, network())) {
            out.script = std::move(*mweb);
        } else {
            out.script = btc::outputScriptOfAddress(text, network());
            if (!sendAll && isBelowDust(amount, out.script))
                throw BitcoinTransactionNoDustException();
        }
        out.value = sendAll ? 0 : amount;
        outputs.push_back(std::move(out));
    }

    const qint64 rate = credentials.feeRate    ? qint64(*credentials.feeRate)
                        : credentials.priority ? priorityFeeRate(*credentials.priority)
                                               : 0;
    // (No co_await inside a conditional expression: the compiler mishandles its temporaries.)
    std::optional<EstimatedTxResult> estimate;
    if (sendAll)
        estimate =
            estimateSendAllTx(outputs, rate, credentials.coinTypeToSpendFrom, paysToSilentPayment, memo);
    else
        estimate = co_await estimateTxForAmount(total, outputs, rate, credentials.coinTypeToSpendFrom,
                                                paysToSilentPayment, memo);
    co_await repricePlan(*estimate, rate);
    const EstimatedTxResult& plan = *estimate;
    for (const auto& out : plan.outputs)
        if (out.isSilentPayment() && out.value <= 1000)
            throw BitcoinTransactionNoDustException();

    QSet<QString> spentTxids;
    for (const auto& in : plan.utxos)
        spentTxids.insert(QString::fromStdString(in.utxo.txHash));
    const QPointer<ElectrumSpendingWallet> self(this);

    if (isHardwareWallet()) {
        const btc::Transaction tx = co_await buildHardwareWalletTransaction(plan);
        PendingBitcoinTransaction::Details details;
        details.isSendAll = plan.isSendAll;
        std::vector<bool> change;
        for (const auto& out : tx.outputs) {
            bool isChange = false;
            for (const auto& o : plan.outputs)
                isChange = isChange || (o.isChange && o.script == out.script);
            change.push_back(isChange);
        }
        auto pending = std::make_shared<PendingBitcoinTransaction>(
            tx, std::move(change), type(), walletInfo()->currentAccountIndex, plan.amount, &electrumClient(),
            plan.fee, QString::number(rate), plan.hasChange, false, network(), std::move(details));
        storeBeforeBroadcast(*pending);
        pending->addListener([self](std::shared_ptr<ElectrumTransactionInfo> record) -> QCoro::Task<void> {
            if (self)
                co_await self->recordSent(std::move(record), {}, false);
        });
        co_return pending;
    }

    auto pending = buildPending(plan, rate, !plan.spendsUnconfirmed);
    storeBeforeBroadcast(*pending);
    const bool silent = plan.spendsSilentPayment;
    pending->addListener(
        [self, spentTxids, silent](std::shared_ptr<ElectrumTransactionInfo> record) -> QCoro::Task<void> {
            if (self)
                co_await self->recordSent(std::move(record), spentTxids, silent);
        });
    co_return pending;
}

void ElectrumSpendingWallet::storeBeforeBroadcast(PendingBitcoinTransaction& pending) {
    const QPointer<ElectrumSpendingWallet> self(this);
    pending.recordBeforeBroadcast(
        [self](std::shared_ptr<ElectrumTransactionInfo> record) -> QCoro::Task<void> {
            if (!self)
                throw BitcoinTransactionCommitFailed(QStringLiteral("The wallet was closed"));
            co_await self->storeHandedOver(std::move(record));
        },
        [self](QString id) -> QCoro::Task<void> {
            if (self)
                co_await self->dropHandedOver(std::move(id));
        });
}

QCoro::Task<void> ElectrumSpendingWallet::recordSent(std::shared_ptr<ElectrumTransactionInfo> record,
                                                     QSet<QString> spentTxids, bool spendsSilentPayment) {
    history().addOne(record);
    if (spendsSilentPayment) {
        for (const auto& stored : history().records()) {
            QJsonArray kept;
            for (const auto& u : stored->unspents)
                if (!spentTxids.contains(u.toObject().value(QStringLiteral("tx_hash")).toString()))
                    kept.push_back(u);
            if (kept.size() != stored->unspents.size()) {
                auto updated = ElectrumTransactionHistory::copyOf(*stored);
                updated->unspents = kept;
                history().addOne(updated);
            }
        }
    }
    removeUnspentCoinsOf(spentTxids);
    const QPointer<ElectrumSpendingWallet> self(this);
    co_await history().save();
    if (!self)
        co_return;
    co_await updateAllUnspents();
    if (!self)
        co_return;
    co_await updateBalance();
}

UnspentCoinType ElectrumSpendingWallet::spendableCoinType(UnspentCoinType requested) const {
    // Only the Litecoin wallet can spend MWEB coins, through its MWEB daemon.
    return network().coin == btc::Coin::litecoin ? UnspentCoinType::nonMweb : requested;
}

QCoro::Task<void> ElectrumSpendingWallet::repricePlan(EstimatedTxResult&, qint64) {
    co_return;
}

std::shared_ptr<PendingBitcoinTransaction>
ElectrumSpendingWallet::pendingOf(btc::Transaction tx, std::vector<std::optional<qint64>> inputValues) {
    // A transaction signed elsewhere (a PSBT, a signer's answer, a payjoin): what leaves the wallet is
    // read from its own coins and addresses; the fee only when every input's value is known, from the
    // wallet's coins or from the signer's UTXO fields.
    BigInt ownIn = 0, ownOut = 0, allIn = 0, allOut = 0;
    bool allInputsKnown = !tx.inputs.empty();
    QSet<QString> spentTxids;
    for (std::size_t i = 0; i < tx.inputs.size(); ++i) {
        const auto& in = tx.inputs[i];
        const QString hash = QString::fromStdString(btc::txidToHex(in.prevTxid));
        spentTxids.insert(hash);
        const auto& coins = unspentCoins();
        const auto coin = std::find_if(coins.begin(), coins.end(), [&](const auto& c) {
            return c->hash() == hash && c->vout() == int(in.prevIndex);
        });
        if (coin != coins.end()) {
            ownIn += BigInt((*coin)->value());
            allIn += BigInt((*coin)->value());
        } else if (i < inputValues.size() && inputValues[i] && *inputValues[i] >= 0) {
            allIn += BigInt(*inputValues[i]);
        } else {
            allInputsKnown = false;
        }
    }
    for (const auto& out : tx.outputs) {
        allOut += BigInt(out.value);
        if (isMine(
                QByteArray(reinterpret_cast<const char*>(out.script.data()), qsizetype(out.script.size()))))
            ownOut += BigInt(out.value);
    }
    // What the wallet lost is its inputs less its outputs; of that, the fee is the network's.
    const BigInt lost = ownIn > ownOut ? BigInt(ownIn - ownOut) : BigInt(0);
    BigInt fee = 0, amount = lost;
    if (allInputsKnown && allIn >= allOut && allIn - allOut <= lost) {
        fee = allIn - allOut;
        amount = lost - fee;
    }
    auto pending = std::make_shared<PendingBitcoinTransaction>(
        std::move(tx), std::vector<bool>{}, type(), walletInfo()->currentAccountIndex,
        Money(amount, currency()), &electrumClient(), Money(fee, currency()), QString(), true, false,
        network(), PendingBitcoinTransaction::Details{});
    // As a send made here: recorded before the server has it, dropped if the server refuses it.
    storeBeforeBroadcast(*pending);
    const QPointer<ElectrumSpendingWallet> self(this);
    pending->addListener(
        [self, spentTxids](std::shared_ptr<ElectrumTransactionInfo> record) -> QCoro::Task<void> {
            if (self)
                co_await self->recordSent(std::move(record), spentTxids, false);
        });
    return pending;
}

} // namespace qv
