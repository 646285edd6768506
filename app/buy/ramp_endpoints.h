#pragma once
// Where the buy and sell providers' clients go and what they identify themselves with: build settings in
// one record. Keys, application and partner ids are empty in this build; tests hand the clients a record
// of loopback hosts instead, or replace the record in force for a whole run of the application. No key
// of it is ever logged or put into an error text.

#include <QString>

#include <chrono>

namespace qv {

struct RampEndpoints {
    // The longest one request to a provider may take; the buy and sell flow limits each call to 10 s.
    std::chrono::milliseconds requestTimeout{10000};

    // The maker's ramp-signing service: signs the hosted-page addresses, lists the card service's
    // payment methods and turns a signed message into a connect id.
    QString rampSigningHost = QStringLiteral("https://ramps.corvane.app");
    QString rampSigningApiKey;

    QString onramperApiHost = QStringLiteral("https://api.onramper.com");
    QString onramperHostedPageHost = QStringLiteral("https://buy.onramper.com");
    QString onramperApiKey;

    QString dfxApiHost = QStringLiteral("https://api.dfx.swiss");
    QString dfxWebAppHost = QStringLiteral("https://app.dfx.swiss");

    QString moonPayApiHost = QStringLiteral("https://api.moonpay.com");
    // The hosted buy and sell pages; a signed address elsewhere is not opened.
    QString moonPayBuyHost = QStringLiteral("https://buy.moonpay.com");
    QString moonPaySellHost = QStringLiteral("https://sell.moonpay.com");
    QString moonPayApiKey;

    QString robinhoodApiHost = QStringLiteral("https://api.robinhood.com");
    QString robinhoodAppLinkHost = QStringLiteral("https://applink.robinhood.com");
    QString robinhoodApplicationId;

    QString kryptonimApiHost = QStringLiteral("https://api.kryptonim.com");
    QString kryptonimFormHost = QStringLiteral("https://intg.kryptonim.com");
    QString kryptonimApiKey;
    // Eight lower-case hexadecimal characters, sent as "m".
    QString kryptonimPartnerId;

    QString meldApiHost = QStringLiteral("https://api.meld.io");
    QString meldHostedPageHost = QStringLiteral("https://meldcrypto.com");
    QString meldApiKey;
    QString meldPublicKey;

    QString wyreApiHost = QStringLiteral("https://api.sendwyre.com");
    // The tracking page's base; the order id follows "/track/".
    QString wyreTrackHost = QStringLiteral("https://dash.sendwyre.com");

    // The record of this build.
    static const RampEndpoints& defaults();
    // The record the clients are made with: this build's, unless a test replaced it.
    static const RampEndpoints& current();
    // For tests: the record in force until the next call.
    static void replace(RampEndpoints endpoints);
};

} // namespace qv
