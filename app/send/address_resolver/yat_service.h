#pragma once
// Yat emoji identifiers: the payment records an identifier holds for a currency.

#include "send/address_resolver/lookup_endpoints.h"

#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <vector>

namespace qv {

struct YatRecord {
    QString tag;
    QString address;
    bool isMoneroSub() const { return tag == QStringLiteral("0x1002"); }
    QString toString() const;
};

class YatService {
public:
    explicit YatService(LookupEndpoints endpoints = LookupEndpoints::builtIn())
        : m_endpoints(std::move(endpoints)) {}
    // Empty for a currency without Yat tags (without a request) and on any failure.
    QCoro::Task<std::vector<YatRecord>> fetchYatAddress(QString emojiId, QString title) const;
    // The identifier's payment URL, spaces removed.
    QUrl lookupEmojiUrl(const QString& emojiId) const;
    // The tags asked for a currency title, or empty.
    static QString tagsFor(const QString& title);

private:
    LookupEndpoints m_endpoints;
};

} // namespace qv
