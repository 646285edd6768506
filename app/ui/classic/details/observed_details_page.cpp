#include "ui/classic/details/observed_details_page.h"

#include "ui/classic/kit/theme_provider.h"
#include "ui/classic/kit/ui_utils.h"

#include <QVBoxLayout>

namespace qv::details {

ObservedDetailsPage::ObservedDetailsPage(std::function<QString()> title, std::function<DetailRows()> rows,
                                         RowRenderer render,
                                         std::function<void()> stop, QWidget* parent)
    : kit::BasePage(parent), m_title(std::move(title)), m_rows(std::move(rows)), m_render(std::move(render)),
      m_stop(std::move(stop)) {}

ObservedDetailsPage::~ObservedDetailsPage() {
    m_rowsAutorun = {};
    stop();
}

QWidget* ObservedDetailsPage::body() {
    auto* box = new QWidget(this);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    m_list = new DetailRowsList(m_render, box);
    column->addWidget(m_list);
    m_rowsAutorun = reactive::autorun([this] {
        DetailRows rows = m_rows();
        reactive::untracked([&] { m_list->setRows(std::move(rows)); });
    });
    return box;
}

void ObservedDetailsPage::popWidget() {
    stop();
}

void ObservedDetailsPage::stop() {
    if (m_stop)
        m_stop();
}

namespace {

kit::ListRow plainCaption(const TransactionDetailsListItem& row) {
    kit::ListRow shown = captionRow(row, false);
    shown.titleColor = kit::ThemeX::color(kit::ColorRole::onSurfaceVariant);
    return shown;
}

} // namespace

RenderedRow plainCopyingRow(const TransactionDetailsListItem& row) {
    return {plainCaption(row),
            [value = row.value](QWidget* context) { kit::ClipboardUtil::copyToClipboard(context, value); }};
}

RenderedRow plainActionRow(const TransactionDetailsListItem& row, std::function<void()> onTap) {
    return {plainCaption(row), [onTap = std::move(onTap)](QWidget*) {
                if (onTap)
                    onTap();
            }};
}

} // namespace qv::details
