#include "dev/qr_tools_view_model.h"

#include <qvur/cbor.h>
#include <qvur/ur.h>

#include <QStringList>
#include <QVariantList>

#include <exception>

namespace qv {

namespace {

using namespace qvcommon::ur;

QVariantList indexList(const std::vector<std::uint32_t>& indexes) {
    QVariantList list;
    for (std::uint32_t index : indexes)
        list.append(qint64(index));
    return list;
}

QString textOf(const std::string& text) {
    return QString::fromStdString(text);
}

QVariantMap resourceMap(const UR& ur) {
    QVariantList cbor;
    for (std::uint8_t byte : ur.cbor())
        cbor.append(int(byte));
    CBORDecoder decoder(qvcommon::ByteView(ur.cbor().data(), ur.cbor().size()));
    const qvcommon::ByteView payload = decoder.decodeBytes();
    const QByteArray bytes(reinterpret_cast<const char*>(payload.data()), qsizetype(payload.size()));
    QVariantMap map;
    map.insert(QStringLiteral("cbor"), cbor);
    map.insert(QStringLiteral("_cbor.decode.base64"), QString::fromLatin1(bytes.toBase64()));
    map.insert(QStringLiteral("type"), textOf(ur.type()));
    map.insert(QStringLiteral("toString"), textOf(UREncoder::encode(ur)));
    return map;
}

QString decoderText(const URDecoder& decoder) {
    return QStringLiteral("URDecoder(expectedType: %1, processedPartsCount: %2, complete: %3)")
        .arg(decoder.expectedType() ? textOf(*decoder.expectedType()) : QStringLiteral("null"))
        .arg(decoder.fountainDecoder().processedPartsCount())
        .arg(decoder.isComplete() ? QStringLiteral("true") : QStringLiteral("false"));
}

QVariantMap analyse(const QString& input) {
    URDecoder decoder;
    for (const QString& raw : input.split(QLatin1Char('\n'))) {
        QString line = raw.toLower().trimmed();
        if (line.startsWith(QLatin1Char('-')))
            line = line.mid(1).trimmed();
        if (line.startsWith(QLatin1String("ur:")))
            decoder.receivePart(line.toStdString());
    }
    const FountainDecoder& fountain = decoder.fountainDecoder();
    QVariantMap map;
    QVariant result;
    QVariant resultError;
    QVariant resultMessage;
    if (decoder.isSuccess()) {
        result = resourceMap(decoder.resultMessage());
        resultMessage = result;
    } else if (decoder.isFailure()) {
        resultError = QString::fromLatin1(toString(decoder.resultError()));
        resultMessage = resultError;
        result = QStringLiteral("unknown type: URErrorKind");
    }
    map.insert(QStringLiteral("result"), result);
    map.insert(QStringLiteral("expectedType"),
               decoder.expectedType() ? QVariant(textOf(*decoder.expectedType())) : QVariant());
    map.insert(QStringLiteral("estimatedPercentComplete"), decoder.estimatedPercentComplete());
    map.insert(QStringLiteral("processedPartsCount"), qint64(fountain.processedPartsCount()));
    map.insert(QStringLiteral("expectedPartCount"),
               decoder.expectedPartCount() ? QVariant(qint64(*decoder.expectedPartCount())) : QVariant());
    map.insert(QStringLiteral("isComplete"), decoder.isComplete());
    map.insert(QStringLiteral("isFailure"), decoder.isFailure());
    map.insert(QStringLiteral("isSuccess"), decoder.isSuccess());
    map.insert(QStringLiteral("lastPartIndexes"),
               fountain.lastPartIndexes() ? indexList(*fountain.lastPartIndexes()) : QVariantList());
    map.insert(QStringLiteral("receivedPartIndexes"), indexList(fountain.receivedPartIndexes()));
    map.insert(QStringLiteral("resultError"), resultError);
    map.insert(QStringLiteral("resultMessage"), resultMessage);
    map.insert(QStringLiteral("toString"), decoderText(decoder));
    return map;
}

} // namespace

QVariantMap analyseUrInput(const QString& input) {
    try {
        return analyse(input);
    } catch (const std::exception& error) {
        return {{QStringLiteral("error"), QString::fromUtf8(error.what())}};
    }
}

QRToolsViewModel::QRToolsViewModel()
    : input(reactive::Name("QRToolsViewModelBase.input"), QString()),
      data(reactive::Name("QRToolsViewModelBase.data"), [this] { return analyseUrInput(input.get()); }) {}

} // namespace qv
