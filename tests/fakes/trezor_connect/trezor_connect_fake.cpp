#include "trezor_connect/trezor_connect_fake.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalSocket>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

namespace qv::test {

namespace {

const QString kBase = QStringLiteral("https://connect.trezor.io/9/deeplink/1/");
const QString kCallback = QStringLiteral("qovawallet://trezor_connect?id=");

// The value of a form-encoded query item, "+" read as a blank.
std::optional<QString> item(const QString& query, const QString& key) {
    for (const QString& pair : query.split(QLatin1Char('&'))) {
        const qsizetype eq = pair.indexOf(QLatin1Char('='));
        if (eq < 0 || pair.left(eq) != key)
            continue;
        QString value = pair.mid(eq + 1);
        value.replace(QLatin1Char('+'), QLatin1Char(' '));
        return QUrl::fromPercentEncoding(value.toLatin1());
    }
    return std::nullopt;
}

QString formEscape(const QString& text) {
    return QString::fromLatin1(text.toUtf8().toPercentEncoding())
        .replace(QStringLiteral("%20"), QStringLiteral("+"));
}

bool isKeys(const QJsonObject& object, const QStringList& keys) {
    return object.keys() == [&] {
        QStringList sorted = keys;
        sorted.sort();
        return sorted;
    }();
}

bool isPathText(const QJsonValue& v) {
    return v.isString() && v.toString().startsWith(QStringLiteral("m/"));
}

bool isHex(const QJsonValue& v, bool prefixed) {
    if (!v.isString())
        return false;
    QString text = v.toString();
    if (prefixed) {
        if (!text.startsWith(QStringLiteral("0x")))
            return false;
        text = text.mid(2);
    }
    for (QChar c : text)
        if (!c.isDigit() && !(c >= QLatin1Char('a') && c <= QLatin1Char('f')) &&
            !(c >= QLatin1Char('A') && c <= QLatin1Char('F')))
            return false;
    return true;
}

} // namespace

QByteArray FakeTrezorConnectService::success(const QJsonValue& payload) {
    return QJsonDocument(QJsonObject{{QStringLiteral("success"), true}, {QStringLiteral("payload"), payload}})
        .toJson(QJsonDocument::Compact);
}

QByteArray FakeTrezorConnectService::refusal(const QString& error) {
    return QJsonDocument(
               QJsonObject{{QStringLiteral("success"), false},
                           {QStringLiteral("payload"), QJsonObject{{QStringLiteral("error"), error}}}})
        .toJson(QJsonDocument::Compact);
}

UrlOpener FakeTrezorConnectService::opener() {
    return [this](const QUrl& url) {
        const QString text = url.toString(QUrl::FullyEncoded);
        const qsizetype question = text.indexOf(QLatin1Char('?'));
        const QString query = question < 0 ? QString() : text.mid(question + 1);
        Opened link;
        link.base = text.left(question);
        link.method = item(query, QStringLiteral("method")).value_or(QString());
        const QByteArray params = item(query, QStringLiteral("params")).value_or(QString()).toUtf8();
        link.params = QJsonDocument::fromJson(params).object();
        link.callback = item(query, QStringLiteral("callback")).value_or(QString());
        link.appName = item(query, QStringLiteral("appName")).value_or(QString());
        // The parameters travel in the order the app wrote them; Trezor Connect reads them as JSON.
        if (QJsonDocument::fromJson(params).toJson(QJsonDocument::Compact).size() != params.size())
            problems.append(QStringLiteral("params are not compact JSON: ") + QString::fromUtf8(params));
        check(link);
        opened.push_back(link);
        const std::optional<QByteArray> response = answer ? answer(link) : std::nullopt;
        if (response) {
            const QString callback =
                link.callback + QStringLiteral("&response=") + formEscape(QString::fromUtf8(*response));
            // Later, as a browser does after the user confirmed on the device.
            QTimer::singleShot(0, [this, callback] { send(callback); });
        }
        return true;
    };
}

void FakeTrezorConnectService::check(const Opened& link) {
    const auto fault = [&](const QString& what) {
        problems.append(link.method + QStringLiteral(": ") + what);
    };
    if (link.base != kBase)
        fault(QStringLiteral("link base ") + link.base);
    if (!link.callback.startsWith(kCallback) || link.callback.mid(kCallback.size()).toLongLong() <= 0)
        fault(QStringLiteral("callback ") + link.callback);
    if (link.appName != QStringLiteral("Corvane Wallet"))
        fault(QStringLiteral("app name ") + link.appName);
    const QJsonObject& p = link.params;
    if (link.method == QStringLiteral("getPublicKey") ||
        link.method == QStringLiteral("ethereumGetAddress")) {
        const bool litecoin = link.method == QStringLiteral("getPublicKey");
        if (!isKeys(p, {QStringLiteral("bundle")}) || p.value(QStringLiteral("bundle")).toArray().isEmpty())
            fault(QStringLiteral("no bundle"));
        for (const QJsonValue& e : p.value(QStringLiteral("bundle")).toArray()) {
            const QJsonObject o = e.toObject();
            QStringList keys{QStringLiteral("path"), QStringLiteral("showOnTrezor"),
                             QStringLiteral("chunkify")};
            if (litecoin)
                keys.append(QStringLiteral("coin"));
            if (!isKeys(o, keys) || !isPathText(o.value(QStringLiteral("path"))) ||
                !o.value(QStringLiteral("showOnTrezor")).isBool() ||
                !o.value(QStringLiteral("chunkify")).isBool() ||
                (litecoin && o.value(QStringLiteral("coin")) != QJsonValue(QStringLiteral("LTC"))))
                fault(QStringLiteral("bundle entry ") +
                      QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)));
        }
    } else if (link.method == QStringLiteral("signTransaction")) {
        if (!isKeys(p, {QStringLiteral("coin"), QStringLiteral("inputs"), QStringLiteral("outputs")}) ||
            p.value(QStringLiteral("coin")) != QJsonValue(QStringLiteral("LTC")))
            fault(QStringLiteral("not a Litecoin transaction"));
        for (const QJsonValue& in : p.value(QStringLiteral("inputs")).toArray()) {
            const QJsonObject o = in.toObject();
            if (!isKeys(o, {"prev_hash", "prev_index", "amount", "address_n", "script_type"}) ||
                !isHex(o.value(QStringLiteral("prev_hash")), false) ||
                !o.value(QStringLiteral("prev_index")).isDouble() ||
                !o.value(QStringLiteral("amount")).isDouble() ||
                !o.value(QStringLiteral("address_n")).isArray() ||
                o.value(QStringLiteral("script_type")) != QJsonValue(QStringLiteral("SPENDWITNESS")))
                fault(QStringLiteral("input"));
        }
        for (const QJsonValue& out : p.value(QStringLiteral("outputs")).toArray()) {
            const QJsonObject o = out.toObject();
            if (o.contains(QStringLiteral("address")) == o.contains(QStringLiteral("address_n")) ||
                !o.value(QStringLiteral("amount")).isDouble() || !o.contains(QStringLiteral("script_type")))
                fault(QStringLiteral("output"));
        }
    } else if (link.method == QStringLiteral("ethereumSignMessage")) {
        if (!isKeys(p, {"path", "message", "hex"}) || !isPathText(p.value(QStringLiteral("path"))) ||
            !isHex(p.value(QStringLiteral("message")), false) ||
            p.value(QStringLiteral("hex")) != QJsonValue(true))
            fault(QStringLiteral("message parameters"));
    } else if (link.method == QStringLiteral("ethereumSignTransaction")) {
        const QJsonObject tx = p.value(QStringLiteral("transaction")).toObject();
        const bool legacy = tx.contains(QStringLiteral("gasPrice"));
        QStringList keys{"to", "value", "data", "chainId", "nonce", "gasLimit"};
        keys += legacy ? QStringList{"gasPrice"} : QStringList{"maxFeePerGas", "maxPriorityFeePerGas"};
        if (!isKeys(p, {"path", "transaction"}) || !isPathText(p.value(QStringLiteral("path"))) ||
            !isKeys(tx, keys) || !tx.value(QStringLiteral("chainId")).isDouble())
            fault(QStringLiteral("transaction ") +
                  QString::fromUtf8(QJsonDocument(tx).toJson(QJsonDocument::Compact)));
        for (const QString& key : keys)
            if (key != QStringLiteral("chainId") && !isHex(tx.value(key), true))
                fault(QStringLiteral("transaction field ") + key);
    } else {
        fault(QStringLiteral("unknown method"));
    }
}

void FakeTrezorConnectService::send(const QString& callbackLink) {
    auto* socket = new QLocalSocket();
    QObject::connect(socket, &QLocalSocket::connected, socket, [socket, callbackLink] {
        socket->write(callbackLink.toUtf8() + '\n');
        socket->disconnectFromServer();
    });
    QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    QObject::connect(
        socket, &QLocalSocket::errorOccurred, socket, [this, socket](QLocalSocket::LocalSocketError) {
            problems.append(QStringLiteral("could not answer through the socket: ") + socket->errorString());
            socket->deleteLater();
        });
    socket->connectToServer(m_socketPath);
}

} // namespace qv::test
