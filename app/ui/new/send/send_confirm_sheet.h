#pragma once
// The confirmation sheet of a send: the review pane while the transaction is built and waits for the
// swipe, and, once the view model reports it committed, the committed screen sliding in from the right.
// The sheet follows the visible pane's height and stops short of the window's top.

#include "ui/new/send/transaction_committed_screen.h"

#include <qvreactive/reactive.h>

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QVariantAnimation;

namespace qv {
class SendViewModel;
}

namespace qv::newui {

class ModalSheet;
class SendTransactionDetails;

class SendConfirmSheet : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSlideMs = 300;
    // A pane whose content grows or shrinks resizes the sheet over this time (ease-out cubic).
    static constexpr int kResizeMs = 300;
    // The strip of the window the sheet leaves uncovered at the top.
    static constexpr int kTopStrip = 56;

    // `actions.done` closes the sheet, as the review's close button and Close do. The view model must
    // outlive the sheet.
    SendConfirmSheet(SendViewModel& viewModel, const QString& title, std::optional<QString> iconPath,
                     TransactionCommittedActions actions, QWidget* parent = nullptr);
    ~SendConfirmSheet() override;

    bool isCommitted() const { return m_isCommitted; }
    SendTransactionDetails* details() const { return m_details; }
    TransactionCommitedScreen* committedScreen() const { return m_committed; }
    // 0 while the review is in place, 1 once the committed screen is.
    qreal slide() const { return m_slide; }
    // The height the panes ask for now; the sheet reaches it over kResizeMs.
    int naturalHeight() const;
    bool isResizing() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setCommitted();
    // Tells whoever holds the sheet that its height changed.
    void relayout();
    void place();

    SendTransactionDetails* m_details = nullptr;
    TransactionCommitedScreen* m_committed = nullptr;
    QVariantAnimation* m_slider = nullptr;
    QVariantAnimation* m_resize = nullptr;
    int m_shownHeight = 0;
    qreal m_slide = 0;
    bool m_isCommitted = false;
    reactive::Disposer m_committedReaction;
};

// Opens the sheet over the context's window: closed only by its own controls (or Escape), never by a
// tap outside or a drag. `closed` runs once when it has gone, whichever way. Null when it could not be
// shown. `owner`, when given, is kept alive by a commit still running after the sheet has gone.
ModalSheet* openSendConfirmSheet(QWidget* context, SendViewModel& viewModel, const QString& title,
                                 std::optional<QString> iconPath, TransactionCommittedActions actions,
                                 std::function<void()> closed, std::shared_ptr<void> owner = {});

} // namespace qv::newui
