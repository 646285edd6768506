#include "node.h"

#include "app_database.h"
#include "crypto_currency.h"
#include "db_values.h"
#include "node_password.h"
#include "qova_exception.h"

#include <QHash>
#include <QUrlQuery>

#include <stdexcept>

namespace qv {
namespace {

const QString kTable = QStringLiteral("Node");

// Integers are true only when 1; anything but a boolean or an integer is false.
bool mapBool(const QVariantMap& map, const QString& key) {
    const QVariant v = map.value(key);
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    if (dbv::isInteger(v))
        return v.toLongLong() == 1;
    return false;
}

template <class T> std::size_t hashOf(const std::optional<T>& value) {
    return value ? std::size_t(qHash(*value)) : 0;
}

QUrl parsedOrThrow(const QString& text) {
    QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        throw FormatException(QStringLiteral("Not a valid address: ") + url.errorString());
    return url;
}

} // namespace

QUrl createUriFromElectrumAddress(const QString& address, const QString& path) {
    return parsedOrThrow(QStringLiteral("tcp://") + address + path);
}

Node::Node(Params params)
    : id(params.id), login(std::move(params.login)), password(std::move(params.password)),
      useSSL(params.useSSL), trusted(params.trusted), isPow(params.isPow),
      socksProxyAddress(std::move(params.socksProxyAddress)), path(std::move(params.path)),
      isEnabledForAutoSwitching(params.isEnabledForAutoSwitching), label(std::move(params.label)),
      m_uriRaw(std::move(params.uri)) {
    if (params.type)
        m_typeRaw = serializeToInt(*params.type);
}

const QString& Node::uriRaw() const {
    if (!m_uriRaw)
        throw std::logic_error("Node.uriRaw read before it was set");
    return *m_uriRaw;
}

int Node::typeRaw() const {
    if (!m_typeRaw)
        throw std::logic_error("Node.typeRaw read before it was set");
    return *m_typeRaw;
}

WalletType Node::type() const {
    return deserializeFromInt(typeRaw());
}

QUrl Node::uri() const {
    try {
        switch (type()) {
        case WalletType::monero:
        case WalletType::haven:
        case WalletType::wownero:
        case WalletType::zcash:
            return parsedOrThrow(QStringLiteral("http://") + uriRaw());
        case WalletType::bitcoin:
        case WalletType::litecoin:
        case WalletType::bitcoinCash:
        case WalletType::dogecoin:
            return createUriFromElectrumAddress(uriRaw(), path);
        default: {
            QString pathPart;
            if (path.startsWith(QLatin1Char('/')))
                pathPart = path;
            else if (!path.isEmpty())
                pathPart = QLatin1Char('/') + path;
            return parsedOrThrow(QStringLiteral("http") +
                                 (useSSL.value_or(false) ? QStringLiteral("s") : QString()) +
                                 QStringLiteral("://") + uriRaw() + pathPart);
        }
        }
    } catch (const std::exception& e) {
        coreLog(QStringLiteral("Node address: ") + QString::fromUtf8(e.what()));
        return QUrl();
    }
}

bool Node::isValidProxyAddress() const {
    return socksProxyAddress && socksProxyAddress->contains(QLatin1Char(':'));
}

bool Node::useSocksProxy() const {
    return socksProxyAddress && !socksProxyAddress->isEmpty();
}

bool Node::operator==(const Node& other) const {
    return m_uriRaw == other.m_uriRaw && login == other.login && label == other.label &&
           password == other.password && m_typeRaw == other.m_typeRaw && useSSL == other.useSSL &&
           trusted == other.trusted && socksProxyAddress == other.socksProxyAddress && path == other.path;
}

std::size_t Node::hashCode() const {
    return hashOf(m_uriRaw) ^ hashOf(login) ^ hashOf(label) ^ hashOf(password) ^ hashOf(m_typeRaw) ^
           hashOf(useSSL) ^ std::size_t(qHash(trusted)) ^ hashOf(socksProxyAddress) ^
           std::size_t(qHash(path));
}

QString Node::toString() const {
    const auto text = [](const std::optional<QString>& v) { return v ? *v : QStringLiteral("null"); };
    const auto flag = [](bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); };
    QString out = QStringLiteral("Node(\n");
    out += QStringLiteral("uriRaw: ") + m_uriRaw.value_or(QString()) + QLatin1Char('\n');
    out += QStringLiteral("path: ") + path + QLatin1Char('\n');
    out += QStringLiteral("login: ") + text(login) + QLatin1Char('\n');
    out += QStringLiteral("useSSL: ") + (useSSL ? flag(*useSSL) : QStringLiteral("null")) + QLatin1Char('\n');
    out += QStringLiteral("trusted: ") + flag(trusted) + QLatin1Char('\n');
    out += QStringLiteral("socksProxyAddress: ") + text(socksProxyAddress) + QLatin1Char('\n');
    out +=
        QStringLiteral("isEnabledForAutoSwitching: ") + flag(isEnabledForAutoSwitching) + QLatin1Char('\n');
    out += QStringLiteral("isOfficial: ") + flag(isOfficial) + QLatin1Char('\n');
    out += QStringLiteral("isBuiltin: ") + flag(isBuiltin) + QLatin1Char('\n');
    out += QStringLiteral("isDefault: ") + flag(isDefault) + QLatin1Char('\n');
    out += QLatin1Char(')');
    return out;
}

QVariantMap Node::toMap() const {
    return {
        {QStringLiteral("NodeId"), id},
        {QStringLiteral("uri"), uriRaw()},
        {QStringLiteral("path"), path},
        {QStringLiteral("login"), dbv::optionalColumn(login)},
        {QStringLiteral("label"), dbv::optionalColumn(label)},
        {QStringLiteral("password"), password ? QVariant(sealNodePassword(*password)) : QVariant()},
        {QStringLiteral("isPow"), dbv::boolColumn(isPow)},
        {QStringLiteral("useSSL"), dbv::boolColumn(useSSL.value_or(false))},
        {QStringLiteral("typeRaw"), typeRaw()},
        {QStringLiteral("trusted"), dbv::boolColumn(trusted)},
        {QStringLiteral("socksProxyAddress"), dbv::optionalColumn(socksProxyAddress)},
        {QStringLiteral("isEnabledForAutoSwitching"), dbv::boolColumn(isEnabledForAutoSwitching)},
        {QStringLiteral("isOfficial"), dbv::boolColumn(isOfficial)},
        {QStringLiteral("isBuiltin"), dbv::boolColumn(isBuiltin)},
        {QStringLiteral("isDefault"), dbv::boolColumn(isDefault)},
    };
}

Node Node::fromMap(const QVariantMap& map) {
    Node node;
    node.id = dbv::strictInt(map, QStringLiteral("NodeId"), 0);
    node.m_uriRaw = dbv::strictText(map, QStringLiteral("uri"));
    node.path = dbv::strictText(map, QStringLiteral("path"));
    node.login = dbv::strictOptionalText(map, QStringLiteral("login"));
    node.label = dbv::strictOptionalText(map, QStringLiteral("label"));
    if (const auto stored = dbv::strictOptionalText(map, QStringLiteral("password")))
        node.password = openNodePassword(*stored);
    node.isPow = mapBool(map, QStringLiteral("isPow"));
    node.useSSL = mapBool(map, QStringLiteral("useSSL"));
    node.m_typeRaw = int(dbv::strictInt(map, QStringLiteral("typeRaw"), 0));
    node.trusted = mapBool(map, QStringLiteral("trusted"));
    node.socksProxyAddress = dbv::strictOptionalText(map, QStringLiteral("socksProxyAddress"));
    node.isEnabledForAutoSwitching = mapBool(map, QStringLiteral("isEnabledForAutoSwitching"));
    node.isOfficial = mapBool(map, QStringLiteral("isOfficial"));
    node.isBuiltin = mapBool(map, QStringLiteral("isBuiltin"));
    node.isDefault = mapBool(map, QStringLiteral("isDefault"));
    return node;
}

Node Node::fromUri(const QUrl& uri, WalletType type) {
    const QUrlQuery query(uri);
    const auto param = [&](const char* name) -> std::optional<QString> {
        const QString key = QString::fromLatin1(name);
        if (!query.hasQueryItem(key))
            return std::nullopt;
        return query.queryItemValue(key, QUrl::FullyDecoded);
    };

    Node node;
    node.id = 0;
    QString raw = uri.host();
    if (uri.port() != -1) {
        raw += QLatin1Char(':') + QString::number(uri.port());
    } else if (const auto port = param("port"); port && !port->isEmpty()) {
        raw += QLatin1Char(':') + *port;
    }
    node.m_uriRaw = raw;
    node.path = uri.path();

    // Split the encoded form, so that an escaped ":" inside a name or password stays in it.
    const QString userInfo = uri.userInfo(QUrl::FullyEncoded);
    if (userInfo.contains(QLatin1Char(':'))) {
        const QStringList parts = userInfo.split(QLatin1Char(':'));
        node.login = QUrl::fromPercentEncoding(parts.at(0).toUtf8());
        node.password = QUrl::fromPercentEncoding(parts.at(1).toUtf8());
    } else {
        node.login = param("username");
        node.password = param("password");
    }
    node.useSSL = param("protocol") == QStringLiteral("https");
    node.trusted = param("trusted") == QStringLiteral("true");
    node.m_typeRaw = serializeToInt(type);
    return node;
}

qint64 Node::save() {
    QVariantMap row = toMap();
    if (id == 0)
        row.insert(QStringLiteral("NodeId"), QVariant());
    id = appDatabase().insert(kTable, row, AppDatabase::Conflict::replace);
    return id;
}

int Node::delete_() const {
    return appDatabase().deleteRows(kTable, QStringLiteral("NodeId = ?"), {id});
}

QList<Node> Node::selectList(const QString& where, const QVariantList& args) {
    QList<Node> out;
    for (const auto& row : appDatabase().query(kTable, {}, where.isEmpty() ? QStringLiteral("1 = 1") : where,
                                               args, QStringLiteral("NodeId")))
        out.append(fromMap(row));
    return out;
}

std::optional<Node> Node::select(const QString& where, const QVariantList& args) {
    const auto list = selectList(where, args);
    if (list.isEmpty())
        return std::nullopt;
    return list.first();
}

QList<Node> Node::getAll() {
    return selectList(QStringLiteral("isPow = ?"), {0});
}

QList<Node> Node::getAllPow() {
    return selectList(QStringLiteral("isPow = ?"), {1});
}

QList<Node> Node::getAllForWalletType(WalletType type) {
    return selectList(QStringLiteral("typeRaw = ? AND isPow = ?"), {serializeToInt(type), 0});
}

QList<Node> Node::getAllForWalletTypePow(WalletType type) {
    return selectList(QStringLiteral("typeRaw = ? AND isPow = ?"), {serializeToInt(type), 1});
}

std::optional<Node> Node::getDefaultForWalletType(WalletType type) {
    return select(QStringLiteral("typeRaw = ? AND isPow = ? AND isDefault = ?"),
                  {serializeToInt(type), 0, 1});
}

std::optional<Node> Node::getDefaultPowForWalletType(WalletType type) {
    return select(QStringLiteral("typeRaw = ? AND isPow = ? AND isDefault = ?"),
                  {serializeToInt(type), 1, 1});
}

QList<Node> Node::getAllBuiltin() {
    return selectList(QStringLiteral("isPow = ? AND isBuiltin = ?"), {0, 1});
}

std::optional<Node> Node::get(qint64 id) {
    return select(QStringLiteral("NodeId = ?"), {id});
}

int Node::deleteAll() {
    return appDatabase().deleteRows(kTable, QStringLiteral("isPow = ?"), {0});
}

} // namespace qv
