#pragma once
// The history as one CSV file for spreadsheets and accounting tools: UTF-8 with a byte-order mark,
// 17 columns, "\n" line ends, cells that could start a formula neutralised. The content is written
// owner-only to the application's cache directory, copied to where the user saves it, and the cache
// copy is removed in every outcome, so no history stays behind on disk.

#include "dashboard/history_items.h"

#include <boxstore/box.h>

#include <QCoroTask>
#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qv {

// What the export asks of the page that started it.
struct CsvExportPage {
    std::function<void(const QString& text)> showBar;
    // The non-dismissible busy overlay with a text, and its closing.
    std::function<void(const QString& text)> showBusy;
    std::function<void()> hideBusy;
    // False once the page is no longer shown.
    std::function<bool()> isShown;
    // The platform's save dialog: the chosen path, or none when cancelled.
    std::function<std::optional<QString>(const QString& title, const QString& suggestedName)> saveFile;
};

class CsvExportService {
public:
    struct Options {
        // Where the file is prepared; empty: the platform's cache directory of the application.
        QString cacheDirectory;
        // The local time that names the file.
        std::function<QDateTime()> now;
    };

    explicit CsvExportService(std::shared_ptr<qvbox::Box> transactionDescriptions, Options options = {});

    // Shows "Nothing to export" when no item makes a line; otherwise prepares the file under the busy
    // overlay and offers it to the save dialog. Completes once saved or cancelled; a failure to build,
    // write or copy reaches the caller, and nothing is left in the cache directory either way. The
    // service may go as soon as the call has returned: the task keeps what it needs.
    QCoro::Task<void> exportToCsv(std::vector<ActionListItemPtr> items, CsvExportPage page);

    // The whole file content, byte-order mark included. Throws for an item whose texts cannot be made
    // (an order of an unknown source).
    QString buildCsvContent(const std::vector<ActionListItemPtr>& items) const;

    // One cell as written: a leading "'" before text that a spreadsheet would read as a formula (and
    // that is not a plain number), then quoted when it holds a comma, a quote or a line break.
    static QString escapeField(const QString& cell);
    // "qova_wallet_export_YYYYMMDD_HHMMSS.csv".
    static QString fileNameFor(const QDateTime& localTime);
    // The path the file is prepared at, for a given name.
    QString temporaryPathFor(const QString& fileName) const;

private:
    std::shared_ptr<qvbox::Box> m_descriptions;
    Options m_options;
};

} // namespace qv
