#include "dev/dev_shared_preferences.h"

#include "app_core/exception_handler.h"
#include "core/qova_exception.h"

#include <QRegularExpression>

#include <algorithm>
#include <limits>

namespace qv {

namespace {

QCoro::Task<> obtainInto(DevSharedPreferences::Obtain obtain, std::weak_ptr<bool> alive,
                         reactive::Observable<std::shared_ptr<qvprefs::Preferences>>* handle) {
    std::shared_ptr<qvprefs::Preferences> preferences = co_await obtain();
    if (alive.expired())
        co_return;
    reactive::runInAction(reactive::Name("DevSharedPreferencesBase.sharedPreferences"),
                          [&] { handle->set(std::move(preferences)); });
}

QVariant toVariant(const qvprefs::Value& value) {
    return std::visit([](const auto& v) { return QVariant::fromValue(v); }, value);
}

} // namespace

QVariant defaultPreferenceValue(PreferenceType type) {
    switch (type) {
    case PreferenceType::string:
        return QString();
    case PreferenceType::intType:
        return qint64(0);
    case PreferenceType::doubleType:
        return 0.0;
    case PreferenceType::boolType:
        return false;
    case PreferenceType::listString:
        return QStringList();
    case PreferenceType::unknown:
        break;
    }
    return {};
}

QString preferenceValueText(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Double: {
        QString text = QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
        if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')) &&
            !text.contains(QLatin1Char('n')))
            text += QStringLiteral(".0");
        return text;
    }
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::QStringList:
        return QLatin1Char('[') + value.toStringList().join(QStringLiteral(", ")) + QLatin1Char(']');
    default:
        return value.toString();
    }
}

QString preferenceValueLine(PreferenceType type, const QVariant& value) {
    if (type == PreferenceType::listString) {
        const QStringList items = value.toStringList();
        if (items.isEmpty())
            return QStringLiteral("listString: []");
        QString line = QStringLiteral("listString:");
        for (const QString& item : items)
            line += QStringLiteral("\n- ") + item;
        return line;
    }
    if (type == PreferenceType::unknown)
        return QStringLiteral("UNKNOWN(%1): %2").arg(QString::fromLatin1(value.typeName()), value.toString());
    return enumName(type) + QStringLiteral(": ") + preferenceValueText(value);
}

std::optional<qint64> parseIntegerField(const QString& text) {
    if (text.isEmpty())
        return std::nullopt;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    if (!ok)
        throw QovaException(QStringLiteral("Invalid integer value"));
    return value;
}

bool isDoubleFieldText(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral("^\\d*\\.?\\d*$"));
    return pattern.match(text).hasMatch();
}

std::optional<double> parseDoubleField(const QString& text) {
    if (text.isEmpty())
        return std::nullopt;
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !isDoubleFieldText(text))
        throw QovaException(QStringLiteral("Invalid double value"));
    return value;
}

QStringList movedListItem(QStringList items, int from, int to) {
    if (from < 0 || from >= items.size())
        return items;
    const QString item = items.takeAt(from);
    const int at = std::clamp(to > from ? to - 1 : to, 0, int(items.size()));
    items.insert(at, item);
    return items;
}

DevSharedPreferences::DevSharedPreferences(Obtain obtain)
    : sharedPreferences(reactive::Name("DevSharedPreferencesBase.sharedPreferences")),
      keys(reactive::Name("DevSharedPreferencesBase.keys"), [this] {
          (void)m_revision.get();
          const std::shared_ptr<qvprefs::Preferences>& preferences = sharedPreferences.get();
          if (!preferences)
              return QStringList();
          QStringList all = preferences->keys();
          std::sort(all.begin(), all.end());
          return all;
      }) {
    ExceptionHandler::runGuarded(obtainInto(std::move(obtain), m_alive, &sharedPreferences));
}

DevSharedPreferences::~DevSharedPreferences() = default;

PreferenceType DevSharedPreferences::getPreferenceType(const QString& key) const {
    const std::shared_ptr<qvprefs::Preferences>& preferences = sharedPreferences.get();
    if (!preferences)
        return PreferenceType::unknown;
    const std::optional<qvprefs::Value> value = preferences->get(key);
    if (!value)
        return PreferenceType::unknown;
    switch (value->index()) {
    case 0:
        return PreferenceType::boolType;
    case 1:
        return PreferenceType::intType;
    case 2:
        return PreferenceType::doubleType;
    case 3:
        return PreferenceType::string;
    case 4:
        return PreferenceType::listString;
    default:
        return PreferenceType::unknown;
    }
}

QVariant DevSharedPreferences::valueOf(const QString& key) const {
    const std::shared_ptr<qvprefs::Preferences>& preferences = sharedPreferences.get();
    if (!preferences)
        return {};
    const std::optional<qvprefs::Value> value = preferences->get(key);
    return value ? toVariant(*value) : QVariant();
}

QCoro::Task<> DevSharedPreferences::set(QString key, PreferenceType type, QVariant value) {
    const std::shared_ptr<qvprefs::Preferences> preferences = sharedPreferences.get();
    if (!preferences)
        co_return;
    switch (type) {
    case PreferenceType::string:
        preferences->setString(key, value.toString());
        break;
    case PreferenceType::intType:
        preferences->setInt(key, value.toLongLong());
        break;
    case PreferenceType::doubleType:
        preferences->setDouble(key, value.toDouble());
        break;
    case PreferenceType::boolType:
        preferences->setBool(key, value.toBool());
        break;
    case PreferenceType::listString:
        preferences->setStringList(key, value.toStringList());
        break;
    case PreferenceType::unknown:
        throw QovaException(QStringLiteral("Unknown preference type: ") + enumToString(type));
    }
    m_revision.set(m_revision.get() + 1);
}

QCoro::Task<> DevSharedPreferences::deletePreference(QString key) {
    const std::shared_ptr<qvprefs::Preferences> preferences = sharedPreferences.get();
    if (!preferences)
        co_return;
    preferences->remove(key);
    m_revision.set(m_revision.get() + 1);
}

} // namespace qv
