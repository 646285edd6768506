#pragma once
// Trezor Connect as its callers see it: one request handed over by deep link and the payload of the
// callback link that answers it, with the records read from those payloads and the ordered JSON text
// the requests are written in. Header-only, so that the readers can be fuzzed on their own.

#include "core/hardware_wallet_exceptions.h"

#include <QByteArray>
#include <QCoroTask>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUrl>

#include <cmath>
#include <optional>
#include <utility>
#include <vector>

namespace qv {

// A request that Trezor Connect refused or answered unreadably, that timed out or that was cancelled;
// the message says which (a refusal carries Trezor Connect's own error text).
class TrezorConnectException : public HardwareWalletResponseException {
public:
    using HardwareWalletResponseException::HardwareWalletResponseException;
};

// The app's own link that Trezor Connect opens with each answer.
inline QString trezorConnectCallbackUri() {
    return QStringLiteral("qovawallet://trezor_connect");
}

class TrezorConnect {
public:
    virtual ~TrezorConnect() = default;
    // Hands the method and its parameters to Trezor Connect and waits for its answer's "payload";
    // nothing when no answer can come. Throws TrezorConnectException when the request fails.
    virtual QCoro::Task<std::optional<QJsonValue>> request(QString method, QJsonObject params) = 0;
    // The same with the parameters as compact JSON text, whose key order the deep link keeps. A client
    // that does not write links itself reads the text back into an object.
    virtual QCoro::Task<std::optional<QJsonValue>> requestJson(QString method, QByteArray paramsJson) {
        return request(std::move(method), QJsonDocument::fromJson(paramsJson).object());
    }
    // Gives a callback link to the request waiting under `id`; false when none waits there (a client
    // that opens no links has none waiting).
    virtual bool deliverCallback(const QString& id, const QUrl& link) {
        (void)id;
        (void)link;
        return false;
    }
};

namespace trezorconnect {

// --- ordered JSON text ----------------------------------------------------------------------------

// A scalar or an array of scalars as compact JSON text.
inline QByteArray jsonText(const QJsonValue& value) {
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

// Builds a JSON object whose keys stay in the order they are added (QJsonObject sorts them).
class OrderedJsonObject {
public:
    OrderedJsonObject& add(const QString& key, const QJsonValue& value) {
        return addRaw(key, jsonText(value));
    }
    OrderedJsonObject& add(const QString& key, const OrderedJsonObject& value) {
        return addRaw(key, value.text());
    }
    OrderedJsonObject& addRaw(const QString& key, const QByteArray& json) {
        m_members.emplace_back(jsonText(key), json);
        return *this;
    }
    QByteArray text() const {
        QByteArray out("{");
        for (std::size_t i = 0; i < m_members.size(); ++i) {
            if (i > 0)
                out += ',';
            out += m_members[i].first + ':' + m_members[i].second;
        }
        return out + '}';
    }

private:
    std::vector<std::pair<QByteArray, QByteArray>> m_members;
};

inline QByteArray jsonArrayText(const std::vector<OrderedJsonObject>& elements) {
    QByteArray out("[");
    for (std::size_t i = 0; i < elements.size(); ++i) {
        if (i > 0)
            out += ',';
        out += elements[i].text();
    }
    return out + ']';
}

// --- request records -----------------------------------------------------------------------------

struct TrezorGetPublicKeyParams {
    QString path;
    bool showOnTrezor = true;
    bool chunkify = false;
    QString coin;
};

struct TrezorTxInput {
    QString prevHash;
    qint64 prevIndex = 0;
    qint64 amount = 0;
    std::vector<qint64> addressN;
    QString scriptType;

    // Every input the wallet builds is a native SegWit input, whatever the record names.
    OrderedJsonObject toParams() const {
        QJsonArray path;
        for (qint64 level : addressN)
            path.append(level);
        OrderedJsonObject out;
        out.add(QStringLiteral("prev_hash"), prevHash)
            .add(QStringLiteral("prev_index"), prevIndex)
            .add(QStringLiteral("amount"), amount)
            .add(QStringLiteral("address_n"), path)
            .add(QStringLiteral("script_type"), QStringLiteral("SPENDWITNESS"));
        return out;
    }
};

struct TrezorTxOutput {
    std::optional<QString> address;              // absent for change
    std::optional<std::vector<qint64>> addressN; // absent for an external output
    qint64 amount = 0;
    std::optional<QString> scriptType;

    OrderedJsonObject toParams() const {
        OrderedJsonObject out;
        if (address)
            out.add(QStringLiteral("address"), *address);
        if (addressN) {
            QJsonArray path;
            for (qint64 level : *addressN)
                path.append(level);
            out.add(QStringLiteral("address_n"), path);
        }
        out.add(QStringLiteral("amount"), amount);
        out.add(QStringLiteral("script_type"), scriptType ? QJsonValue(*scriptType) : QJsonValue());
        return out;
    }
};

// --- result records and their type checks --------------------------------------------------------

namespace detail {

[[noreturn]] inline void wrongType(const QString& record, const QString& key) {
    throw TrezorConnectException(
        QStringLiteral("Trezor Connect answered a %1 without a valid \"%2\"").arg(record, key));
}

inline bool isInteger(const QJsonValue& v) {
    if (!v.isDouble())
        return false;
    const double d = v.toDouble();
    return std::isfinite(d) && std::floor(d) == d && std::fabs(d) <= 9007199254740992.0;
}

inline QJsonObject objectOf(const QJsonValue& v, const QString& record) {
    if (!v.isObject())
        throw TrezorConnectException(QStringLiteral("Trezor Connect answered no %1").arg(record));
    return v.toObject();
}

inline QString text(const QJsonObject& o, const QString& key, const QString& record) {
    const QJsonValue v = o.value(key);
    if (!v.isString())
        wrongType(record, key);
    return v.toString();
}

inline void textOrAbsent(const QJsonObject& o, const QString& key, const QString& record) {
    if (o.contains(key) && !o.value(key).isString())
        wrongType(record, key);
}

inline qint64 integer(const QJsonObject& o, const QString& key, const QString& record) {
    const QJsonValue v = o.value(key);
    if (!isInteger(v))
        wrongType(record, key);
    return static_cast<qint64>(v.toDouble());
}

inline std::vector<qint64> integers(const QJsonObject& o, const QString& key, const QString& record) {
    const QJsonValue v = o.value(key);
    if (!v.isArray())
        wrongType(record, key);
    std::vector<qint64> out;
    for (const QJsonValue& level : v.toArray()) {
        if (!isInteger(level))
            wrongType(record, key);
        out.push_back(static_cast<qint64>(level.toDouble()));
    }
    return out;
}

inline std::vector<QJsonValue> listOf(const QJsonValue& v, const QString& record) {
    if (!v.isArray())
        throw TrezorConnectException(QStringLiteral("Trezor Connect answered no list of %1").arg(record));
    const QJsonArray array = v.toArray();
    return {array.begin(), array.end()};
}

} // namespace detail

struct TrezorAddressPublicKey {
    std::vector<qint64> path;
    QString serializedPath;
    QString xpub;

    static TrezorAddressPublicKey fromJson(const QJsonValue& value) {
        const QString record = QStringLiteral("public key");
        const QJsonObject o = detail::objectOf(value, record);
        TrezorAddressPublicKey out{detail::integers(o, QStringLiteral("path"), record),
                                   detail::text(o, QStringLiteral("serializedPath"), record),
                                   detail::text(o, QStringLiteral("xpub"), record)};
        detail::text(o, QStringLiteral("chainCode"), record);
        detail::integer(o, QStringLiteral("childNum"), record);
        detail::text(o, QStringLiteral("publicKey"), record);
        detail::integer(o, QStringLiteral("fingerprint"), record);
        detail::integer(o, QStringLiteral("depth"), record);
        detail::textOrAbsent(o, QStringLiteral("xpubSegwit"), record);
        detail::textOrAbsent(o, QStringLiteral("descriptor"), record);
        return out;
    }
};

struct TrezorAddress {
    QString address;
    std::vector<qint64> path; // levels with the hardened bit
    QString serializedPath;

    static TrezorAddress fromJson(const QJsonValue& value) {
        const QString record = QStringLiteral("address");
        const QJsonObject o = detail::objectOf(value, record);
        return {detail::text(o, QStringLiteral("address"), record),
                detail::integers(o, QStringLiteral("path"), record),
                detail::text(o, QStringLiteral("serializedPath"), record)};
    }
};

struct TrezorSignedTransaction {
    QString serializedTx;

    static TrezorSignedTransaction fromJson(const QJsonValue& value) {
        const QString record = QStringLiteral("signed transaction");
        const QJsonObject o = detail::objectOf(value, record);
        TrezorSignedTransaction out{detail::text(o, QStringLiteral("serializedTx"), record)};
        const QJsonValue signatures = o.value(QStringLiteral("signatures"));
        if (!signatures.isArray())
            detail::wrongType(record, QStringLiteral("signatures"));
        for (const QJsonValue& signature : signatures.toArray())
            if (!signature.isString())
                detail::wrongType(record, QStringLiteral("signatures"));
        detail::textOrAbsent(o, QStringLiteral("txid"), record);
        return out;
    }
};

struct TrezorMessageSignature {
    QString signature;

    static TrezorMessageSignature fromJson(const QJsonValue& value) {
        const QString record = QStringLiteral("message signature");
        const QJsonObject o = detail::objectOf(value, record);
        TrezorMessageSignature out{detail::text(o, QStringLiteral("signature"), record)};
        detail::text(o, QStringLiteral("address"), record);
        return out;
    }
};

struct TrezorEthereumSignedTx {
    QString v;
    QString r;
    QString s;

    static TrezorEthereumSignedTx fromJson(const QJsonValue& value) {
        const QString record = QStringLiteral("transaction signature");
        const QJsonObject o = detail::objectOf(value, record);
        return {detail::text(o, QStringLiteral("v"), record), detail::text(o, QStringLiteral("r"), record),
                detail::text(o, QStringLiteral("s"), record)};
    }
};

// One record per element of a bundle's payload, in order.
template <typename Record> std::vector<Record> bundleOf(const QJsonValue& payload, const QString& what) {
    std::vector<Record> out;
    for (const QJsonValue& element : detail::listOf(payload, what))
        out.push_back(Record::fromJson(element));
    return out;
}

} // namespace trezorconnect
} // namespace qv
