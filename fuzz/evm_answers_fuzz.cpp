// What EVM nodes, the history services and the token API answer and what the history file holds, from hostile
// bytes: the JSON-RPC response and the quantities in it, the explorer's answer and a page of the product's
// history service with the records they hold, the token API's pages and details, and history rows. Only the
// engine's own answer and format errors may come out.

#include "core/qova_exception.h"
#include "wallets/evm/clients/history_answers.h"
#include "wallets/evm/clients/rpc_answers.h"
#include "wallets/evm/clients/token_api_answers.h"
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
    // The explorer's answer and a page of the product's service, and each record they hold.
    QList<QVariantMap> records;
    try {
        records = qv::evmchain::readExplorerAnswer(200, bytes);
    } catch (const qv::QovaException&) {
    }
    try {
        const auto page = qv::evmchain::readHistoryServicePage(
            200, bytes, QStringLiteral("0xab11111111111111111111111111111111111111"),
            QStringLiteral("normal"));
        records.append(page.rows);
    } catch (const qv::QovaException&) {
    }
    for (const QVariantMap& record : records) {
        try {
            (void)qv::evmchain::EVMChainTransactionModel::fromJson(record, QStringLiteral("ETH"), 1);
        } catch (const qv::QovaException&) {
        }
    }
    // The token API's pages and details.
    try {
        (void)qv::evmchain::readTokenBalancesPage(200, bytes);
    } catch (const qv::QovaException&) {
    }
    try {
        (void)qv::evmchain::readTokenMetadata(200, bytes,
                                              QStringLiteral("0x00000000000000000000000000000000000c0de1"));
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
