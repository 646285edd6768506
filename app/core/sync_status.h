#pragma once

#include <QDateTime>
#include <QString>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace qv {

// The state of a wallet engine's connection and synchronisation. Callers test membership by kind
// (a test for a parent kind accepts its children): use isSyncStatus<T>.
class SyncStatus {
public:
    virtual ~SyncStatus() = default;
    // Not clamped: a syncing state built from heights can exceed 1.
    virtual double progress() const = 0;
    virtual QString toString() const = 0;
};

using SyncStatusPtr = std::shared_ptr<const SyncStatus>;

template <class Kind> bool isSyncStatus(const SyncStatus* status) {
    return dynamic_cast<const Kind*>(status) != nullptr;
}
template <class Kind> bool isSyncStatus(const SyncStatusPtr& status) {
    return isSyncStatus<Kind>(status.get());
}

class NotConnectedSyncStatus : public SyncStatus {
public:
    double progress() const override { return 0.0; }
    QString toString() const override { return QStringLiteral("Not Connected"); }
};

class LostConnectionSyncStatus : public NotConnectedSyncStatus {
public:
    QString toString() const override { return QStringLiteral("Reconnecting"); }
};

class FailedSyncStatus : public NotConnectedSyncStatus {
public:
    explicit FailedSyncStatus(std::optional<QString> error = std::nullopt) : m_error(std::move(error)) {}
    const std::optional<QString>& error() const { return m_error; }
    QString toString() const override {
        return m_error && !m_error->isEmpty() ? *m_error : NotConnectedSyncStatus::toString();
    }

private:
    std::optional<QString> m_error;
};

// Kinds that only sort statuses into the sync bar's groups; no engine produces them.
class TimedOutSyncStatus : public NotConnectedSyncStatus {};
class UnsupportedSyncStatus : public NotConnectedSyncStatus {};
class ProcessingSyncStatus : public SyncStatus {
public:
    double progress() const override { return 0.0; }
    QString toString() const override { return QString(); }
};

class ConnectingSyncStatus : public SyncStatus {
public:
    double progress() const override { return 0.0; }
    QString toString() const override { return QStringLiteral("Connecting"); }
};

class ConnectedSyncStatus : public SyncStatus {
public:
    double progress() const override { return 0.0; }
    QString toString() const override { return QStringLiteral("Connected"); }
};

class AttemptingSyncStatus : public SyncStatus {
public:
    double progress() const override { return 0.0; }
    QString toString() const override { return QStringLiteral("Attempting"); }
};

class AttemptingScanSyncStatus : public SyncStatus {
public:
    double progress() const override { return 0.0; }
    QString toString() const override { return QStringLiteral("Attempting Scan"); }
};

class StartingScanSyncStatus : public SyncStatus {
public:
    explicit StartingScanSyncStatus(int height) : m_height(height) {}
    int height() const { return m_height; }
    double progress() const override { return 0.0; }
    QString toString() const override { return QStringLiteral("Starting Scan ") + QString::number(m_height); }

private:
    int m_height;
};

class SyncronizingSyncStatus : public SyncStatus {
public:
    double progress() const override { return 0.0; }
    QString toString() const override { return QStringLiteral("Synchronizing"); }
};

class SyncedSyncStatus : public SyncStatus {
public:
    double progress() const override { return 1.0; }
    QString toString() const override { return QStringLiteral("Synced"); }
};

class SyncedTipSyncStatus : public SyncedSyncStatus {
public:
    explicit SyncedTipSyncStatus(int tip) : m_tip(tip) {}
    int tip() const { return m_tip; }
    QString toString() const override { return QStringLiteral("Synced Tip ") + QString::number(m_tip); }

private:
    int m_tip;
};

// Syncing with blocks left. Building one records a sample in the process-wide history from which
// the remaining time is estimated; every wallet's syncing states feed the same history, which the
// wallet sync-status reaction clears when a wallet reaches a synced state.
class SyncingSyncStatus : public SyncStatus {
public:
    SyncingSyncStatus(int blocksLeft, double fraction);
    static std::shared_ptr<SyncingSyncStatus> fromHeightValues(int chainTip, int initialSyncHeight,
                                                               int syncHeight);

    int blocksLeft() const { return m_blocksLeft; }
    double fraction() const { return m_fraction; }
    double progress() const override { return m_fraction; }
    // The number of blocks left, alone.
    QString toString() const override { return QString::number(m_blocksLeft); }

    QDateTime calculateEta() const;
    std::chrono::milliseconds getEtaDuration() const;
    // The smoothed remaining time ("1h 2min 5s"), or none from a day on or below 100 blocks left.
    std::optional<QString> getFormattedEta() const;
    QString getFormattedEtaWithPlaceholder() const;
    // True for the first 15 seconds of a sync.
    static bool shouldShowBlocksRemaining();

    // ---- process-wide state ----
    // Samples: local time -> blocks left; a sample at exactly the same time replaces the earlier.
    static std::map<QDateTime, int>& blockHistory();
    static std::optional<QDateTime>& syncStartTime();
    static std::optional<std::chrono::milliseconds>& lastEta();
    static void updateEtaHistory(int blocksLeft);

    // The local clock; tests put a fixed one in place.
    using Clock = std::function<QDateTime()>;
    static Clock setClock(Clock clock);

    // Weighted blocks per millisecond over the samples; 0 without a usable interval.
    static double calculateBlockRate();
    static std::chrono::milliseconds applySmoothing(std::chrono::milliseconds next);
    static QString formatDuration(std::chrono::milliseconds duration);

private:
    int m_blocksLeft;
    double m_fraction;
};

} // namespace qv
