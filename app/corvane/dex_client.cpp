#include "corvane/dex_client.h"

namespace qv {

DexClient DexClient::of(std::shared_ptr<CorvaneClient> client) {
    CorvaneClient* held = client.get();
    DexRequest request = [held](QString method, QString path, std::optional<QMap<QString, QString>> query,
                                std::optional<QJsonObject> body) {
        return held->session().dexRequest(std::move(method), std::move(path), std::move(query),
                                          std::move(body));
    };
    return DexClient{std::move(client), std::move(request)};
}

} // namespace qv
