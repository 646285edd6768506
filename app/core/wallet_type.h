#pragma once

#include "enum_text.h"

#include <QString>

namespace qv {

// The kind of a wallet. The order is stored data: records keep the position (0 to 20).
enum class WalletType {
    monero,
    none,
    bitcoin,
    litecoin,
    haven,
    ethereum,
    nano,
    banano,
    bitcoinCash,
    polygon,
    solana,
    tron,
    wownero,
    zano,
    decred,
    dogecoin,
    base,
    arbitrum,
    zcash,
    bsc,
    robinhood,
};

template <> struct EnumInfo<WalletType> {
    static constexpr std::string_view typeName = "WalletType";
    static constexpr std::array<std::string_view, 21> names = {
        "monero", "none",        "bitcoin", "litecoin", "haven", "ethereum", "nano",
        "banano", "bitcoinCash", "polygon", "solana",   "tron",  "wownero",  "zano",
        "decred", "dogecoin",    "base",    "arbitrum", "zcash", "bsc",      "robinhood"};
};

// The preference code (kept in preferences and node records): monero 0, none -1, and the position
// minus one for every type from bitcoin on.
int serializeToInt(WalletType type);
// The type of a preference code 0 to 19; anything else, -1 included, throws DeserializeException.
WalletType deserializeFromInt(int code);
// The display name; its lower-case form is part of stored identifiers and directory names.
QString walletTypeToDisplayName(WalletType type);

// The wallets that talk to Electrum servers: Bitcoin, Litecoin, Bitcoin Cash and Dogecoin.
bool isElectrumWalletType(WalletType type);
// The wallet types of the EVM engine.
bool isEvmWalletType(WalletType type);

} // namespace qv
