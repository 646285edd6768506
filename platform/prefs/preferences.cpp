#include "prefs/preferences.h"

#include "atomic_file/atomic_file.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>

#include <cmath>

namespace qvprefs {
namespace {

Q_LOGGING_CATEGORY(lcPrefs, "qv.prefs")

constexpr int kFormat = 1;

// The file could be read but not understood.
struct CorruptFile {
    QString reason;
};

template <class T> constexpr const char* tagOf() {
    if constexpr (std::is_same_v<T, bool>)
        return "bool";
    else if constexpr (std::is_same_v<T, qint64>)
        return "int";
    else if constexpr (std::is_same_v<T, double>)
        return "double";
    else if constexpr (std::is_same_v<T, QString>)
        return "string";
    else
        return "stringList";
}

QJsonValue toJson(const Value& value) {
    return std::visit(
        [](const auto& v) -> QJsonValue {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, QStringList>)
                return QJsonArray::fromStringList(v);
            else
                return QJsonValue(v);
        },
        value);
}

Value fromJson(const QString& key, const QJsonValue& entry) {
    if (!entry.isObject() || entry.toObject().size() != 1)
        throw CorruptFile{QStringLiteral("the entry \"%1\" is not a single typed value").arg(key)};
    const QJsonObject object = entry.toObject();
    const QString tag = object.begin().key();
    const QJsonValue v = object.begin().value();
    const auto bad = [&] {
        return CorruptFile{QStringLiteral("the entry \"%1\" does not hold a value of type %2").arg(key, tag)};
    };
    if (tag == QLatin1String("bool")) {
        if (!v.isBool())
            throw bad();
        return v.toBool();
    }
    if (tag == QLatin1String("int")) {
        // A whole number that fits in 64 bits reads the same with either fallback.
        const qint64 a = v.toInteger(0);
        if (!v.isDouble() || a != v.toInteger(1))
            throw bad();
        return a;
    }
    if (tag == QLatin1String("double")) {
        if (!v.isDouble())
            throw bad();
        return v.toDouble();
    }
    if (tag == QLatin1String("string")) {
        if (!v.isString())
            throw bad();
        return v.toString();
    }
    if (tag == QLatin1String("stringList")) {
        if (!v.isArray())
            throw bad();
        QStringList list;
        for (const QJsonValue& item : v.toArray()) {
            if (!item.isString())
                throw bad();
            list.push_back(item.toString());
        }
        return list;
    }
    throw CorruptFile{QStringLiteral("the entry \"%1\" has the unknown type \"%2\"").arg(key, tag)};
}

std::map<QString, Value> parse(const QByteArray& data) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError)
        throw CorruptFile{
            QStringLiteral("not JSON (%1 at offset %2)").arg(error.errorString()).arg(error.offset)};
    if (!document.isObject())
        throw CorruptFile{QStringLiteral("not a JSON object")};
    const QJsonObject root = document.object();
    const QJsonValue format = root.value(QLatin1String("format"));
    const qint64 version = format.toInteger(-1);
    if (version > kFormat)
        throw StorageError(QStringLiteral("the preferences file was written by a newer format (%1)")
                               .arg(version)
                               .toStdString());
    if (version != kFormat)
        throw CorruptFile{QStringLiteral("no known format number")};
    const QJsonValue values = root.value(QLatin1String("values"));
    if (!values.isObject())
        throw CorruptFile{QStringLiteral("no \"values\" object")};
    std::map<QString, Value> out;
    const QJsonObject object = values.toObject();
    for (auto it = object.begin(); it != object.end(); ++it)
        out.emplace(it.key(), fromJson(it.key(), it.value()));
    return out;
}

QString moveAside(const QString& filePath) {
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    QString target = filePath + QStringLiteral(".corrupt-") + stamp;
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = filePath + QStringLiteral(".corrupt-") + stamp + QLatin1Char('-') + QString::number(n);
    if (!QFile::rename(filePath, target))
        throw StorageError(QStringLiteral("the corrupt preferences file %1 could not be moved aside")
                               .arg(filePath)
                               .toStdString());
    return target;
}

template <class T> std::optional<T> typed(const std::map<QString, Value>& values, const QString& key) {
    const auto it = values.find(key);
    if (it == values.end())
        return std::nullopt;
    if (const T* v = std::get_if<T>(&it->second))
        return *v;
    throw WrongTypeError(QStringLiteral("the preference \"%1\" holds a %2, not a %3")
                             .arg(key, typeName(it->second), QLatin1String(tagOf<T>()))
                             .toStdString());
}

} // namespace

QString typeName(const Value& value) {
    return std::visit([](const auto& v) { return QString::fromLatin1(tagOf<std::decay_t<decltype(v)>>()); },
                      value);
}

std::unique_ptr<Preferences> Preferences::open(const QString& filePath) {
    std::unique_ptr<Preferences> prefs(new Preferences(filePath));
    QFile file(filePath);
    if (!file.exists())
        return prefs;
    if (!file.open(QIODevice::ReadOnly))
        throw StorageError(QStringLiteral("the preferences file %1 cannot be read: %2")
                               .arg(filePath, file.errorString())
                               .toStdString());
    const QByteArray data = file.readAll();
    file.close();
    try {
        prefs->m_values = parse(data);
    } catch (const CorruptFile& corrupt) {
        prefs->m_movedAsideTo = moveAside(filePath);
        qCWarning(lcPrefs).noquote() << QStringLiteral(
                                            "The preferences file %1 is corrupt (%2); it was moved to %3 "
                                            "and the preferences start empty")
                                            .arg(filePath, corrupt.reason, *prefs->m_movedAsideTo);
    }
    return prefs;
}

std::unique_ptr<Preferences> Preferences::inMemory() {
    return std::unique_ptr<Preferences>(new Preferences(QString()));
}

std::optional<bool> Preferences::getBool(const QString& key) const {
    return typed<bool>(m_values, key);
}
std::optional<qint64> Preferences::getInt(const QString& key) const {
    return typed<qint64>(m_values, key);
}
std::optional<double> Preferences::getDouble(const QString& key) const {
    return typed<double>(m_values, key);
}
std::optional<QString> Preferences::getString(const QString& key) const {
    return typed<QString>(m_values, key);
}
std::optional<QStringList> Preferences::getStringList(const QString& key) const {
    return typed<QStringList>(m_values, key);
}

std::optional<Value> Preferences::get(const QString& key) const {
    const auto it = m_values.find(key);
    if (it == m_values.end())
        return std::nullopt;
    return it->second;
}

bool Preferences::containsKey(const QString& key) const {
    return m_values.count(key) != 0;
}

QStringList Preferences::keys() const {
    QStringList out;
    for (const auto& [key, value] : m_values)
        out.push_back(key);
    return out;
}

void Preferences::setBool(const QString& key, bool value) {
    set(key, value);
}
void Preferences::setInt(const QString& key, qint64 value) {
    set(key, value);
}
void Preferences::setDouble(const QString& key, double value) {
    set(key, value);
}
void Preferences::setString(const QString& key, const QString& value) {
    set(key, value);
}
void Preferences::setStringList(const QString& key, const QStringList& value) {
    set(key, value);
}

void Preferences::set(const QString& key, Value value) {
    if (const double* d = std::get_if<double>(&value); d && !std::isfinite(*d))
        throw std::invalid_argument("a preference cannot hold NaN or an infinity");
    auto it = m_values.find(key);
    if (it != m_values.end() && it->second == value)
        return;
    m_values.insert_or_assign(key, std::move(value));
    save();
}

bool Preferences::remove(const QString& key) {
    if (m_values.erase(key) == 0)
        return false;
    save();
    return true;
}

void Preferences::clear() {
    if (m_values.empty())
        return;
    m_values.clear();
    save();
}

void Preferences::save() const {
    if (m_filePath.isEmpty())
        return;
    QJsonObject values;
    for (const auto& [key, value] : m_values)
        values.insert(key, QJsonObject{{typeName(value), toJson(value)}});
    const QJsonObject root{{QStringLiteral("format"), kFormat}, {QStringLiteral("values"), values}};

    // Nothing secret is kept here, but the settings are nobody else's business either: the writer
    // makes the file owner-only.
    try {
        qvfile::makePrivateDirectory(QFileInfo(m_filePath).absolutePath());
        qvfile::writeFileAtomically(m_filePath, QJsonDocument(root).toJson(QJsonDocument::Indented));
    } catch (const qvfile::FileError& e) {
        throw StorageError(QStringLiteral("the preferences file %1 cannot be written: %2")
                               .arg(m_filePath, QString::fromUtf8(e.what()))
                               .toStdString());
    }
}

} // namespace qvprefs
