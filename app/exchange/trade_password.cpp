#include "exchange/trade_password.h"

#include "core/qova_exception.h"
#include "core/sealed_text.h"
#include "core_services/print_v.h"

#include <mutex>

namespace qv {
namespace {

constexpr std::size_t kKeySize = 32;
const QString kPrefix = QStringLiteral("qvtp1:");
// Binds a sealed value to its use: a sealed node password or note cannot be passed off as this.
constexpr std::string_view kContext = "qova trade password v1";

std::mutex g_mutex;
std::optional<qvcommon::SecureBytes> g_key;

std::optional<qvcommon::SecureBytes> installedKey() {
    std::lock_guard lock(g_mutex);
    return g_key;
}

} // namespace

void setTradePasswordKey(std::optional<qvcommon::SecureBytes> key) {
    if (key && key->size() != kKeySize)
        throw QovaException(QStringLiteral("The trade password key has the wrong size"));
    std::lock_guard lock(g_mutex);
    g_key = std::move(key);
}

bool isSealedTradePassword(const QString& stored) {
    return stored.startsWith(kPrefix);
}

QString sealTradePassword(const QString& password) {
    const std::optional<qvcommon::SecureBytes> key = installedKey();
    if (!key)
        throw QovaException(QStringLiteral("No key for trade passwords is installed"));
    return sealText(*key, kPrefix, kContext, password);
}

std::optional<QString> openTradePassword(const QString& stored) {
    if (!isSealedTradePassword(stored))
        return stored;
    const std::optional<qvcommon::SecureBytes> key = installedKey();
    if (!key) {
        printV(QStringLiteral("A stored trade password was not read: no key is installed"));
        return std::nullopt;
    }
    SealedTextFailure failure{};
    std::optional<QString> clear = openSealedText(*key, kPrefix, kContext, stored, &failure);
    if (!clear)
        printV(failure == SealedTextFailure::damaged
                   ? QStringLiteral("A stored trade password is damaged and was not read")
                   : QStringLiteral("A stored trade password does not open with this installation's key"));
    return clear;
}

} // namespace qv
