#include "ui/new/kit/bottom_sheet_listener.h"

#include "ui/new/kit/modal_sheet.h"

#include <QEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <exception>

namespace qv::newui {

BottomSheetListener::BottomSheetListener(std::shared_ptr<BottomSheetService> service, QWidget* page)
    : QObject(page), m_service(std::move(service)), m_page(page) {
    if (page)
        page->installEventFilter(this);
    m_reaction = reactive::reaction([this] { return m_service->currentSheet.get(); },
                                    [this](const std::shared_ptr<BottomSheetQueueItem>&) { showCurrent(); });
    // A sheet already current when the listener comes is shown now, not at the next change of the slot.
    QTimer::singleShot(0, this, [this] { showCurrent(); });
}

BottomSheetListener::~BottomSheetListener() {
    m_reaction.dispose();
    // The page goes with its sheet: whoever waits for it is answered with none, and the queue moves on
    // for the next listener.
    if (const auto item = m_showing.lock(); item && !item->isCompleted()) {
        if (m_shown) {
            m_shown->disconnect(this);
            m_shown->close();
        }
        item->complete(std::nullopt);
        m_service->showNext();
    }
}

bool BottomSheetListener::eventFilter(QObject* watched, QEvent* event) {
    // A sheet that became current while the page was away is shown once the page is back.
    if (watched == m_page && event->type() == QEvent::Show)
        QTimer::singleShot(0, this, [this] { showCurrent(); });
    return QObject::eventFilter(watched, event);
}

void BottomSheetListener::showCurrent() {
    if (!m_page || !m_page->isVisible())
        return;
    const std::shared_ptr<BottomSheetQueueItem> item = m_service->currentSheet.get();
    if (!item || item->isCompleted() || m_showing.lock() == item)
        return;
    m_showing = item;
    auto result = std::make_shared<SheetResult>();
    ModalSheet* sheet = nullptr;
    try {
        sheet = showModalSheet(
            m_page,
            [&](ModalSheet& shown) -> QWidget* {
                QPointer<ModalSheet> guard(&shown);
                auto close = [guard, result](SheetResult value) {
                    *result = value;
                    if (guard)
                        guard->close();
                };
                auto* panel = new QWidget;
                panel->setObjectName(QStringLiteral("request_sheet_panel"));
                auto* layout = new QVBoxLayout(panel);
                layout->setContentsMargins(16, 16, 16, 24);
                layout->addWidget(item->content()(close));
                panel->setMaximumHeight(int(m_page->window()->height() * 0.9));
                if (item->closeAfter() > 0) {
                    // Closed by its timer: no result.
                    QTimer::singleShot(item->closeAfter() * 1000, &shown, [guard] {
                        if (guard)
                            guard->close();
                    });
                }
                return panel;
            },
            item->isModalDismissible());
    } catch (const std::exception&) {
        sheet = nullptr;
    }
    if (!sheet) {
        // Nothing could be shown: the request ends without an answer and the next one comes.
        m_showing.reset();
        item->complete(std::nullopt);
        m_service->showNext();
        return;
    }
    m_shown = sheet;
    connect(sheet, &QObject::destroyed, this, [this, item, result] {
        m_showing.reset();
        item->complete(*result);
        m_service->showNext();
    });
}

} // namespace qv::newui
