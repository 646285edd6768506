#include "corvane/corvane_snapshot.h"

#include "corvane/corvane_values.h"

namespace qv {

BigInt CorvaneSnapshot::number(const QString& key) const {
    return integerOf(values.value(key));
}

bool CorvaneSnapshot::flag(const QString& key) const {
    const QVariant value = values.value(key);
    return value.metaType().id() == QMetaType::Bool && value.toBool();
}

QString CorvaneSnapshot::address() const {
    return values.value(QStringLiteral("sponsorOf")).toString();
}

} // namespace qv
