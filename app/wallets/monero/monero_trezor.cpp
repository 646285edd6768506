#include "wallets/monero/monero_trezor.h"

#include "wallets/monero/monero_exceptions.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <cmath>
#include <limits>

namespace qv::monero {

namespace {

[[noreturn]] void refuse(const QString& what) {
    throw MoneroWalletException(QStringLiteral("Trezor key-image request: ") + what);
}

QString textMember(const QJsonObject& entry, const char* name) {
    const QJsonValue value = entry.value(QLatin1String(name));
    if (!value.isString())
        refuse(QStringLiteral("\"%1\" is not a text").arg(QLatin1String(name)));
    return value.toString();
}

// JSON numbers arrive as doubles: only whole, non-negative values the field can hold are taken.
template <class T> T unsignedMember(const QJsonObject& entry, const char* name) {
    const QJsonValue value = entry.value(QLatin1String(name));
    const double number = value.toDouble(-1);
    if (!value.isDouble() || number < 0 || std::floor(number) != number ||
        number > static_cast<double>(std::numeric_limits<T>::max()))
        refuse(QStringLiteral("\"%1\" is not an index").arg(QLatin1String(name)));
    return static_cast<T>(value.toInteger());
}

} // namespace

std::vector<MoneroKeyImageTxData> Trezor::keyImageRequest(const QString& request) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(request.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        refuse(QStringLiteral("not a JSON object"));
    const QJsonValue list = document.object().value(QLatin1String("tdis"));
    if (!list.isArray())
        refuse(QStringLiteral("\"tdis\" is not a list"));
    std::vector<MoneroKeyImageTxData> entries;
    for (const QJsonValue& element : list.toArray()) {
        if (!element.isObject())
            refuse(QStringLiteral("an entry is not an object"));
        const QJsonObject entry = element.toObject();
        MoneroKeyImageTxData data;
        data.outKey = textMember(entry, "out_key");
        data.txPubKey = textMember(entry, "tx_pub_key");
        data.internalOutputIndex = unsignedMember<std::uint64_t>(entry, "internal_output_index");
        data.subAddrMajor = unsignedMember<std::uint32_t>(entry, "sub_addr_major");
        data.subAddrMinor = unsignedMember<std::uint32_t>(entry, "sub_addr_minor");
        const QJsonValue additional = entry.value(QLatin1String("additional_tx_pub_keys"));
        if (additional.isArray()) {
            for (const QJsonValue& key : additional.toArray()) {
                if (!key.isString())
                    refuse(QStringLiteral("\"additional_tx_pub_keys\" holds something other than text"));
                data.additionalTxPubKeys.push_back(key.toString());
            }
        } else if (!additional.isUndefined() && !additional.isNull()) {
            refuse(QStringLiteral("\"additional_tx_pub_keys\" is not a list"));
        }
        entries.push_back(std::move(data));
    }
    return entries;
}

QCoro::Task<QString> Trezor::keyImageSync(QString request) {
    std::vector<MoneroKeyImageTxData> entries = keyImageRequest(request);
    auto task = m_service->runBlocking([entries = std::move(entries)](TrezorMonero& device) mutable {
        return device.syncKeyImages(std::move(entries));
    });
    const MoneroKeyImageResponse response = co_await task;
    const QJsonDocument answer(QJsonObject::fromVariantMap(response.toMap()));
    co_return QString::fromUtf8(answer.toJson(QJsonDocument::Compact));
}

QCoro::Task<QString> Trezor::signTransaction(QString unsignedTransaction) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(unsignedTransaction.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw MoneroWalletException(QStringLiteral("The transaction to sign is not a JSON object"));
    auto task = m_service->runBlocking(
        [commit = document.object()](TrezorMonero& device) { return device.signTransaction(commit); });
    const QString signedTransaction = co_await task;
    co_return signedTransaction;
}

QCoro::Task<MoneroWatchCredentials> Trezor::getWatchCredentials() {
    auto task = m_service->getWatchCredentials();
    const MoneroWatchCredentials credentials = co_await task;
    co_return credentials;
}

} // namespace qv::monero
