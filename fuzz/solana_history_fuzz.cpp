// getTransaction answers from a node: any JSON goes through the history parser with and without a wallet
// token; only the parser's own refusals may come out, and every row it gives is sound (a non-negative
// amount, at most the two rows of a swap, swap rows marked as such).

#include "wallets/solana/client/solana_transaction_parser.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void check(const std::optional<QList<qv::SolanaTransactionModel>>& rows) {
    if (!rows)
        return;
    if (rows->isEmpty() || rows->size() > 2)
        std::abort();
    for (const auto& row : *rows) {
        if (row.amount.amount() < 0 || row.fee.amount() < 0)
            std::abort();
        const bool swapRow =
            row.id.endsWith(QLatin1String("_outgoing")) || row.id.endsWith(QLatin1String("_incoming"));
        if (rows->size() == 2 && !swapRow)
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QJsonDocument document = QJsonDocument::fromJson(
        QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    if (!document.isObject())
        return 0;
    const QJsonObject answer = document.object();
    // The wallet is the first account key when there is one, so that the answer's balances concern it.
    const QJsonArray keys = answer.value(QStringLiteral("transaction"))
                                .toObject()
                                .value(QStringLiteral("message"))
                                .toObject()
                                .value(QStringLiteral("accountKeys"))
                                .toArray();
    const QString wallet = keys.isEmpty() ? QStringLiteral("4Nd1mBQtrMJVYVfKf2PJy9NZUZdTAsp7D4xWLs4gDB4T")
                                          : keys.at(0).toString();
    static const auto token = [] {
        qv::SPLToken::Args args;
        args.decimal = 6;
        args.mint = QStringLiteral("usdcsol");
        args.mintAddress = QStringLiteral("EPjFWdd5AufqSSqeM2qN1xzybapC8G4wEGGkZwyTDt1v");
        args.name = QStringLiteral("USD Coin");
        args.symbol = QStringLiteral("USDC");
        return std::make_shared<qv::SPLToken>(args);
    }();
    const qv::TokenDetails unknown = [](const QString&) { return std::shared_ptr<const qv::SPLToken>(); };
    for (const auto& splToken :
         {std::shared_ptr<const qv::SPLToken>(), std::shared_ptr<const qv::SPLToken>(token)}) {
        try {
            check(qv::solanaparse::parseTransaction(splToken, answer, wallet, unknown, QTimeZone::utc()));
        } catch (const std::exception&) {
            // A refusal of a malformed answer.
        }
    }
    (void)qv::solanaparse::isSwapTransaction(answer, wallet);
    (void)qv::solanaparse::tokenMintsOf(answer.value(QStringLiteral("meta")).toObject());
    return 0;
}
