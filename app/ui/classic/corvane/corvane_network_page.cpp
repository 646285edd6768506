#include "ui/classic/corvane/corvane_network_page.h"

#include "corvane/corvane_amounts.h"
#include "corvane/corvane_exception.h"
#include "corvane/corvane_values.h"

#include "app_core/exception_handler.h"
#include "ui/classic/auth/corvane_kit.h"
#include "ui/classic/corvane/corvane_page_section_pieces.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv::programme {

namespace {

bool flagIn(const QVariantMap& map, const char* key) {
    const QVariant v = map.value(QString::fromLatin1(key));
    return v.typeId() == QMetaType::Bool && v.toBool();
}

QLabel* selectable(QLabel* label) {
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

CorvaneNetworkPage::CorvaneNetworkPage(CorvaneNetworkPageArguments arguments, QWidget* parent)
    : QWidget(parent), m_args(std::move(arguments)) {
    setObjectName(QStringLiteral("corvane_network_page"));
    reactive::runInAction([&] { m_path.set({m_args.client->session().maker().toLower()}); });
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    QPointer<CorvaneNetworkPage> self = this;
    outer->addWidget(new CorvaneTheme([self](const CorvaneThemeData& theme) -> QWidget* {
        return self ? self->buildContent(theme) : new QWidget;
    }));
    start(std::nullopt, std::nullopt, std::nullopt);
}

CorvaneNetworkPage::~CorvaneNetworkPage() {
    m_autoruns.clear();
}

QString CorvaneNetworkPage::text(const char* english, const char* russian) const {
    return m_args.russian ? QString::fromUtf8(russian) : QString::fromUtf8(english);
}

void CorvaneNetworkPage::start(std::optional<QString> target, std::optional<QStringList> nextPath,
                               std::optional<qint64> nextOffset) {
    ExceptionHandler::runGuarded(_load(std::move(target), std::move(nextPath), nextOffset));
}

QString CorvaneNetworkPage::_grantLabel(const QVariantMap& grant) const {
    const CorvaneSnapshot* s = m_args.snapshot.get();
    qint64 start = pieceNumber(grant, "activatedAt").convert_to<qint64>();
    qint64 term = 0;
    qint64 now = 0;
    if (s) {
        if (start == 0)
            start = pieceNumber(s->values, "launchedAt").convert_to<qint64>();
        const QVariantList terms = s->values.value(QStringLiteral("terms")).toList();
        if (!terms.isEmpty())
            term = integerOf(terms.front()).convert_to<qint64>();
        now = s->block.timestamp;
    }
    const bool completed = s && now >= start + term;
    return (pieceNumber(grant, "kind") == 1 ? QStringLiteral("Corvane") : QStringLiteral("Army")) +
           (completed ? QStringLiteral(" • ") + text("Completed", "Завершён") : QString());
}

QCoro::Task<void> CorvaneNetworkPage::_search() {
    QCoro::Task<void> loaded = _load(m_searchText.trimmed());
    co_await std::move(loaded);
}

QCoro::Task<void> CorvaneNetworkPage::_load(std::optional<QString> target, std::optional<QStringList> nextPath,
                                           std::optional<qint64> nextOffset) {
    if (m_loading.get())
        co_return;
    QPointer<CorvaneNetworkPage> self = this;
    const QStringList wantPath = nextPath.value_or(m_path.get());
    const qint64 wantOffset = nextOffset.value_or(m_nextOffset.get());
    const bool samePage = !nextPath && wantOffset == m_nextOffset.get();
    reactive::runInAction([&] {
        m_loading.set(true);
        m_error.set(std::nullopt);
        if (!samePage) {
            m_members.set({});
            m_membersVersion.set(m_membersVersion.get() + 1);
            m_path.set(wantPath);
            m_nextOffset.set(wantOffset);
        }
    });
    std::shared_ptr<CorvaneClient> client = m_args.client;
    std::optional<QString> failure;
    try {
        QCoro::Task<ChainBlock> latest = client->block();
        const ChainBlock block = co_await std::move(latest);
        if (!self)
            co_return;
        if (target) {
            QCoro::Task<std::optional<QStringList>> walked = client->referralPath(*target, block);
            const std::optional<QStringList> found = co_await std::move(walked);
            if (!self)
                co_return;
            if (!found)
                throw CorvaneException(text("This address is not in your network.", "Этот адрес не входит в вашу сеть."));
            reactive::runInAction([&] {
                m_members.set({});
                m_membersVersion.set(m_membersVersion.get() + 1);
                m_path.set(*found);
                m_nextOffset.set(0);
            });
        }
        QCoro::Task<QList<QVariantMap>> read = client->referrals(m_path.get().back(), block, m_nextOffset.get());
        QList<QVariantMap> result = co_await std::move(read);
        if (!self)
            co_return;
        reactive::runInAction([&] {
            m_members.set(std::move(result));
            m_membersVersion.set(m_membersVersion.get() + 1);
        });
    } catch (const CorvaneException& e) {
        if (self)
            failure = target ? e.message() : QString();
    } catch (...) {
        if (self)
            failure = QString();
    }
    if (!self)
        co_return;
    reactive::runInAction([&] {
        if (failure)
            m_error.set(!failure->isEmpty() ? *failure
                        : m_members.get().isEmpty()
                            ? text("Could not load the network. Retry or refresh Corvane.",
                                   "Не удалось загрузить сеть. Повторите или обновите Corvane.")
                            : text("Could not refresh. Showing previously loaded data.",
                                   "Не удалось обновить. Показаны ранее загруженные данные."));
        m_loading.set(false);
    });
}

QWidget* CorvaneNetworkPage::buildContent(const CorvaneThemeData& theme) {
    QPointer<CorvaneNetworkPage> self = this;
    m_autoruns.clear();
    m_controls.clear();
    m_filledVersion = -1;
    m_theme = std::make_unique<CorvaneThemeData>(theme);
    const PieceListFrame frame = pieceListFrame(this, theme, text("Referral network", "Реферальная сеть"),
                                                text("Back", "Назад"), QStringLiteral("corvane_network"));
    m_progress = frame.progress;
    QVBoxLayout* column = frame.column;

    const auto control = [this](QPushButton* button) {
        m_controls.push_back(button);
        return button;
    };
    column->addWidget(pieceLabel(text("Find a wallet in your network", "Найти кошелёк в вашей сети"), theme.bodySmall));
    auto* searchRow = new QHBoxLayout;
    m_search = new QLineEdit(m_searchText);
    m_search->setObjectName(QStringLiteral("corvane_network_search"));
    m_search->setAccessibleName(text("Find a wallet in your network", "Найти кошелёк в вашей сети"));
    QObject::connect(m_search, &QLineEdit::textChanged, this, [self](const QString& typed) {
        if (self)
            self->m_searchText = typed;
    });
    const auto search = [self] {
        if (self && !self->m_loading.get())
            ExceptionHandler::runGuarded(self->_search());
    };
    QObject::connect(m_search, &QLineEdit::returnPressed, this, search);
    searchRow->addWidget(m_search, 1);
    auto* searchButton = control(pieceButton(text("Search", "Найти"), "outlined", QStringLiteral("corvane_network_search_button")));
    QObject::connect(searchButton, &QPushButton::clicked, this, search);
    searchRow->addWidget(searchButton);
    column->addLayout(searchRow);

    auto* place = pieceCard();
    m_level = pieceLabel(QString(), theme.titleMedium, QStringLiteral("corvane_network_level"));
    place->column()->addWidget(m_level);
    m_member = selectable(pieceLabel(QString(), theme.bodySmall, QStringLiteral("corvane_network_member")));
    m_member->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    place->column()->addWidget(m_member);
    if (m_args.openLots) {
        auto* positions = control(pieceButton(text("View this member’s positions", "Позиции этого участника"), "outlined",
                                              QStringLiteral("corvane_network_positions")));
        QObject::connect(positions, &QPushButton::clicked, this, [self] {
            if (self && !self->m_path.get().isEmpty())
                self->m_args.openLots(self->m_path.get().back());
        });
        place->column()->addWidget(positions);
    }
    m_parent = control(pieceButton(text("Parent", "На уровень выше"), "outlined", QStringLiteral("corvane_network_parent")));
    QObject::connect(m_parent, &QPushButton::clicked, this, [self] {
        if (!self || self->m_path.get().size() < 2)
            return;
        QStringList up = self->m_path.get();
        up.removeLast();
        self->start(std::nullopt, up, 0);
    });
    place->column()->addWidget(m_parent);
    column->addWidget(place);

    const PieceFailure failure =
        pieceFailure(theme, QString(), text("Retry", "Повторить"), QStringLiteral("corvane_network"));
    m_errorBox = failure.box;
    m_errorText = selectable(failure.text);
    QObject::connect(control(failure.retry), &QPushButton::clicked, this, [self] {
        if (self)
            self->start(std::nullopt, std::nullopt, std::nullopt);
    });
    column->addWidget(m_errorBox);

    const PiecePager pager = piecePager(column, theme, text("No referrals on this page.", "На этой странице нет рефералов."),
                                        text("Previous", "Назад"), text("Next", "Далее"), QStringLiteral("corvane_network"));
    m_empty = pager.empty;
    m_cards = pager.cards;
    m_back = control(pager.previous);
    m_pageNumber = pager.number;
    m_forward = control(pager.next);
    for (const int step : {-10, 10})
        QObject::connect(step < 0 ? m_back : m_forward, &QPushButton::clicked, this, [self, step] {
            if (self)
                self->start(std::nullopt, std::nullopt, std::max<qint64>(0, self->m_nextOffset.get() + step));
        });
    column->addStretch(1);

    m_autoruns.push_back(reactive::autorun([self] {
        if (self)
            self->render();
    }));
    return frame.root;
}

void CorvaneNetworkPage::fillMembers() {
    pieceClear(m_cards);
    m_controls.erase(std::remove_if(m_controls.begin(), m_controls.end(),
                                    [](QPushButton* b) { return b->property("corvaneMemberControl").toBool(); }),
                     m_controls.end());
    const CorvaneThemeData& theme = *m_theme;
    QPointer<CorvaneNetworkPage> self = this;
    for (const QVariantMap& member : m_members.get()) {
        const QString address = member.value(QStringLiteral("address")).toString();
        auto* card = pieceCard();
        card->setObjectName(QStringLiteral("corvane_referral_") + address);
        CorvaneTextStyle strong = theme.bodyMedium;
        strong.weight = 600;
        // An address has no place to wrap: it never widens the page.
        auto* shown = selectable(pieceLabel(address, strong, QStringLiteral("corvane_referral_address")));
        shown->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        card->column()->addWidget(shown);
        card->column()->addWidget(pieceLabel(
            text("Rank", "Ранг") + QStringLiteral(": S") + QString::fromStdString(pieceNumber(member, "memberRank").str()) +
                QStringLiteral(" • ") + text("Deposits", "Депозиты") + QStringLiteral(": ") +
                usd(pieceNumber(member, "depositedLifetimeUsd")),
            theme.bodySmall, QStringLiteral("corvane_referral_rank")));
        card->column()->addWidget(pieceLabel(text("Team", "Команда") + QStringLiteral(": ") +
                                                 usd(pieceNumber(member, "groupSalesUsd")) + QStringLiteral(" • ") +
                                                 text("Weight", "Вес") + QStringLiteral(": ") +
                                                 usd(pieceNumber(member, "networkWeightUsd")),
                                             theme.bodySmall));
        auto* chips = new QHBoxLayout;
        for (const QVariant& g : member.value(QStringLiteral("grants")).toList()) {
            const QVariantMap grant = g.toMap();
            if (!flagIn(grant, "isActivated") || flagIn(grant, "isRevoked"))
                continue;
            auto* chip = new CorvaneBadge(_grantLabel(grant), QStringLiteral("check"),
                                          pieceNumber(grant, "kind") == 1 ? QColor(0xFF, 0xD7, 0x00) : QColor(0xFF, 0xAD, 0x55));
            chip->setObjectName(QStringLiteral("corvane_referral_grant"));
            chips->addWidget(chip);
        }
        chips->addStretch(1);
        card->column()->addLayout(chips);
        auto* buttons = new QHBoxLayout;
        if (m_args.openLots) {
            auto* deposits = pieceButton(text("View deposits", "Посмотреть депозиты"), "outlined",
                                         QStringLiteral("corvane_referral_deposits"));
            deposits->setProperty("corvaneMemberControl", true);
            m_controls.push_back(deposits);
            QObject::connect(deposits, &QPushButton::clicked, this, [self, address] {
                if (self)
                    self->m_args.openLots(address);
            });
            buttons->addWidget(deposits);
        }
        auto* down = pieceButton(text("Show referrals", "Показать рефералов"), "outlined",
                                 QStringLiteral("corvane_referral_show"));
        down->setProperty("corvaneMemberControl", true);
        m_controls.push_back(down);
        QObject::connect(down, &QPushButton::clicked, this, [self, address] {
            if (!self)
                return;
            QStringList deeper = self->m_path.get();
            deeper.append(address.toLower());
            self->start(std::nullopt, deeper, 0);
        });
        buttons->addWidget(down);
        card->column()->addLayout(buttons);
        m_cards->addWidget(card);
    }
}

void CorvaneNetworkPage::render() {
    const bool loading = m_loading.get();
    const QStringList& path = m_path.get();
    const std::optional<QString>& error = m_error.get();
    const int version = m_membersVersion.get();
    const QList<QVariantMap>& members = m_members.get();
    const qint64 offset = m_nextOffset.get();
    if (version != m_filledVersion) {
        m_filledVersion = version;
        fillMembers();
    }
    m_progress->setVisible(loading);
    m_level->setText(text("Level", "Уровень") + QLatin1Char(' ') + QString::number(path.size()));
    m_member->setText(path.isEmpty() ? QString() : path.back());
    m_parent->setVisible(path.size() >= 2);
    m_errorBox->setVisible(error.has_value());
    m_errorText->setText(error.value_or(QString()));
    m_empty->setVisible(!loading && !error && members.isEmpty());
    m_pageNumber->setText(QString::number(offset / 10 + 1));
    m_search->setEnabled(!loading);
    for (QPushButton* button : m_controls)
        button->setEnabled(!loading);
    m_back->setEnabled(!loading && offset != 0);
    m_forward->setEnabled(!loading && members.size() == 10);
}

} // namespace qv::programme
