#pragma once
// The preferences editor's state: every key of the key-value preferences store with its kind and value,
// and the writes of the editor. Writes go straight to the store the application reads.

#include "core/enum_text.h"

#include <prefs/preferences.h>
#include <qvreactive/reactive.h>

#include <QCoroTask>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

namespace qv {

enum class PreferenceType { unknown, string, intType, doubleType, boolType, listString };
template <> struct EnumInfo<PreferenceType> {
    static constexpr std::string_view typeName = "PreferenceType";
    static constexpr std::array<std::string_view, 6> names = {"unknown", "string", "int",
                                                              "double",  "bool",   "listString"};
};

// The kinds the create dialog offers, in its order, with their labels.
struct PreferenceKindChoice {
    PreferenceType type;
    const char* label;
};
inline constexpr PreferenceKindChoice kPreferenceKindChoices[] = {
    {PreferenceType::string, "String"},
    {PreferenceType::boolType, "Boolean"},
    {PreferenceType::intType, "Integer"},
    {PreferenceType::doubleType, "Double"},
    {PreferenceType::listString, "List of Strings"}};

// The value a new key of the kind gets: "", 0, 0.0, false or an empty list (none for unknown).
QVariant defaultPreferenceValue(PreferenceType type);
// The value's plain text form; a real number with at least one digit after the point (0.0, 2.5).
QString preferenceValueText(const QVariant& value);
// The list line: "string: v", "int: v", ..., "listString: []" or "listString:" and "\n- item" per item.
QString preferenceValueLine(PreferenceType type, const QVariant& value);
// The editor fields: none for an empty field (the old value stays); "Invalid integer value" /
// "Invalid double value" thrown as a QovaException when the text does not parse.
std::optional<qint64> parseIntegerField(const QString& text);
std::optional<double> parseDoubleField(const QString& text);
// Whether the double editor takes the text: digits with at most one decimal point.
bool isDoubleFieldText(const QString& text);
// A drag from position `from` to the slot before position `to`: the item lands at to - 1 when to > from.
QStringList movedListItem(QStringList items, int from, int to);

class DevSharedPreferences {
public:
    using Obtain = std::function<QCoro::Task<std::shared_ptr<qvprefs::Preferences>>()>;
    // Asks for the store at once; the handle arrives when it is open.
    explicit DevSharedPreferences(Obtain obtain);
    ~DevSharedPreferences();

    reactive::Observable<std::shared_ptr<qvprefs::Preferences>> sharedPreferences;
    // Sorted by character codes; empty without a handle. Follows the writes made here.
    reactive::Computed<QStringList> keys;

    PreferenceType getPreferenceType(const QString& key) const;
    // The key's value as the list and the editors show it; invalid without a handle or key.
    QVariant valueOf(const QString& key) const;
    // Nothing without a handle; unknown fails with "Unknown preference type: PreferenceType.unknown".
    QCoro::Task<> set(QString key, PreferenceType type, QVariant value);
    QCoro::Task<> deletePreference(QString key);

private:
    // Bumped by every write so that the key list is read again.
    reactive::Observable<int> m_revision{0};
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace qv
