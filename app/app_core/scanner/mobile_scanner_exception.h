#pragma once
// The failures of the camera scanner client.

#include "app_core/scanner/scanner_enums.h"

#include <QString>
#include <QVariant>

#include <optional>
#include <stdexcept>

namespace qv {

struct MobileScannerErrorDetails {
    std::optional<QString> code;
    std::optional<QString> message;
    QVariant details;
};

class MobileScannerException : public std::runtime_error {
public:
    explicit MobileScannerException(MobileScannerErrorCode errorCode,
                                    std::optional<MobileScannerErrorDetails> errorDetails = std::nullopt)
        : std::runtime_error(textOf(errorCode, errorDetails).toStdString()), errorCode(errorCode),
          errorDetails(std::move(errorDetails)) {}

    // "MobileScannerException: code genericError, message: ..." or "MobileScannerException: genericError".
    QString toString() const { return textOf(errorCode, errorDetails); }

    MobileScannerErrorCode errorCode;
    std::optional<MobileScannerErrorDetails> errorDetails;

private:
    static QString textOf(MobileScannerErrorCode code,
                          const std::optional<MobileScannerErrorDetails>& details) {
        if (details && details->message)
            return QStringLiteral("MobileScannerException: code %1, message: %2")
                .arg(codeName(code), *details->message);
        return QStringLiteral("MobileScannerException: %1").arg(codeName(code));
    }
};

} // namespace qv
