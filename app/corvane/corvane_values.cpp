#include "corvane/corvane_values.h"

#include "qvcommon/encoding.h"

#include <QByteArray>
#include <QVariantList>
#include <QVariantMap>

#include <stdexcept>

namespace qv {

namespace abi = qvcommon::abi;
using Kind = abi::Type::Kind;

namespace {

[[noreturn]] void wrongShape(const abi::Parameter& parameter, const char* wanted) {
    throw std::invalid_argument("ABI argument " + parameter.name + " of type " + parameter.type.canonical() +
                                " is not " + wanted);
}

BigInt integerFromText(const QString& text) {
    QString t = text.trimmed();
    bool negative = false;
    if (t.startsWith(u'-') || t.startsWith(u'+')) {
        negative = t.startsWith(u'-');
        t = t.mid(1);
    }
    BigInt magnitude;
    if (t.startsWith(QLatin1String("0x")) || t.startsWith(QLatin1String("0X"))) {
        const QString digits = t.mid(2);
        if (digits.isEmpty())
            throw std::invalid_argument("not a number: " + text.toStdString());
        for (QChar c : digits)
            if (!c.isDigit() && !QStringLiteral("abcdefABCDEF").contains(c))
                throw std::invalid_argument("not a number: " + text.toStdString());
        magnitude = BigInt(("0x" + digits).toStdString());
    } else {
        if (t.isEmpty())
            throw std::invalid_argument("not a number: " + text.toStdString());
        for (QChar c : t)
            if (c < u'0' || c > u'9')
                throw std::invalid_argument("not a number: " + text.toStdString());
        magnitude = bigIntFromDecimalDigits(t);
    }
    return negative ? BigInt(-magnitude) : magnitude;
}

abi::Parameter elementOf(const abi::Parameter& parameter) {
    abi::Parameter element = parameter;
    element.type = parameter.type.components.at(0);
    return element;
}

} // namespace

BigInt integerOf(const QVariant& value) {
    if (value.metaType() == QMetaType::fromType<BigInt>())
        return value.value<BigInt>();
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
        return BigInt(value.toLongLong());
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::UChar:
        return BigInt(value.toULongLong());
    default:
        throw std::invalid_argument("not an integer value");
    }
}

abi::Value abiInput(const abi::Parameter& parameter, const QVariant& value, AbiInputStyle style) {
    const abi::Type& type = parameter.type;
    switch (type.kind) {
    case Kind::array: {
        if (value.metaType().id() != QMetaType::QVariantList &&
            value.metaType().id() != QMetaType::QStringList)
            wrongShape(parameter, "a list");
        const abi::Parameter element = elementOf(parameter);
        std::vector<abi::Value> out;
        for (const QVariant& item : value.toList())
            out.push_back(abiInput(element, item, style));
        return abi::Value::list(std::move(out));
    }
    case Kind::tuple: {
        std::vector<abi::Value> out;
        if (style == AbiInputStyle::named) {
            if (value.metaType().id() != QMetaType::QVariantMap)
                wrongShape(parameter, "a map");
            const QVariantMap map = value.toMap();
            for (const abi::Parameter& component : parameter.components) {
                const auto it = map.find(QString::fromStdString(component.name));
                if (it == map.end())
                    throw std::invalid_argument("tuple member missing: " + component.name);
                out.push_back(abiInput(component, *it, style));
            }
        } else {
            if (value.metaType().id() != QMetaType::QVariantList)
                wrongShape(parameter, "a list");
            const QVariantList list = value.toList();
            if (list.size() != static_cast<qsizetype>(parameter.components.size()))
                wrongShape(parameter, "a list of its members");
            for (std::size_t i = 0; i < parameter.components.size(); ++i)
                out.push_back(abiInput(parameter.components[i], list.at(static_cast<qsizetype>(i)), style));
        }
        return abi::Value::list(std::move(out));
    }
    case Kind::address:
        if (value.metaType().id() != QMetaType::QString)
            wrongShape(parameter, "an address text");
        return abi::Value::address(value.toString().toStdString());
    case Kind::uint:
    case Kind::int_:
        if (style == AbiInputStyle::named && value.metaType().id() == QMetaType::QString)
            return abi::Value::integer(integerFromText(value.toString()));
        return abi::Value::integer(integerOf(value));
    case Kind::boolean:
        if (value.metaType().id() != QMetaType::Bool)
            wrongShape(parameter, "a bool");
        return abi::Value::boolean(value.toBool());
    case Kind::fixedBytes:
    case Kind::bytes:
        if (style == AbiInputStyle::named && value.metaType().id() == QMetaType::QString) {
            QString hex = value.toString();
            if (hex.startsWith(QLatin1String("0x")) || hex.startsWith(QLatin1String("0X")))
                hex = hex.mid(2);
            return abi::Value::bytes(qvcommon::fromHex(hex.toStdString()));
        }
        if (value.metaType().id() != QMetaType::QByteArray)
            wrongShape(parameter, "bytes");
        {
            const QByteArray bytes = value.toByteArray();
            return abi::Value::bytes(qvcommon::Bytes(bytes.begin(), bytes.end()));
        }
    case Kind::string:
        if (value.metaType().id() != QMetaType::QString)
            wrongShape(parameter, "a text");
        return abi::Value::text(value.toString().toStdString());
    }
    wrongShape(parameter, "a known value");
}

QVariant abiRaw(const abi::Value& value) {
    return std::visit(
        [](const auto& v) -> QVariant {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, abi::Integer>) {
                return bigIntValue(v);
            } else if constexpr (std::is_same_v<V, bool>) {
                return QVariant(v);
            } else if constexpr (std::is_same_v<V, qvcommon::Bytes>) {
                return QVariant(QByteArray(reinterpret_cast<const char*>(v.data()), qsizetype(v.size())));
            } else if constexpr (std::is_same_v<V, std::string>) {
                return QVariant(QString::fromStdString(v));
            } else {
                QVariantList list;
                for (const auto& item : v)
                    list.append(abiRaw(item));
                return QVariant(list);
            }
        },
        value.data);
}

QVariant abiOutput(const abi::Parameter& parameter, const abi::Value& value) {
    switch (parameter.type.kind) {
    case Kind::address:
        return QVariant(QStringLiteral("0x") + QString::fromStdString(qvcommon::toHex(value.asBytes())));
    case Kind::tuple: {
        QVariantMap map;
        const auto& members = value.asList();
        for (std::size_t i = 0; i < parameter.components.size() && i < members.size(); ++i)
            map.insert(QString::fromStdString(parameter.components[i].name),
                       abiOutput(parameter.components[i], members[i]));
        return QVariant(map);
    }
    case Kind::array: {
        const abi::Parameter element = elementOf(parameter);
        QVariantList list;
        for (const auto& item : value.asList())
            list.append(abiOutput(element, item));
        return QVariant(list);
    }
    default:
        return abiRaw(value);
    }
}

} // namespace qv
