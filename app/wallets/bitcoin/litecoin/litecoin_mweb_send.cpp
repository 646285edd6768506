// The sends of a Litecoin wallet: the kinds a send can be (regular, into MWEB, out of MWEB, inside
// MWEB), their fee by the daemon's dry run, their completion by the daemon's Create with the regular
// inputs signed again, the PSBTs of view-only wallets, and the broadcast of a PSBT signed elsewhere.

#include "wallets/bitcoin/litecoin/litecoin_wallet.h"

#include "core/transaction_exceptions.h"
#include "core_services/print_v.h"
#include "wallets/bitcoin/addresses/address_encodings.h"
#include "wallets/bitcoin/mweb/mweb_texts.h"
#include "wallets/bitcoin/psbt/psbt_qr.h"
#include "wallets/bitcoin/spend/bitcoin_spend_exceptions.h"
#include "wallets/bitcoin/tx/address_script.h"
#include "wallets/bitcoin/tx/script_templates.h"
#include "wallets/bitcoin/tx/sighash.h"

#include "psbt/psbt_conversion.h"
#include "qvcommon/encoding.h"
#include "qvcommon/secp256k1.h"

#include <QRegularExpression>

#include <algorithm>

namespace qv {

namespace {

using qvcommon::Bytes;
using qvcommon::ByteView;

QString what(const std::exception& e) {
    return QString::fromUtf8(e.what());
}

bool isOutputId(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral("^[a-f0-9]{64}$"));
    return pattern.match(text).hasMatch();
}

// How a send's recipients are told apart: the MWEB prefixes, in any case (the test networks' too, so
// that no MWEB output is ever taken for a regular one).
bool isMwebRecipient(const QString& address) {
    const QString text = address.trimmed().toLower();
    return text.startsWith(QLatin1String("ltcmweb")) || text.startsWith(QLatin1String("tmweb1"));
}

bool isMwebCoin(const BitcoinUnspent& coin) {
    return coin.addressRecord && coin.addressRecord->type == BitcoinAddressType::mweb;
}

std::string bytesText(ByteView bytes) {
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

std::string secretText(const qvcommon::SecureBytes& secret) {
    return std::string(secret.begin(), secret.end());
}

qint64 valueOf(const std::vector<SpendInput>& inputs) {
    qint64 total = 0;
    for (const auto& in : inputs)
        total += in.utxo.value;
    return total;
}

qint64 valueOf(const std::vector<PlanOutput>& outputs) {
    qint64 total = 0;
    for (const auto& out : outputs)
        total += out.value;
    return total;
}

bool touchesMweb(const std::vector<SpendInput>& inputs, const std::vector<PlanOutput>& outputs) {
    return std::any_of(inputs.begin(), inputs.end(),
                       [](const SpendInput& in) { return in.kind == btc::SpendKind::mweb; }) ||
           std::any_of(outputs.begin(), outputs.end(),
                       [](const PlanOutput& out) { return btc::isMwebScript(out.script); });
}

// What the daemon gives back is outside input: a transaction that does not parse, or output ids that
// are not ids, fail the send before anything is recorded.
btc::Transaction daemonTransaction(const std::string& raw, const char* call) {
    try {
        return btc::Transaction::parse(qvcommon::view(raw), btc::TxEncoding::litecoin);
    } catch (const std::exception& e) {
        throw TransactionGenerationException(
            QStringLiteral("The MWEB daemon's %1 answer holds no transaction: %2")
                .arg(QLatin1String(call), what(e)));
    }
}

QStringList daemonOutputIds(const google::protobuf::RepeatedPtrField<std::string>& ids, const char* call) {
    QStringList out;
    for (const auto& id : ids) {
        const QString text = QString::fromStdString(id);
        if (!isOutputId(text))
            throw TransactionGenerationException(
                QStringLiteral("The MWEB daemon's %1 answer names an output id that is none: \"%2\"")
                    .arg(QLatin1String(call), text.left(80)));
        out.append(text);
    }
    return out;
}

} // namespace

qvcommon::SecureBytes generateECPrivate(const HdNode& node, std::uint32_t index) {
    if (!node.isPrivate())
        throw WalletKeysException(QLatin1String(kPublicOnlyKeyText));
    return node.derive(index).privateKey();
}

UnspentCoinType LitecoinWallet::spendableCoinType(UnspentCoinType requested) const {
    return followsMweb() ? requested : UnspentCoinType::nonMweb;
}

// ---- fees -------------------------------------------------------------------------------------

QCoro::Task<qint64> LitecoinWallet::calcFee(qint64 rate, std::optional<QString> memo,
                                            std::vector<PlanOutput> outputs, std::vector<SpendInput> inputs) {
    if (!touchesMweb(inputs, outputs)) {
        std::vector<btc::SpendKind> kinds;
        for (const auto& in : inputs)
            kinds.push_back(in.kind);
        co_return ElectrumSpendingWallet::calcFee(rate, memo, outputs, kinds);
    }
    if (!m_mwebEnabled)
        throw ArgumentException(QLatin1String(kMwebNotEnabledText));

    const qint64 inputTotal = valueOf(inputs);
    // A send of everything is priced as paying every input's value.
    if (outputs.size() == 1 && outputs.front().value == 0)
        outputs.front().value = inputTotal;
    const qint64 outputTotal = valueOf(outputs);
    const qint64 fee0 = inputTotal - outputTotal;
    if (fee0 < 0)
        throw BitcoinTransactionWrongBalanceException();

    btc::BuildRequest request;
    for (const auto& in : inputs) {
        btc::PlannedInput p;
        p.prevTxid = btc::txidFromHex(in.utxo.txHash);
        p.vout = in.utxo.vout;
        p.value = std::uint64_t(in.utxo.value);
        p.kind = in.kind;
        p.publicKey = qvcommon::fromHex(in.utxo.ownerPublicKey);
        p.spentScript = in.utxo.ownerScript;
        request.inputs.push_back(std::move(p));
    }
    for (const auto& out : outputs)
        request.outputs.push_back({out.script, std::uint64_t(out.value), out.isChange, false});
    request.fee = std::uint64_t(fee0);
    request.shuffleInputs = false;
    request.shuffleOutputs = false;
    btc::TransactionBuilder builder(std::move(request));
    const btc::BuiltTransaction draft = builder.build(
        [](const qvcommon::Hash256&, const btc::PlannedInput&, std::uint8_t) { return Bytes{}; });

    CreateRequest dryRun;
    dryRun.set_raw_tx(bytesText(draft.tx.serialize()));
    dryRun.set_scan_secret(secretText(scanSecret()));
    dryRun.set_spend_secret(secretText(spendSecret()));
    dryRun.set_fee_rate_per_kb(std::uint64_t(rate) * 1000);
    dryRun.set_dry_run(true);
    const auto client = m_mweb;
    const CreateResponse answer = co_await client->create(std::move(dryRun));
    const btc::Transaction completed = daemonTransaction(answer.raw_tx(), "dry-run");

    // What the daemon kept of the inputs is the regular part; the rest came from MWEB.
    qint64 kept = 0;
    std::vector<btc::SpendKind> keptKinds;
    for (const auto& in : inputs) {
        const Bytes txid = btc::txidFromHex(in.utxo.txHash);
        const bool inT = std::any_of(completed.inputs.begin(), completed.inputs.end(), [&](const auto& t) {
            return t.prevTxid == txid && t.prevIndex == in.utxo.vout;
        });
        if (inT) {
            kept += in.utxo.value;
            keptKinds.push_back(in.kind);
        }
    }
    const qint64 fromMweb = inputTotal - kept;
    qint64 completedOutputs = 0;
    std::vector<PlanOutput> completedPlan;
    for (const auto& out : completed.outputs) {
        completedOutputs += qint64(out.value);
        PlanOutput p;
        p.script = out.script;
        p.value = qint64(out.value);
        completedPlan.push_back(std::move(p));
    }
    const qint64 f = outputTotal - fromMweb;
    qint64 fee = fee0 + completedOutputs - std::max<qint64>(f, 0);
    if (f > 0 && fee0 == 0)
        fee += rate * 41 + ElectrumSpendingWallet::calcFee(rate, std::nullopt, completedPlan, keptKinds);
    co_return fee;
}

QCoro::Task<void> LitecoinWallet::repricePlan(EstimatedTxResult& plan, qint64 feeRate) {
    if (!touchesMweb(plan.utxos, plan.outputs))
        co_return;
    const qint64 inputTotal = valueOf(plan.utxos);
    const auto change = std::find_if(plan.outputs.begin(), plan.outputs.end(),
                                     [](const PlanOutput& o) { return o.isChange; });
    if (plan.isSendAll && plan.outputs.size() == 1 && change == plan.outputs.end()) {
        std::vector<PlanOutput> priced = plan.outputs;
        priced.front().value = 0;
        const qint64 fee = co_await calcFee(feeRate, plan.memo, std::move(priced), plan.utxos);
        const qint64 amount = inputTotal - fee;
        if (fee < 0 || amount <= 0)
            throw BitcoinTransactionWrongBalanceException(BigInt(inputTotal + std::max<qint64>(fee, 0)));
        plan.outputs.front().value = amount;
        plan.amount = Money(amount, currency());
        plan.fee = Money(fee, currency());
        co_return;
    }
    qint64 fee = co_await calcFee(feeRate, plan.memo, plan.outputs, plan.utxos);
    qint64 recipients = 0;
    for (const auto& out : plan.outputs)
        if (!out.isChange)
            recipients += out.value;
    const qint64 left = inputTotal - recipients - fee;
    if (fee < 0 || left < 0)
        throw BitcoinTransactionWrongBalanceException();
    if (change != plan.outputs.end() && !isBelowDust(left, change->script)) {
        change->value = left;
    } else {
        // No change worth an output: what is left goes to the fee, as the estimate does.
        if (change != plan.outputs.end())
            plan.outputs.erase(change);
        plan.hasChange = false;
        fee = inputTotal - recipients;
    }
    plan.fee = Money(fee, currency());
}

// ---- sending ----------------------------------------------------------------------------------

QCoro::Task<std::shared_ptr<PendingTransaction>>
LitecoinWallet::createTransaction(std::shared_ptr<const TransactionCredentials> credentials) {
    const auto* request = dynamic_cast<const BitcoinTransactionCredentials*>(credentials.get());
    if (!request)
        throw ArgumentException(QStringLiteral("Not a Litecoin transaction request"));
    std::shared_ptr<PendingTransaction> made;
    bool commitFailed = false;
    try {
        made = co_await createLitecoinTransaction(*request);
    } catch (const std::exception& e) {
        if (!what(e).contains(QLatin1String("commit failed")))
            throw;
        commitFailed = true;
    }
    if (commitFailed)
        throw TransactionSendingException(QLatin1String(kCommitFailedText));
    co_return made;
}

QCoro::Task<std::shared_ptr<PendingTransaction>>
LitecoinWallet::createLitecoinTransaction(BitcoinTransactionCredentials request) {
    bool paysMweb = false;
    for (const OutputInfo& output : request.outputs)
        paysMweb = paysMweb || isMwebRecipient(output.address) ||
                   (output.extractedAddress && isMwebRecipient(*output.extractedAddress));
    if (paysMweb && !m_mwebEnabled)
        throw ArgumentException(QLatin1String(kMwebNotEnabledText));
    // MWEB sends need a daemon that serves MWEB: without one the wallet keeps to its regular coins. A
    // daemon not asked yet is asked first, so that one which cannot serve MWEB is known as such.
    if (paysMweb && !m_mweb->unavailableReason()) {
        const auto client = m_mweb;
        co_await client->status();
    }
    if (paysMweb && !followsMweb())
        throw TransactionGenerationException(QLatin1String(kMwebUnavailableText));
    const bool mweb = followsMweb();
    if (!mweb)
        request.coinTypeToSpendFrom = UnspentCoinType::nonMweb;
    const std::vector<OutputInfo> outputs = request.outputs;

    auto created = createBitcoinTransaction(std::move(request));
    std::shared_ptr<PendingBitcoinTransaction> pending = co_await created;
    pending->setIsMweb(mweb);

    bool hasMwebOutput = false, hasRegularOutput = false, hasMwebInput = false;
    if (mweb) {
        co_await m_addresses->ensureMwebAddressUpToIndexExists(LitecoinWalletAddresses::mwebAddressesToSync);
        for (const OutputInfo& output : outputs) {
            (isMwebRecipient(output.address) ? hasMwebOutput : hasRegularOutput) = true;
            if (output.extractedAddress && !output.extractedAddress->isEmpty())
                (isMwebRecipient(*output.extractedAddress) ? hasMwebOutput : hasRegularOutput) = true;
        }
    }
    // A peg-out's coins are final only after six blocks, whether MWEB is on or not: the nodes refuse
    // an earlier spend.
    for (const auto& input : pending->tx().inputs) {
        const QString hash = QString::fromStdString(btc::txidToHex(input.prevTxid));
        const auto& coins = unspentCoins();
        const auto coin = std::find_if(coins.begin(), coins.end(), [&](const auto& c) {
            return c->hash() == hash && c->vout() == int(input.prevIndex);
        });
        if (coin == coins.end())
            throw ArgumentException(QStringLiteral("The input %1:%2 is not one of the wallet's coins")
                                        .arg(hash)
                                        .arg(input.prevIndex));
        if (isMwebCoin(**coin)) {
            hasMwebInput = true;
            continue;
        }
        if ((*coin)->isHogEx.value_or(false) && (*coin)->confirmations.value_or(0) < 6)
            throw TransactionGenerationException(QLatin1String(kPegOutImmatureText));
    }
    const bool isPegIn = !hasMwebInput && hasMwebOutput;
    const bool isPegOut = hasMwebInput && hasRegularOutput;
    const bool regular = !hasMwebInput && !hasMwebOutput;

    const UnspentCoinType changeCoins = hasMwebInput ? UnspentCoinType::any : UnspentCoinType::nonMweb;
    // Awaited on its own line: g++ 12 can lose a coroutine's temporaries awaited inside a condition.
    const auto changeRecord = co_await m_addresses->getChangeAddress(nullptr, false, changeCoins);
    if (changeRecord)
        pending->changeAddressOverride = changeRecord->address;

    if (regular) {
        pending->setIsMweb(false);
        if (pending->isViewOnly() && !isHardwareWallet()) {
            auto psbt = co_await psbtOfPending(*pending, outputs, qvcommon::Bytes(4, 0));
            pending->unsignedPsbt = qvcommon::asPsbtV0(psbt);
        }
        co_return pending;
    }
    if (pending->isViewOnly()) {
        pending->unsignedPsbt = co_await buildPsbt(*pending, true);
        co_return pending;
    }
    co_await completeWithMweb(*pending, isPegIn, isPegOut);
    co_return pending;
}

QCoro::Task<void> LitecoinWallet::completeWithMweb(PendingBitcoinTransaction& pending, bool isPegIn,
                                                   bool isPegOut) {
    bool wholeRate = false;
    const qint64 rate = pending.feeRate().toLongLong(&wholeRate, 10);
    if (!wholeRate || rate < 0)
        throw ArgumentException(
            QStringLiteral("The fee rate \"%1\" is not a whole number").arg(pending.feeRate()));
    const Bytes raw = pending.hexOverride.isEmpty() ? pending.tx().serialize()
                                                    : qvcommon::fromHex(pending.hexOverride.toStdString());
    CreateRequest create;
    create.set_raw_tx(bytesText(raw));
    create.set_scan_secret(secretText(scanSecret()));
    create.set_spend_secret(secretText(spendSecret()));
    create.set_fee_rate_per_kb(std::uint64_t(rate) * 1000);
    const auto client = m_mweb;
    const CreateResponse answer = co_await client->create(std::move(create));
    btc::Transaction completed = daemonTransaction(answer.raw_tx(), "Create");
    const QStringList outputIds = daemonOutputIds(answer.output_id(), "Create");

    // Only the regular inputs this wallet chose are signed again: a daemon that added another of the
    // wallet's coins would otherwise have it spent unasked.
    const auto& chosen = pending.tx().inputs;
    const btc::SignatureHasher hasher(completed);
    std::vector<std::vector<Bytes>> witnesses;
    for (std::size_t i = 0; i < completed.inputs.size(); ++i) {
        const auto& input = completed.inputs[i];
        const QString hash = QString::fromStdString(btc::txidToHex(input.prevTxid));
        const auto& coins = unspentCoins();
        const auto coin = std::find_if(coins.begin(), coins.end(), [&](const auto& c) {
            return c->hash() == hash && c->vout() == int(input.prevIndex);
        });
        const bool wasChosen = std::any_of(chosen.begin(), chosen.end(), [&](const btc::TxInput& c) {
            return c.prevTxid == input.prevTxid && c.prevIndex == input.prevIndex;
        });
        if (coin == coins.end() || !wasChosen || isMwebCoin(**coin) || !(*coin)->addressRecord)
            throw TransactionGenerationException(
                QStringLiteral("The MWEB daemon's transaction spends %1:%2, which is not a regular coin "
                               "this send chose")
                    .arg(hash)
                    .arg(input.prevIndex));
        const auto& record = *(*coin)->addressRecord;
        const qvcommon::SecureBytes key =
            generateECPrivate(accountHD().derive(record.isHidden ? 1 : 0), std::uint32_t(record.index));
        const Bytes publicKey = qvcommon::secp256k1::publicKeyFromPrivate(key);
        const qvcommon::Hash256 digest = hasher.witnessV0(i, btc::p2pkhScriptOfKey(publicKey),
                                                          std::uint64_t((*coin)->value()), btc::kSighashAll);
        Bytes signature = qvcommon::secp256k1::signDer(key, digest);
        signature.push_back(std::uint8_t(btc::kSighashAll));
        witnesses.push_back({std::move(signature), publicKey});
    }
    for (std::size_t i = 0; i < completed.inputs.size(); ++i)
        completed.inputs[i].witness = std::move(witnesses[i]);

    pending.hexOverride = QString::fromStdString(qvcommon::toHex(completed.serialize()));
    pending.outputAddresses = outputIds;
    addTransactionListener(pending, {}, isPegIn, isPegOut);
    broadcastThroughMweb(pending);
}

// ---- PSBTs ------------------------------------------------------------------------------------

QCoro::Task<Bytes> LitecoinWallet::buildPsbt(const PendingBitcoinTransaction& pending, bool isMweb) {
    PsbtCreateRequest create;
    btc::Transaction regular;
    regular.version = pending.tx().version;
    regular.locktime = pending.tx().locktime;
    std::vector<std::pair<QString, std::uint32_t>> mwebInputs;
    for (const auto& input : pending.tx().inputs) {
        const QString hash = QString::fromStdString(btc::txidToHex(input.prevTxid));
        const auto& coins = unspentCoins();
        const auto coin = std::find_if(coins.begin(), coins.end(), [&](const auto& c) {
            return c->hash() == hash && c->vout() == int(input.prevIndex);
        });
        if (coin == coins.end())
            throw ArgumentException(QStringLiteral("The input %1:%2 is not one of the wallet's coins")
                                        .arg(hash)
                                        .arg(input.prevIndex));
        if (isMwebCoin(**coin)) {
            mwebInputs.emplace_back(hash, input.prevIndex);
            continue;
        }
        regular.inputs.push_back({input.prevTxid, input.prevIndex, {}, input.sequence, {}});
        TxOut* spent = create.add_witness_utxo();
        spent->set_value((*coin)->value());
        const QString owner = (*coin)->addressRecord ? (*coin)->addressRecord->address : (*coin)->address();
        spent->set_pk_script(bytesText(btc::outputScriptOfAddress(owner.toStdString(), network())));
    }
    if (!regular.inputs.empty()) {
        if (!isMweb)
            regular.outputs = pending.tx().outputs;
        create.set_raw_tx(bytesText(regular.serialize()));
    }
    const auto client = m_mweb;
    PsbtResponse psbt = co_await client->psbtCreate(std::move(create));
    for (const auto& [outputId, addressIndex] : mwebInputs) {
        PsbtAddInputRequest add;
        add.set_psbt_b64(psbt.psbt_b64());
        add.set_scan_secret(secretText(scanSecret()));
        add.set_output_id(outputId.toStdString());
        add.set_address_index(addressIndex);
        psbt = co_await client->psbtAddInput(std::move(add));
    }
    if (isMweb) {
        const qint64 rate = pending.feeRate().toLongLong();
        for (const auto& out : pending.tx().outputs) {
            const std::string address =
                btc::isMwebScript(out.script)
                    ? btc::mwebAddressOfScript(out.script)
                    : addressFromOutputScript(QByteArray(reinterpret_cast<const char*>(out.script.data()),
                                                         qsizetype(out.script.size())),
                                              network())
                          .toStdString();
            PsbtAddRecipientRequest add;
            add.set_psbt_b64(psbt.psbt_b64());
            add.mutable_recipient()->set_address(address);
            add.mutable_recipient()->set_value(qint64(out.value));
            add.set_fee_rate_per_kb(std::uint64_t(std::max<qint64>(rate, 0)) * 1000);
            psbt = co_await client->psbtAddRecipient(std::move(add));
        }
    }
    const QByteArray decoded = QByteArray::fromBase64(QByteArray::fromStdString(psbt.psbt_b64()),
                                                      QByteArray::AbortOnBase64DecodingErrors);
    if (decoded.isEmpty())
        throw TransactionGenerationException(QStringLiteral("The MWEB daemon gave no PSBT"));
    co_return Bytes(decoded.begin(), decoded.end());
}

QCoro::Task<void> LitecoinWallet::commitPsbtUR(QStringList parts) {
    if (parts.isEmpty())
        throw btc::ScanValueException("No QR code got scanned");
    std::vector<std::string> texts;
    bool anyPsbt = false;
    for (const QString& part : parts) {
        texts.push_back(part.trimmed().toStdString());
        anyPsbt = anyPsbt || texts.back().starts_with("ur:psbt/");
    }
    if (!anyPsbt)
        co_return;
    const Bytes psbt = btc::readPsbtUr(texts);
    const std::string base64 = QByteArray(reinterpret_cast<const char*>(psbt.data()), qsizetype(psbt.size()))
                                   .toBase64()
                                   .toStdString();

    const auto client = m_mweb;
    PsbtGetRecipientsRequest ask;
    ask.set_psbt_b64(base64);
    const PsbtGetRecipientsResponse recipients = co_await client->psbtGetRecipients(std::move(ask));
    bool hasMwebOutput = false, hasRegularOutput = false, hasMwebInput = false;
    for (const auto& r : recipients.recipient())
        (QString::fromStdString(r.address()).contains(QLatin1String("mweb")) ? hasMwebOutput
                                                                             : hasRegularOutput) = true;
    QStringList inputAddresses;
    for (const auto& address : recipients.input_address()) {
        inputAddresses.append(QString::fromStdString(address));
        try {
            (void)btc::decodeAddress(address, network());
        } catch (const std::exception&) {
            hasMwebInput = true;
        }
    }
    const bool isPegIn = !hasMwebInput && hasMwebOutput;
    const bool isPegOut = hasMwebInput && hasRegularOutput;
    const bool regular = !hasMwebInput && !hasMwebOutput;

    PsbtExtractRequest extract;
    extract.set_psbt_b64(base64);
    const CreateResponse extracted = co_await client->psbtExtract(std::move(extract));
    btc::Transaction tx = daemonTransaction(extracted.raw_tx(), "PsbtExtract");
    const QStringList outputIds = daemonOutputIds(extracted.output_id(), "PsbtExtract");

    PendingBitcoinTransaction::Details details;
    details.isMweb = !regular;
    auto pending = std::make_shared<PendingBitcoinTransaction>(
        std::move(tx), std::vector<bool>{}, type(), 0, Money::zero(currency()), &electrumClient(),
        Money(recipients.fee(), currency()), QString(), recipients.recipient_size() >= 2, false, network(),
        std::move(details));
    pending->outputAddresses = outputIds;
    addTransactionListener(*pending, inputAddresses, isPegIn, isPegOut);
    if (!regular)
        broadcastThroughMweb(*pending);
    // Recorded before the server or the daemon has it, as a send made here.
    storeBeforeBroadcast(*pending);
    bool commitFailed = false;
    try {
        co_await pending->commit();
    } catch (const std::exception& e) {
        if (!what(e).contains(QLatin1String("commit failed")))
            throw;
        commitFailed = true;
    }
    if (commitFailed)
        throw TransactionSendingException(QLatin1String(kCommitFailedText));
}

} // namespace qv
