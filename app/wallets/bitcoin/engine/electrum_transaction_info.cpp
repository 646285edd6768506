#include "wallets/bitcoin/engine/electrum_transaction_info.h"

#include "core/crypto_currency.h"
#include "core/qova_exception.h"
#include "wallets/bitcoin/addresses/address_encodings.h"
#include "wallets/bitcoin/addresses/json_text.h"

#include <QJsonDocument>
#include <QJsonValue>
#include <QStringDecoder>
#include <QTimeZone>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <string_view>

namespace qv {

namespace {

QByteArray toQBytes(qvcommon::ByteView b) {
    return QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(b.size()));
}

// A version-8 witness program of 32 bytes in the first output, spending output 0: the shape of
// Litecoin's extension-block integration transactions.
bool hasHogExShape(const btc::Transaction& tx) {
    if (tx.inputs.empty() || tx.inputs.front().prevIndex != 0 || tx.outputs.empty())
        return false;
    const auto& script = tx.outputs.front().script;
    return script.size() == 34 && script[0] == 0x58 && script[1] == 0x20;
}

CryptoCurrency::Ptr currencyOf(WalletType type, const QVariantMap& additionalInfo) {
    if (additionalInfo.value(QStringLiteral("isLightning")).toBool())
        return CryptoCurrency::deserialize(currency_raw::btcln);
    return walletTypeToCryptoCurrency(type);
}

[[noreturn]] void badKind(const QString& key) {
    throw FormatException(QStringLiteral("Invalid transaction record: ") + key);
}

const QJsonValue& required(const QJsonObject& json, const QString& key, QJsonValue& slot) {
    slot = json.value(key);
    if (slot.isUndefined() || slot.isNull())
        badKind(key);
    return slot;
}

qint64 integerOf(const QJsonValue& v, const QString& key) {
    if (!v.isDouble())
        badKind(key);
    const double d = v.toDouble();
    if (d != double(qint64(d)))
        badKind(key);
    return qint64(d);
}

std::optional<qint64> optionalInteger(const QJsonObject& json, const QString& key) {
    const QJsonValue v = json.value(key);
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    return integerOf(v, key);
}

bool boolOf(const QJsonObject& json, const QString& key, std::optional<bool> fallback) {
    const QJsonValue v = json.value(key);
    if ((v.isUndefined() || v.isNull()) && fallback)
        return *fallback;
    if (!v.isBool())
        badKind(key);
    return v.toBool();
}

QStringList textList(const QJsonObject& json, const QString& key) {
    const QJsonValue v = json.value(key);
    if (v.isUndefined() || v.isNull())
        return {};
    if (!v.isArray())
        badKind(key);
    QStringList out;
    for (const QJsonValue& e : v.toArray())
        out.append(e.isString() ? e.toString() : e.toVariant().toString());
    return out;
}

QJsonValue optionalText(const std::optional<QString>& s) {
    return s ? QJsonValue(*s) : QJsonValue(QJsonValue::Null);
}

QJsonValue optionalList(const std::optional<QStringList>& l) {
    return l ? QJsonValue(QJsonArray::fromStringList(*l)) : QJsonValue(QJsonValue::Null);
}

qint64 baseUnits(const Money& m) {
    return m.amount().convert_to<qint64>();
}

// A member name of the record: plain ASCII, needing no escape.
void appendName(std::string& out, std::string_view name) {
    out += '"';
    out += name;
    out += "\":";
}

void appendInteger(std::string& out, std::optional<qint64> value) {
    if (value)
        OrderedJsonObject::appendInteger(out, *value);
    else
        out += "null";
}

void appendBool(std::string& out, bool value) {
    out += value ? "true" : "false";
}

void appendTexts(std::string& out, const std::optional<QStringList>& texts) {
    if (!texts) {
        out += "null";
        return;
    }
    out += '[';
    for (qsizetype i = 0; i < texts->size(); ++i) {
        if (i > 0)
            out += ',';
        OrderedJsonObject::appendString(out, texts->at(i));
    }
    out += ']';
}

bool isAscii(const QString& text) {
    return std::ranges::all_of(text, [](QChar c) { return c.unicode() < 0x80; });
}

// Flags under ASCII names, the only kind the engine stores, are written here; anything else goes
// through the document writer, whose text this must match.
void appendInfo(std::string& out, const QVariantMap& info) {
    const bool plain = std::ranges::all_of(info.keyValueBegin(), info.keyValueEnd(), [](const auto& entry) {
        return isAscii(entry.first) && entry.second.typeId() == QMetaType::Bool;
    });
    if (!plain) {
        OrderedJsonObject::appendValue(out, QJsonObject::fromVariantMap(info));
        return;
    }
    out += '{';
    bool first = true;
    for (auto it = info.constBegin(); it != info.constEnd(); ++it) {
        if (!first)
            out += ',';
        first = false;
        OrderedJsonObject::appendString(out, it.key());
        out += ':';
        appendBool(out, it.value().toBool());
    }
    out += '}';
}

} // namespace

std::optional<QString> opReturnOutputText(qvcommon::ByteView script) {
    if (!btc::containsOpReturn(script))
        return std::nullopt;
    QString text = QStringLiteral("OP_RETURN:");
    if (const auto payload = btc::opReturnPayload(script)) {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString decoded = decoder.decode(toQBytes(*payload));
        if (!decoder.hasError())
            text += decoded;
    }
    return text;
}

ElectrumTransactionInfo::ElectrumTransactionInfo(WalletType type, QString id, Money amount,
                                                 std::optional<Money> fee, TransactionDirection direction,
                                                 bool isPending, QDateTime date, int confirmations,
                                                 const Options& options)
    : accountIndex(options.accountIndex), unspents(options.unspents),
      isReceivedSilentPayment(options.isReceivedSilentPayment), isHogEx(options.isHogEx), m_type(type) {
    setId(std::move(id));
    setAmount(std::move(amount));
    setFee(std::move(fee));
    setDirection(direction);
    setIsPending(isPending);
    setDate(std::move(date));
    setConfirmations(confirmations);
    setHeight(options.height);
    setTo(options.to);
    setIsReplaced(options.isReplaced);
    setInputAddresses(options.inputAddresses);
    setOutputAddresses(options.outputAddresses);
    additionalInfo() = options.additionalInfo;
}

bool ElectrumTransactionInfo::isHogExBundle(const ElectrumTransactionBundle& bundle) {
    // A pointer, not a copy: the spent transaction may be large.
    const btc::Transaction* first = bundle.inputTransactions.empty() || !bundle.inputTransactions.front()
                                        ? nullptr
                                        : &*bundle.inputTransactions.front();
    return first && hasHogExShape(bundle.transaction) && hasHogExShape(*first);
}

int ElectrumTransactionInfo::confirmationsOf(const ElectrumTransactionBundle& bundle) {
    // A count below zero is a server's mistake, never "more pending than pending".
    return std::max(0, bundle.confirmations);
}

ElectrumBundleAddresses ElectrumBundleAddresses::of(const ElectrumTransactionBundle& bundle,
                                                    const btc::Network& network) {
    const btc::Transaction& tx = bundle.transaction;
    ElectrumBundleAddresses out;
    out.spent.resize(tx.inputs.size());
    for (std::size_t i = 0; i < tx.inputs.size() && i < bundle.inputTransactions.size(); ++i) {
        const SharedTransaction& prev = bundle.inputTransactions[i];
        const std::uint32_t vout = tx.inputs[i].prevIndex;
        if (prev && vout < prev->outputs.size())
            out.spent[i] = addressFromOutputScript(toQBytes(prev->outputs[vout].script), network);
    }
    out.outputs.reserve(tx.outputs.size());
    for (const btc::TxOutput& output : tx.outputs)
        out.outputs.push_back(addressFromOutputScript(toQBytes(output.script), network));
    return out;
}

ElectrumTransactionInfo
ElectrumTransactionInfo::fromElectrumBundle(const ElectrumTransactionBundle& bundle, WalletType type,
                                            const btc::Network& network, const AddressTextSet& ownAddresses,
                                            std::optional<int> height, std::optional<QString> id) {
    return fromElectrumBundle(bundle, ElectrumBundleAddresses::of(bundle, network), type, ownAddresses, height,
                              std::move(id));
}

ElectrumTransactionInfo
ElectrumTransactionInfo::fromElectrumBundle(const ElectrumTransactionBundle& bundle,
                                            const ElectrumBundleAddresses& addresses, WalletType type,
                                            const AddressTextSet& ownAddresses, std::optional<int> height,
                                            std::optional<QString> id) {
    const btc::Transaction& tx = bundle.transaction;
    if (addresses.spent.size() != tx.inputs.size() || addresses.outputs.size() != tx.outputs.size())
        throw std::invalid_argument("the addresses are not of this transaction");
    const QDateTime date =
        bundle.time ? QDateTime::fromSecsSinceEpoch(*bundle.time, Qt::UTC) : QDateTime::currentDateTimeUtc();

    TransactionDirection direction = TransactionDirection::incoming;
    // Exact sums: a hostile server may send output values whose 64-bit sum wraps.
    BigInt inputSum = 0;
    BigInt ownInputSum = 0;
    bool foreignInput = false;
    bool missing = false;
    QStringList inputAddresses;
    for (std::size_t i = 0; i < tx.inputs.size(); ++i) {
        const SharedTransaction* prev =
            i < bundle.inputTransactions.size() ? &bundle.inputTransactions[i] : nullptr;
        const std::uint32_t vout = tx.inputs[i].prevIndex;
        if (!prev || !prev->has_value() || vout >= (*prev)->outputs.size()) {
            missing = true;
            continue;
        }
        const btc::TxOutput& spent = (*prev)->outputs[vout];
        inputSum += spent.value;
        const QString address = addresses.spent[i].value_or(QString());
        if (ownAddresses.contains(address)) {
            inputAddresses.append(address);
            ownInputSum += spent.value;
            direction = TransactionDirection::outgoing;
        } else {
            foreignInput = true;
        }
    }

    BigInt amount = 0;
    BigInt outputSum = 0;
    BigInt ownOutputSum = 0;
    std::size_t ownOutputs = 0;
    QStringList outputAddresses;
    for (std::size_t o = 0; o < tx.outputs.size(); ++o) {
        const btc::TxOutput& out = tx.outputs[o];
        const QString& address = addresses.outputs[o];
        const bool own = ownAddresses.contains(address);
        if (!address.isEmpty())
            outputAddresses.append(address);
        if (const auto text = opReturnOutputText(out.script))
            outputAddresses.append(*text);
        if (own) {
            ++ownOutputs;
            ownOutputSum += out.value;
        }
        if ((direction == TransactionDirection::incoming) == own)
            amount += out.value;
        outputSum += out.value;
    }
    const bool mixedInputs = !missing && foreignInput && direction == TransactionDirection::outgoing;
    if (mixedInputs) {
        // Both sides of a payjoin spend a coin: the other side's coin and its return are not this
        // wallet's money, so the record shows what the wallet gained, or lost beside the fee.
        const BigInt gained = ownOutputSum - ownInputSum;
        const BigInt fee = inputSum - outputSum;
        if (gained > 0) {
            amount = gained;
            direction = TransactionDirection::incoming;
        } else {
            const BigInt lost = -gained - fee;
            amount = lost > 0 ? lost : BigInt(0);
        }
    } else if (ownOutputs == tx.outputs.size()) {
        // Coins moved only between the wallet's own addresses show as received in full.
        amount = outputSum;
        direction = TransactionDirection::incoming;
    }

    const CryptoCurrency::Ptr currency = walletTypeToCryptoCurrency(type);
    std::optional<Money> fee;
    if (!missing)
        fee = Money(inputSum - outputSum, currency);

    Options options;
    options.height = height;
    options.inputAddresses = inputAddresses;
    options.outputAddresses = outputAddresses;
    options.isHogEx = isHogExBundle(bundle);
    options.additionalInfo = {{QStringLiteral("hasMissingInputTx"), missing}};
    const int confirmations = confirmationsOf(bundle);
    QString recordId = id ? std::move(*id) : QString::fromStdString(tx.txidHex());
    return ElectrumTransactionInfo(type, std::move(recordId), Money(amount, currency), std::move(fee),
                                   direction, confirmations == 0, date, confirmations, options);
}

ElectrumTransactionInfo ElectrumTransactionInfo::fromJson(const QJsonObject& json, WalletType type) {
    QJsonValue slot;
    Options options;
    options.inputAddresses = textList(json, QStringLiteral("inputAddresses"));
    options.outputAddresses = textList(json, QStringLiteral("outputAddresses"));
    const QJsonValue unspents = json.value(QStringLiteral("unspents"));
    if (unspents.isArray())
        options.unspents = unspents.toArray();
    else if (!unspents.isUndefined() && !unspents.isNull())
        badKind(QStringLiteral("unspents"));
    const QJsonValue info = json.value(QStringLiteral("additionalInfo"));
    if (info.isObject())
        options.additionalInfo = info.toObject().toVariantMap();
    else if (!info.isUndefined() && !info.isNull())
        badKind(QStringLiteral("additionalInfo"));
    const CryptoCurrency::Ptr currency = currencyOf(type, options.additionalInfo);

    const QJsonValue& id = required(json, QStringLiteral("id"), slot);
    if (!id.isString())
        badKind(QStringLiteral("id"));
    const QString idText = id.toString();
    if (const auto h = optionalInteger(json, QStringLiteral("height")))
        options.height = int(*h);
    const qint64 amount = integerOf(required(json, QStringLiteral("amount"), slot), QStringLiteral("amount"));
    std::optional<Money> fee;
    if (const auto f = optionalInteger(json, QStringLiteral("fee")))
        fee = Money(BigInt(*f), currency);
    const TransactionDirection direction = parseTransactionDirectionFromInt(
        int(integerOf(required(json, QStringLiteral("direction"), slot), QStringLiteral("direction"))));
    const qint64 dateMs = integerOf(required(json, QStringLiteral("date"), slot), QStringLiteral("date"));
    const bool isPending = boolOf(json, QStringLiteral("isPending"), std::nullopt);
    options.isReplaced = boolOf(json, QStringLiteral("isReplaced"), false);
    const int confirmations = int(
        integerOf(required(json, QStringLiteral("confirmations"), slot), QStringLiteral("confirmations")));
    if (const auto a = optionalInteger(json, QStringLiteral("accountIndex")))
        options.accountIndex = int(*a);
    const QJsonValue to = json.value(QStringLiteral("to"));
    if (to.isString())
        options.to = to.toString();
    else if (!to.isUndefined() && !to.isNull())
        badKind(QStringLiteral("to"));
    options.isReceivedSilentPayment = boolOf(json, QStringLiteral("isReceivedSilentPayment"), false);

    return ElectrumTransactionInfo(type, idText, Money(BigInt(amount), currency), std::move(fee), direction,
                                   isPending, QDateTime::fromMSecsSinceEpoch(dateMs, Qt::UTC), confirmations,
                                   options);
}

QJsonObject ElectrumTransactionInfo::toJson() const {
    QJsonObject json;
    json.insert(QStringLiteral("id"), id());
    json.insert(QStringLiteral("height"), height() ? QJsonValue(*height()) : QJsonValue(QJsonValue::Null));
    json.insert(QStringLiteral("amount"), baseUnits(amount()));
    json.insert(QStringLiteral("direction"), int(direction()));
    json.insert(QStringLiteral("date"), date().toMSecsSinceEpoch());
    json.insert(QStringLiteral("isPending"), isPending());
    json.insert(QStringLiteral("isReplaced"), isReplaced().value_or(false));
    json.insert(QStringLiteral("confirmations"), confirmations());
    json.insert(QStringLiteral("accountIndex"),
                accountIndex ? QJsonValue(*accountIndex) : QJsonValue(QJsonValue::Null));
    json.insert(QStringLiteral("fee"), fee() ? QJsonValue(baseUnits(*fee())) : QJsonValue(QJsonValue::Null));
    json.insert(QStringLiteral("to"), optionalText(to()));
    json.insert(QStringLiteral("unspents"), unspents);
    json.insert(QStringLiteral("inputAddresses"), optionalList(inputAddresses()));
    json.insert(QStringLiteral("outputAddresses"), optionalList(outputAddresses()));
    json.insert(QStringLiteral("isReceivedSilentPayment"), isReceivedSilentPayment);
    json.insert(QStringLiteral("additionalInfo"), QJsonObject::fromVariantMap(additionalInfo()));
    return json;
}

void ElectrumTransactionInfo::appendJsonText(std::string& out) const {
    // The members in the order a JSON object keeps them, sorted by name: the text of toJson().
    out += '{';
    appendName(out, "accountIndex");
    appendInteger(out, accountIndex);
    out += ',';
    appendName(out, "additionalInfo");
    appendInfo(out, additionalInfo());
    out += ',';
    appendName(out, "amount");
    appendInteger(out, baseUnits(amount()));
    out += ',';
    appendName(out, "confirmations");
    appendInteger(out, confirmations());
    out += ',';
    appendName(out, "date");
    appendInteger(out, date().toMSecsSinceEpoch());
    out += ',';
    appendName(out, "direction");
    appendInteger(out, int(direction()));
    out += ',';
    appendName(out, "fee");
    appendInteger(out, fee() ? std::optional<qint64>(baseUnits(*fee())) : std::nullopt);
    out += ',';
    appendName(out, "height");
    appendInteger(out, height());
    out += ',';
    appendName(out, "id");
    OrderedJsonObject::appendString(out, id());
    out += ',';
    appendName(out, "inputAddresses");
    appendTexts(out, inputAddresses());
    out += ',';
    appendName(out, "isPending");
    appendBool(out, isPending());
    out += ',';
    appendName(out, "isReceivedSilentPayment");
    appendBool(out, isReceivedSilentPayment);
    out += ',';
    appendName(out, "isReplaced");
    appendBool(out, isReplaced().value_or(false));
    out += ',';
    appendName(out, "outputAddresses");
    appendTexts(out, outputAddresses());
    out += ',';
    appendName(out, "to");
    if (to())
        OrderedJsonObject::appendString(out, *to());
    else
        out += "null";
    out += ',';
    appendName(out, "unspents");
    OrderedJsonObject::appendValue(out, unspents);
    out += '}';
}

QString ElectrumTransactionInfo::toString() const {
    const auto opt = [](const auto& v) { return v ? QVariant(*v).toString() : QStringLiteral("null"); };
    const auto list = [](const std::optional<QStringList>& l) {
        return l ? QStringLiteral("[") + l->join(QStringLiteral(", ")) + QStringLiteral("]")
                 : QStringLiteral("null");
    };
    QStringList parts;
    parts << QStringLiteral("height: ") + opt(height()) << QStringLiteral("amount: ") + amount().toString()
          << QStringLiteral("fee: ") + (fee() ? fee()->toString() : QStringLiteral("null"))
          << QStringLiteral("direction: ") + QString::number(int(direction()))
          << QStringLiteral("date: ") + date().toString(Qt::ISODateWithMs)
          << QStringLiteral("isPending: ") + QVariant(isPending()).toString()
          << QStringLiteral("isReplaced: ") + QVariant(isReplaced().value_or(false)).toString()
          << QStringLiteral("confirmations: ") + QString::number(confirmations())
          << QStringLiteral("accountIndex: ") + opt(accountIndex) << QStringLiteral("to: ") + opt(to())
          << QStringLiteral("unspent: ") + QString::number(unspents.size()) + QStringLiteral(" outputs")
          << QStringLiteral("inputAddresses: ") + list(inputAddresses())
          << QStringLiteral("outputAddresses: ") + list(outputAddresses())
          << QStringLiteral("additionalInfo: ") +
                 QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(additionalInfo()))
                                       .toJson(QJsonDocument::Compact));
    return QStringLiteral("ElectrumTransactionInfo(id: ") + id() + QStringLiteral(", ") +
           parts.join(QStringLiteral(", ")) + QStringLiteral(")");
}

} // namespace qv
