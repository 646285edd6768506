#pragma once
// The vocabulary that WalletConnect shares with its request handlers and a few pages: which wallet types
// may connect to decentralised applications, their chains in CAIP-2 form, the methods offered per chain
// and the networks' display names. Stateless; chain registry answers come from the EVM proxy.

#include "core/enum_text.h"
#include "core/wallet_type.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace qv {

enum class EVMChainId { ethereum, polygon, base, arbitrum, bsc, robinhood };
enum class SolanaChainId { mainnet, mainnetLegacy, devnet, testnet };
enum class EVMSupportedMethods {
    ethSign,
    ethSignTransaction,
    ethSignTypedData,
    ethSignTypedDataV4,
    switchChain,
    addChain,
    personalSign,
    ethSendTransaction
};
enum class SolanaSupportedMethods { solSignMessage, solSignTransaction, solSignAllTransaction };

template <> struct EnumInfo<EVMChainId> {
    static constexpr std::string_view typeName = "EVMChainId";
    static constexpr std::array<std::string_view, 6> names = {"ethereum", "polygon", "base",
                                                              "arbitrum", "bsc",     "robinhood"};
};
template <> struct EnumInfo<SolanaChainId> {
    static constexpr std::string_view typeName = "SolanaChainId";
    static constexpr std::array<std::string_view, 4> names = {"mainnet", "mainnetLegacy", "devnet",
                                                              "testnet"};
};
template <> struct EnumInfo<EVMSupportedMethods> {
    static constexpr std::string_view typeName = "EVMSupportedMethods";
    static constexpr std::array<std::string_view, 8> names = {
        "ethSign",     "ethSignTransaction", "ethSignTypedData", "ethSignTypedDataV4",
        "switchChain", "addChain",           "personalSign",     "ethSendTransaction"};
};
template <> struct EnumInfo<SolanaSupportedMethods> {
    static constexpr std::string_view typeName = "SolanaSupportedMethods";
    static constexpr std::array<std::string_view, 3> names = {"solSignMessage", "solSignTransaction",
                                                              "solSignAllTransaction"};
};

// The getters of the enumerations' extensions.
struct EVMChainIdX {
    static int chainId(EVMChainId id);
    // The registry's CAIP-2 identifier of the chain ("eip155:1" when the registry does not know it).
    static QString chain(EVMChainId id);
};
struct SolanaChainIdX {
    static QString reference(SolanaChainId id);
    static QString chain(SolanaChainId id); // "solana:" and the reference
};
// The JSON-RPC method names.
QString methodName(EVMSupportedMethods method);
QString methodName(SolanaSupportedMethods method);

// The wallet types that can connect to dapps, and the EVM ones among them, in their fixed order.
std::vector<WalletType> walletConnectCompatibleTypes();
std::vector<WalletType> evmCompatibleTypes();

// isWalletConnectCompatibleChain lives with the app store, which decides on it at each wallet switch.
bool isEVMCompatibleChain(WalletType type);
// The given chain id decides whatever the type; otherwise the type's own chain, or "" for a type that has
// none.
QString getChainNameSpaceAndIdBasedOnWalletType(WalletType type, std::optional<int> chainId = std::nullopt);
// The short chain name that indexer APIs take ("eth", "polygon", …; "mainnet" for Solana).
QString getChainNameBasedOnWalletType(WalletType type, std::optional<int> chainId = std::nullopt);
QStringList getChainSupportedMethodsOnWalletType(WalletType type);
// The registry's chain name for an EVM type (a given chain id wins), else the type's display name.
QString networkDisplayName(WalletType type, std::optional<int> chainId = std::nullopt);
// "Ethereum, Polygon, …, and Solana": the compatible networks for a sentence.
QString walletConnectCompatibleChainsLabel();

// The first n UTF-16 code units of the text, or all of it when it is shorter; n < 0 counts as 0.
QString safeSubString(const QString& text, qsizetype n);

} // namespace qv
