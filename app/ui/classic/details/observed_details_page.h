#pragma once
// The shape the history's detail pages share: one list of the view model's rows, rebuilt whenever the
// rows change, and the view model's refresh stopped when the page closes and again when it goes.

#include "ui/classic/details/detail_rows_list.h"
#include "ui/classic/kit/base_page.h"

#include <qvreactive/reactive.h>

#include <functional>

namespace qv::details {

class ObservedDetailsPage : public kit::BasePage {
    Q_OBJECT
public:
    // `title` is asked again on a language change; `rows` is read inside a reaction; `stop` cancels the
    // view model's timer or subscription.
    ObservedDetailsPage(std::function<QString()> title, std::function<DetailRows()> rows, RowRenderer render,
                        std::function<void()> stop, QWidget* parent = nullptr);
    ~ObservedDetailsPage() override;

    DetailRowsList* list() const { return m_list; }

protected:
    QString title() const override { return m_title ? m_title() : QString(); }
    QWidget* body() override;
    void popWidget() override;
    // Stops the refresh now (closing and disposal), once or more.
    void stop();

private:
    std::function<QString()> m_title;
    std::function<DetailRows()> m_rows;
    RowRenderer m_render;
    std::function<void()> m_stop;
    DetailRowsList* m_list = nullptr;
    reactive::Disposer m_rowsAutorun;
};

// Captions without ":" in the secondary text colour; a tap copies with the fixed "Copied to Clipboard".
RenderedRow plainCopyingRow(const TransactionDetailsListItem& row);
// The same caption; a tap runs the action.
RenderedRow plainActionRow(const TransactionDetailsListItem& row, std::function<void()> onTap);

} // namespace qv::details
