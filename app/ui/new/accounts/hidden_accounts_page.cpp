#include "ui/new/accounts/hidden_accounts_page.h"

#include "app_core/exception_handler.h"
#include "core/wallet_base.h"
#include "dashboard/accounts/wallet_account_list_view_model.h"
#include "dashboard/dashboard_view_model.h"
#include "l10n/texts.h"
#include "ui/classic/auth/page_navigation.h"
#include "ui/classic/kit/busy_spinner.h"
#include "ui/classic/kit/qova_image_widget.h"
#include "ui/classic/kit/sheet_texts.h"
#include "ui/classic/routing/navigator.h"
#include "ui/new/accounts/account_summaries.h"
#include "ui/new/accounts/accounts_support.h"
#include "ui/new/kit/kit_style.h"
#include "ui/new/kit/modal_top_bar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace qv::newui {

namespace {

using kit::ColorRole;

QColor muted() {
    return themeColor(ColorRole::onSurfaceVariant);
}

// The archive icon, 19/24 of its 50-point box, in a colour.
class ArchiveIcon : public QWidget {
public:
    ArchiveIcon(const QColor& color, QWidget* parent) : QWidget(parent), m_color(color) {
        setObjectName(QStringLiteral("archive_icon"));
        setFixedSize(50, 50);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal side = 50.0 * 19.0 / 24.0;
        paintTintedSvg(p, QStringLiteral("assets/new-ui/archived.svg"),
                       QRectF((50 - side) / 2, (50 - side) / 2, side, side), m_color);
    }

private:
    QColor m_color;
};

// A group of rows on one rounded panel, with indented dividers between them.
class RowGroup : public QWidget {
public:
    explicit RowGroup(QWidget* parent) : QWidget(parent) {
        m_column = new QVBoxLayout(this);
        m_column->setContentsMargins(0, 0, 0, 0);
        m_column->setSpacing(0);
    }
    void add(QWidget* row) {
        if (!m_rows.empty()) {
            auto* divider = new QWidget(this);
            divider->setObjectName(QStringLiteral("archive_row_divider"));
            divider->setFixedHeight(1);
            m_column->addWidget(divider);
        }
        m_rows.push_back(row);
        m_column->addWidget(row);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 18, 18);
        p.fillPath(path, roleOrSurface(ColorRole::surfaceContainer));
        const QColor line = themeColor(ColorRole::outlineVariant);
        for (QWidget* child :
             findChildren<QWidget*>(QStringLiteral("archive_row_divider"), Qt::FindDirectChildrenOnly))
            p.fillRect(QRect(48, child->y(), width() - 48, 1), line);
    }

private:
    QVBoxLayout* m_column;
    std::vector<QWidget*> m_rows;
};

// One archived account: icon, number and name, and its balance or a spinner while it comes back.
class ArchivedAccountRow : public TapTarget {
public:
    ArchivedAccountRow(const AccountListItem& account, const std::optional<QString>& fiat, bool busy,
                       std::function<void()> onTap, QWidget* parent)
        : TapTarget(busy ? std::function<void()>() : std::move(onTap), parent) {
        setObjectName(HiddenAccountsPage::rowKey(account.id));
        setAccessibleName(accountShownName(account));
        setProperty("busy", busy);
        setFocusPolicy(busy ? Qt::NoFocus : Qt::StrongFocus);
        setCursor(busy ? Qt::ArrowCursor : Qt::PointingHandCursor);
        trackKeyboardFocus(this);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(14, 12, 14, 12);
        row->setSpacing(10);
        kit::QovaImageOptions icon;
        icon.width = 24;
        icon.height = 24;
        icon.color = muted();
        auto* iconWidget = new kit::QovaImageWidget(QStringLiteral("assets/new-ui/account.svg"), icon, this);
        iconWidget->setFixedSize(24, 24);
        row->addWidget(iconWidget);
        QLabel* name = kitLabel(QString(), 14, QFont::Medium, themeColor(ColorRole::onSurface),
                                QStringLiteral("archived_account_name"), this);
        const QString label = account.label.trimmed();
        const QString shown = label.isEmpty() ? S::current().unnamed_account() : label;
        name->setTextFormat(Qt::RichText);
        name->setText(QStringLiteral("<span style=\"color:%1\">%2</span>%3")
                          .arg(themeColor(ColorRole::primary).name(),
                               accountNumberPrefix(account).toHtmlEscaped(), shown.toHtmlEscaped()));
        name->setMinimumWidth(40);
        name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        row->addWidget(name, 1);
        if (busy) {
            auto* spinner = new kit::BusySpinner(20, ColorRole::primary, this);
            spinner->setObjectName(QStringLiteral("archived_account_busy"));
            row->addWidget(spinner);
        } else {
            if (account.isFunded()) {
                auto* amounts = new QWidget(this);
                amounts->setMaximumWidth(142);
                auto* column = new QVBoxLayout(amounts);
                column->setContentsMargins(0, 0, 0, 0);
                column->setSpacing(2);
                QLabel* amount = kitLabel(account.balance.toStringWithSymbol(std::nullopt, false), 13,
                                          QFont::Medium, themeColor(ColorRole::onSurface),
                                          QStringLiteral("archived_account_balance"), amounts);
                amount->setAlignment(Qt::AlignRight);
                amount->setToolTip(amount->text());
                amount->setText(amount->fontMetrics().elidedText(amount->text(), Qt::ElideRight, 142));
                column->addWidget(amount);
                if (fiat && !fiat->isEmpty()) {
                    QLabel* f = kitLabel(*fiat, 12, QFont::Normal, muted(),
                                         QStringLiteral("archived_account_fiat"), amounts);
                    f->setAlignment(Qt::AlignRight);
                    column->addWidget(f);
                }
                row->addWidget(amounts);
            }
            m_chevron = new QWidget(this);
            m_chevron->setFixedSize(14, 14);
            row->addWidget(m_chevron);
        }
        for (QWidget* child : findChildren<QWidget*>())
            child->setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (hasKeyboardFocus(this)) {
            p.setPen(QPen(themeColor(ColorRole::primary), 2));
            p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 16, 16);
        }
        if (m_chevron)
            KitIcon::arrowForward().paint(p, QRectF(m_chevron->geometry()), muted());
    }

private:
    QWidget* m_chevron = nullptr;
};

QWidget* sectionHeader(const QString& title, const std::optional<QString>& subtitle, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(12, 0, 12, 0);
    column->setSpacing(4);
    column->addWidget(kitLabel(title, 14, 600, themeColor(ColorRole::onSurface),
                               QStringLiteral("archive_section_title"), box));
    if (subtitle) {
        QLabel* s =
            kitLabel(*subtitle, 12, QFont::Normal, muted(), QStringLiteral("archive_section_subtitle"), box);
        s->setWordWrap(true);
        column->addWidget(s);
    }
    return box;
}

QLabel* centredText(const QString& text, const QColor& color, int weight, const QString& name,
                    QWidget* parent) {
    QLabel* l = kitLabel(text, 14, weight, color, name, parent);
    l->setAlignment(Qt::AlignHCenter);
    l->setWordWrap(true);
    return l;
}

} // namespace

HiddenAccountsPage::HiddenAccountsPage(std::shared_ptr<WalletAccountListViewModel> accountList,
                                       std::shared_ptr<DashboardViewModel> dashboard, QWidget* parent)
    : QWidget(parent), m_accountList(std::move(accountList)), m_dashboard(std::move(dashboard)) {
    setObjectName(key());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    QPointer<HiddenAccountsPage> self(this);
    ModalTopBarOptions bar;
    bar.leadingIcon = KitIcon::backIos();
    bar.leadingSemanticLabel = S::current().seed_alert_back();
    bar.onLeadingPressed = [self] {
        if (self)
            popPageOf(self);
    };
    column->addWidget(new ModalTopBar(S::current().archived_accounts(), bar, this));
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("archive_scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->viewport()->setAutoFillBackground(false);
    m_body = new QWidget;
    m_body->setAutoFillBackground(false);
    m_bodyLayout = new QVBoxLayout(m_body);
    m_bodyLayout->setContentsMargins(16, 8, 16, 24);
    m_bodyLayout->setSpacing(0);
    scroll->setWidget(m_body);
    column->addWidget(scroll, 1);
    rebuild();
    ExceptionHandler::runGuarded(loadAccounts());
}

qint64 HiddenAccountsPage::walletInfoId() const {
    const auto wallet = m_dashboard->wallet.get();
    return wallet ? wallet->walletInfo()->walletInfoId : 0;
}

BalanceCardLayout HiddenAccountsPage::layout() const {
    QList<int> ids;
    for (const AccountListItem& a : m_accountList->accounts())
        ids << a.id;
    return BalanceCardLayout::resolve(ids, BalanceCardStyleSettings::getAll(walletInfoId()));
}

AccountListItem HiddenAccountsPage::current(const AccountListItem& account) const {
    for (const AccountListItem& a : m_accountList->accounts()) {
        if (a.id == account.id)
            return a;
    }
    return account;
}

QCoro::Task<void> HiddenAccountsPage::loadAccounts() {
    const BalanceCardLayout resolved = layout();
    const std::vector<AccountListItem> accounts = m_accountList->accounts();
    std::vector<AccountListItem> archived;
    for (int id : resolved.hiddenAccounts) {
        const auto found = std::find_if(accounts.begin(), accounts.end(),
                                        [id](const AccountListItem& a) { return a.id == id; });
        if (found != accounts.end())
            archived.push_back(*found);
    }
    m_archived = std::move(archived);
    m_loading = false;
    rebuild();
    co_return;
}

QCoro::Task<bool> HiddenAccountsPage::confirmUnarchival(AccountListItem account) {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new AccountSummary(account, content));
    column->addSpacing(20);
    const bool funded = account.isFunded();
    column->addWidget(centredText(funded ? S::current().unarchive_account_funds_description()
                                         : S::current().unarchive_account_description(),
                                  themeColor(ColorRole::onSurface), QFont::Normal,
                                  QStringLiteral("unarchive_account_description"), content));
    if (funded) {
        column->addSpacing(20);
        column->addWidget(new AccountFundsSummary(
            account, m_dashboard->balanceViewModel().accountFiatBalance(account.balance),
            themeColor(ColorRole::primary), content));
    }
    // Open while the language changes, the confirmation reads the new language.
    kit::followLanguage(content, [funded] {
        const S& s = S::current();
        return kit::NamedTexts{{QStringLiteral("unarchive_account_description"),
                                funded ? s.unarchive_account_funds_description()
                                       : s.unarchive_account_description()}};
    });
    QPointer<QDialog> alert = showTwoButtonAlert(
        this, unarchiveAlertKey(),
        [] {
            const S& s = S::current();
            return kit::AlertTexts{s.unarchive_account_title(), {}, s.cancel(), s.continue_text()};
        },
        content, true);
    co_return co_await dialogAccepted(alert);
}

QCoro::Task<void> HiddenAccountsPage::unarchive(AccountListItem given) {
    QPointer<HiddenAccountsPage> self(this);
    std::shared_ptr<WalletAccountListViewModel> list = m_accountList;
    std::shared_ptr<DashboardViewModel> dashboard = m_dashboard;
    const AccountListItem account = current(given);
    const bool confirmed = co_await confirmUnarchival(account);
    if (!confirmed || !self)
        co_return;
    const int id = account.id;
    m_unarchiving.insert(id);
    rebuild();
    const auto done = [self, id] {
        if (!self)
            return;
        self->m_unarchiving.erase(id);
        self->rebuild();
    };
    try {
        if (self) {
            const BalanceCardLayout shown = self->layout().unhiding(id);
            BalanceCardStyleSettings::setVisibleOrder(self->walletInfoId(), shown.orders());
            const AccountListItem chosen = self->current(given);
            co_await list->select(chosen);
        }
        co_await dashboard->loadCardDesigns();
        if (self)
            co_await self->loadAccounts();
    } catch (...) {
        done();
        throw;
    }
    done();
}

void HiddenAccountsPage::rebuild() {
    while (QLayoutItem* item = m_bodyLayout->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
    if (m_loading) {
        auto* box = new QWidget(m_body);
        box->setFixedHeight(320);
        auto* centre = new QVBoxLayout(box);
        auto* spinner = new kit::BusySpinner(32, ColorRole::primary, box);
        spinner->setObjectName(spinnerKey());
        centre->addWidget(spinner, 0, Qt::AlignCenter);
        m_bodyLayout->addWidget(box);
        return;
    }
    if (m_archived.empty()) {
        auto* empty = new QWidget(m_body);
        empty->setObjectName(emptyViewKey());
        auto* column = new QVBoxLayout(empty);
        column->setContentsMargins(24, 0, 24, 0);
        column->setSpacing(12);
        column->addStretch();
        column->addWidget(new ArchiveIcon(muted(), empty), 0, Qt::AlignHCenter);
        column->addWidget(centredText(S::current().no_archived_accounts(), themeColor(ColorRole::onSurface),
                                      QFont::Medium, QStringLiteral("no_archived_accounts"), empty));
        column->addWidget(centredText(S::current().no_archived_accounts_description(), muted(), QFont::Normal,
                                      QStringLiteral("no_archived_accounts_description"), empty));
        column->addStretch();
        m_bodyLayout->addWidget(empty, 1);
        const int height = window() ? window()->height() - 180 : 0;
        empty->setMinimumHeight(std::max(240, height));
        return;
    }
    m_bodyLayout->addWidget(new ArchiveIcon(themeColor(ColorRole::primary), m_body), 0, Qt::AlignHCenter);
    m_bodyLayout->addSpacing(12);
    m_bodyLayout->addWidget(centredText(S::current().select_account_to_unarchive(), muted(), QFont::Normal,
                                        QStringLiteral("select_account_to_unarchive"), m_body));
    m_bodyLayout->addSpacing(36);
    std::vector<AccountListItem> funded;
    std::vector<AccountListItem> empty;
    for (const AccountListItem& a : m_archived)
        (a.isFunded() ? funded : empty).push_back(a);
    QPointer<HiddenAccountsPage> self(this);
    const auto group = [&](const std::vector<AccountListItem>& accounts, const QString& key,
                           const QString& title, const std::optional<QString>& subtitle) {
        auto* section = new QWidget(m_body);
        section->setObjectName(key);
        auto* column = new QVBoxLayout(section);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(12);
        column->addWidget(sectionHeader(title, subtitle, section));
        auto* rows = new RowGroup(section);
        for (const AccountListItem& a : accounts) {
            const bool busy = m_unarchiving.count(a.id) > 0;
            const std::optional<QString> fiat =
                a.isFunded() ? m_dashboard->balanceViewModel().accountFiatBalance(a.balance) : std::nullopt;
            rows->add(new ArchivedAccountRow(
                a, fiat, busy,
                [self, a] {
                    if (self)
                        ExceptionHandler::runGuarded(self->unarchive(a));
                },
                rows));
        }
        column->addWidget(rows);
        m_bodyLayout->addWidget(section);
    };
    if (!funded.empty())
        group(funded, fundedSectionKey(), S::current().funded_accounts(),
              S::current().funded_accounts_description());
    if (!funded.empty() && !empty.empty())
        m_bodyLayout->addSpacing(28);
    if (!empty.empty())
        group(empty, emptySectionKey(), S::current().empty_accounts(), std::nullopt);
    m_bodyLayout->addStretch(1);
}

void HiddenAccountsPage::retranslate() {
    if (auto* bar = findChild<ModalTopBar*>())
        bar->setTitle(S::current().archived_accounts());
    rebuild();
}

void HiddenAccountsPage::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

} // namespace qv::newui
