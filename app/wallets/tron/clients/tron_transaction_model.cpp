#include "wallets/tron/clients/tron_transaction_model.h"

#include "wallets/tron/chain/tron_address.h"

#include "qvcommon/encoding.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

namespace qv::tronwallet {

namespace {

constexpr qsizetype kMaxPageBytes = 16 * 1024 * 1024;

QString key(const char* text) {
    return QString::fromLatin1(text);
}

struct Bad {
    QString why;
};

std::optional<QString> textAt(const QJsonObject& object, const char* name) {
    const QJsonValue v = object.value(key(name));
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    if (!v.isString())
        throw Bad{QStringLiteral("\"%1\" is no text").arg(key(name))};
    return v.toString();
}

QJsonObject objectAt(const QJsonObject& object, const char* name) {
    const QJsonValue v = object.value(key(name));
    if (v.isUndefined() || v.isNull())
        return {};
    if (!v.isObject())
        throw Bad{QStringLiteral("\"%1\" is no object").arg(key(name))};
    return v.toObject();
}

// The first object of a list, or none.
std::optional<QJsonObject> firstAt(const QJsonObject& object, const char* name, bool& present) {
    const QJsonValue v = object.value(key(name));
    present = !(v.isUndefined() || v.isNull());
    if (!present)
        return std::nullopt;
    if (!v.isArray())
        throw Bad{QStringLiteral("\"%1\" is no list").arg(key(name))};
    const QJsonArray list = v.toArray();
    if (list.isEmpty())
        return std::nullopt;
    if (!list.first().isObject())
        throw Bad{QStringLiteral("\"%1\" holds no object").arg(key(name))};
    return list.first().toObject();
}

bool isDigits(const QString& text) {
    return !text.isEmpty() && text.size() <= 78 &&
           std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// A whole number given as a JSON number (exact below 2^53 or held as an integer) or as decimal text.
std::optional<BigInt> numberAt(const QJsonObject& object, const char* name) {
    const QJsonValue v = object.value(key(name));
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    if (v.isString()) {
        if (!isDigits(v.toString()))
            throw Bad{QStringLiteral("\"%1\" is no amount").arg(key(name))};
        return bigIntFromDecimalDigits(v.toString());
    }
    if (!v.isDouble())
        throw Bad{QStringLiteral("\"%1\" is no amount").arg(key(name))};
    const qint64 n = v.toInteger(-1);
    if (n < 0 || static_cast<double>(n) != v.toDouble())
        throw Bad{QStringLiteral("\"%1\" is no amount").arg(key(name))};
    return BigInt(n);
}

qint64 millisAt(const QJsonObject& object, const char* name) {
    const auto n = numberAt(object, name);
    if (!n)
        return 0;
    if (*n > BigInt(std::numeric_limits<qint64>::max()))
        throw Bad{QStringLiteral("\"%1\" is out of range").arg(key(name))};
    return static_cast<qint64>(*n);
}

std::optional<QJsonArray> pageData(int statusCode, const QByteArray& body) {
    if (statusCode < 200 || statusCode > 299 || body.size() > kMaxPageBytes)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue status = object.value(key("status"));
    if (status.isBool() && !status.toBool())
        return std::nullopt;
    const QJsonValue data = object.value(key("data"));
    if (!data.isArray())
        return std::nullopt;
    return data.toArray();
}

TronContractValue readValue(const QJsonObject& value) {
    TronContractValue v;
    v.data = textAt(value, "data");
    v.ownerAddress = textAt(value, "owner_address");
    v.contractAddress = textAt(value, "contract_address");
    v.amount = numberAt(value, "amount");
    try {
        v.callValue = numberAt(value, "call_value");
    } catch (const Bad&) {
        v.callValue = std::nullopt;
    }
    v.toAddress = textAt(value, "to_address");
    return v;
}

TronTransactionModel readTransaction(const QJsonObject& entry) {
    TronTransactionModel m;
    const auto hash = textAt(entry, "txID");
    if (!hash || hash->isEmpty())
        throw Bad{QStringLiteral("no \"txID\"")};
    m.hash = *hash;
    m.blockTimestamp = millisAt(entry, "block_timestamp");
    if (const auto ret = firstAt(entry, "ret", m.hasRet)) {
        m.contractRet = textAt(*ret, "contractRet");
        if (const auto fee = numberAt(*ret, "fee")) {
            if (*fee > BigInt(std::numeric_limits<qint64>::max()))
                throw Bad{QStringLiteral("\"fee\" is out of range")};
            m.fee = static_cast<qint64>(*fee);
        }
    }
    bool hasContracts = false;
    if (const auto contract = firstAt(objectAt(entry, "raw_data"), "contract", hasContracts)) {
        m.contractType = textAt(*contract, "type");
        m.value = readValue(objectAt(objectAt(*contract, "parameter"), "value"));
    }
    return m;
}

TronTRC20TransactionModel readTrc20(const QJsonObject& entry) {
    TronTRC20TransactionModel m;
    const auto hash = textAt(entry, "transaction_id");
    if (!hash || hash->isEmpty())
        throw Bad{QStringLiteral("no \"transaction_id\"")};
    m.hash = *hash;
    const QJsonObject info = objectAt(entry, "token_info");
    m.symbol = textAt(info, "symbol");
    if (const auto decimals = numberAt(info, "decimals")) {
        if (*decimals > 77)
            throw Bad{QStringLiteral("\"decimals\" is out of range")};
        m.decimals = static_cast<int>(*decimals);
    }
    m.blockTimestamp = millisAt(entry, "block_timestamp");
    m.from = textAt(entry, "from");
    m.to = textAt(entry, "to");
    const auto value = textAt(entry, "value");
    if (value && !isDigits(*value))
        throw Bad{QStringLiteral("\"value\" is no amount")};
    m.amount = value ? bigIntFromDecimalDigits(*value) : BigInt(0);
    return m;
}

template <class Read, class Out>
void readEntries(const std::optional<QJsonArray>& data, const char* idKey, Read read, Out& out,
                 TronGridPage& page) {
    if (!data)
        return;
    for (const QJsonValue& entry : *data) {
        const QJsonObject object = entry.toObject();
        try {
            if (!entry.isObject())
                throw Bad{QStringLiteral("an entry is no object")};
            out.append(read(object));
        } catch (const Bad& bad) {
            const QJsonValue id = object.value(key(idKey));
            page.skipped.append({id.isString() ? id.toString() : QString(), bad.why});
        }
    }
}

} // namespace

std::optional<QString> TronContractValue::callData() const {
    if (!data)
        return std::nullopt;
    QString text = data->toLower();
    if (text.startsWith(QStringLiteral("0x")))
        text.remove(0, 2);
    return text;
}

bool TronContractValue::isTrc20TransferCall() const {
    const auto call = callData();
    return contractAddress && call && call->size() >= 136 && call->startsWith(QStringLiteral("a9059cbb"));
}

std::optional<QString> TronContractValue::receiverAddress() const {
    if (!contractAddress)
        return toAddress;
    if (isTrc20TransferCall()) {
        // The last 20 bytes of the first word, with the version byte in front.
        const QString hex = QStringLiteral("41") + callData()->mid(8 + 24, 40);
        if (auto address = tronchain::parseAddress(hex.toStdString()))
            return QString::fromStdString(tronchain::toBase58(*address));
        return std::nullopt;
    }
    return contractAddress;
}

BigInt TronContractValue::txAmount() const {
    if (!contractAddress)
        return amount.value_or(0);
    if (isTrc20TransferCall()) {
        const QString word = callData()->mid(72, 64);
        const bool hex = std::all_of(word.begin(), word.end(), [](QChar c) {
            return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f');
        });
        return hex ? BigInt(("0x" + word).toStdString()) : BigInt(0);
    }
    return callValue.value_or(0);
}

TronGridPage readTransactionsPage(int statusCode, const QByteArray& body) {
    TronGridPage page;
    readEntries(pageData(statusCode, body), "txID", readTransaction, page.transactions, page);
    return page;
}

TronGridPage readTrc20Page(int statusCode, const QByteArray& body) {
    TronGridPage page;
    readEntries(pageData(statusCode, body), "transaction_id", readTrc20, page.trc20, page);
    return page;
}

} // namespace qv::tronwallet
