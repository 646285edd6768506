#pragma once
// Plain values of contract calls as QVariants: texts for addresses, BigInt for integers, bool, QByteArray
// for bytes, QVariantList for arrays and positional tuples, QVariantMap for named tuples; and their
// conversion to and from the ABI codec's values against a parameter of an ABI JSON entry.

#include "core/big_int.h"

#include "qvcommon/abi_json.h"

#include <QMetaType>
#include <QString>
#include <QVariant>

Q_DECLARE_METATYPE(qv::BigInt)

namespace qv {

inline QVariant bigIntValue(const BigInt& value) {
    return QVariant::fromValue(value);
}

// How a value is read for its parameter.
enum class AbiInputStyle {
    // Integers are machine or big integers; a tuple is a list by position; other values unchanged.
    positional,
    // As the DEX contracts take them: integers also as decimal or 0x texts, a tuple is a map by component
    // name, bytes also as hex texts.
    named,
};

// std::invalid_argument (or AbiError) when the value has the wrong shape for its parameter.
qvcommon::abi::Value abiInput(const qvcommon::abi::Parameter& parameter, const QVariant& value,
                              AbiInputStyle style);
// Addresses as lower-case "0x" texts, tuples as maps by component name, arrays as lists.
QVariant abiOutput(const qvcommon::abi::Parameter& parameter, const qvcommon::abi::Value& value);
// The codec's own value as it comes: addresses and bytes as QByteArray, lists for tuples and arrays.
QVariant abiRaw(const qvcommon::abi::Value& value);
// An integer of a QVariant (machine integer or BigInt); std::invalid_argument otherwise.
BigInt integerOf(const QVariant& value);

} // namespace qv
