#pragma once
// Silent payments for the scan tests: a published receiving case, payments made with the sender's
// half of the module to any receiver, a fake block explorer, and the tweak data the Electrum fake
// serves.

#include "payjoin/fake_payjoin_servers.h"

#include "qvcommon/bip352.h"
#include "qvcommon/encoding.h"
#include "qvcommon/secp256k1.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <map>
#include <optional>
#include <string>

namespace qv::test {

// The BIP-352 receiving case "Multiple outputs with labels: un-labeled, labeled, and multiple outputs
// for labeled address; same recipient": labels 1 and 1337.
struct PublishedCase {
    static constexpr const char* scanKey = "0f694e068028a717f8af6b9411f9a133dd3565258714cc226594b34db90c1f2c";
    static constexpr const char* spendKey =
        "9d6ad855ce3417ef84e836892e5a56392bfba05fa5d97ccea30e266f540e08b3";
    static constexpr const char* tweak = "0314bec14463d6c0181083d607fecfba67bb83f95915f6f247975ec566d5642ee8";
    static constexpr const char* outputs[4] = {
        "006a02c308ccdbf3ac49f0638f6de128f875db5a213095cf112b3b77722472ae",
        "39f42624d5c32a77fda80ff0acee269afec601d3791803e80252ae04e4ffcf4c",
        "ae1a780c04237bd577283c3ddb2e499767c3214160d5a6b0767e6b8c278bd701",
        "ca64abe1e0f737823fb9a94f597eed418fb2df77b1317e26b881a14bb594faaa"};
    static QString spendPublicKey() {
        return QString::fromStdString(
            qvcommon::toHex(qvcommon::secp256k1::publicKeyFromPrivate(qvcommon::fromHex(spendKey))));
    }
};

// One output of a transaction the Electrum fake serves.
struct TweakOutput {
    QString key;
    qint64 amount = 0;
    bool spent = false;
};

inline QJsonObject tweakTransaction(const QString& tweak, const QList<TweakOutput>& outputs) {
    QJsonObject byIndex;
    for (qsizetype i = 0; i < outputs.size(); ++i) {
        QJsonArray entry{outputs[i].key, outputs[i].amount};
        if (outputs[i].spent)
            entry.append(QStringLiteral("spent"));
        byIndex.insert(QString::number(i), entry);
    }
    return QJsonObject{{QStringLiteral("tweak"), tweak}, {QStringLiteral("output_pubkeys"), byIndex}};
}

// A payment to one receiver: the transaction's tweak and the output key, made as a sender would.
struct SilentPayment {
    QString tweak;
    QStringList outputKeys;
};

// `count` outputs to the same receiver.
inline SilentPayment paySilently(qvcommon::ByteView scanPublicKey, qvcommon::ByteView spendPublicKey,
                                 std::uint8_t salt, int count = 1) {
    using namespace qvcommon;
    const Bytes senderKey(32, std::uint8_t(0x40 + salt));
    const Bytes senderPublic = secp256k1::publicKeyFromPrivate(senderKey);
    const bip352::Outpoint outpoint{Bytes(32, salt), 0};
    bip352::Address recipient;
    recipient.hrp = "sp";
    recipient.scanPublicKey = Bytes(scanPublicKey.begin(), scanPublicKey.end());
    recipient.spendPublicKey = Bytes(spendPublicKey.begin(), spendPublicKey.end());
    const auto keys = bip352::senderOutputKeys(
        {outpoint}, {bip352::SenderKey{SecureBytes(senderKey.begin(), senderKey.end()), false}},
        std::vector<bip352::Address>(std::size_t(count), recipient));
    const auto inputHash = bip352::inputHash({outpoint}, senderPublic);
    const Bytes tweak = secp256k1::publicKeyTweakMul(senderPublic, Bytes(inputHash.begin(), inputHash.end()));
    SilentPayment payment{QString::fromStdString(toHex(tweak)), {}};
    for (const auto& key : keys)
        payment.outputKeys.append(QString::fromStdString(toHex(key)));
    return payment;
}

// An explorer with "/api/block-height/<h>" and "/api/block/<hash>"; or one that always fails.
class FakeBlockExplorer : public FakeHttpServer {
public:
    std::map<int, qint64> timestamps;
    bool failing = false;
    // Requests are taken and never answered.
    bool silent = false;
    int requests = 0;

protected:
    void handle(const FakeHttpRequest& request, Respond respond, QTcpSocket*) override {
        ++requests;
        if (silent)
            return;
        const QString target = QString::fromLatin1(request.target);
        if (!failing && target.startsWith(QLatin1String("/api/block-height/"))) {
            const int height = target.mid(18).toInt();
            if (timestamps.contains(height)) {
                respond(200, "text/plain",
                        "00000000000000000000000000000000000000000000000000000000000000" +
                            QByteArray::number(height % 100).rightJustified(2, '0'));
                return;
            }
        }
        if (!failing && target.startsWith(QLatin1String("/api/block/"))) {
            const int height = target.right(2).toInt();
            for (const auto& [h, time] : timestamps) {
                if (h % 100 == height) {
                    respond(200, "application/json",
                            QByteArray(R"({"id":"x","height":)") + QByteArray::number(h) +
                                R"(,"timestamp":)" + QByteArray::number(time) + "}");
                    return;
                }
            }
        }
        respond(500, "text/plain", "unavailable");
    }
};

} // namespace qv::test
