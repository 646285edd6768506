#pragma once

#include "money.h"

#include <QMap>
#include <QString>

#include <optional>

namespace qv {

// One output of a send request as the engines read it. The destination is extractedAddress when
// isParsedAddress is set, else address. extra carries the BIP-353 name and proof where a family
// keeps them.
struct OutputInfo {
    Money cryptoAmount;
    QString address;
    std::optional<QString> extractedAddress;
    bool sendAll = false;
    bool isParsedAddress = false;
    std::optional<QString> memo;
    QMap<QString, QString> extra;
};

} // namespace qv
