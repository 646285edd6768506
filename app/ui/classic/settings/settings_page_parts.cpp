#include "ui/classic/settings/settings_page_parts.h"

#include "l10n/texts.h"
#include "ui/classic/auth/page_navigation.h"
#include "ui/classic/kit/ui_utils.h"
#include "ui/new/kit/kit_style.h"
#include "ui/new/kit/modal_header.h"
#include "ui/new/kit/modal_page_wrapper.h"
#include "ui/new/kit/modal_top_bar.h"
#include "ui/new/kit/modern_button.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace qv {

kit::ListItemToggle settingsToggle(const char* key, const QString& label, bool value,
                                   std::function<void(bool)> onChanged) {
    kit::ListItemToggle item;
    item.key = QString::fromLatin1(key);
    item.label = label;
    item.value = value;
    item.onChanged = std::move(onChanged);
    return item;
}

kit::ListItemRegularRow settingsNavigation(const char* key, const QString& label,
                                           std::function<void()> onTap) {
    kit::ListItemRegularRow item;
    item.key = QString::fromLatin1(key);
    item.label = label;
    item.onTap = std::move(onTap);
    return item;
}

kit::ListItemSelector settingsSelector(const char* key, const QString& label, const QString& value,
                                       std::function<void()> onTap) {
    kit::ListItemSelector item;
    item.key = QString::fromLatin1(key);
    item.label = label;
    item.values = {value};
    item.onTap = std::move(onTap);
    return item;
}

namespace {

// Keeps a text autorun as long as its owner lives.
class FrameTexts : public QObject {
public:
    FrameTexts(QObject* page, std::function<void()> set) : QObject(page) {
        m_autorun = reactive::autorun(std::move(set), {"settings page texts"});
    }

private:
    reactive::Disposer m_autorun;
};

} // namespace

void followTexts(QObject* owner, std::function<void()> set) {
    new FrameTexts(owner, std::move(set));
}

void frameSettingsPage(QWidget* page, QWidget* body, SettingsText title,
                       std::optional<SettingsFrameHeader> header) {
    // The back arrow is 40 by 40, so that it is a full hit area also where the page is pushed on the
    // window's own stack (the side menu's entries).
    newui::ModernButtonOptions back;
    back.icon = newui::KitIcon::backIos();
    back.iconColor = newui::themeColor(kit::ColorRole::onSurfaceVariant);
    back.semanticLabel = S::current().seed_alert_back();
    back.onPressed = [page] { popPageOf(page); };
    auto* backButton = new newui::ModernButton(40, std::move(back));
    backButton->setObjectName(QStringLiteral("settings_page_back_button"));
    newui::ModalTopBarOptions bar;
    bar.leadingWidget = backButton;
    newui::ModalHeader* card = nullptr;
    if (header)
        card = new newui::ModalHeader(header->iconPath, header->title ? header->title() : QString(),
                                      header->description ? header->description() : QString());
    auto* topBar = new newui::ModalTopBar(title ? title() : QString(), bar);
    auto* wrapper = new newui::ModalPageWrapper(body, topBar, card);
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(wrapper);
    followTexts(page, [=, title = std::move(title), header = std::move(header)] {
        topBar->setTitle(title ? title() : QString());
        backButton->setAccessibleName(S::current().seed_alert_back());
        if (card) {
            card->titleLabel()->setText(header->title ? header->title() : QString());
            card->descriptionLabel()->setText(header->description ? header->description() : QString());
        }
    });
}

ObservedSections::ObservedSections(Build build, bool showSectionTitles, QWidget* parent)
    : QWidget(parent), m_build(std::move(build)), m_showSectionTitles(showSectionTitles),
      m_column(new QVBoxLayout(this)) {
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    m_autorun = reactive::autorun([this] { show(m_build()); }, {"settings page rows"});
}

void ObservedSections::show(const kit::NewListSections::Sections& sections) {
    // The row that has the focus, so that the new list gives it to the same row and Tab goes on there.
    QString focusedKey;
    if (m_sections) {
        for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget()) {
            if (w == m_sections)
                break;
            if (qobject_cast<kit::ListItemStyleWrapper*>(w) && !w->objectName().isEmpty())
                focusedKey = w->objectName();
        }
        m_sections->hide();
        m_column->removeWidget(m_sections);
        m_sections->deleteLater();
    }
    m_sections = new kit::NewListSections(sections, {}, {}, m_showSectionTitles, this);
    m_sections->setObjectName(QStringLiteral("settings_page_sections"));
    m_column->addWidget(m_sections);
    // At once, not after the event loop: the page frame counts the shown rows when it is shown.
    m_sections->show();
    // The rows that open something take the focus and answer Return and Space like a tap, so the
    // keyboard reaches each of them in order.
    m_keyTaps.clear();
    for (const auto& [title, items] : sections) {
        for (const kit::ListItem& item : items) {
            std::function<void()> tap;
            QString label;
            if (const auto* regular = std::get_if<kit::ListItemRegularRow>(&item)) {
                tap = regular->onTap;
                label = regular->label;
            } else if (const auto* selector = std::get_if<kit::ListItemSelector>(&item)) {
                tap = selector->onTap;
                label = selector->label;
            } else if (const auto* dropdown = std::get_if<kit::ListItemDropdown>(&item)) {
                tap = dropdown->onTap;
                label = dropdown->label;
            }
            kit::ListItemStyleWrapper* row = tap ? m_sections->row(kit::listItemKey(item)) : nullptr;
            if (!row)
                continue;
            row->setFocusPolicy(Qt::StrongFocus);
            row->setAccessibleName(label);
            row->installEventFilter(this);
            m_keyTaps.insert(row, tap);
        }
    }
    if (!focusedKey.isEmpty()) {
        if (kit::ListItemStyleWrapper* row = m_sections->row(focusedKey)) {
            QWidget* target = row;
            for (QWidget* child : row->findChildren<QWidget*>())
                if (child->focusPolicy() & Qt::TabFocus) {
                    target = child;
                    break;
                }
            target->setFocus(Qt::OtherFocusReason);
        }
    }
}

bool ObservedSections::eventFilter(QObject* watched, QEvent* event) {
    auto* row = qobject_cast<kit::ListItemStyleWrapper*>(watched);
    if (!row || !m_keyTaps.contains(row))
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::FocusIn:
        row->setBackgroundColor(newui::themeColor(kit::ColorRole::surfaceContainerHighest));
        break;
    case QEvent::FocusOut:
        row->setBackgroundColor(std::nullopt);
        break;
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
            const std::function<void()> tap = m_keyTaps.value(row);
            if (tap)
                tap();
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

kit::ListItemStyleWrapper* ObservedSections::row(const QString& key) const {
    return m_sections ? m_sections->row(key) : nullptr;
}

kit::PickerView* showSettingsPicker(QWidget* context, SettingsPickerRequest request) {
    kit::PickerView* picker = nullptr;
    auto shared = std::make_shared<SettingsPickerRequest>(std::move(request));
    QDialog* dialog = kit::showPopUp(
        [&](QWidget* window) -> QDialog* {
            kit::PickerView::Source source;
            source.count = static_cast<int>(shared->texts.size());
            source.text = [shared](int index, double slider) {
                return shared->textAt ? shared->textAt(index, slider) : shared->texts[index];
            };
            source.matches = shared->matches;
            source.imagePath = shared->imagePath;
            source.onSelected = [shared](int index) {
                if (shared->onSelected)
                    shared->onSelected(index);
            };
            picker = new kit::PickerView(std::move(source), shared->options);
            // The rows are the Tab stops; the list that scrolls them is none of its own.
            for (QAbstractScrollArea* area : picker->findChildren<QAbstractScrollArea*>())
                area->setFocusPolicy(Qt::NoFocus);
            auto* wrapper = new kit::PickerWrapperWidget(window, {picker});
            wrapper->setBarrierDismissible(true);
            // A search that leaves fewer rows shrinks the card to them, instead of spreading them over
            // the height the whole list had.
            if (picker->searchBar()) {
                const QPointer<kit::PickerWrapperWidget> frame(wrapper);
                QObject::connect(picker->searchBar()->searchController(), &QLineEdit::textChanged, wrapper, [frame] {
                    QTimer::singleShot(0, frame, [frame] {
                        if (frame)
                            frame->setKeyboardHeight(0);
                    });
                });
            }
            return wrapper;
        },
        context);
    if (dialog && shared->onClosed)
        QObject::connect(dialog, &QDialog::finished, dialog, [shared] { shared->onClosed(); });
    return picker;
}

} // namespace qv
