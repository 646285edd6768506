#pragma once
// Stands in for the Trezor Connect deep-link client until it exists: one request to Trezor Suite and
// its answer's payload; no URL launching or callback link is here.

#include <QCoroTask>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace qv {

class TrezorConnect {
public:
    virtual ~TrezorConnect() = default;
    // Opens Trezor Suite with the method and its parameters; the answer's "payload", or nothing when
    // no answer comes.
    virtual QCoro::Task<std::optional<QJsonValue>> request(QString method, QJsonObject params) = 0;
};

} // namespace qv
