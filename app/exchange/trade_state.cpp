#include "exchange/trade_state.h"

#include <utility>
#include <vector>

namespace qv {

#define QV_TRADE_STATE(name, raw, title)                                                                     \
    const TradeState& TradeState::name() {                                                                   \
        static const TradeState state(QStringLiteral(raw), QStringLiteral(title));                           \
        return state;                                                                                        \
    }

QV_TRADE_STATE(notFound, "NOT_FOUND", "Not found")
QV_TRADE_STATE(pending, "pending", "Pending")
QV_TRADE_STATE(confirming, "confirming", "Confirming")
QV_TRADE_STATE(trading, "trading", "Trading")
QV_TRADE_STATE(traded, "traded", "Traded")
QV_TRADE_STATE(complete, "complete", "Complete")
QV_TRADE_STATE(toBeCreated, "TO_BE_CREATED", "To be created")
QV_TRADE_STATE(unpaid, "UNPAID", "Unpaid")
QV_TRADE_STATE(underpaid, "UNDERPAID", "Underpaid")
QV_TRADE_STATE(paidUnconfirmed, "PAID_UNCONFIRMED", "Paid unconfirmed")
QV_TRADE_STATE(paid, "PAID", "Paid")
QV_TRADE_STATE(btcSent, "BTC_SENT", "Btc sent")
QV_TRADE_STATE(timeout, "TIMED_OUT", "Timeout")
QV_TRADE_STATE(created, "created", "Created")
QV_TRADE_STATE(finished, "finished", "Finished")
QV_TRADE_STATE(waiting, "waiting", "Waiting")
QV_TRADE_STATE(processing, "processing", "Processing")
QV_TRADE_STATE(waitingPayment, "waitingPayment", "Waiting payment")
QV_TRADE_STATE(waitingAuthorization, "waitingAuthorization", "Waiting authorization")
QV_TRADE_STATE(failed, "failed", "Failed")
QV_TRADE_STATE(completed, "completed", "Completed")
QV_TRADE_STATE(wait, "wait", "Waiting")
QV_TRADE_STATE(overdue, "overdue", "Overdue")
QV_TRADE_STATE(refund, "refund", "Refund")
QV_TRADE_STATE(refunded, "refunded", "Refunded")
QV_TRADE_STATE(confirmation, "confirmation", "Confirmation")
QV_TRADE_STATE(confirmed, "confirmed", "Confirmed")
QV_TRADE_STATE(exchanging, "exchanging", "Exchanging")
QV_TRADE_STATE(sending, "sending", "Sending")
QV_TRADE_STATE(success, "success", "Success")
QV_TRADE_STATE(expired, "expired", "Expired")
QV_TRADE_STATE(awaiting, "awaiting", "Awaiting")
QV_TRADE_STATE(settled, "settled", "Settlement completed")

#undef QV_TRADE_STATE

TradeState TradeState::deserialize(const QString& raw) {
    // Each alias sits directly after its state's own key.
    static const std::vector<std::pair<QString, const TradeState*>> keys = [] {
        std::vector<std::pair<QString, const TradeState*>> table;
        for (const TradeState* state : {&notFound(),
                                        &pending(),
                                        &confirming(),
                                        &trading(),
                                        &traded(),
                                        &complete(),
                                        &toBeCreated(),
                                        &unpaid(),
                                        &underpaid(),
                                        &paidUnconfirmed(),
                                        &paid(),
                                        &btcSent(),
                                        &timeout(),
                                        &created(),
                                        &finished(),
                                        &waiting(),
                                        &processing(),
                                        &waitingPayment(),
                                        &waitingAuthorization(),
                                        &failed(),
                                        &completed(),
                                        &wait(),
                                        &overdue(),
                                        &refund(),
                                        &refunded(),
                                        &confirmation(),
                                        &confirmed(),
                                        &exchanging(),
                                        &sending(),
                                        &success(),
                                        &expired(),
                                        &awaiting()}) {
            table.emplace_back(state->raw(), state);
            if (state == &processing())
                table.emplace_back(QStringLiteral("inProgress"), state);
            else if (state == &failed())
                table.emplace_back(QStringLiteral("error"), state);
            else if (state == &confirmation())
                table.emplace_back(QStringLiteral("verifying"), state);
            else if (state == &sending())
                table.emplace_back(QStringLiteral("sending_confirmation"), state);
            else if (state == &success())
                table.emplace_back(QStringLiteral("done"), state);
        }
        return table;
    }();
    for (const auto& [key, state] : keys) {
        if (key == raw)
            return *state;
    }
    return TradeState(raw, raw);
}

} // namespace qv
