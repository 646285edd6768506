#pragma once
// Call data and returned values of the contracts the product's chain features address by function name:
// the programme contract, its FRLP gateway, and the order-contract, token, router and reward-tracker
// functions that any contract of those kinds answers. Lookup takes the first function of a name.

#include "corvane/corvane_values.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QVariantList>

#include <memory>

namespace qv {

class CorvaneCodec {
public:
    CorvaneCodec();

    // The ABI entries: the programme's, the gateway's, then the extras.
    const QJsonArray& definitions() const;
    const qvcommon::abi::ContractAbi& abi() const;

    // The first function entry of the name; std::out_of_range when none.
    QJsonObject definition(const QString& name) const;
    // "0x", the selector and the arguments in lower-case hex. std::invalid_argument "Invalid arguments
    // for <name>" for a wrong count, before anything is encoded.
    QString encode(const QString& name, const QVariantList& arguments) const;
    // One value, a list for several outputs, a map by output name for memberPositions.
    QVariant decode(const QString& name, const QString& data) const;

    // One entry of the extras: inputs "arg0", "arg1", ..., outputs "out0", ...; "view" unless `write`.
    static QJsonObject function(const QString& name, const QStringList& inputs, const QStringList& outputs,
                                bool write = false);

private:
    struct Parsed;
    static std::shared_ptr<const Parsed> parsedOnce();
    std::shared_ptr<const Parsed> m_parsed;
};

// The data text of a call or answer as bytes; std::invalid_argument when it is not "0x" and hex.
qvcommon::Bytes bytesOfHexData(const QString& data);

} // namespace qv
