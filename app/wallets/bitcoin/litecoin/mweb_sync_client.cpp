#include "wallets/bitcoin/litecoin/mweb_sync_client.h"

#include "wallets/bitcoin/mweb/qv_mweb.h"

#include <grpcpp/grpcpp.h>

#include <QObject>

namespace qv {

namespace {

class StreamSubscription : public MwebUtxoSubscription {
public:
    StreamSubscription(std::unique_ptr<MwebUtxoStream> stream, MwebUtxoHandlers handlers)
        : m_stream(std::move(stream)), m_handlers(std::move(handlers)) {
        QObject::connect(m_stream.get(), &MwebUtxoStream::received, &m_context, [this](const Utxo& utxo) {
            if (m_handlers.onUtxo)
                m_handlers.onUtxo(utxo);
        });
        QObject::connect(
            m_stream.get(), &MwebUtxoStream::finished, &m_context, [this](int code, const QString& message) {
                if (code == int(grpc::StatusCode::OK) || code == int(grpc::StatusCode::CANCELLED) ||
                    !m_handlers.onError)
                    return;
                const auto onError = m_handlers.onError;
                m_handlers = {};
                onError(QStringLiteral("gRPC Error (code: %1, message: %2)").arg(code).arg(message));
            });
    }

    QCoro::Task<void> cancel() override {
        m_handlers = {};
        if (m_stream)
            m_stream->cancel();
        // Its reader stops as soon as the call is cancelled.
        m_stream.reset();
        co_return;
    }

private:
    QObject m_context;
    std::unique_ptr<MwebUtxoStream> m_stream;
    MwebUtxoHandlers m_handlers;
};

class ProcessMwebSyncClient : public MwebSyncClient {
public:
    QCoro::Task<StatusResponse> status() override { co_return co_await QvMweb::status(); }
    QCoro::Task<SpentResponse> spent(SpentRequest request) override {
        co_return co_await QvMweb::spent(std::move(request));
    }
    QCoro::Task<void> stop() override { co_await QvMweb::stop(); }
    QCoro::Task<BroadcastResponse> broadcast(BroadcastRequest request) override {
        static const QString rejected = QStringLiteral("error from broadcast mweb: ");
        std::optional<QString> refusal;
        try {
            co_return co_await QvMweb::broadcast(std::move(request));
        } catch (const MwebConnectionException& e) {
            if (!e.message().startsWith(rejected))
                throw;
            refusal = e.message().mid(rejected.size());
        }
        throw MwebBroadcastRejected(*refusal);
    }
    std::optional<QString> unavailableReason() const override { return QvMweb::unavailable().get(); }
    QCoro::Task<CreateResponse> create(CreateRequest request) override {
        co_return co_await QvMweb::create(std::move(request));
    }
    QCoro::Task<PsbtResponse> psbtCreate(PsbtCreateRequest request) override {
        co_return co_await QvMweb::psbtCreate(std::move(request));
    }
    QCoro::Task<PsbtResponse> psbtAddInput(PsbtAddInputRequest request) override {
        co_return co_await QvMweb::psbtAddInput(std::move(request));
    }
    QCoro::Task<PsbtResponse> psbtAddRecipient(PsbtAddRecipientRequest request) override {
        co_return co_await QvMweb::psbtAddRecipient(std::move(request));
    }
    QCoro::Task<PsbtGetRecipientsResponse> psbtGetRecipients(PsbtGetRecipientsRequest request) override {
        co_return co_await QvMweb::psbtGetRecipients(std::move(request));
    }
    QCoro::Task<CreateResponse> psbtExtract(PsbtExtractRequest request) override {
        co_return co_await QvMweb::psbtExtract(std::move(request));
    }

    QCoro::Task<std::shared_ptr<MwebUtxoSubscription>> utxos(UtxosRequest request,
                                                             MwebUtxoHandlers handlers) override {
        auto stream = co_await QvMweb::utxos(std::move(request));
        if (!stream)
            co_return std::shared_ptr<MwebUtxoSubscription>();
        co_return std::make_shared<StreamSubscription>(std::move(stream), std::move(handlers));
    }
};

[[noreturn]] void cannotBuild() {
    throw std::runtime_error("This MWEB daemon client cannot build transactions");
}

} // namespace

QCoro::Task<CreateResponse> MwebSyncClient::create(CreateRequest) {
    cannotBuild();
    co_return CreateResponse();
}
QCoro::Task<PsbtResponse> MwebSyncClient::psbtCreate(PsbtCreateRequest) {
    cannotBuild();
    co_return PsbtResponse();
}
QCoro::Task<PsbtResponse> MwebSyncClient::psbtAddInput(PsbtAddInputRequest) {
    cannotBuild();
    co_return PsbtResponse();
}
QCoro::Task<PsbtResponse> MwebSyncClient::psbtAddRecipient(PsbtAddRecipientRequest) {
    cannotBuild();
    co_return PsbtResponse();
}
QCoro::Task<PsbtGetRecipientsResponse> MwebSyncClient::psbtGetRecipients(PsbtGetRecipientsRequest) {
    cannotBuild();
    co_return PsbtGetRecipientsResponse();
}
QCoro::Task<CreateResponse> MwebSyncClient::psbtExtract(PsbtExtractRequest) {
    cannotBuild();
    co_return CreateResponse();
}

std::shared_ptr<MwebSyncClient> processMwebSyncClient() {
    static const auto client = std::make_shared<ProcessMwebSyncClient>();
    return client;
}

} // namespace qv
