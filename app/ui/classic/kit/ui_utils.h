#pragma once
// Small helpers that pages call: modal pop-ups, floating message bars, the clipboard, a debouncer and
// text helpers.

#include "core/wallet_type.h"
#include "l10n/date_patterns.h"

#include <prefs/preferences.h>

#include <QCoroTask>
#include <QDateTime>
#include <QDialog>
#include <QLocale>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>

class QLabel;
class QTimer;

namespace qv::kit {

// Shows the dialog the builder makes (parented to the context's window) as a modal pop-up and returns
// it; its finished() signal carries the result. A context that is gone or not shown gives nullptr and
// builds nothing.
QDialog* showPopUp(const std::function<QDialog*(QWidget* window)>& builder, QWidget* context,
                   bool barrierDismissible = true);

// Waits until the dialog has closed: its result, or rejected when it went away without one (its window
// was destroyed). Without a dialog there is nothing to wait for.
QCoro::Task<bool> dialogAccepted(QPointer<QDialog> dialog);

// A floating message bar over the context's window for one second; onGone runs when it has gone.
QLabel* showBar(QWidget* context, const QString& text, std::function<void()> onGone = {});
// The same bar, not shown and with no display time: the caller shows it and deletes it when done.
QLabel* createBar(const QString& text, QWidget* context);

namespace ClipboardUtil {
// How long a sensitive text may stay on the clipboard.
inline constexpr std::chrono::milliseconds kSensitiveLifetime{60000};
// Sensitive data is marked for clipboard managers not to keep it and is cleared after
// kSensitiveLifetime when it is still there.
void setSensitiveDataToClipboard(const QString& data, bool isSensitive = true);
// Copies (not sensitive) and, while the context is shown, confirms with a bar.
void copyToClipboard(QWidget* context, const QString& text);
} // namespace ClipboardUtil

// Runs an action once after a quiet delay: each run() restarts the wait.
class Debounce : public QObject {
    Q_OBJECT
public:
    explicit Debounce(std::chrono::milliseconds delay, QObject* parent = nullptr);
    void run(std::function<void()> action);
    void cancel();
    bool isPending() const;

private:
    QTimer* m_timer;
    std::function<void()> m_action;
};

// An address cut into groups for reading: 6 characters for Monero, Wownero and Zano, 4 otherwise;
// "bitcoincash:" is dropped and an MWEB address starts with its "ltcmweb" group.
QStringList segmentedAddressGroups(const QString& address, WalletType walletType = WalletType::none);
// The runs of text a segmented address is drawn with; faded runs use the second, lighter style. The
// truncated form keeps the first two groups, "... " and the last group (addresses up to two groups
// long stay whole).
struct AddressRun {
    QString text;
    bool faded;
    bool operator==(const AddressRun&) const = default;
};
QList<AddressRun> segmentedAddressRuns(const QString& address, WalletType walletType, bool shouldTruncate);
// A label showing the runs (one accessible text for the whole address). Addresses with "@" or
// starting with "Error:" are shown unchanged.
QLabel* buildSegmentedAddress(const QString& address, WalletType walletType = WalletType::none,
                              QWidget* parent = nullptr, bool shouldTruncate = false);

// Asks for an in-app review at most once in 30 days: when more than 29 whole days have passed since
// "last_app_review_date" (absent or unreadable: 31 days ago), stores now there and calls askForReview.
void requestReview(qvprefs::Preferences& preferences, const std::function<void()>& askForReview,
                   const QDateTime& now = QDateTime::currentDateTime());

// Dates in the settings' language: "MMMM d, yyyy, HH:mm", or "HH:mm  MMMM d, yyyy" when reversed. Hausa
// and Yoruba, which Qt's locale data has no names for, take their own date symbols.
struct DateFormatter {
    QLocale locale;
    QString pattern;
    const l10n::DateSymbols* symbols = nullptr;
    static DateFormatter withCurrentLocal(const QString& languageCode, bool reverse = false);
    QString format(const QDateTime& dateTime) const {
        return symbols ? l10n::formatDatePattern(*symbols, pattern, dateTime)
                       : locale.toString(dateTime, pattern);
    }
};

// Unchanged below 20 characters, else the first 8, "..." and the last 8.
QString middleTruncate(const QString& text);
// "ERC-20", "BEP-20", "SPL", "TRC-20", else the wallet type's display name ("" for none).
QString tokenStandardFor(WalletType type);

} // namespace qv::kit
