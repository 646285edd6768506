#pragma once
// Where the swap services' clients go and what they identify themselves with: build settings in one
// record. Keys and affiliate ids are empty in this build; tests hand the clients a record of loopback
// hosts instead, or replace the record in force for a whole run of the application. No key of it is ever
// logged or put into an error text.

#include "core/app_version.h"

#include <QString>

#include <chrono>

namespace qv {

struct ExchangeEndpoints {
    // The longest one request to a service may take, so that a stalled answer cannot hold a refresh.
    std::chrono::milliseconds requestTimeout{30000};

    // The anonymous-payment service's default host; the "anonpay_host" preference overrides it.
    QString anonPayHost = QStringLiteral("https://trocador.app");

    QString changeNowHost = QStringLiteral("https://api.changenow.io");
    QString changeNowApiKey;

    QString swapTradeHost = QStringLiteral("https://api.swaptrade.io");
    // A real number as text; empty or unreadable sends 0.
    QString swapTradeMarkup;

    QString sideShiftHost = QStringLiteral("https://sideshift.ai");
    QString sideShiftAffiliateId;

    QString simpleSwapHost = QStringLiteral("https://api.simpleswap.io");
    QString simpleSwapApiKey;

    QString exolixHost = QStringLiteral("https://exolix.com");
    QString exolixApiKey;

    QString thorChainNodeHost = QStringLiteral("https://thornode.ninerealms.com");
    QString thorChainMidgardHost = QStringLiteral("https://midgard.ninerealms.com");

    QString letsExchangeHost = QStringLiteral("https://api.letsexchange.io");
    QString letsExchangeApiKey;
    QString letsExchangeAffiliateId;

    QString stealthExHost = QStringLiteral("https://api.stealthex.io");
    QString stealthExApiKey;
    QString stealthExAdditionalFeePercent;

    // The broker through which Chainflip deposit channels are opened; its key and commission (basis
    // points) travel as the "apiKey" and "commissionBps" parameters.
    QString chainflipHost = QStringLiteral("https://chainflip-broker.corvane.app");
    QString chainflipApiKey;
    QString chainflipCommissionBps;
    // The aggregator's API at its clear-net host, and at its onion host for requests through Tor.
    QString trocadorHost = QStringLiteral("https://trocador.app/api");
    QString trocadorOnionHost =
        QStringLiteral("http://trocadorfyhlu27aefre5u7zri66gudtzdyelymftvr4yjwcxhfaqsid.onion/api");
    QString trocadorApiKey;
    // The application's version as the services that ask for it are told; registration passes the
    // settings' version, and an empty text sends none.
    QString appVersion = qv::appVersion();

    QString xoSwapHost = QStringLiteral("https://api.xoswap.com");

    QString nearIntentsHost = QStringLiteral("https://1click.chaindefuser.com");

    QString jupiterHost = QStringLiteral("https://lite-api.jup.ag");
    // A whole number of basis points and the account that collects them; no referral while the fee
    // is not a whole number.
    QString jupiterReferralFee;
    QString jupiterReferralAccount;

    QString swapsXyzHost = QStringLiteral("https://api-v2.swaps.xyz");
    QString swapsXyzApiKey;

    // The record of this build.
    static const ExchangeEndpoints& defaults();
    // The record the clients are made with: this build's, unless a test replaced it.
    static const ExchangeEndpoints& current();
    // For tests: the record in force until the next call.
    static void replace(ExchangeEndpoints endpoints);
};

} // namespace qv
