#include "ui/new/kit/bottom_sheet_service.h"

#include <QCoroSignal>

namespace qv::newui {

QString toString(WCBottomSheetResult result) {
    switch (result) {
    case WCBottomSheetResult::reject:
        return QStringLiteral("WCBottomSheetResult.reject");
    case WCBottomSheetResult::one:
        return QStringLiteral("WCBottomSheetResult.one");
    case WCBottomSheetResult::all:
        return QStringLiteral("WCBottomSheetResult.all");
    }
    return {};
}

BottomSheetQueueItem::BottomSheetQueueItem(SheetContent content, bool isModalDismissible, int closeAfter)
    : m_content(std::move(content)), m_dismissible(isModalDismissible),
      m_closeAfter(std::max(0, closeAfter)) {}

void BottomSheetQueueItem::complete(SheetResult result) {
    if (m_result)
        return;
    m_result = result;
    emit completed();
}

namespace {

// The item is held until its result is known, whoever else lets it go.
QCoro::Task<SheetResult> waitFor(std::shared_ptr<BottomSheetQueueItem> item) {
    if (!item->isCompleted())
        co_await qCoro(item.get(), &BottomSheetQueueItem::completed);
    co_return item->value();
}

} // namespace

QCoro::Task<SheetResult> BottomSheetService::queueBottomSheet(SheetContent content, int closeAfter,
                                                              bool isModalDismissible) {
    auto item = std::make_shared<BottomSheetQueueItem>(std::move(content), isModalDismissible, closeAfter);
    if (!currentSheet.get())
        reactive::runInAction([&] { currentSheet.set(item); });
    else
        m_queue.push_back(item);
    return waitFor(std::move(item));
}

void BottomSheetService::showNext() {
    std::shared_ptr<BottomSheetQueueItem> next;
    if (!m_queue.empty()) {
        next = m_queue.front();
        m_queue.pop_front();
    }
    reactive::runInAction([&] { currentSheet.set(next); });
}

} // namespace qv::newui
