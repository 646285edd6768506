#pragma once
// The client of the Ethereum app on a Ledger: addresses, transactions and personal messages signed in
// chunks, and the signed ERC-20 descriptions the device needs to show a token transfer, fetched from
// the vendor's crypto-asset list. One operation per call over the borrowed connection.

#include "hardware/ledger_ethereum/erc20_token_list.h"
#include "hardware/ledger_ethereum/ethereum_transformer.h"

#include "hardware/ledger_ethereum/ethereum_operations.h"

#include "core/qova_exception.h"

#include <QCoroTask>

#include <memory>
#include <string>
#include <vector>

namespace qv::ledger_ethereum {

// A token that the crypto-asset list does not hold.
class LedgerEthereumException : public QovaException {
public:
    using QovaException::QovaException;
};

class EthereumLedgerApp final : public qv::EthereumLedgerApp {
public:
    EthereumLedgerApp(std::shared_ptr<LedgerConnection> connection, std::string derivationPath);

    QCoro::Task<EthereumAppConfig> getAppConfig() override;
    // One entry: "0x" and the address the device gives for the path.
    QCoro::Task<std::vector<std::string>> getAccounts(std::string path) override;
    // The unsigned transaction exactly as the device takes it; v ‖ r ‖ s.
    QCoro::Task<qvcommon::Bytes> signTransaction(qvcommon::Bytes transaction) override;
    QCoro::Task<qvcommon::Bytes> signMessage(qvcommon::Bytes message) override;
    QCoro::Task<void> getAndProvideERC20TokenInformation(int chainId, std::string contract) override;

    QCoro::Task<void> provideERC20TokenInformation(int chainId, std::uint32_t decimals, std::string contract,
                                                   std::string ticker, std::string signatureHex);
    // The token's record in the list of its chain; LedgerEthereumException when the list lacks it
    // (the contract is looked up in lower case, "0x" included).
    QCoro::Task<ERC20TokenRecord> getERC20Signatures(int chainId, std::string contract);

    // Lets the EVM signers and account discovery make this client over a connection
    // (qv::EthereumLedgerApp::over).
    static void installMaker();

private:
    std::shared_ptr<LedgerConnection> m_connection;
    std::vector<std::uint32_t> m_path;
};

// The list's address for a chain: "https://" + host + "/cryptoassets/evm/<chain id>/erc20-signatures.json".
QString erc20SignaturesUrl(const QString& host, int chainId);

} // namespace qv::ledger_ethereum
