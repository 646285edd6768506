#pragma once
// A stand-in for the DEX backend's TWAP side that answers from its own state: quotes from the asked
// amount and duration, schedules kept only once their signature recovers to the plan's maker (the plan
// hashed by the TWAP contract itself), the keeper's gas account with top-ups checked against the chain,
// budgets allocated to plans and refunds paid by the keeper, and a keeper that executes slices by
// recording their progress on the TWAP contract. Other routes fall back to the scripted answers.

#include "corvane_dex/corvane_dex_backend.h"

#include <boost/multiprecision/cpp_int.hpp>

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>

#include <functional>
#include <map>
#include <set>

namespace qv::test {

class CorvaneDexTwapBook : public CorvaneDexBackend {
public:
    using Wei = boost::multiprecision::cpp_int;
    // The node's JSON-RPC, answered at once.
    using Rpc = std::function<QJsonValue(const QString& method, const QJsonArray& params)>;

    // `contracts`: the TWAP contract of each market code; `keeper` is an unlocked node account, which
    // pays refunds and records slices; `now` is the book's clock in unix seconds.
    CorvaneDexTwapBook(Rpc rpc, QString keeper, std::map<QString, QString> contracts, std::function<qint64()> now);

    // Quote settings: the output of a whole schedule per unit spent, the gas budget.
    Wei outPerUnitNumerator = 2;
    Wei outPerUnitDenominator = 1;
    // At most this many slices a quote.
    int maxParts = 10;
    bool gasPrepay = false;
    Wei totalGasWei = 0;
    // The whole gas budget each plan needs.
    Wei requiredWei = 0;
    // The next submissions answered 503; `keepFailed` stores them all the same (the answer was lost).
    int submitFailures = 0;
    bool keepFailed = false;
    // The next gas requests (allocate or refund) answered 400 "gas request refused" without effect.
    int gasRefusals = 0;

    Wei freeWei = 0;
    Wei reservedWei = 0;
    QJsonArray refunds;
    // The stored schedules in submission order: hash, plan, execution.
    QList<QJsonObject> schedules;
    // The budget allocated to each plan hash.
    std::map<QString, Wei> allocated;

    // One slice of each schedule still to run, recorded on its TWAP contract; answers how many ran.
    int executeSlices();

protected:
    void handle(const FakeHttpRequest& request, Respond respond, QTcpSocket* socket) override;

private:
    struct Reply {
        int status = 200;
        QJsonValue body;
    };
    Reply answer(const QString& method, const QString& path, const QMap<QString, QString>& query,
                 const QJsonObject& body);
    Reply preview(const QMap<QString, QString>& query) const;
    Reply submit(const QJsonObject& body);
    Reply topup(const QJsonObject& body);
    Reply gasRequest(const QJsonObject& body, bool allocation);
    QString planHash(const QString& market, const QJsonObject& plan) const;
    QString keeperSend(const QString& to, const QString& data, const Wei& value) const;
    QJsonObject balance() const;

    Rpc m_rpc;
    QString m_keeper;
    std::map<QString, QString> m_contracts;
    std::function<qint64()> m_now;
    std::set<QString> m_credited;
    std::set<QString> m_gasNonces;
};

} // namespace qv::test
