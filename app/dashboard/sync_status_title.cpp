#include "dashboard/sync_status_title.h"

namespace qv {

namespace {

QString blocksRemaining(int blocks) {
    if (blocks == 1)
        return QStringLiteral("1 Block Remaining");
    return QString::number(blocks) + QStringLiteral(" Blocks Remaining");
}

} // namespace

QString syncStatusTitle(const SyncStatusPtr& status, SyncStatusDisplayMode mode) {
    const SyncStatus* s = status.get();
    if (!s)
        return QString();
    // Subclasses are tested before their base classes.
    if (const auto* syncing = dynamic_cast<const SyncingSyncStatus*>(s)) {
        const int blocks = syncing->blocksLeft();
        if (SyncingSyncStatus::shouldShowBlocksRemaining() || blocks < 100)
            return blocksRemaining(blocks);
        if (mode == SyncStatusDisplayMode::eta) {
            const QString eta = syncing->getFormattedEtaWithPlaceholder();
            if (!eta.isEmpty())
                return eta;
        }
        return blocksRemaining(blocks);
    }
    if (const auto* tip = dynamic_cast<const SyncedTipSyncStatus*>(s))
        return QStringLiteral("Scanned to chain tip! (") + QString::number(tip->tip()) + QLatin1Char(')');
    if (isSyncStatus<SyncedSyncStatus>(s))
        return QStringLiteral("Synced");
    if (const auto* failed = dynamic_cast<const FailedSyncStatus*>(s)) {
        if (failed->error())
            return *failed->error();
        return QStringLiteral("Offline");
    }
    if (isSyncStatus<LostConnectionSyncStatus>(s))
        return QStringLiteral("Offline");
    if (isSyncStatus<NotConnectedSyncStatus>(s))
        return QStringLiteral("Not Connected");
    if (isSyncStatus<AttemptingSyncStatus>(s))
        return QStringLiteral("Attempting sync");
    if (isSyncStatus<ConnectingSyncStatus>(s))
        return QStringLiteral("Connecting");
    if (isSyncStatus<ConnectedSyncStatus>(s))
        return QStringLiteral("Connected");
    if (isSyncStatus<SyncronizingSyncStatus>(s))
        return QStringLiteral("Syncing");
    if (const auto* scan = dynamic_cast<const StartingScanSyncStatus*>(s))
        return QStringLiteral("Starting scan (") + QString::number(scan->height()) + QLatin1Char(')');
    if (isSyncStatus<AttemptingScanSyncStatus>(s))
        return QStringLiteral("Attempting scan");
    return QString();
}

} // namespace qv
