#pragma once
// The client of the Litecoin app on a Ledger: extended keys, the app's configuration and signed
// transactions, one command per APDU over a borrowed transport connection.

#include "hardware/ledger_litecoin/litecoin_transformer.h"

#include "core_services/hardware/litecoin_ledger_app.h"

#include <ledger_transport/ledger_transport.h>

#include <memory>

namespace qv::ledger_litecoin {

class LitecoinLedgerApp final : public qv::LitecoinLedgerApp {
public:
    // The connection stays the connection view model's; the app only sends over it.
    explicit LitecoinLedgerApp(std::shared_ptr<LedgerConnection> connection)
        : m_connection(std::move(connection)) {}

    // The app's key of `path` and the fingerprint of its parent's key (one more request), written with
    // `xpubVersion`: the key standard derivation gives.
    QCoro::Task<std::string> getXPubKey(std::string path, std::uint32_t xpubVersion) override;
    // Succeeds when the app answers its configuration command; the reply is not decoded.
    QCoro::Task<LedgerAppConfig> getAppConfig() override;
    QCoro::Task<std::string> createTransaction(std::vector<std::string> additionals,
                                               std::optional<std::string> changePath,
                                               std::vector<LedgerTransactionInput> inputs,
                                               std::vector<LedgerTransactionOutput> outputs) override;

    const LitecoinTransformer& transformer() const { return m_transformer; }

private:
    std::shared_ptr<LedgerConnection> m_connection;
    const LitecoinTransformer& m_transformer = litecoinTransformer();
};

} // namespace qv::ledger_litecoin
