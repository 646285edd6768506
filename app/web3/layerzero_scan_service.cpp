#include "web3/layerzero_scan_service.h"

#include "core_services/proxy_wrapper.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <cmath>
#include <limits>

namespace qv {

namespace {

// A message answer is a few kilobytes; far more is no answer of the scan API.
constexpr qint64 kMaxBody = 2 * 1024 * 1024;

LayerZeroScanEndpoints& stored() {
    static LayerZeroScanEndpoints endpoints{QStringLiteral(QV_LAYERZERO_SCAN_URL)};
    return endpoints;
}

[[noreturn]] void unreadable(const char* key) {
    throw LayerZeroFormatError{QStringLiteral("unexpected type of \"%1\"").arg(QLatin1String(key))};
}

// A missing key and JSON null are both an absent field.
bool absent(const QJsonValue& value) {
    return value.isUndefined() || value.isNull();
}

std::optional<QString> text(const QJsonObject& object, const char* key) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (absent(value))
        return std::nullopt;
    if (!value.isString())
        unreadable(key);
    return value.toString();
}

// A JSON number without a fraction that fits 64 bits.
std::optional<qint64> integer(const QJsonObject& object, const char* key) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (absent(value))
        return std::nullopt;
    if (!value.isDouble())
        unreadable(key);
    const double number = value.toDouble();
    if (!std::isfinite(number) || std::trunc(number) != number || std::fabs(number) > 9.007199254740992e15)
        unreadable(key);
    return static_cast<qint64>(number);
}

// A nested record: built only for a non-null value, which must be an object.
template <class Parse>
auto nested(const QJsonObject& object, const char* key, Parse parse)
    -> std::optional<decltype(parse(QJsonObject{}))> {
    const QJsonValue value = object.value(QLatin1String(key));
    if (absent(value))
        return std::nullopt;
    if (!value.isObject())
        unreadable(key);
    return parse(value.toObject());
}

LayerZeroTransaction transaction(const QJsonObject& o) {
    LayerZeroTransaction tx;
    const QJsonValue block = o.value(QLatin1String("blockNumber"));
    if (block.isDouble())
        tx.blockNumber = QString::number(*integer(o, "blockNumber"));
    else
        tx.blockNumber = text(o, "blockNumber");
    tx.txHash = text(o, "txHash");
    tx.blockHash = text(o, "blockHash");
    tx.blockTimestamp = integer(o, "blockTimestamp");
    tx.from = text(o, "from");
    return tx;
}

LayerZeroDvnStatus dvnStatus(const QJsonObject& o) {
    return {text(o, "status"), text(o, "txHash"), text(o, "blockHash"), integer(o, "blockNumber"),
            integer(o, "blockTimestamp")};
}

LayerZeroDvn dvn(const QJsonObject& o) {
    LayerZeroDvn out;
    out.dvns = nested(o, "dvns", [](const QJsonObject& entries) {
        std::map<QString, LayerZeroDvnStatus> map;
        for (auto it = entries.begin(); it != entries.end(); ++it) {
            if (!it.value().isObject())
                unreadable("dvns");
            map.emplace(it.key(), dvnStatus(it.value().toObject()));
        }
        return map;
    });
    out.status = text(o, "status");
    return out;
}

} // namespace

namespace {

bool nameIs(const std::optional<LayerZeroStatus>& status, QLatin1String text) {
    return status && status->name && *status->name == text;
}

bool destinationIs(const std::optional<LayerZeroDestination>& destination, QLatin1String text) {
    return destination && destination->status && *destination->status == text;
}

} // namespace

bool LayerZeroMessageStatus::isDelivered() const {
    return nameIs(status, QLatin1String("DELIVERED")) ||
           destinationIs(destination, QLatin1String("DELIVERED")) ||
           destinationIs(destination, QLatin1String("SUCCEEDED"));
}

bool LayerZeroMessageStatus::isFailed() const {
    return nameIs(status, QLatin1String("FAILED")) || destinationIs(destination, QLatin1String("FAILED"));
}

LayerZeroMessageStatus LayerZeroMessageStatus::fromJson(const QJsonValue& message) {
    if (!message.isObject())
        throw LayerZeroFormatError{QStringLiteral("the message is not an object")};
    const QJsonObject o = message.toObject();
    LayerZeroMessageStatus out;
    out.guid = text(o, "guid");
    out.status = nested(o, "status", [](const QJsonObject& s) {
        return LayerZeroStatus{text(s, "name"), text(s, "message")};
    });
    out.source = nested(o, "source", [](const QJsonObject& s) {
        return LayerZeroSource{text(s, "status"), nested(s, "tx", transaction)};
    });
    out.destination = nested(o, "destination", [](const QJsonObject& d) {
        return LayerZeroDestination{
            text(d, "status"), nested(d, "tx", transaction),
            nested(d, "nativeDrop",
                   [](const QJsonObject& n) { return LayerZeroNativeDrop{text(n, "status")}; }),
            nested(d, "lzCompose",
                   [](const QJsonObject& c) { return LayerZeroLzCompose{text(c, "status")}; })};
    });
    out.verification = nested(o, "verification", [](const QJsonObject& v) {
        return LayerZeroVerification{
            nested(v, "dvn", dvn), nested(v, "sealer", [](const QJsonObject& s) {
                return LayerZeroSealer{text(s, "status"), nested(s, "tx", transaction)};
            })};
    });
    return out;
}

const LayerZeroScanEndpoints& LayerZeroScanEndpoints::current() {
    return stored();
}

void LayerZeroScanEndpoints::replace(LayerZeroScanEndpoints endpoints) {
    stored() = std::move(endpoints);
}

std::optional<LayerZeroMessageStatus> LayerZeroScanService::parseAnswer(const QByteArray& body) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    QJsonValue chosen;
    if (document.isArray()) {
        const QJsonArray array = document.array();
        if (array.isEmpty())
            return std::nullopt;
        chosen = array.first();
    } else if (document.isObject()) {
        const QJsonObject object = document.object();
        const QJsonValue data = object.value(QLatin1String("data"));
        if (data.isArray()) {
            if (data.toArray().isEmpty())
                return std::nullopt;
            chosen = data.toArray().first();
        } else {
            chosen = object;
        }
    } else {
        return std::nullopt;
    }
    if (chosen.isNull())
        return std::nullopt;
    try {
        return LayerZeroMessageStatus::fromJson(chosen);
    } catch (const LayerZeroFormatError&) {
        return std::nullopt;
    }
}

QCoro::Task<std::optional<LayerZeroMessageStatus>>
LayerZeroScanService::getMessageStatus(QString sourceTxHash) {
    try {
        const QUrl url(LayerZeroScanEndpoints::current().baseUrl + QStringLiteral("/messages/tx/") +
                       QString::fromLatin1(QUrl::toPercentEncoding(sourceTxHash)));
        if (!url.isValid())
            co_return std::nullopt;
        const HttpResponse response = co_await ProxyWrapper::instance().get(url, kMaxBody);
        if (response.statusCode != 200)
            co_return std::nullopt;
        co_return parseAnswer(response.body);
    } catch (...) {
        co_return std::nullopt;
    }
}

} // namespace qv
