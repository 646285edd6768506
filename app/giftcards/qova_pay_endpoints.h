#pragma once
// Where the gift-card client goes and the application key it sends: build settings in one record. The key
// is empty in this build; tests replace the record with a loopback host. The key is never logged or put
// into an error text.

#include <QString>

#include <chrono>

namespace qv {

struct QovaPayEndpoints {
    // The maker's gift-card service (https).
    QString host = QStringLiteral("https://giftcards.corvane.app");
    // The service's terms of sale, linked from the purchase confirmations.
    QString termsPage = QStringLiteral("https://giftcards.corvane.app/terms");
    // Sent as "Api-Key " and the key; the header goes out also while the key is empty.
    QString apiKey;
    // The longest one request may take.
    std::chrono::milliseconds requestTimeout{30000};

    // The record of this build.
    static const QovaPayEndpoints& defaults();
    // The record the client is made with: this build's, unless a test replaced it.
    static const QovaPayEndpoints& current();
    // For tests: the record in force until the next call.
    static void replace(QovaPayEndpoints endpoints);
};

} // namespace qv
