// What EVM nodes answer and what the history file holds, from hostile bytes: the JSON-RPC response, the
// quantities in it, and history rows. Only the engine's own answer and format errors may come out.

#include "core/qova_exception.h"
#include "wallets/evm/clients/rpc_answers.h"
#include "wallets/evm/evm_chain_transaction_info.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        const QJsonValue result = qv::evmchain::readRpcAnswer(bytes, 200, QStringLiteral("eth_call"));
        // The places a quantity is read: a bare result, a block's base fee, a receipt's status.
        auto quantity = [](const QJsonValue& v) {
            try {
                qv::evmchain::parseQuantity(v);
            } catch (const qv::QovaException&) {
            }
        };
        quantity(result);
        quantity(result.toObject().value(QStringLiteral("baseFeePerGas")));
        quantity(result.toObject().value(QStringLiteral("status")));
    } catch (const qv::QovaException&) {
    }
    // The history file's content.
    const QJsonObject rows =
        QJsonDocument::fromJson(bytes).object().value(QStringLiteral("transactions")).toObject();
    for (auto it = rows.begin(); it != rows.end(); ++it) {
        try {
            auto row = qv::evmchain::EVMChainTransactionInfo::fromJson(it.value().toObject(), 1);
            (void)row->toJson();
        } catch (const qv::QovaException&) {
        }
    }
    return 0;
}
