// Whether a node's server answers: one procedure per family of wallet types. Every check reports a
// failure as false and raises nothing.

#include "crypto_currency.h"
#include "daemon_rpc.h"
#include "node.h"
#include "node_network.h"
#include "qova_exception.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace qv {
namespace {

constexpr auto kTcpProbeTimeout = std::chrono::seconds(5);
// The Nano check asks for the balance of an account every node knows: the burn address.
const char* const kNanoProbeAccount = "nano_1111111111111111111111111111111111111111111111111111hifc8npp";

QByteArray jsonRpcBody(const QString& method) {
    return orderedJsonObject({{QStringLiteral("jsonrpc"), jsonText(QStringLiteral("2.0"))},
                              {QStringLiteral("id"), jsonText(QStringLiteral("0"))},
                              {QStringLiteral("method"), jsonText(method)}});
}

QJsonObject objectOrThrow(const QByteArray& body) {
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    if (!doc.isObject())
        throw ServerResponseException(QStringLiteral("The answer is not a JSON object"));
    return doc.object();
}

// The "offline" flag of a daemon's get_info result, which must be a boolean.
bool onlineFrom(const QJsonValue& offline) {
    if (!offline.isBool())
        throw ServerResponseException(QStringLiteral("\"offline\" is not a boolean"));
    return !offline.toBool();
}

QUrl jsonRpcTarget(const Node& node) {
    const QUrl address = node.uri();
    if (address.host().isEmpty())
        throw ServerResponseException(QStringLiteral("The node has no address"));
    QUrl target;
    target.setScheme(node.useSSL.value_or(false) ? QStringLiteral("https") : QStringLiteral("http"));
    target.setAuthority(address.authority());
    target.setPath(QStringLiteral("/json_rpc"));
    return target;
}

} // namespace

QCoro::Task<bool> Node::requestNode() {
    if (!hasTypeRaw())
        co_return false;
    try {
        switch (type()) {
        case WalletType::monero:
        case WalletType::haven:
        case WalletType::wownero:
            co_return co_await requestMoneroNode();
        case WalletType::nano:
        case WalletType::banano:
            co_return co_await requestNanoNode();
        case WalletType::zano:
            co_return co_await requestZanoNode();
        case WalletType::decred:
            co_return co_await requestDecredNode();
        default:
            co_return co_await requestElectrumServer();
        }
    } catch (...) {
        co_return false;
    }
}

QCoro::Task<bool> Node::requestElectrumServer() {
    try {
        const QUrl address = uri();
        const int port = portOrSchemeDefault(address);
        if (address.host().isEmpty() || port == 0)
            co_return false;
        co_await nodeNetwork()->probeSocket(useSSL.value_or(false), address.host(), port);
        co_return true;
    } catch (...) {
        co_return false;
    }
}

QCoro::Task<bool> Node::requestDecredNode() {
    try {
        const QUrl address = uri();
        if (address.host() == QStringLiteral("default-spv-nodes"))
            co_return true;
        co_await probeTcp(address.host(), portOrSchemeDefault(address), kTcpProbeTimeout);
        co_return true;
    } catch (...) {
        co_return false;
    }
}

QCoro::Task<bool> Node::requestZanoNode() {
    std::exception_ptr failure;
    try {
        const QUrl target = jsonRpcTarget(*this);
        const QByteArray body = jsonRpcBody(QStringLiteral("getinfo"));
        const NodeHttpHeaders headers{{"Content-Type", "application/json"}};
        const NodeHttpResponse response = co_await nodeNetwork()->post(target, body, headers);
        const QJsonObject answer = objectOrThrow(response.body);
        if (!answer.contains(QStringLiteral("result")) || !answer.value(QStringLiteral("result")).isObject())
            throw ServerResponseException(QStringLiteral("The answer has no \"result\""));
        const QJsonValue height =
            answer.value(QStringLiteral("result")).toObject().value(QStringLiteral("height"));
        co_return !height.isNull() && !height.isUndefined();
    } catch (...) {
        failure = std::current_exception();
    }
    coreLog(QStringLiteral("error: ") + describeError(failure));
    co_return false;
}

QCoro::Task<bool> Node::requestMoneroNode() {
    if (useSocksProxy())
        co_return co_await requestNodeWithProxy();

    std::exception_ptr failure;
    try {
        const QUrl target = jsonRpcTarget(*this);
        const QByteArray body = jsonRpcBody(QStringLiteral("get_info"));
        const NodeHttpHeaders headers{{"Content-Type", "application/json"}};
        const NodeHttpResponse response = co_await nodeNetwork()->post(target, body, headers);

        if (response.statusCode == 401) {
            DaemonRpc rpc(target.toString(), login.value_or(QString()), password.value_or(QString()));
            const QVariantMap params;
            const QVariantMap result = co_await rpc.call(QStringLiteral("get_info"), params);
            co_return onlineFrom(QJsonValue::fromVariant(result.value(QStringLiteral("offline"))));
        }

        const QString text = QString::fromUtf8(response.body);
        const auto location = response.header("location");
        const bool wantsHttps = text.contains(QStringLiteral("400 Bad Request")) ||
                                text.contains(QStringLiteral("plain HTTP request was sent to HTTPS port")) ||
                                (location && !location->isEmpty()) ||
                                text.contains(QStringLiteral("301 Moved Permanently"));
        if (wantsHttps && !useSSL.value_or(false)) {
            const std::optional<bool> previous = useSSL;
            useSSL = true;
            bool switched = false;
            try {
                // Awaited into a variable first: g++ 12 miscompiles a co_await inside an if condition.
                const bool answered = co_await requestMoneroNode();
                if (answered) {
                    save();
                    switched = true;
                }
            } catch (...) {
                switched = false;
            }
            if (switched)
                co_return true;
            useSSL = previous;
        }

        const QJsonObject answer = objectOrThrow(response.body);
        co_return onlineFrom(
            answer.value(QStringLiteral("result")).toObject().value(QStringLiteral("offline")));
    } catch (...) {
        failure = std::current_exception();
    }
    coreLog(QStringLiteral("error: ") + describeError(failure));
    co_return false;
}

QCoro::Task<bool> Node::requestNodeWithProxy() {
    try {
        const auto network = nodeNetwork();
        if (!isValidProxyAddress() && !network->torEnabled())
            co_return false;
        std::optional<QString> address = socksProxyAddress;
        if ((!address || address->isEmpty()) && network->torEnabled())
            address = QStringLiteral("127.0.0.1:%1").arg(network->torPort());
        coreLog(QStringLiteral("proxy: ") + address.value_or(QStringLiteral("null")));
        if (!address)
            co_return false;
        const QStringList parts = address->split(QLatin1Char(':'));
        if (parts.size() < 2)
            co_return false;
        bool ok = false;
        const int port = parts.at(1).toInt(&ok, 10);
        if (!ok)
            co_return false;
        co_await probeTcp(parts.at(0), port, kTcpProbeTimeout);
        co_return true;
    } catch (...) {
        co_return false;
    }
}

QCoro::Task<bool> Node::requestNanoNode() {
    try {
        const QByteArray body = orderedJsonObject(
            {{QStringLiteral("action"), jsonText(QStringLiteral("account_balance"))},
             {QStringLiteral("account"), jsonText(QString::fromLatin1(kNanoProbeAccount))}});
        const NodeHttpHeaders headers{{"Content-Type", "application/json"}, {"nano-app", "qova-wallet"}};
        const QUrl address = uri();
        if (address.host().isEmpty())
            co_return false;
        const NodeHttpResponse response = co_await nodeNetwork()->post(address, body, headers);
        const QJsonObject answer = objectOrThrow(response.body);
        const auto present = [&](const char* key) {
            const QJsonValue v = answer.value(QString::fromLatin1(key));
            return !v.isNull() && !v.isUndefined();
        };
        co_return response.statusCode == 200 && !present("error") && present("balance") &&
            present("receivable");
    } catch (...) {
        co_return false;
    }
}

} // namespace qv
