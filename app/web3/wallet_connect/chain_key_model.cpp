#include "web3/wallet_connect/chain_key_model.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace qv {

QString ChainKeyModel::toString() const {
    QJsonObject object;
    object.insert(QStringLiteral("chains"), QJsonArray::fromStringList(chains));
    object.insert(QStringLiteral("publicKey"), publicKey);
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

} // namespace qv
