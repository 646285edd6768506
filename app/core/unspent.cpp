#include "unspent.h"

#include <QHashFunctions>

namespace qv {

std::size_t UnspentComparable::hashCode() const {
    const std::optional<QString> image = keyImage();
    return qHashMulti(0, address(), hash(), value(), vout(), image.has_value(), image.value_or(QString()));
}

bool operator==(const UnspentComparable& a, const UnspentComparable& b) {
    return a.address() == b.address() && a.hash() == b.hash() && a.value() == b.value() &&
           a.vout() == b.vout() && a.keyImage() == b.keyImage();
}

QString Unspent::toString() const {
    auto flag = [](bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); };
    return QStringLiteral("Unspent(address: ") + m_address + QStringLiteral(", hash: ") + m_hash +
           QStringLiteral(", value: ") + QString::number(m_value) + QStringLiteral(", vout: ") +
           QString::number(m_vout) + QStringLiteral(", keyImage: ") +
           m_keyImage.value_or(QStringLiteral("null")) + QStringLiteral(", isSending: ") + flag(m_isSending) +
           QStringLiteral(", isFrozen: ") + flag(isFrozen()) + QStringLiteral(", isChange: ") +
           flag(m_isChange) + QStringLiteral(", note: ") + m_note + QStringLiteral(")");
}

} // namespace qv
