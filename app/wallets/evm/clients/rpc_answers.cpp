#include "wallets/evm/clients/rpc_answers.h"

#include "wallets/evm/evm_chain_exceptions.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <sstream>

namespace qv::evmchain {

QJsonValue readRpcAnswer(const QByteArray& body, int httpStatus, const QString& method) {
    if (body.size() > kMaxAnswerBytes)
        throw EvmAnswerException(QString::fromLatin1("The node's answer to %1 is too large").arg(method));
    QJsonParseError parseError;
    QJsonDocument doc = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isObject())
        throw EvmAnswerException(
            QString::fromLatin1("The node answered %1 with HTTP %2 and no JSON-RPC response")
                .arg(method)
                .arg(httpStatus));
    QJsonObject answer = doc.object();
    if (answer.contains(QString::fromLatin1("error"))) {
        QJsonObject error = answer.value(QString::fromLatin1("error")).toObject();
        throw EvmRpcError(error.value(QString::fromLatin1("code")).toInteger(),
                          error.value(QString::fromLatin1("message")).toString());
    }
    if (!answer.contains(QString::fromLatin1("result")))
        throw EvmAnswerException(QString::fromLatin1("The node's answer to %1 has no result").arg(method));
    return answer.value(QString::fromLatin1("result"));
}

BigInt parseQuantity(const QJsonValue& value) {
    const QString text = value.toString();
    if (!value.isString() || !text.startsWith(QString::fromLatin1("0x")) || text.size() < 3 ||
        text.size() > 66)
        throw EvmAnswerException(QString::fromLatin1("Not a quantity of at most 256 bits"));
    BigInt out = 0;
    for (qsizetype i = 2; i < text.size(); ++i) {
        const int digit = QStringView(text).mid(i, 1).toInt(nullptr, 16);
        const QChar c = text.at(i);
        const bool isHex = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
        if (!isHex)
            throw EvmAnswerException(QString::fromLatin1("Not a quantity of at most 256 bits"));
        out = (out << 4) | digit;
    }
    return out;
}

std::optional<BigInt> readDecimalText(const QString& text, qsizetype maxDigits) {
    if (text.isEmpty() || text.size() > maxDigits ||
        !std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return std::nullopt;
    qsizetype first = 0;
    while (first + 1 < text.size() && text[first] == u'0')
        ++first;
    return BigInt(text.mid(first).toStdString());
}

QString toQuantity(const BigInt& value) {
    if (value < 0)
        throw std::invalid_argument("a quantity is not negative");
    std::ostringstream out;
    out << std::hex << value;
    return QString::fromLatin1("0x") + QString::fromStdString(out.str());
}

} // namespace qv::evmchain
