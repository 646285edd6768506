#include "doh/fake_doh_front.h"

#include <ldns/ldns.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <QUrlQuery>

namespace qv::test {

namespace {

QString text(const ldns_rdf* rdf) {
    char* s = ldns_rdf2str(rdf);
    const QString out = s ? QString::fromUtf8(s) : QString();
    free(s);
    return out;
}

} // namespace

void FakeDohFront::handle(const FakeHttpRequest& request, Respond respond, QTcpSocket*) {
    const QUrl url(QStringLiteral("http://x") + QString::fromUtf8(request.target));
    const QUrlQuery query(url);
    if (request.method != "GET" || url.path() != QStringLiteral("/dns-query") ||
        !query.hasQueryItem(QStringLiteral("name"))) {
        respond(400, "application/json", "{\"error\":\"bad request\"}");
        return;
    }
    ++queries;
    const std::string host = m_resolver.substr(0, m_resolver.find(':'));
    const int port = std::stoi(m_resolver.substr(m_resolver.find(':') + 1));
    const int type = query.queryItemValue(QStringLiteral("type")).toInt();

    ldns_resolver* resolver = ldns_resolver_new();
    ldns_rdf* address = ldns_rdf_new_frm_str(LDNS_RDF_TYPE_A, host.c_str());
    ldns_resolver_push_nameserver(resolver, address);
    ldns_rdf_deep_free(address);
    ldns_resolver_set_port(resolver, std::uint16_t(port));
    ldns_resolver_set_dnssec(resolver, true);
    ldns_resolver_set_usevc(resolver, true);
    ldns_rdf* owner =
        ldns_dname_new_frm_str(query.queryItemValue(QStringLiteral("name")).toUtf8().constData());
    ldns_pkt* answer =
        owner ? ldns_resolver_query(resolver, owner, ldns_rr_type(type), LDNS_RR_CLASS_IN, LDNS_RD) : nullptr;
    if (!answer) {
        if (owner)
            ldns_rdf_deep_free(owner);
        ldns_resolver_deep_free(resolver);
        respond(502, "application/json", "{\"error\":\"resolver unreachable\"}");
        return;
    }
    QJsonObject body{{QStringLiteral("Status"), int(ldns_pkt_get_rcode(answer))},
                     {QStringLiteral("AD"), bool(ldns_pkt_ad(answer))}};
    QJsonArray records;
    const ldns_rr_list* list = ldns_pkt_answer(answer);
    for (size_t i = 0; list && i < ldns_rr_list_rr_count(list); ++i) {
        const ldns_rr* rr = ldns_rr_list_rr(list, i);
        if (ldns_rr_get_type(rr) == LDNS_RR_TYPE_RRSIG)
            continue;
        QStringList data;
        for (size_t f = 0; f < ldns_rr_rd_count(rr); ++f)
            data.push_back(text(ldns_rr_rdf(rr, f)));
        records.append(QJsonObject{{QStringLiteral("name"), text(ldns_rr_owner(rr))},
                                   {QStringLiteral("type"), int(ldns_rr_get_type(rr))},
                                   {QStringLiteral("TTL"), int(ldns_rr_ttl(rr))},
                                   {QStringLiteral("data"), data.join(QLatin1Char(' '))}});
    }
    if (!records.isEmpty())
        body.insert(QStringLiteral("Answer"), records);
    ldns_pkt_free(answer);
    ldns_rdf_deep_free(owner);
    ldns_resolver_deep_free(resolver);
    respond(200, "application/dns-json", QJsonDocument(body).toJson(QJsonDocument::Compact));
}

} // namespace qv::test
