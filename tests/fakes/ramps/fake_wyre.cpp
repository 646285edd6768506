#include "ramps/fake_wyre.h"

namespace qv::test {

FakeRampService::Answer FakeWyre::answer(const FakeHttpRequest& request) {
    const QString path = QString::fromUtf8(QByteArray::fromPercentEncoding(pathOf(request)));
    const Answer missing = answer(404, QJsonObject{{QStringLiteral("message"), QStringLiteral("Not found")}});
    if (request.method != "GET")
        return missing;
    if (path.startsWith(QStringLiteral("/v3/orders/"))) {
        const auto found = orders.find(path.mid(11));
        if (found == orders.end())
            return missing;
        const StoredOrder& o = found->second;
        return answer(200, QJsonObject{{QStringLiteral("id"), found->first},
                                       {QStringLiteral("transferId"), o.transferId},
                                       {QStringLiteral("sourceCurrency"), o.sourceCurrency},
                                       {QStringLiteral("destCurrency"), o.destCurrency},
                                       {QStringLiteral("status"), o.status},
                                       {QStringLiteral("createdAt"), o.createdAt}});
    }
    if (path.startsWith(QStringLiteral("/v2/transfer/")) && path.endsWith(QStringLiteral("/track"))) {
        const QString transferId = path.mid(13, path.size() - 13 - 6);
        const auto found = destAmounts.find(transferId);
        if (found == destAmounts.end())
            return missing;
        // Written by hand: a JSON writer would not keep "5.0" apart from "5".
        return {200, "{\"transferId\":\"" + transferId.toUtf8() + "\",\"destAmount\":" + found->second + "}"};
    }
    return missing;
}

} // namespace qv::test
