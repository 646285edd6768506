#pragma once
// What the EVM signers and account discovery ask of the Ledger Ethereum app. The client in
// hardware/ledger_ethereum implements it; none is made until its `installMaker` has registered how.

#include "ledger_transport/ledger_transport.h"
#include "qvcommon/bytes.h"

#include <QCoroTask>

#include <functional>

#include <memory>
#include <string>
#include <vector>

namespace qv {

// Nothing of the app's configuration reply is read.
struct EthereumAppConfig {};

class EthereumLedgerApp {
public:
    virtual ~EthereumLedgerApp() = default;

    virtual QCoro::Task<EthereumAppConfig> getAppConfig() = 0;
    // The account of a path; its first entry is the address ("0x" and 40 hex digits).
    virtual QCoro::Task<std::vector<std::string>> getAccounts(std::string path) = 0;
    // An unsigned payload at the client's path: one v byte, then r and s of 32 bytes each.
    virtual QCoro::Task<qvcommon::Bytes> signTransaction(qvcommon::Bytes payload) = 0;
    // A personal message at the client's path: v, r, s in that order (65 bytes), or nothing.
    virtual QCoro::Task<qvcommon::Bytes> signMessage(qvcommon::Bytes message) = 0;
    // Gives the device the token's description so that it can show a transfer of it.
    virtual QCoro::Task<void> getAndProvideERC20TokenInformation(int chainId, std::string contract) = 0;

    // How an app client is made over a connection (with the Ethereum transformer) at a path.
    using Maker =
        std::function<std::shared_ptr<EthereumLedgerApp>(std::shared_ptr<LedgerConnection>, std::string)>;
    static void setMaker(Maker maker) { makerSlot() = std::move(maker); }
    // Null without a connection or without a registered maker.
    static std::shared_ptr<EthereumLedgerApp> over(std::shared_ptr<LedgerConnection> connection,
                                                   std::string derivationPath) {
        const Maker& maker = makerSlot();
        return connection && maker ? maker(std::move(connection), std::move(derivationPath)) : nullptr;
    }

private:
    static Maker& makerSlot() {
        static Maker maker;
        return maker;
    }
};

} // namespace qv
