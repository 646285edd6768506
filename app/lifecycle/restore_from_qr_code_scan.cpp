// The app's side of the restore-code reader: its look-ups and the scan itself (kept apart from the
// parser so that the parser builds alone).
#include "lifecycle/restore_from_qr_code_scan.h"

#include "core/crypto_currency.h"
#include "forms/address_resolver_utils.h"
#include "lifecycle/seed_validator.h"

namespace qv {

RestoreCodeLookups RestoreCodeLookups::standard() {
    RestoreCodeLookups lookups;
    lookups.englishWordList = [](WalletType type) {
        return SeedValidator::getWordList(QStringLiteral("english"), type);
    };
    lookups.addressOf = [](const QString& text, WalletType type) -> std::optional<QString> {
        try {
            return AddressResolverUtils::extractAddressByType(text, walletTypeToCryptoCurrency(type), false);
        } catch (const std::exception&) {
            return std::nullopt;
        }
    };
    return lookups;
}

QCoro::Task<RestoredWallet>
WalletRestoreFromQRCode::scanQRCodeForRestoring(RestoreScanEnvironment environment) {
    const std::optional<QString> scanned = co_await environment.presentScanner();
    if (!scanned)
        throw ScanValueException(QStringLiteral("QR scan is cancelled"));
    if (scanned->isEmpty())
        throw ScanValueException(QStringLiteral("Unexpected scan QR code value: value is empty"));
    std::optional<WalletType> chosen;
    if (!extractWalletType(cutKeyOrigin(*scanned))) {
        co_await environment.showAlert(
            QStringLiteral("Error"), QStringLiteral("Can't determine wallet type, please pick it manually"));
        chosen = co_await environment.chooseWalletType();
        if (!chosen)
            throw ScanValueException(QStringLiteral("Failed to determine wallet type."));
    }
    co_return readRestoreCode(*scanned, chosen);
}

} // namespace qv
