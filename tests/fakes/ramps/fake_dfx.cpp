#include "ramps/fake_dfx.h"

#include <QJsonDocument>

namespace qv::test {

const QByteArray FakeDfx::kSignMessagePrefix = "By_signing_this_message,_you_confirm_that_you_are_the_sole_"
                                               "owner_of_the_provided_Blockchain_address._Your_ID:_";

FakeRampService::Answer FakeDfx::answer(const FakeHttpRequest& request) {
    const QByteArray path = pathOf(request);
    if (request.method == "GET" && path == "/v1/fiat")
        return {200, QJsonDocument(fiats).toJson(QJsonDocument::Compact)};
    if (request.method == "GET" && path == "/v1/asset") {
        const auto found = assets.find(queryOf(request).queryItemValue("blockchains", QUrl::FullyDecoded));
        return {200, QJsonDocument(found == assets.end() ? QJsonArray() : found->second)
                         .toJson(QJsonDocument::Compact)};
    }
    if (request.method == "PUT" && (path == "/v1/buy/quote" || path == "/v1/sell/quote")) {
        if (quoteAnswer)
            return *quoteAnswer;
        const QJsonObject asked = QJsonDocument::fromJson(request.body).object();
        if (!asked.value("currency").toObject().value("id").isDouble() || !asked.value("asset").isObject())
            return FakeRampService::answer(400, QJsonObject{{"message", "currency and asset are required"}});
        return FakeRampService::answer(200, quote);
    }
    return FakeRampService::answer(404, QJsonObject{{"message", "No such route"}});
}

void FakeDfx::answerLater(const FakeHttpRequest& request, std::function<void(Answer)> done) {
    if (request.method != "POST" || pathOf(request) != "/v1/auth") {
        done(answer(request));
        return;
    }
    if (authAnswer) {
        done(*authAnswer);
        return;
    }
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    const QString address = body.value("address").toString();
    if (request.headers.value("content-type") != "application/json" || body.value("wallet") != "QovaWallet" ||
        address.isEmpty() || !body.value("signature").isString()) {
        done(FakeRampService::answer(400, QJsonObject{{"message", "wallet, address and signature are required"}}));
        return;
    }
    SignatureCheck check;
    check.family = address.startsWith("0x") ? SignedMessageFamily::evm : SignedMessageFamily::bitcoin;
    check.message = QString::fromUtf8(kSignMessagePrefix) + address;
    check.signature = body.value("signature").toString();
    check.address = address;
    checkSignature(check, this, [this, done](const QString& verdict) {
        verdicts << verdict;
        if (verdict != QLatin1String("ok")) {
            done(FakeRampService::answer(400, QJsonObject{{"message", "signature must match the address"}}));
            return;
        }
        done(FakeRampService::answer(201, QJsonObject{{"accessToken", QStringLiteral("session-%1").arg(++signIns)}}));
    });
}

} // namespace qv::test
