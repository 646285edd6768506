#pragma once
// The maker's ramp-signing service. Every request must carry the expected "x-api-key", or it is
// refused with 401; each provider's routes keep to their own block here and in the .cpp.

#include "ramps/fake_ramp_service.h"

#include <optional>

namespace qv::test {

class FakeRampSigning : public FakeRampService {
public:
    QString apiKey;

    // ---- Onramper: POST /api/onramper/v2 {"fields": {texts}} ----
    // "signature" is the lower-case hex HMAC-SHA256, under this secret, of the fields as a query text in
    // their order ("apiKey=…&networkWallets=…"); "networkWallets" comes back as it was sent, and
    // "keyVersion" after it, so a client keeping the answer's order can be told from one sorting it.
    QByteArray onramperSecret = "fake-onramper-signing-secret";
    QString endUserIpHash = QStringLiteral("ip-hash-2f9c");
    std::optional<int> onramperStatus;
    // Answered as "networkWallets" instead of the value sent.
    std::optional<QString> onramperNetworkWallets;
    static QString onramperSignature(const QByteArray& secret, const QString& signedContent);

    // ---- MoonPay ----

    // ---- Robinhood ----

protected:
    Answer answer(const FakeHttpRequest& request) override;

private:
    Answer onramper(const FakeHttpRequest& request);
};

} // namespace qv::test
