#pragma once
// The queue of request sheets: questions and notices that arrive at any moment and often several at once
// (a dapp's requests in a row, an error while a proposal waits). They are shown one at a time, in the
// order asked for, by the BottomSheetListener of the dashboard; each result goes back to its asker.

#include <qvreactive/reactive.h>

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace qv::newui {

// The answer of a request sheet; a sheet closed without one (a tap outside, its timer, a message sheet)
// gives none, which every asker takes as a refusal.
enum class WCBottomSheetResult { reject, one, all };
// "WCBottomSheetResult." and the member's name.
QString toString(WCBottomSheetResult result);

using SheetResult = std::optional<WCBottomSheetResult>;
// Builds a sheet's content; `close` ends the sheet with its result.
using SheetContent = std::function<QWidget*(std::function<void(SheetResult)> close)>;

// One requested sheet, completed exactly once.
class BottomSheetQueueItem : public QObject {
    Q_OBJECT
public:
    BottomSheetQueueItem(SheetContent content, bool isModalDismissible, int closeAfter);
    const SheetContent& content() const { return m_content; }
    bool isModalDismissible() const { return m_dismissible; }
    // Seconds after which the shown sheet closes by itself with none; 0: never.
    int closeAfter() const { return m_closeAfter; }
    bool isCompleted() const { return m_result.has_value(); }
    // Completes with the result unless completed already.
    void complete(SheetResult result);
    // The result it completed with (none before).
    SheetResult value() const { return m_result.value_or(std::nullopt); }

signals:
    void completed();

private:
    SheetContent m_content;
    bool m_dismissible;
    int m_closeAfter;
    std::optional<SheetResult> m_result;
};

class BottomSheetService {
public:
    // Queues a sheet; it becomes current at once when no sheet is. The wait ends with the value the sheet
    // closed with, or none; an asker may wait or not.
    QCoro::Task<SheetResult> queueBottomSheet(SheetContent content, int closeAfter = 0,
                                              bool isModalDismissible = false);
    // The next queued sheet becomes current; with none queued the slot empties.
    void showNext();
    std::size_t queued() const { return m_queue.size(); }

    // The current sheet, from the moment it takes the slot until showNext replaces it; setting the one it
    // holds tells nobody.
    reactive::Observable<std::shared_ptr<BottomSheetQueueItem>> currentSheet{nullptr};

private:
    std::deque<std::shared_ptr<BottomSheetQueueItem>> m_queue;
};

} // namespace qv::newui
