#pragma once
// TXT records by DNS-over-HTTPS (the JSON form), through the proxy wrapper so that the query follows
// the user's Tor or proxy setting. The resolver's DNSSEC verdict (the AD flag) comes back with the
// records, because only an authenticated answer may name a payee.

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>

namespace qv {

struct DnsTxtAnswer {
    // Each record's data with its double quotes removed, in answer order.
    QStringList records;
    // The resolver validated the answer's DNSSEC chain.
    bool authenticated = false;
};

class DnsOverHttps {
public:
    explicit DnsOverHttps(QString resolverUrl) : m_resolver(std::move(resolverUrl)) {}
    // None when the answer has no answer section; throws on a transport failure, a status other
    // than 200 or a body that is no JSON object.
    QCoro::Task<std::optional<DnsTxtAnswer>> lookupTxt(QString name) const;

private:
    QString m_resolver;
};

} // namespace qv
