#include "ui/classic/details/detail_rows_list.h"

#include "l10n/texts.h"
#include "ui/classic/kit/checkboxes.h"
#include "ui/classic/kit/pickers.h"
#include "ui/classic/kit/theme_provider.h"
#include "ui/classic/kit/ui_utils.h"

#include <qvreactive/reactive.h>

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace qv::details {

namespace {

kit::TextStyle bodyStyle(int size, kit::ColorRole role) {
    return kit::ThemeX::current()
        .textStyle(kit::TextSlot::bodyMedium)
        .withSize(size)
        .withWeight(500)
        .withColor(kit::ThemeX::color(role));
}

// Widget rows take the height their widget asks for at the list's width; painted rows keep the kit's.
class DetailRowsDelegate : public kit::StandardListDelegate {
public:
    explicit DetailRowsDelegate(QListView* view) : kit::StandardListDelegate(view), m_view(view) {}
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        if (QWidget* w = m_view->indexWidget(index)) {
            const int width = m_view->viewport()->width();
            const int height = w->hasHeightForWidth() ? w->heightForWidth(width) : w->sizeHint().height();
            return QSize(width, std::max(0, height));
        }
        return kit::StandardListDelegate::sizeHint(option, index);
    }

private:
    QListView* m_view;
};

// Keeps a reaction alive as long as the widget it updates.
class DisposerHolder : public QObject {
public:
    DisposerHolder(reactive::Disposer disposer, QObject* parent)
        : QObject(parent), m_disposer(std::move(disposer)) {}

private:
    reactive::Disposer m_disposer;
};

} // namespace

struct DetailRowsList::State {
    explicit State(RowRenderer render) : render(std::move(render)) {}
    RowRenderer render;
    DetailRows rows;
    std::vector<RenderedRow> rendered;
};

DetailRowsList::DetailRowsList(RowRenderer render, QWidget* parent)
    : DetailRowsList(std::make_shared<State>(std::move(render)), parent) {}

DetailRowsList::DetailRowsList(std::shared_ptr<State> state, QWidget* parent)
    : kit::SectionStandardList([state](int) { return int(state->rendered.size()); },
                               [state](int, int row) { return state->rendered[std::size_t(row)].item; },
                               parent),
      m_state(std::move(state)) {
    setObjectName(QStringLiteral("detail_rows_list"));
    setItemDelegate(new DetailRowsDelegate(this));
    connect(this, &QListView::clicked, this, &DetailRowsList::tapped);
}

void DetailRowsList::setRows(DetailRows rows) {
    m_state->rows = std::move(rows);
    m_state->rendered.clear();
    for (const DetailRow& row : m_state->rows)
        m_state->rendered.push_back(row ? m_state->render(row) : emptyBox());
    build();
    watchRowWidgets();
}

const DetailRows& DetailRowsList::rows() const {
    return m_state->rows;
}

QModelIndex DetailRowsList::shownIndexOf(int position) const {
    for (int i = 0; i < listModel()->rowCount(); ++i) {
        const QModelIndex index = listModel()->index(i);
        if (index.data(kit::StandardListModel::KeptIndexRole).toInt() == position)
            return index;
    }
    return {};
}

void DetailRowsList::tapped(const QModelIndex& index) {
    const int kept = index.data(kit::StandardListModel::KeptIndexRole).toInt();
    if (kept < 0 || std::size_t(kept) >= m_state->rendered.size())
        return;
    // Copied: the tap may rebuild the list.
    const auto onTap = m_state->rendered[std::size_t(kept)].onTap;
    if (onTap)
        onTap(this);
}

void DetailRowsList::watchRowWidgets() {
    for (int i = 0; i < listModel()->rowCount(); ++i)
        if (QWidget* w = rowWidget(i))
            w->installEventFilter(this);
}

bool DetailRowsList::eventFilter(QObject* watched, QEvent* event) {
    // A row widget that grows or shrinks (an opened list, a longer note) gets its new height.
    if (event->type() == QEvent::LayoutRequest && !m_relayoutQueued) {
        m_relayoutQueued = true;
        QTimer::singleShot(0, this, [this] {
            m_relayoutQueued = false;
            doItemsLayout();
        });
    }
    return kit::SectionStandardList::eventFilter(watched, event);
}

void WidgetRowContext::copyToClipboard(const QString& text) {
    kit::ClipboardUtil::setSensitiveDataToClipboard(text, false);
}

void WidgetRowContext::showBar(const QString& text) {
    if (m_context)
        kit::showBar(m_context, text);
}

QString transactionDetailsCopied(const QString& title) {
    return S::current().transaction_details_copied(title);
}

void copyWithBar(QWidget* context, const QString& text, const QString& barText) {
    kit::ClipboardUtil::setSensitiveDataToClipboard(text, false);
    if (context)
        kit::showBar(context, barText);
}

kit::ListRow captionRow(const TransactionDetailsListItem& row, bool colon) {
    kit::ListRow shown;
    shown.title = colon ? row.title + QLatin1Char(':') : row.title;
    shown.value = row.value;
    shown.key = row.key.value_or(QString());
    return shown;
}

RenderedRow copyingRow(const TransactionDetailsListItem& row) {
    return {captionRow(row), [value = row.value, title = row.title](QWidget* context) {
                copyWithBar(context, value, transactionDetailsCopied(title));
            }};
}

RenderedRow explorerRow(const BlockExplorerListItem& row) {
    kit::ListRow shown = captionRow(row);
    shown.valueColor = kit::ThemeX::color(kit::ColorRole::primary);
    return {shown, [onTap = row.onTap](QWidget*) {
                if (onTap)
                    onTap();
            }};
}

RenderedRow noteRow(const TextFieldListItem& row) {
    TextFieldListRow::Config config;
    config.title = row.title;
    config.initialValue = row.value;
    config.onSubmit = row.onSubmit;
    config.key = row.key;
    const QString key = row.key.value_or(QString());
    return {kit::StandardListWidgetRow{
        [config](QWidget* parent) -> QWidget* { return new TextFieldListRow(config, parent); }, key}};
}

RenderedRow switchRow(const UnspentCoinsSwitchItem& row) {
    const auto getter = row.switchValue;
    const auto onChange = row.onSwitchValueChange;
    const QString title = row.title;
    return {kit::StandardListWidgetRow{[getter, onChange, title](QWidget* parent) -> QWidget* {
                                           const bool value =
                                               getter ? reactive::untracked([&] { return getter(); }) : false;
                                           auto* shown =
                                               new UnspentCoinsSwitchRow(title, value, onChange, 14, parent);
                                           if (getter) {
                                               const QPointer<UnspentCoinsSwitchRow> guard(shown);
                                               new DisposerHolder(reactive::autorun([getter, guard] {
                                                                      const bool now = getter();
                                                                      if (guard)
                                                                          guard->setValue(now);
                                                                  }),
                                                                  shown);
                                           }
                                           return shown;
                                       },
                                       row.key.value_or(QStringLiteral("unspent_coins_switch_row"))}};
}

RenderedRow expandableRow(const StandardExpandableListItem& row) {
    const QString title = row.title + QStringLiteral(": ") + QString::number(row.expandableItems.size());
    const QStringList entries = row.expandableItems;
    return {kit::StandardListWidgetRow{[title, entries](QWidget* parent) -> QWidget* {
                                           return new kit::StandardExpandableList(title, entries, parent);
                                       },
                                       row.key.value_or(QString())}};
}

RenderedRow pickerRow(const StandardPickerListItem& row) {
    const StandardPickerListItem copy = row;
    return {kit::StandardListWidgetRow{
        [copy](QWidget* parent) -> QWidget* { return new kit::StandardPickerList(copy, parent); },
        row.key.value_or(QString())}};
}

RenderedRow statusRow(const DetailsListStatusItem& row, bool withRawStatus) {
    kit::StandardListStatusRow shown;
    shown.title = row.title;
    shown.value = row.value;
    if (withRawStatus)
        shown.status = row.status;
    shown.key = row.key.value_or(QString());
    return {shown};
}

RenderedRow cardRow(const std::shared_ptr<const TradeDetailsListCardItem>& card, bool withExtraId) {
    kit::TradeDetailsStandardListCard shown;
    shown.id = card->id;
    if (withExtraId)
        shown.extraId = card->extraId;
    shown.createdAt = card->createdAt;
    shown.pair = card->pair;
    shown.onTap = [card](QWidget* context) {
        if (!card->onTap)
            return;
        WidgetRowContext rowContext(context);
        card->onTap(rowContext);
    };
    shown.key = card->key.value_or(QStringLiteral("trade_details_card"));
    // The card taps itself through the kit's list.
    return {shown};
}

RenderedRow emptyBox() {
    return {kit::StandardListWidgetRow{[](QWidget* parent) -> QWidget* {
        auto* box = new QWidget(parent);
        box->setFixedHeight(0);
        return box;
    }}};
}

// ---- the note row ----

TextFieldListRow::TextFieldListRow(Config config, QWidget* parent)
    : QFrame(parent), m_config(std::move(config)), m_edit(new QPlainTextEdit(this)) {
    setObjectName(m_config.key.value_or(QStringLiteral("text_field_list_row")));
    // On the list's own surface, like the painted rows around it.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 12, 24, 12);
    column->setSpacing(4);
    column->addWidget(kit::styledLabel(m_config.title,
                                       bodyStyle(m_config.titleFontSize, kit::ColorRole::onSurfaceVariant),
                                       QStringLiteral("text_field_list_row_title"), this));
    m_edit->setObjectName(QStringLiteral("text_field_list_row_edit"));
    m_edit->setFrameShape(QFrame::NoFrame);
    m_edit->setTabChangesFocus(true);
    m_edit->setPlaceholderText(S::current().enter_your_note());
    m_edit->setPlainText(m_config.initialValue);
    m_edit->setFocusPolicy(Qt::StrongFocus);
    m_edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_edit->document()->setDocumentMargin(0);
    m_edit->setAccessibleName(m_config.title);
    const kit::TextStyle value = bodyStyle(m_config.valueFontSize, kit::ColorRole::onSurface);
    m_edit->setFont(value.font());
    QPalette palette = m_edit->palette();
    palette.setColor(QPalette::Text, value.color);
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::PlaceholderText, kit::ThemeX::color(kit::ColorRole::onSurfaceVariant));
    m_edit->setPalette(palette);
    m_edit->installEventFilter(this);
    // No line limit: the field grows with its text.
    connect(m_edit, &QPlainTextEdit::textChanged, this, &TextFieldListRow::fitHeight);
    column->addWidget(m_edit);
    fitHeight();
}

void TextFieldListRow::fitHeight() {
    const int lines = std::max(
        1, m_edit->document()->blockCount() + [&] {
            int wrapped = 0;
            for (QTextBlock b = m_edit->document()->begin(); b.isValid(); b = b.next())
                if (b.layout())
                    wrapped += std::max(0, b.layout()->lineCount() - 1);
            return wrapped;
        }());
    m_edit->setFixedHeight(m_edit->fontMetrics().lineSpacing() * lines + 6);
}

bool TextFieldListRow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_edit) {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
            if (enter && !(key->modifiers() & Qt::ShiftModifier)) {
                // "Done": submitted, and the keyboard goes away.
                submit(m_edit->toPlainText());
                m_edit->clearFocus();
                return true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            submit(m_edit->toPlainText());
        } else if (event->type() == QEvent::Resize) {
            fitHeight();
        }
    }
    return QFrame::eventFilter(watched, event);
}

void TextFieldListRow::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        m_edit->setPlaceholderText(S::current().enter_your_note());
    QFrame::changeEvent(event);
}

void TextFieldListRow::submit(const QString& text) {
    // "Done" and then leaving the field would otherwise write the same note twice.
    if (m_lastSubmitted && *m_lastSubmitted == text)
        return;
    m_lastSubmitted = text;
    if (m_config.onSubmit)
        m_config.onSubmit(text);
}

// ---- the on/off row ----

UnspentCoinsSwitchRow::UnspentCoinsSwitchRow(const QString& title, bool value,
                                             std::function<void(bool)> onChanged, int titleFontSize,
                                             QWidget* parent)
    : QFrame(parent), m_value(value) {
    setObjectName(QStringLiteral("unspent_coins_switch_row"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 12, 24, 12);
    column->setSpacing(12);
    column->addWidget(kit::styledLabel(title, bodyStyle(titleFontSize, kit::ColorRole::onSurfaceVariant),
                                       QStringLiteral("unspent_coins_switch_row_title"), this));
    m_switch = new kit::StandardSwitch(value, {}, std::nullopt, this);
    m_switch->setAccessibleName(title);
    m_switch->setFocusPolicy(Qt::StrongFocus);
    connect(m_switch, &QAbstractButton::clicked, this, [this, onChanged] {
        // The switch shows the owner's value, never its own toggle.
        m_switch->setChecked(m_value);
        if (onChanged)
            onChanged(!m_value);
    });
    column->addWidget(m_switch, 0, Qt::AlignLeft);
}

void UnspentCoinsSwitchRow::setValue(bool value) {
    m_value = value;
    m_switch->setValue(value);
}

} // namespace qv::details
