#include "ui/classic/address_book/contact_list_page.h"

#include "ui/classic/address_book/dialog_service.h"

#include "app_core/exception_handler.h"
#include "ui/classic/auth/page_navigation.h"
#include "ui/classic/kit/filter_popups.h"
#include "ui/classic/kit/filtered_list.h"
#include "ui/classic/kit/image_util.h"
#include "ui/classic/kit/qova_image_widget.h"
#include "ui/classic/kit/theme_provider.h"
#include "ui/classic/kit/typography.h"
#include "ui/classic/kit/ui_utils.h"
#include "ui/classic/wallet_list/page_support.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

#include <QCoroTask>

namespace qv {

namespace {

constexpr int kRowRadius = 18;

// The group of an own-wallet entry: its name before the label in parentheses.
QString groupNameOf(const QString& name) {
    const qsizetype open = name.indexOf(QLatin1Char('('));
    return (open < 0 ? name : name.left(open)).trimmed();
}

QString walletIconOf(const WalletContact& entry) {
    return getCryptoCurrencyIconForWalletListItem(entry.walletType());
}

QString contactIconOf(const ContactBase& contact) {
    const CryptoCurrency::Ptr currency = contact.type();
    if (!currency)
        return {};
    if (currency->title() == QLatin1String("ETH") && currency->tag()) {
        static const std::pair<const char*, const char*> kChains[] = {
            {"BASE", "assets/new-ui/crypto_full_icons/base.svg"},
            {"ARB", "assets/new-ui/crypto_full_icons/arbitrum.svg"},
            {"ROB", "assets/new-ui/crypto_full_icons/robinhood.svg"},
        };
        for (const auto& [tag, path] : kChains) {
            if (*currency->tag() == QLatin1String(tag))
                return QString::fromLatin1(path);
        }
    }
    return currency->iconPath().value_or(QString());
}

// The currency's icon; a currency whose icon this build does not ship gets a round badge with its
// code instead of an empty square.
QWidget* iconOf(const QString& path, const CryptoCurrency::Ptr& currency, QWidget* parent) {
    const bool shipped =
        !path.isEmpty() && (path.startsWith(QLatin1String("http")) ||
                            QFile::exists(QStringLiteral(":/") + kit::ImageUtil::resolvedPath(path)));
    if (!shipped) {
        auto* badge = new QLabel(currency ? currency->title().left(4) : QString(), parent);
        badge->setObjectName(QStringLiteral("contact_row_badge"));
        badge->setFixedSize(24, 24);
        badge->setAlignment(Qt::AlignCenter);
        QFont font = badge->font();
        font.setPixelSize(badge->text().size() > 3 ? 7 : 8);
        font.setBold(true);
        badge->setFont(font);
        badge->setStyleSheet(QStringLiteral("QLabel#contact_row_badge { background: %1; color: %2; "
                                            "border-radius: 12px; }")
                                 .arg(kit::ThemeX::color(kit::ColorRole::primary).name(),
                                      kit::ThemeX::color(kit::ColorRole::onPrimary).name()));
        return badge;
    }
    auto* image = new kit::QovaImageWidget(path, {.height = 24, .width = 24}, parent);
    image->setFixedSize(24, 24);
    return image;
}

// The rounded surface of a row or tile, with the focus ring of the keyboard.
QString rowStyle() {
    return QStringLiteral("QPushButton { background: %1; border: none; border-radius: %2px; }"
                          "QPushButton:focus { border: 2px solid %3; }")
        .arg(kit::ThemeX::color(kit::ColorRole::surfaceContainer).name())
        .arg(kRowRadius)
        .arg(kit::ThemeX::color(kit::ColorRole::primary).name());
}

// What a rebuild added to a shown list is shown with it.
void showItems(QVBoxLayout* layout) {
    for (int i = 0; i < layout->count(); ++i) {
        if (QWidget* w = layout->itemAt(i)->widget())
            w->show();
    }
}

void clearLayout(QVBoxLayout* layout) {
    while (QLayoutItem* old = layout->takeAt(0)) {
        if (QWidget* w = old->widget()) {
            // Out of the page at once, so that nobody finds the old rows before they are gone.
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete old;
    }
}

// A round button of the app bar or of a row.
QPushButton* roundButton(const QString& text, const QString& label, int size, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setFixedSize(size, size);
    button->setCursor(Qt::PointingHandCursor);
    button->setAccessibleName(label);
    button->setToolTip(label);
    button->setStyleSheet(QStringLiteral("QPushButton { border-radius: %1px; background: %2; color: %3; }"
                                         "QPushButton:focus { border: 2px solid %4; }")
                              .arg(size / 2)
                              .arg(kit::ThemeX::color(kit::ColorRole::surfaceContainer).name())
                              .arg(kit::ThemeX::color(kit::ColorRole::onSurface).name())
                              .arg(kit::ThemeX::color(kit::ColorRole::primary).name()));
    return button;
}

// The collapsed tile of an own wallet with several addresses; its rows show when it is expanded.
class WalletGroupTile : public QWidget {
public:
    WalletGroupTile(const QString& title, const QString& iconPath, const CryptoCurrency::Ptr& currency,
                    const QString& key, QWidget* parent)
        : QWidget(parent) {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(6);
        m_header = new QPushButton(this);
        m_header->setObjectName(key);
        m_header->setAccessibleName(title);
        m_header->setCheckable(true);
        m_header->setCursor(Qt::PointingHandCursor);
        m_header->setMinimumHeight(52);
        m_header->setStyleSheet(rowStyle());
        auto* row = new QHBoxLayout(m_header);
        row->setContentsMargins(16, 0, 16, 0);
        row->setSpacing(12);
        row->addWidget(iconOf(iconPath, currency, m_header));
        auto* label = new QLabel(title, m_header);
        label->setProperty("textStyle", kit::textSlotName(kit::TextSlot::bodyLarge));
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(label, 1);
        m_arrow = new QLabel(QStringLiteral("\u25BE"), m_header);
        m_arrow->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(m_arrow);
        column->addWidget(m_header);
        m_children = new QWidget(this);
        m_childLayout = new QVBoxLayout(m_children);
        m_childLayout->setContentsMargins(16, 0, 0, 0);
        m_childLayout->setSpacing(6);
        m_children->hide();
        column->addWidget(m_children);
        QObject::connect(m_header, &QPushButton::toggled, this, [this](bool expanded) {
            m_children->setVisible(expanded);
            m_arrow->setText(expanded ? QStringLiteral("\u25B4") : QStringLiteral("\u25BE"));
        });
    }
    void addChild(QWidget* row) {
        row->setParent(m_children);
        m_childLayout->addWidget(row);
    }

private:
    QPushButton* m_header;
    QLabel* m_arrow;
    QWidget* m_children;
    QVBoxLayout* m_childLayout;
};

} // namespace

ContactListPage::ContactListPage(std::shared_ptr<ContactListViewModel> viewModel,
                                 std::shared_ptr<AuthService> authService, bool editable, QWidget* parent)
    : kit::BasePage(parent), m_viewModel(std::move(viewModel)), m_authService(std::move(authService)),
      m_editable(editable) {
    setObjectName(QStringLiteral("contact_list_page"));
}

ContactListPage::~ContactListPage() {
    m_walletsAutorun = {};
    m_contactsAutorun = {};
    // A dragged order is held in the list until the page goes: it is written now.
    try {
        if (m_viewModel->orderType() == FilterListOrderType::Custom && isManaging())
            m_viewModel->saveCustomOrder();
    } catch (const std::exception&) {
        ExceptionHandler::report(std::current_exception());
    }
    m_viewModel->dispose();
}

QWidget* ContactListPage::trailing() {
    if (!m_editable)
        return nullptr;
    auto* add = roundButton(QStringLiteral("+"), S::current().add_contact(), 36, nullptr);
    m_addButton = add;
    add->setObjectName(QStringLiteral("contact_list_page_add_contact_button_key"));
    QFont font = add->font();
    font.setPixelSize(22);
    add->setFont(font);
    connect(add, &QPushButton::clicked, this, [this] { addContact(); });
    return add;
}

QWidget* ContactListPage::body() {
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    m_tabs = new QTabBar(body);
    m_tabs->setObjectName(QStringLiteral("contact_list_tabs"));
    m_tabs->addTab(S::current().wallets());
    m_tabs->addTab(S::current().contact_list_contacts());
    m_tabs->setExpanding(false);
    m_tabs->setUsesScrollButtons(true);
    m_tabs->setDrawBase(false);
    column->addWidget(m_tabs, 0, Qt::AlignLeft);

    m_stack = new QStackedWidget(body);
    const auto scrolled = [this](QWidget*& list, QVBoxLayout*& layout, const QString& name) {
        auto* scroll = new QScrollArea(m_stack);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        list = new QWidget(scroll);
        list->setObjectName(name);
        layout = new QVBoxLayout(list);
        layout->setContentsMargins(16, 8, 16, 0);
        layout->setSpacing(0);
        scroll->setWidget(list);
        m_stack->addWidget(scroll);
    };
    scrolled(m_walletList, m_walletLayout, QStringLiteral("contact_list_wallets"));
    scrolled(m_contactList, m_contactLayout, QStringLiteral("contact_list_contacts"));
    column->addWidget(m_stack, 1);

    // The sort button floats over the contacts tab while managing.
    m_filterBox = new QWidget(body);
    m_filterBox->setFixedSize(58, 58);
    m_filter = roundButton(QString(), QStringLiteral("Transaction Filter"), 36, m_filterBox);
    m_filter->setObjectName(QStringLiteral("contact_list_page_filter_button"));
    m_filter->move(11, 11);
    auto* icon = new kit::QovaImageWidget(
        QStringLiteral("assets/images/filter_icon.png"),
        {.height = 20,
         .width = 20,
         .colorFilter = kit::ImageColorFilter{kit::ThemeX::color(kit::ColorRole::onSurface)}},
        m_filter);
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    icon->move(8, 8);
    connect(m_filter, &QPushButton::clicked, this, [this] { openSortPopUp(); });
    m_filterBox->hide();

    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) {
        m_stack->setCurrentIndex(index);
        m_filterBox->setVisible(index == 1 && isManaging());
        placeFilter();
    });

    // Rows are made anew after a change, on the next turn of the event loop: a change may come from a
    // row's own handler (a drop, a deletion), which must not delete the row under it.
    m_walletsAutorun = reactive::autorun([this] {
        (void)m_viewModel->walletContactsToShow.get();
        QMetaObject::invokeMethod(
            this, [this] { rebuildWallets(); }, Qt::QueuedConnection);
    });
    m_contactsAutorun = reactive::autorun([this] {
        for (const auto& record : m_viewModel->contacts.values()) {
            (void)record->name();
            (void)record->type();
        }
        QMetaObject::invokeMethod(
            this, [this] { rebuildContacts(); }, Qt::QueuedConnection);
    });
    rebuildWallets();
    rebuildContacts();
    return body;
}

void ContactListPage::retranslate() {
    kit::BasePage::retranslate();
    if (!m_tabs)
        return;
    m_tabs->setTabText(0, S::current().wallets());
    m_tabs->setTabText(1, S::current().contact_list_contacts());
    if (m_addButton) {
        m_addButton->setAccessibleName(S::current().add_contact());
        m_addButton->setToolTip(S::current().add_contact());
    }
    // The rows' edit and delete buttons are made with the rows.
    rebuildContacts();
    // A new language may run the other way.
    placeFilter();
}

void ContactListPage::showEvent(QShowEvent* event) {
    kit::BasePage::showEvent(event);
    // The store loaded the wallets when it was made; later openings load them again.
    if (m_shownOnce)
        onPageOpen();
    m_shownOnce = true;
    placeFilter();
}

void ContactListPage::resizeEvent(QResizeEvent* event) {
    kit::BasePage::resizeEvent(event);
    placeFilter();
}

void ContactListPage::placeFilter() {
    if (!m_filterBox || !m_filterBox->parentWidget())
        return;
    const QWidget* area = m_filterBox->parentWidget();
    // At the end of the reading direction: bottom right, or bottom left when laid out right to left.
    const int x = layoutDirection() == Qt::RightToLeft ? 16 : area->width() - m_filterBox->width() - 16;
    m_filterBox->move(x, area->height() - m_filterBox->height() - 48);
    m_filterBox->raise();
}

void ContactListPage::onPageOpen() {
    ExceptionHandler::runGuarded(m_viewModel->loadWalletContacts());
}

QWidget* ContactListPage::entryRow(const ContactBase& entry, const QString& iconPath, QWidget* parent,
                                   std::function<void()> onTap) {
    auto* row = new QPushButton(parent);
    const QString key = entry.name();
    row->setObjectName(key);
    row->setAccessibleName(key);
    row->setCursor(Qt::PointingHandCursor);
    row->setMinimumHeight(52);
    row->setStyleSheet(rowStyle());
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(16, 0, 16, 0);
    layout->setSpacing(12);
    QWidget* icon = iconOf(iconPath, entry.type(), row);
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(icon);
    auto* label = new QLabel(entry.name(), row);
    label->setObjectName(QStringLiteral("contact_row_name"));
    label->setProperty("textStyle", kit::textSlotName(kit::TextSlot::bodyLarge));
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(label, 1);
    connect(row, &QPushButton::clicked, this, [onTap = std::move(onTap)] { onTap(); });
    return row;
}

void ContactListPage::rebuildWallets() {
    const std::vector<WalletContact> entries =
        reactive::untracked([&] { return m_viewModel->walletContactsToShow.get(); });
    clearLayout(m_walletLayout);
    // Groups keep the order their first member is seen in.
    std::vector<std::pair<QString, std::vector<WalletContact>>> groups;
    for (const WalletContact& entry : entries) {
        const QString group = groupNameOf(entry.name());
        auto it = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == group; });
        if (it == groups.end())
            groups.emplace_back(group, std::vector<WalletContact>{entry});
        else
            it->second.push_back(entry);
    }
    for (std::size_t g = 0; g < groups.size(); ++g) {
        if (g > 0) {
            auto* separator = new QFrame(m_walletList);
            separator->setObjectName(QStringLiteral("contact_list_separator"));
            separator->setFrameShape(QFrame::HLine);
            separator->setFixedHeight(17);
            separator->setStyleSheet(
                QStringLiteral("color: %1;").arg(kit::ThemeX::color(kit::ColorRole::outlineVariant).name()));
            m_walletLayout->addWidget(separator);
        }
        const auto& [name, members] = groups[g];
        const auto rowFor = [this](const WalletContact& entry, QWidget* parent) {
            auto shared = std::make_shared<WalletContact>(entry);
            return entryRow(entry, walletIconOf(entry), parent, [this, shared] { tapEntry(shared); });
        };
        if (members.size() == 1) {
            m_walletLayout->addWidget(rowFor(members.front(), m_walletList));
            continue;
        }
        const auto active = std::find_if(members.begin(), members.end(), [](const WalletContact& m) {
            return m.name().contains(QLatin1String("Active"));
        });
        const WalletContact& leading = active == members.end() ? members.front() : *active;
        auto* tile = new WalletGroupTile(name, walletIconOf(leading), leading.type(),
                                         QStringLiteral("contact_list_wallet_group_") + QString::number(g),
                                         m_walletList);
        for (const WalletContact& member : members)
            tile->addChild(rowFor(member, nullptr));
        m_walletLayout->addWidget(tile);
    }
    m_walletLayout->addSpacing(128);
    m_walletLayout->addStretch();
    showItems(m_walletLayout);
}

QWidget* ContactListPage::contactRow(const std::shared_ptr<ContactRecord>& record, QWidget* parent) {
    QWidget* row = entryRow(*record, contactIconOf(*record), nullptr, [this, record] { tapEntry(record); });
    if (!isManaging()) {
        row->setParent(parent);
        return row;
    }
    // The row's actions sit at its end, reachable by mouse and keyboard.
    auto* holder = new QWidget(parent);
    holder->setObjectName(QStringLiteral("contact_row_") + record->name());
    auto* line = new QHBoxLayout(holder);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    row->setParent(holder);
    line->addWidget(row, 1);
    auto* edit = roundButton(QStringLiteral("\u270E"), S::current().edit(), 40, holder);
    edit->setObjectName(QStringLiteral("contact_row_edit_button"));
    connect(edit, &QPushButton::clicked, this,
            [this, record] { pushFrom(this, QStringLiteral("/address_book_add_contact"), record); });
    line->addWidget(edit);
    auto* remove = roundButton(QStringLiteral("\u2715"), S::current().delete_(), 40, holder);
    remove->setObjectName(QStringLiteral("contact_row_delete_button"));
    remove->setStyleSheet(remove->styleSheet() +
                          QStringLiteral("QPushButton { background: %1; color: %2; }")
                              .arg(kit::ThemeX::color(kit::ColorRole::error).name())
                              .arg(kit::ThemeX::color(kit::ColorRole::onError).name()));
    connect(remove, &QPushButton::clicked, this, [this, record] { removeContact(record); });
    line->addWidget(remove);
    return holder;
}

void ContactListPage::rebuildContacts() {
    const std::vector<std::shared_ptr<ContactRecord>> records = reactive::untracked(
        [&] { return isManaging() ? m_viewModel->contacts.values() : m_viewModel->contactsToShow(); });
    clearLayout(m_contactLayout);
    auto* list = new kit::FilteredList(
        isManaging(),
        [this](int from, int to) {
            reactive::runInAction([&] {
                auto moved = m_viewModel->contacts.removeAt(static_cast<std::size_t>(from));
                m_viewModel->contacts.insert(static_cast<std::size_t>(from < to ? to - 1 : to),
                                             std::move(moved));
            });
            m_viewModel->reorderAccordingToContactList();
        },
        m_contactList);
    list->setObjectName(QStringLiteral("contact_list_rows"));
    for (const auto& record : records)
        list->addRow(contactRow(record, list));
    m_contactLayout->addWidget(list);
    m_contactLayout->addSpacing(250);
    m_contactLayout->addStretch();
    showItems(m_contactLayout);
}

void ContactListPage::tapEntry(std::shared_ptr<const ContactBase> entry) {
    if (!isManaging()) {
        popPageOf(this, ContactResult(std::move(entry)));
        return;
    }
    const QPointer<ContactListPage> self(this);
    DialogService::openNameAndAddressDialog(this, *entry, [self, entry](bool copy) {
        if (!self || !copy)
            return;
        kit::ClipboardUtil::setSensitiveDataToClipboard(entry->address(), false);
        kit::showBar(self, S::current().copied_to_clipboard());
    });
}

void ContactListPage::removeContact(std::shared_ptr<ContactRecord> record) {
    const QPointer<ContactListPage> self(this);
    const std::shared_ptr<ContactListViewModel> viewModel = m_viewModel;
    DialogService::openRemoveDialog(this, [self, viewModel, record](bool remove) {
        if (!remove)
            return;
        try {
            viewModel->deleteContact(*record);
        } catch (const std::exception&) {
            ExceptionHandler::report(std::current_exception());
        }
    });
}

void ContactListPage::addContact() {
    const bool twoFactor =
        reactive::untracked([&] { return m_viewModel->shouldRequireTOTP2FAForAddingContacts.get(); });
    if (!twoFactor) {
        pushFrom(this, QStringLiteral("/address_book_add_contact"));
        return;
    }
    if (AuthNavigator* navigator = authNavigatorOf(this))
        ExceptionHandler::runGuarded(
            m_authService->authenticateAction(*navigator, true, QStringLiteral("/address_book_add_contact")));
}

void ContactListPage::openSortPopUp() {
    if (!window())
        return;
    const std::shared_ptr<ContactListViewModel> viewModel = m_viewModel;
    auto* popUp = new kit::FilterListWidget(window(), viewModel->orderType(), viewModel->ascending(),
                                            [viewModel](bool ascending, FilterListOrderType type) {
                                                viewModel->setAscending(ascending);
                                                ExceptionHandler::runGuarded(viewModel->setOrderType(type));
                                            });
    popUp->setObjectName(QStringLiteral("contact_list_sort_pop_up"));
    popUp->setAttribute(Qt::WA_DeleteOnClose);
    popUp->setOpenedFrom(this);
    popUp->show();
}

} // namespace qv
