#pragma once

#include "core/money.h"

#include <QMap>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace qv {

// One output of the send form as the proxies read it; send's Output implements it. Each read
// gives the observable field's value at that moment.
class SendOutput {
public:
    virtual ~SendOutput() = default;

    virtual QString address() const = 0;
    virtual QString extractedAddress() const = 0;
    virtual bool sendAll() const = 0;
    virtual std::optional<QString> memo() const = 0;
    virtual std::optional<QString> note() const = 0;
    virtual std::optional<QString> stealthAddress() const = 0;
    // An observable write.
    virtual void setStealthAddress(std::optional<QString> stealthAddress) = 0;
    virtual Money cryptoAmountMoney() const = 0;
    // The address came from a name lookup.
    virtual bool isParsedAddress() const = 0;
    // The BIP-353 name and proof when the address came from a BIP-353 name; else empty.
    virtual QMap<QString, QString> extra() const = 0;
};

// The send form's list of outputs, read in order.
using SendOutputs = std::vector<std::shared_ptr<SendOutput>>;

} // namespace qv
