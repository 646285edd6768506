#include "wallets/solana/client/solana_endpoints.h"

namespace qv {

namespace {

SolanaEndpoints& stored() {
    static SolanaEndpoints endpoints{QStringLiteral(QV_SOLANA_TOKEN_API_HOST),
                                     QStringLiteral(QV_SOLANA_TOKEN_API_KEY),
                                     QStringLiteral(QV_SOLANA_TOKEN_SEARCH_HOST)};
    return endpoints;
}

} // namespace

const SolanaEndpoints& SolanaEndpoints::current() {
    return stored();
}

void SolanaEndpoints::replace(SolanaEndpoints endpoints) {
    stored() = std::move(endpoints);
}

} // namespace qv
