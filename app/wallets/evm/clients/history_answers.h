#pragma once
// What the history services answer, read as hostile input: the block explorer's account API and one page
// of the product's wallet-history service. Qt-only and without logging, so that the fuzzer reads them as
// the clients do.

#include "wallets/evm/clients/evm_chain_transaction_model.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace qv::evmchain {

// The explorer's records of a "1" status, none for its "No transactions found", otherwise an
// EvmHistoryException of the kind its HTTP status or its reason names.
QList<QVariantMap> readExplorerAnswer(int statusCode, const QByteArray& body);

// A page the product's service gave that fails its checks; `why` is for the developer log.
class RefusedHistoryPage : public EvmHistoryException {
public:
    explicit RefusedHistoryPage(QString why)
        : EvmHistoryException(EvmHistoryFailure::unavailable), m_why(std::move(why)) {}
    const QString& why() const { return m_why; }

private:
    QString m_why;
};

struct HistoryServicePage {
    QList<QVariantMap> rows;
    bool stale = false;
    std::optional<QString> nextCursor; // 64 lower-case hex digits; none on the last page
};

// One page of a list ("normal", "tokens" or "rewards") of the lower-case address: rateLimited for HTTP
// 429, RefusedHistoryPage for anything else that fails its checks.
HistoryServicePage readHistoryServicePage(int statusCode, const QByteArray& body, const QString& address,
                                          const QString& kind);

// Whether the text is exactly that many hex digits (lower case only, or either case).
bool isHexDigits(const QString& text, qsizetype digits, bool lowerOnly);

} // namespace qv::evmchain
