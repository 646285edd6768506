#include "corvane/corvane_call.h"

#include <QJsonValue>

#include <stdexcept>

namespace qv {

QString hexQuantity(const BigInt& value) {
    if (value < 0)
        throw std::invalid_argument("negative quantity");
    std::string digits;
    BigInt rest = value;
    static const char* hex = "0123456789abcdef";
    do {
        digits.insert(digits.begin(), hex[static_cast<unsigned>(rest & 15)]);
        rest >>= 4;
    } while (rest != 0);
    return QStringLiteral("0x") + QString::fromStdString(digits);
}

BigInt parseHexQuantity(const QJsonValue& value) {
    const QString text = value.toString();
    if (!value.isString() || !text.startsWith(QLatin1String("0x")) || text.size() < 3 || text.size() > 2 + 64)
        throw std::invalid_argument("not a hex quantity from the node");
    for (qsizetype i = 2; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')))
            throw std::invalid_argument("not a hex quantity from the node");
    }
    return BigInt(text.toStdString());
}

QJsonObject CorvaneCall::rpc() const {
    return QJsonObject{{QStringLiteral("to"), to},
                       {QStringLiteral("data"), data},
                       {QStringLiteral("value"), hexQuantity(value.value_or(BigInt(0)))}};
}

} // namespace qv
