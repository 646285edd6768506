#pragma once
// The instant of a date, as QDateTime::toMSecsSinceEpoch gives it, without asking the C library for each
// local time: its mktime reads the zone file's status again on every call, which over a long history is
// most of the work of ordering it.

#include <QDateTime>

namespace qv {

// Milliseconds since the epoch. A local time is placed through the system zone's offsets, fetched once
// (and again when the system zone changes); a time the table cannot place on its own (before 1970 or far
// ahead, in a gap or a repeated hour whose daylight state is unknown, or with a zone Qt and the C library
// see differently) goes through QDateTime. Other time specs are converted by QDateTime, which needs no
// system call for them.
qint64 localInstant(const QDateTime& date);

// While one lives, localInstant on its thread keeps the system zone's offsets it found when the first one
// began, instead of reading the clock at every call to see whether to look at the zone again: for
// converting a whole history at once.
class LocalInstantBatch {
public:
    LocalInstantBatch();
    ~LocalInstantBatch();
    LocalInstantBatch(const LocalInstantBatch&) = delete;
    LocalInstantBatch& operator=(const LocalInstantBatch&) = delete;
};

} // namespace qv
