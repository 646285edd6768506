#include "wallets/bitcoin/mweb/mweb_utxo_stream.h"

#include <grpcpp/grpcpp.h>

#include <QMetaObject>

namespace qv {

struct MwebUtxoStream::Call {
    // No deadline: the stream is meant to stay open for as long as the wallet follows the chain.
    grpc::ClientContext context;
};

MwebUtxoStream::MwebUtxoStream(std::shared_ptr<Rpc::Stub> client, UtxosRequest request)
    : m_call(std::make_shared<Call>()) {
    // The reader posts to this object; the destructor joins it before the object's queued calls are
    // dropped, so a post never reaches a destroyed object.
    m_reader = std::thread([this, call = m_call, client = std::move(client), request = std::move(request)] {
        std::unique_ptr<grpc::ClientReader<Utxo>> reader = client->Utxos(&call->context, request);
        Utxo item;
        while (reader->Read(&item)) {
            QMetaObject::invokeMethod(
                this,
                [this, item] {
                    if (!m_cancelled)
                        emit received(item);
                },
                Qt::QueuedConnection);
        }
        const grpc::Status status = reader->Finish();
        QMetaObject::invokeMethod(
            this,
            [this, code = int(status.error_code()),
             message = QString::fromStdString(status.error_message())] {
                if (m_end)
                    return;
                m_end = std::make_pair(code, message);
                emit finished(code, message);
            },
            Qt::QueuedConnection);
    });
}

MwebUtxoStream::~MwebUtxoStream() {
    m_cancelled = true;
    m_call->context.TryCancel();
    if (m_reader.joinable())
        m_reader.join();
}

void MwebUtxoStream::cancel() {
    m_cancelled = true;
    m_call->context.TryCancel();
}

} // namespace qv
