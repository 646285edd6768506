#pragma once
// THORNames through the Midgard API: a name's address per chain ticker. The swap side's THORChain
// client and the send side's name resolution share it.

#include <QCoroTask>
#include <QHash>
#include <QString>

#include <chrono>
#include <optional>

namespace qv {

class ThorNameLookup {
public:
    explicit ThorNameLookup(QString midgardOrigin,
                            std::chrono::milliseconds timeout = std::chrono::milliseconds(30000))
        : m_origin(std::move(midgardOrigin)), m_timeout(timeout) {}
    // Chain → address over the answer's entries, a later entry of a chain winning; none for another
    // status than 200, no or empty entries, or any failure.
    QCoro::Task<std::optional<QHash<QString, QString>>> lookupAddressByName(QString name) const;

private:
    QString m_origin;
    std::chrono::milliseconds m_timeout;
};

} // namespace qv
