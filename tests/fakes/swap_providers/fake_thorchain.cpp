#include "swap_providers/fake_thorchain.h"

#include <QJsonArray>

namespace qv::test {

FakeSwapService::Answer FakeThorChain::answer(const FakeHttpRequest& request) {
    if (forcedStatus)
        return {*forcedStatus, "forced failure"};
    const QString path = QString::fromUtf8(pathOf(request));
    if (path == QLatin1String("/thorchain/quote/swap"))
        return quoteBody ? Answer{200, *quoteBody} : FakeSwapService::answer(200, quote);
    const QString statusPrefix = QStringLiteral("/thorchain/tx/status/");
    if (path.startsWith(statusPrefix)) {
        const QString hash = path.mid(statusPrefix.size());
        const auto found = deposits.find(hash);
        if (found == deposits.end())
            return {404, "{\"message\":\"not found\"}"};
        // Every stage up to the ledger's is completed.
        const QString reached = nextState(hash);
        const char* order[] = {"inbound_observed", "inbound_confirmation_counted", "inbound_finalised",
                               "swap_finalised", "outbound_signed"};
        QJsonObject stages;
        bool done = !reached.isEmpty();
        for (const char* stage : order) {
            QJsonObject s{{QStringLiteral("completed"), done}};
            if (QLatin1String(stage) == QLatin1String("inbound_observed"))
                s.insert(QStringLiteral("started"), reached != QLatin1String("not_started"));
            stages.insert(QLatin1String(stage), s);
            if (reached == QLatin1String(stage) || reached == QLatin1String("not_started"))
                done = false;
        }
        return FakeSwapService::answer(
            200, {{QStringLiteral("stages"), stages},
                  {QStringLiteral("tx"), found->second},
                  {QStringLiteral("planned_out_txs"),
                   QJsonArray{QJsonObject{{QStringLiteral("refund"), reached == QLatin1String("refund")}}}}});
    }
    const QString namePrefix = QStringLiteral("/v2/thorname/lookup/");
    if (path.startsWith(namePrefix)) {
        const auto found = thorNames.find(path.mid(namePrefix.size()));
        if (found == thorNames.end())
            return {404, "{}"};
        return FakeSwapService::answer(200, found->second);
    }
    return {404, "{}"};
}

} // namespace qv::test
