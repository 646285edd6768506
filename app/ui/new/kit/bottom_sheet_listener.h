#pragma once
// Shows the request sheets of the queue (bottom_sheet_service.h) over the window of the page it is placed
// on, while that page is on screen: each current sheet as a modal bottom sheet at most 90 % of the
// window's height, closed by a tap outside only when the request allows it, by itself after its timer;
// its result completes the request, then the next one comes.

#include "ui/new/kit/bottom_sheet_service.h"
#include "ui/new/kit/modal_sheet.h"

#include <qvreactive/reactive.h>

#include <QObject>
#include <QPointer>

#include <memory>

class QWidget;

namespace qv::newui {

class BottomSheetListener : public QObject {
    Q_OBJECT
public:
    BottomSheetListener(std::shared_ptr<BottomSheetService> service, QWidget* page);
    ~BottomSheetListener() override;
    // The sheet shown now, if any.
    ModalSheet* shownSheet() const { return m_shown; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showCurrent();

    std::shared_ptr<BottomSheetService> m_service;
    QPointer<QWidget> m_page;
    QPointer<ModalSheet> m_shown;
    std::weak_ptr<BottomSheetQueueItem> m_showing;
    reactive::Disposer m_reaction;
};

} // namespace qv::newui
