#include "wallets/bitcoin/payjoin/payjoin_receiver_worker.h"

#include "wallets/bitcoin/payjoin/payjoin_messages.h"

#include "qvcommon/encoding.h"

#include <QDebug>

namespace qv::payjoin {
namespace {

QVariantMap typed(PayjoinReceiverRequestTypes type) {
    return {{QStringLiteral("type"), int(type)}};
}

QByteArray bytes(const qvcommon::Bytes& b) {
    return QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(b.size()));
}

} // namespace

PayjoinReceiverWorker::PayjoinReceiverWorker(QString receiverJson, QStringList relays)
    : PayjoinWorkerBase(std::move(relays)), m_json(std::move(receiverJson)) {}

void PayjoinReceiverWorker::start() {
    try {
        m_receiver = qvpayjoin::Receiver::fromJson(m_json.toStdString());
    } catch (const std::exception& e) {
        failWith(e);
        return;
    }
    receiveUncheckedProposal();
}

void PayjoinReceiverWorker::receiveUncheckedProposal() {
    if (stopped())
        return;
    qDebug().noquote() << "Polling for Proposal (" + QString::fromStdString(m_receiver->id()) + ")";
    try {
        auto [request, context] = m_receiver->pollRequest(randomRelay().toStdString());
        exchange(request, [this, context = std::move(context)](const qvcommon::Bytes& body) {
            auto proposal = m_receiver->processPollResponse(body, context);
            if (!proposal) {
                pause([this] { receiveUncheckedProposal(); });
                return;
            }
            m_proposal.emplace(std::move(*proposal));
            QVariantMap original = typed(PayjoinReceiverRequestTypes::processOriginalTx);
            original.insert(QStringLiteral("tx"),
                            QString::fromStdString(qvcommon::toHex(m_proposal->originalTx())));
            emit message(original);
            processPayjoinProposal();
        });
    } catch (const std::exception& e) {
        failWith(e);
    }
}

void PayjoinReceiverWorker::processPayjoinProposal() {
    try {
        m_proposal->assumeInteractiveReceiver();
    } catch (const std::exception& e) {
        failWith(e);
        return;
    }
    m_owned.clear();
    checkOwnedInputs(0, [this] {
        try {
            m_proposal->checkInputsNotOwned(
                [this, i = std::size_t{0}](const qvcommon::Bytes&) mutable { return m_owned.at(i++); });
            m_proposal->checkNoInputsSeenBefore([](const qvpayjoin::TxIn&) { return false; });
        } catch (const std::exception& e) {
            failWith(e);
            return;
        }
        m_receiverOutputs.clear();
        checkReceiverOutputs(0, [this] {
            try {
                m_proposal->identifyReceiverOutputs(
                    [this, i = std::size_t{0}](const qvcommon::Bytes&) mutable {
                        return m_receiverOutputs.at(i++);
                    });
                m_proposal->commitOutputs();
            } catch (const std::exception& e) {
                failWith(e);
                return;
            }
            sendRequest(typed(PayjoinReceiverRequestTypes::getCandidateInputs),
                        [this](const QVariant& result) { contribute(result.toList()); });
        });
    });
}

// The library asks about each input's script in order; the answers are gathered first, one request
// at a time, and then given to it.
void PayjoinReceiverWorker::checkOwnedInputs(std::size_t i, std::function<void()> then) {
    const auto& original = m_proposal->original();
    if (i == original.tx.inputs.size()) {
        then();
        return;
    }
    QVariantMap request = typed(PayjoinReceiverRequestTypes::checkIsOwned);
    request.insert(QStringLiteral("input_script"), bytes(original.spentOutput(i)->script));
    sendRequest(request, [this, i, then = std::move(then)](const QVariant& owned) mutable {
        m_owned.push_back(owned.toBool());
        checkOwnedInputs(i + 1, std::move(then));
    });
}

void PayjoinReceiverWorker::checkReceiverOutputs(std::size_t i, std::function<void()> then) {
    const auto& original = m_proposal->original();
    if (i == original.tx.outputs.size()) {
        then();
        return;
    }
    QVariantMap request = typed(PayjoinReceiverRequestTypes::checkIsReceiverOutput);
    request.insert(QStringLiteral("output_script"), bytes(original.tx.outputs[i].script));
    sendRequest(request, [this, i, then = std::move(then)](const QVariant& ours) mutable {
        m_receiverOutputs.push_back(ours.toBool());
        checkReceiverOutputs(i + 1, std::move(then));
    });
}

qvpayjoin::InputPair PayjoinReceiverWorker::inputPairFromUtxo(const CandidateInput& utxo) {
    qvpayjoin::InputPair pair;
    pair.txin.prevTxid = qvcommon::fromHex(utxo.value(QStringLiteral("txHash")).toString().toStdString());
    std::reverse(pair.txin.prevTxid.begin(), pair.txin.prevTxid.end());
    pair.txin.prevIndex = utxo.value(QStringLiteral("vout")).toUInt();
    pair.txin.sequence = 0;
    pair.spent.value = quint64(utxo.value(QStringLiteral("value")).toLongLong());
    const QByteArray script = utxo.value(QStringLiteral("script")).toByteArray();
    pair.spent.script.assign(script.begin(), script.end());
    return pair;
}

void PayjoinReceiverWorker::contribute(const QVariantList& candidates) {
    if (candidates.isEmpty()) {
        fail(kRecoverableError, QStringLiteral("No unspent outputs available"));
        return;
    }
    try {
        std::vector<qvpayjoin::InputPair> pairs;
        for (const auto& c : candidates)
            pairs.push_back(inputPairFromUtxo(c.toMap()));
        qvpayjoin::InputPair chosen = pairs.front(); // the manager shuffled them
        try {
            chosen = m_proposal->tryPreservingPrivacy(pairs);
        } catch (const qvpayjoin::PayjoinError&) {
            // No candidate passes the privacy heuristic: the first of the shuffled ones is contributed.
        }
        m_proposal->contributeInputs({chosen});
        m_proposal->commitInputs();
    } catch (const std::exception& e) {
        failWith(e);
        return;
    }
    std::string toSign;
    try {
        // No minimum fee rate of our own; never above 10 000 sat/vB.
        toSign = m_proposal->prepareProposal(std::nullopt, 10000 * 250);
    } catch (const std::exception& e) {
        qDebug().noquote() << "Error occurred while finalizing proposal: " + QString::fromStdString(e.what());
        failWith(e);
        return;
    }
    QVariantMap request = typed(PayjoinReceiverRequestTypes::processPsbt);
    request.insert(QStringLiteral("psbt"), QString::fromStdString(toSign));
    sendRequest(request, [this](const QVariant& signedPsbt) {
        try {
            m_proposal->completeProposal(signedPsbt.toString().toStdString());
        } catch (const std::exception& e) {
            qDebug().noquote() << "Error occurred while finalizing proposal: " +
                                      QString::fromStdString(e.what());
            failWith(e);
            return;
        }
        sendFinalProposal();
    });
}

void PayjoinReceiverWorker::sendFinalProposal() {
    try {
        auto [request, context] = m_proposal->postRequest(randomRelay().toStdString());
        exchange(request, [this, context = std::move(context)](const qvcommon::Bytes& body) {
            m_proposal->processPostResponse(body, context);
            QVariantMap sent = typed(PayjoinReceiverRequestTypes::proposalSent);
            sent.insert(QStringLiteral("psbt"), QString::fromStdString(m_proposal->proposal().toBase64()));
            emit message(sent);
        });
    } catch (const std::exception& e) {
        failWith(e);
    }
}

} // namespace qv::payjoin
