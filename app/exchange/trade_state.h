#pragma once
// The status of a swap as its service reports it, stored by its raw text.

#include <QHash>
#include <QString>

#include <functional>

namespace qv {

class TradeState {
public:
    TradeState(QString raw, QString title) : m_raw(std::move(raw)), m_title(std::move(title)) {}

    const QString& raw() const { return m_raw; }
    const QString& title() const { return m_title; }
    QString toString() const { return m_title; }

    // The titles take no part.
    friend bool operator==(const TradeState& a, const TradeState& b) { return a.m_raw == b.m_raw; }

    // A known state for its raw text or one of the aliases, else a state whose raw text and title are
    // the given text (letter case counts). Never fails.
    static TradeState deserialize(const QString& raw);

    static const TradeState& notFound();
    static const TradeState& pending();
    static const TradeState& confirming();
    static const TradeState& trading();
    static const TradeState& traded();
    static const TradeState& complete();
    static const TradeState& toBeCreated();
    static const TradeState& unpaid();
    static const TradeState& underpaid();
    static const TradeState& paidUnconfirmed();
    static const TradeState& paid();
    static const TradeState& btcSent();
    static const TradeState& timeout();
    static const TradeState& created();
    static const TradeState& finished();
    static const TradeState& waiting();
    static const TradeState& processing();
    static const TradeState& waitingPayment();
    static const TradeState& waitingAuthorization();
    static const TradeState& failed();
    static const TradeState& completed();
    static const TradeState& wait();
    static const TradeState& overdue();
    static const TradeState& refund();
    static const TradeState& refunded();
    static const TradeState& confirmation();
    static const TradeState& confirmed();
    static const TradeState& exchanging();
    static const TradeState& sending();
    static const TradeState& success();
    static const TradeState& expired();
    static const TradeState& awaiting();
    // Compared with by the recent-currency test only; deserialize never yields it.
    static const TradeState& settled();

private:
    QString m_raw;
    QString m_title;
};

} // namespace qv

template <> struct std::hash<qv::TradeState> {
    std::size_t operator()(const qv::TradeState& state) const { return qHash(state.raw()); }
};
