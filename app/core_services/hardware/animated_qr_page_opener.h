#pragma once
// How an air-gapped commit reaches the animated QR page: the interface registers one opener, which shows
// the page with the signer's formats and answers whether it closed with a signed result.

#include <QCoroTask>
#include <QMap>
#include <QString>

#include <functional>

namespace qv {

struct AnimatedQrPageOpener {
    std::function<QCoro::Task<bool>(QMap<QString, QString>)> open;
};

} // namespace qv
