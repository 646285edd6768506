#pragma once
// The scan of a restore code: the camera's text, the type chosen by hand when the text names none,
// read into a RestoredWallet.

#include "lifecycle/restore_from_qr_code.h"

#include <QCoroTask>

namespace qv {

struct RestoreScanEnvironment {
    // The camera scanner: the scanned text, or none when the user cancelled.
    std::function<QCoro::Task<std::optional<QString>>()> presentScanner;
    // The pop-up alert (title, text) and the manual type choice of "/restore_wallet_from_qr_code".
    std::function<QCoro::Task<void>(QString, QString)> showAlert;
    std::function<QCoro::Task<std::optional<WalletType>>()> chooseWalletType;
};

class WalletRestoreFromQRCode {
public:
    static QCoro::Task<RestoredWallet> scanQRCodeForRestoring(RestoreScanEnvironment environment);
};

} // namespace qv
