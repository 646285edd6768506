#pragma once
// The standard value codec of the method channels: null, bool, int, double, text, bytes, list and map
// (text keys), carried as QVariant. Values are copied into bytes so neither side shares memory.

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <stdexcept>

namespace qv::channels {

class CodecError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Throws CodecError for a QVariant of a type the codec does not carry.
QByteArray encodeValue(const QVariant& value);
// Throws CodecError on truncated or malformed input; never reads past the end.
QVariant decodeValue(const QByteArray& bytes);

struct MethodCall {
    QString method;
    QVariant arguments;
};

QByteArray encodeMethodCall(const MethodCall& call);
MethodCall decodeMethodCall(const QByteArray& bytes);

// The reply envelope. An empty envelope is the not-implemented answer.
struct Envelope {
    enum class Kind { success, error, notImplemented };
    Kind kind = Kind::notImplemented;
    QVariant result;       // success
    QString errorCode;     // error
    QString errorMessage;  // error
    QVariant errorDetails; // error
};

QByteArray encodeSuccessEnvelope(const QVariant& result);
QByteArray encodeErrorEnvelope(const QString& code, const QString& message, const QVariant& details);
Envelope decodeEnvelope(const QByteArray& bytes);

} // namespace qv::channels
