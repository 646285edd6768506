#pragma once
// The small closed vocabularies of the wallet model. Positions are stored data where noted.

#include "enum_text.h"
#include "wallet_type.h"

#include <QList>

namespace qv {

// Stored by position.
enum class HardwareWalletType { ledger, bitbox, pastelle, coldcard, seedsigner, keystone, trezor };
template <> struct EnumInfo<HardwareWalletType> {
    static constexpr std::string_view typeName = "HardwareWalletType";
    static constexpr std::array<std::string_view, 7> names = {
        "ledger", "bitbox", "pastelle", "coldcard", "seedsigner", "keystone", "trezor"};
};

// Stored by position.
enum class DerivationType { unknown, def, nano, bip39, electrum };
template <> struct EnumInfo<DerivationType> {
    static constexpr std::string_view typeName = "DerivationType";
    static constexpr std::array<std::string_view, 5> names = {"unknown", "def", "nano", "bip39", "electrum"};
};

// Stored by position.
enum class WalletInfoAddressType { used, hidden, manual };
template <> struct EnumInfo<WalletInfoAddressType> {
    static constexpr std::string_view typeName = "WalletInfoAddressType";
    static constexpr std::array<std::string_view, 3> names = {"used", "hidden", "manual"};
};

// Stored by position in transaction records: 0 incoming, 1 outgoing.
enum class TransactionDirection { incoming, outgoing };
template <> struct EnumInfo<TransactionDirection> {
    static constexpr std::string_view typeName = "TransactionDirection";
    static constexpr std::array<std::string_view, 2> names = {"incoming", "outgoing"};
};
// 0 and 1 only; anything else throws DeserializeException.
TransactionDirection parseTransactionDirectionFromInt(int raw);

// How a hardware signer is reached.
enum class DeviceConnectionType { usb, ble };
template <> struct EnumInfo<DeviceConnectionType> {
    static constexpr std::string_view typeName = "DeviceConnectionType";
    static constexpr std::array<std::string_view, 2> names = {"usb", "ble"};
};
// ble, usb when the signer serves the wallet type, else empty. Callers only test for emptiness.
// Throws UnimplementedError for the air-gapped signers, which are not connected at all.
QList<DeviceConnectionType> supportedConnectionTypes(WalletType walletType, HardwareWalletType hardwareType);

// Which coins a send may spend; any is the default where a send does not choose.
enum class UnspentCoinType { mweb, nonMweb, any, lightning };
template <> struct EnumInfo<UnspentCoinType> {
    static constexpr std::string_view typeName = "UnspentCoinType";
    static constexpr std::array<std::string_view, 4> names = {"mweb", "nonMweb", "any", "lightning"};
};

// Loading state of an EVM wallet's history from an outside history service.
enum class EvmHistoryStatus { idle, loading, ready, partial, stale, disabled, unavailable };
template <> struct EnumInfo<EvmHistoryStatus> {
    static constexpr std::string_view typeName = "EvmHistoryStatus";
    static constexpr std::array<std::string_view, 7> names = {"idle",  "loading",  "ready",      "partial",
                                                              "stale", "disabled", "unavailable"};
};

enum class EvmHistoryFailure { notConfigured, accessDenied, rateLimited, unavailable };
template <> struct EnumInfo<EvmHistoryFailure> {
    static constexpr std::string_view typeName = "EvmHistoryFailure";
    static constexpr std::array<std::string_view, 4> names = {"notConfigured", "accessDenied", "rateLimited",
                                                              "unavailable"};
};

enum class CardDesignBackgroundTypes { image, svgIcon, svgFull, gradientOnly };
template <> struct EnumInfo<CardDesignBackgroundTypes> {
    static constexpr std::string_view typeName = "CardDesignBackgroundTypes";
    static constexpr std::array<std::string_view, 4> names = {"image", "svgIcon", "svgFull", "gradientOnly"};
};

// The label a currency's memo field carries.
enum class MemoLabelType { destinationTag, memo };
template <> struct EnumInfo<MemoLabelType> {
    static constexpr std::string_view typeName = "MemoLabelType";
    static constexpr std::array<std::string_view, 2> names = {"destinationTag", "memo"};
};

} // namespace qv
