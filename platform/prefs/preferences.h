#pragma once
// Stands in for the platform preferences store (one JSON file); no sharing across processes, no secrets.
//
// Typed values are read once and the whole file is rewritten atomically on every change. The file is
// {"format": 1, "values": {"<key>": {"<type>": <value>}, ...}} with the types "bool", "int" (64 bits),
// "double", "string" and "stringList", so that every value reads back with the type it was written
// with. A file that cannot be understood is never thrown away: it is renamed to
// "<name>.corrupt-<time>", reported once, and the store starts empty.

#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <variant>

namespace qvprefs {

using Value = std::variant<bool, qint64, double, QString, QStringList>;

// The name of a value's type as the file writes it ("bool", "int", ...).
QString typeName(const Value& value);

// A key holds a value of another type than the one asked for.
class WrongTypeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The preferences file could not be read (other than being corrupt) or written.
class StorageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Preferences {
public:
    // Loads the file, or starts empty when it does not exist. A corrupt file is moved aside (see
    // movedAsideTo). Throws StorageError when the file exists but cannot be read, or was written by a
    // newer format; nothing is moved then.
    static std::unique_ptr<Preferences> open(const QString& filePath);
    // A store that lives in memory only, for tests.
    static std::unique_ptr<Preferences> inMemory();

    Preferences(const Preferences&) = delete;
    Preferences& operator=(const Preferences&) = delete;

    // Each getter gives none for an absent key and throws WrongTypeError for a key of another type.
    std::optional<bool> getBool(const QString& key) const;
    std::optional<qint64> getInt(const QString& key) const;
    std::optional<double> getDouble(const QString& key) const;
    std::optional<QString> getString(const QString& key) const;
    std::optional<QStringList> getStringList(const QString& key) const;
    std::optional<Value> get(const QString& key) const;
    bool containsKey(const QString& key) const;
    // Every key, sorted.
    QStringList keys() const;

    // Each change is written to the file before the call returns; writing the value a key already
    // holds writes nothing. When the file cannot be written the change stays in memory (the next
    // successful write carries it) and StorageError is thrown.
    void setBool(const QString& key, bool value);
    void setInt(const QString& key, qint64 value);
    // Throws std::invalid_argument for NaN and infinities, which JSON cannot hold.
    void setDouble(const QString& key, double value);
    void setString(const QString& key, const QString& value);
    void setStringList(const QString& key, const QStringList& value);
    void set(const QString& key, Value value);
    // False when the key was absent.
    bool remove(const QString& key);
    void clear();

    // Empty for the in-memory store.
    const QString& filePath() const { return m_filePath; }
    // Where a corrupt file found at open was moved to.
    const std::optional<QString>& movedAsideTo() const { return m_movedAsideTo; }

private:
    explicit Preferences(QString filePath) : m_filePath(std::move(filePath)) {}
    void save() const;

    QString m_filePath;
    std::map<QString, Value> m_values;
    std::optional<QString> m_movedAsideTo;
};

} // namespace qvprefs
