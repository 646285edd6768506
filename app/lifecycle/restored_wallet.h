#pragma once
// The record a scanned restore code yields, and the restore modes.

#include "core/enum_text.h"
#include "core/wallet_type.h"

#include <QString>

#include <array>
#include <optional>
#include <string_view>

namespace qv {

enum class WalletRestoreMode { seed, keys, txids };
template <> struct EnumInfo<WalletRestoreMode> {
    static constexpr std::string_view typeName = "WalletRestoreMode";
    static constexpr std::array<std::string_view, 3> names = {"seed", "keys", "txids"};
};

class ScanRecord;

// What a scanned restore code prefills (read by lifecycle/restore_from_qr_code.h). The restore view
// model takes the mode and the passphrase; the seed and keys forms the rest.
struct RestoredWallet {
    WalletRestoreMode restoreMode = WalletRestoreMode::seed;
    std::optional<QString> passphrase;
    WalletType type = WalletType::none;
    std::optional<QString> label;
    std::optional<QString> address;
    std::optional<QString> spendKey;
    std::optional<QString> viewKey;
    std::optional<QString> scanSecret;
    std::optional<QString> spendPubkey;
    std::optional<QString> mnemonicSeed;
    int height = 0;
    std::optional<QString> privateKey;

    static RestoredWallet fromKey(const ScanRecord& record);
    static RestoredWallet fromSeed(const ScanRecord& record);
    static RestoredWallet fromTxIds(const ScanRecord& record);
};

} // namespace qv
