#include "wallets/bitcoin/litecoin/mweb_sync_client.h"

#include "core_services/one_shot.h"
#include "core_services/print_v.h"
#include "wallets/bitcoin/mweb/qv_mweb.h"

#include <grpcpp/grpcpp.h>

#include <QCoreApplication>
#include <QMetaObject>

#include <thread>

namespace qv {

namespace {

// What the reading thread and the UI thread share. `active` is read and written on the UI thread only.
struct StreamState {
    MwebUtxoHandlers handlers;
    bool active = true;
    grpc::ClientContext context;
    OneShot ended;
};

void onUiThread(std::function<void()> work) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
}

class GrpcUtxoSubscription : public MwebUtxoSubscription {
public:
    explicit GrpcUtxoSubscription(std::shared_ptr<StreamState> state) : m_state(std::move(state)) {}
    ~GrpcUtxoSubscription() override {
        m_state->active = false;
        m_state->context.TryCancel();
    }

    QCoro::Task<void> cancel() override {
        const auto state = m_state;
        state->active = false;
        state->context.TryCancel();
        co_await state->ended.wait(std::chrono::milliseconds(-1));
    }

private:
    std::shared_ptr<StreamState> m_state;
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

    QCoro::Task<std::shared_ptr<MwebUtxoSubscription>> utxos(UtxosRequest request,
                                                             MwebUtxoHandlers handlers) override {
        std::shared_ptr<Rpc::Stub> client;
        try {
            client = co_await QvMweb::stub();
        } catch (const std::exception& e) {
            printV(QStringLiteral("the MWEB output stream cannot be opened: ") + QString::fromUtf8(e.what()));
            co_return std::shared_ptr<MwebUtxoSubscription>();
        }
        auto state = std::make_shared<StreamState>();
        state->handlers = std::move(handlers);
        // The stream blocks its reader until the daemon sends or the stream ends: it gets a thread of
        // its own, and every item is handed to the UI thread.
        std::thread([client, state, request = std::move(request)] {
            auto reader = client->Utxos(&state->context, request);
            Utxo item;
            while (reader->Read(&item))
                onUiThread([state, item] {
                    if (state->active && state->handlers.onUtxo)
                        state->handlers.onUtxo(item);
                });
            const grpc::Status status = reader->Finish();
            onUiThread([state, status] {
                if (state->active && !status.ok() && state->handlers.onError)
                    state->handlers.onError(QStringLiteral("gRPC Error (code: %1, message: %2)")
                                                .arg(int(status.error_code()))
                                                .arg(QString::fromStdString(status.error_message())));
                state->active = false;
                state->ended.fire();
            });
        }).detach();
        co_return std::make_shared<GrpcUtxoSubscription>(state);
    }
};

} // namespace

std::shared_ptr<MwebSyncClient> processMwebSyncClient() {
    static const auto client = std::make_shared<ProcessMwebSyncClient>();
    return client;
}

} // namespace qv
