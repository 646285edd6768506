#include "wallets/bitcoin/silent_payments/silent_payment_scan_session.h"

#include "wallets/bitcoin/addresses/address_encodings.h"

#include <qvcommon/encoding.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <map>

namespace qv {

namespace {

// Block heights of a data message, ascending; empty for any other message.
std::map<int, QJsonObject> blocksOf(const QJsonObject& message) {
    std::map<int, QJsonObject> blocks;
    for (auto it = message.begin(); it != message.end(); ++it) {
        bool ok = false;
        const int height = it.key().toInt(&ok);
        if (ok && height >= 0 && it.value().isObject())
            blocks.emplace(height, it.value().toObject());
    }
    return blocks;
}

bool isUsable(const QJsonValue& message) {
    if (!message.isObject() || message.toObject().isEmpty())
        return false;
    const QJsonArray params = message.toObject().value(QStringLiteral("params")).toArray();
    return params.isEmpty() || !params.first().toObject().contains(QStringLiteral("message"));
}

QString compact(const QJsonValue& value) {
    if (value.isObject())
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    if (value.isArray())
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    return value.toVariant().toString();
}

QString taprootAddress(const QString& outputKey, const btc::Network& network) {
    const QByteArray script = QByteArray("\x51\x20", 2) + QByteArray::fromHex(outputKey.toLatin1());
    return addressFromOutputScript(script, network);
}

} // namespace

QList<ScanReceiver> silentPaymentReceivers(const qvcommon::bip352::Keys& owner,
                                           const qvcommon::bip32::ExtendedKey& masterHd, bool isTestnet,
                                           const QList<int>& labels) {
    const auto hex = [](qvcommon::ByteView bytes) { return QString::fromStdString(qvcommon::toHex(bytes)); };
    const auto labelCount = static_cast<int>(labels.size());
    ScanReceiver primary{
        Receiver{hex(owner.scanPrivateKey), hex(owner.spendPublicKey), isTestnet, labels, labelCount},
        QStringLiteral("m/352'/0'/0'/0'/0")};
    const auto scan = masterHd.derivePath("m/352'/1'/0'/1'/0");
    const auto spend = masterHd.derivePath("m/352'/1'/0'/0'/0");
    ScanReceiver alternative{
        Receiver{hex(scan.privateKey()), hex(spend.publicKey()), isTestnet, labels, labelCount},
        QStringLiteral("m/352'/1'/0'/0'/0")};
    return {primary, alternative};
}

SilentPaymentScanSession::SilentPaymentScanSession(int startHeight, int chainTip, bool singleScan,
                                                   bool rescan, QList<ScanReceiver> receivers,
                                                   const btc::Network& network, ScanFunction scan,
                                                   DateFunction date)
    : m_start(startHeight), m_tip(chainTip), m_single(singleScan), m_rescan(rescan),
      m_receivers(std::move(receivers)), m_network(&network), m_scan(std::move(scan)),
      m_date(std::move(date)), m_reached(startHeight) {}

SilentPaymentScanSession::Step SilentPaymentScanSession::start() const {
    Step step;
    if (!m_rescan)
        step.responses.append({m_start, ScanSyncResponse::Kind::startingScan, 0, 0});
    step.log.append(
        QStringLiteral("initial request: height: %1, count: %2").arg(m_start).arg(initialCount()));
    return step;
}

SilentPaymentScanSession::Step SilentPaymentScanSession::handle(const QJsonValue& message) {
    Step step;
    if (m_ended || !isUsable(message)) {
        step.log.append(
            QStringLiteral("ending: response = %1, stream = %2")
                .arg(compact(message), m_ended ? QStringLiteral("closed") : QStringLiteral("open")));
        return step;
    }
    const QJsonObject object = message.toObject();
    const auto blocks = blocksOf(object);
    if (!blocks.empty()) {
        handleBlock(object, blocks.rbegin()->first, step);
        return step;
    }
    if (!object.contains(QStringLiteral("message")))
        return step;
    if (m_single) {
        step.log.append(QStringLiteral("ending: noData and isSingleScan"));
        end(step);
        return step;
    }
    const int next = m_reached + 1;
    const int count = m_tip - m_reached;
    if (m_tip >= next) {
        step.log.append(QStringLiteral("resubscribing: nextHeight: %1, count: %2").arg(next).arg(count));
        step.resubscribe = std::make_pair(next, count);
    }
    step.log.append(QStringLiteral("ending: resubscribing: nextHeight: %1, count: %2").arg(next).arg(count));
    return step;
}

void SilentPaymentScanSession::handleBlock(const QJsonObject& message, int block, Step& step) {
    ScanSyncResponse syncing{m_reached, ScanSyncResponse::Kind::syncing, 1, 0};
    if (!m_single) {
        syncing.blocksLeft = m_tip - block + 1;
        syncing.progress =
            block > m_start && m_tip > m_start ? double(block - m_start) / double(m_tip - m_start) : 0.0;
    }
    if (!m_rescan)
        step.responses.append(syncing);

    std::optional<QDateTime> date;
    const auto blocks = blocksOf(message);
    for (const auto& [height, transactions] : blocks) {
        for (auto tx = transactions.begin(); tx != transactions.end(); ++tx) {
            const QJsonObject data = tx.value().toObject();
            const QString tweak = data.value(QStringLiteral("tweak")).toString();
            const QJsonObject outputs = data.value(QStringLiteral("output_pubkeys")).toObject();
            // Output index → [key, amount, spent marker]; in index order for the scanner.
            std::map<int, QJsonArray> byIndex;
            for (auto o = outputs.begin(); o != outputs.end(); ++o)
                byIndex.emplace(o.key().toInt(), o.value().toArray());
            QList<QStringList> candidates;
            for (const auto& [index, entry] : byIndex)
                candidates.append(QStringList{entry.at(0).toString()});

            FoundSilentPaymentTransaction found;
            try {
                for (const ScanReceiver& r : m_receivers) {
                    const QJsonObject result = m_scan(candidates, tweak, r.receiver);
                    for (auto group = result.begin(); group != result.end(); ++group) {
                        const QJsonObject matches = group.value().toObject();
                        for (auto match = matches.begin(); match != matches.end(); ++match) {
                            for (const auto& [index, entry] : byIndex) {
                                if (entry.at(0).toString().compare(match.key(), Qt::CaseInsensitive) != 0)
                                    continue;
                                FoundSilentPaymentOutput output;
                                output.outputKey = match.key();
                                output.address = taprootAddress(match.key(), *m_network);
                                output.outputIndex = index;
                                output.amount = entry.at(1).toInteger();
                                output.tweak = match.value().toString();
                                if (group.key() != QLatin1String("None"))
                                    output.label = group.key();
                                output.spendDerivationPath = r.spendDerivationPath;
                                output.spent = entry.size() >= 3;
                                found.amount += output.amount;
                                found.outputs.append(output);
                                break;
                            }
                        }
                    }
                }
            } catch (const std::exception& e) {
                if (!m_rescan)
                    step.responses.append({m_reached, ScanSyncResponse::Kind::lostConnection, 0, 0});
                step.log.append(QStringLiteral("Error in listenFn: %1").arg(QString::fromUtf8(e.what())));
                return;
            }
            if (found.outputs.isEmpty())
                continue;
            step.log.append(QStringLiteral("FOUND: addToWallet: %1, txid: %2, tweak: %3, height: %4")
                                .arg(found.outputs.size())
                                .arg(tx.key(), tweak)
                                .arg(height));
            if (!date)
                date = m_date(block);
            found.id = tx.key();
            found.height = height;
            found.confirmations = m_tip - height + 1;
            found.date = *date;
            step.found.append(found);
        }
    }
    m_reached = block;
    if (block >= m_tip || m_single)
        end(step);
}

void SilentPaymentScanSession::end(Step& step) {
    if (m_single)
        step.responses.append({m_reached, ScanSyncResponse::Kind::synced, 0, 1});
    else
        step.responses.append({m_reached, ScanSyncResponse::Kind::syncedTip, 0, 1});
    m_ended = true;
    step.ended = true;
    step.log.append(QStringLiteral("ended: syncHeight: %1, chainTip: %2, isSingleScan: %3")
                        .arg(m_reached)
                        .arg(m_tip)
                        .arg(m_single ? QStringLiteral("true") : QStringLiteral("false")));
}

} // namespace qv
