// The four sections of the programme page: Overview, Deposit, Positions (with the grants) and Network.
// Their fixed parts are built once per theme; the parts drawn from a snapshot are made again for each.

#include "ui/classic/corvane/corvane_page.h"

#include "corvane/corvane_amounts.h"
#include "corvane/corvane_config.h"
#include "corvane/corvane_values.h"

#include "app_core/exception_handler.h"
#include "ui/classic/auth/corvane_kit.h"
#include "ui/classic/auth/onboarding_frame.h"
#include "ui/classic/corvane/corvane_page_section_pieces.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QTextLayout>
#include <QVBoxLayout>

namespace qv::programme {

namespace {

template <class T, class V> void assign(reactive::Observable<T>& field, V value) {
    reactive::runInAction([&] { field.set(T(std::move(value))); });
}

BigInt numberOf(const QVariantMap& map, const char* key) {
    return integerOf(map.value(QString::fromLatin1(key)));
}

bool flagOf(const QVariantMap& map, const char* key) {
    const QVariant v = map.value(QString::fromLatin1(key));
    return v.typeId() == QMetaType::Bool && v.toBool();
}

struct Plan {
    const char* name;
    const char* rate;
};
constexpr Plan kPlans[] = {{"Gamma", "0.40–0.70%"}, {"Beta", "0.60–1.00%"}, {"Alpha", "0.70–1.10%"}};

QColor planColor(const CorvaneColors& colors, int plan) {
    return plan == 1 ? colors.lavender() : plan == 2 ? colors.peach() : colors.accent();
}

void clear(QVBoxLayout* slot) {
    while (QLayoutItem* item = slot->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // Out of the page at once (a press may still be on its way out of one of its buttons).
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete item;
    }
}

QVBoxLayout* slotIn(QVBoxLayout* column) {
    auto* slot = new QVBoxLayout;
    slot->setContentsMargins(0, 0, 0, 0);
    slot->setSpacing(8);
    column->addLayout(slot);
    return slot;
}

QWidget* sectionBox(const QString& key, QVBoxLayout** column) {
    auto* w = new QWidget;
    w->setObjectName(key);
    *column = new QVBoxLayout(w);
    (*column)->setContentsMargins(0, 0, 0, 0);
    (*column)->setSpacing(8);
    return w;
}

// A dollar field: "$ " before the input, "USD" after it.
QWidget* dollarField(const CorvaneThemeData& theme, QLineEdit* edit, QWidget* trailing = nullptr) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pieceLabel(QStringLiteral("$ "), theme.bodyMedium));
    edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    layout->addWidget(edit, 1);
    layout->addWidget(pieceLabel(QStringLiteral("USD"), theme.bodySmall));
    if (trailing)
        layout->addWidget(trailing);
    return row;
}

// A kit button whose text wraps at word boundaries when its width ends, growing taller, so a long label
// (the Russian deposit button's) never holds the page wider than the screen.
class WrappingButton : public QPushButton {
public:
    WrappingButton(const QString& text, const char* kind, const QString& key) : QPushButton(text) {
        setObjectName(key);
        setProperty("corvaneKind", QString::fromLatin1(kind));
        setCursor(Qt::PointingHandCursor);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return boxFor(wrapped(width)).height(); }
    // As narrow as the longest word with the button's padding.
    QSize minimumSizeHint() const override {
        int word = 0;
        for (const QString& part : text().split(QLatin1Char(' '), Qt::SkipEmptyParts))
            word = std::max(word, fontMetrics().horizontalAdvance(part));
        const int width = padding() + word + 1;
        return {width, heightForWidth(width)};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QStylePainter painter(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        option.text = wrapped(width());
        painter.drawControl(QStyle::CE_PushButton, option);
    }

private:
    QSize boxFor(const QString& shown) const {
        QStyleOptionButton option;
        initStyleOption(&option);
        option.text = shown;
        return style()->sizeFromContents(QStyle::CT_PushButton, &option,
                                         fontMetrics().size(Qt::TextShowMnemonic, shown), this);
    }
    // The width the button adds around its text.
    int padding() const { return boxFor(QString()).width(); }
    // The text broken into the lines that fit `width`.
    QString wrapped(int width) const {
        const int room = std::max(1, width - padding());
        if (fontMetrics().horizontalAdvance(text()) <= room)
            return text();
        QTextLayout layout(text(), font());
        QTextOption option;
        option.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(option);
        QStringList lines;
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(room);
            lines.append(text().mid(line.textStart(), line.textLength()).trimmed());
        }
        layout.endLayout();
        return lines.join(QLatin1Char('\n'));
    }
};

QIcon assetIcon(CorvaneAsset asset) {
    QPixmap pixmap(40, 40);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    CorvaneAssetIcon::paint(painter, asset, QRectF(0, 0, 40, 40));
    painter.end();
    return QIcon(pixmap);
}

} // namespace

QWidget* CorvanePage::overview(const CorvaneThemeData& theme) {
    QPointer<CorvanePage> self = this;
    const auto shownBy = [self](std::function<QString(const CorvaneSnapshot&)> f) {
        return [self, f] {
            const std::shared_ptr<const CorvaneSnapshot> s = self->snapshot();
            try {
                return s ? f(*s) : QStringLiteral("—");
            } catch (const std::exception&) {
                return QStringLiteral("—");
            }
        };
    };
    QVBoxLayout* column = nullptr;
    QWidget* w = sectionBox(QStringLiteral("corvane_overview"), &column);

    auto* balances = pieceCard();
    balances->column()->addWidget(pieceTitle(theme, text("Your balances", "Ваши балансы"), QStringLiteral("apps")));
    QLabel* value = nullptr;
    balances->column()->addWidget(
        pieceAssetRow(theme, QStringLiteral("USDT"), CorvaneAsset::usdt, &value, QStringLiteral("corvane_balance_usdt")));
    m_values.emplace_back(value, shownBy([](const CorvaneSnapshot& s) {
                              return units(s.number(QStringLiteral("paymentBalance")),
                                           integerOf(s.values.value(QStringLiteral("paymentDecimals"))).convert_to<int>());
                          }));
    balances->column()->addWidget(
        pieceAssetRow(theme, QStringLiteral("KVN"), CorvaneAsset::corvane, &value, QStringLiteral("corvane_balance_kvn")));
    m_values.emplace_back(value, shownBy([](const CorvaneSnapshot& s) {
                              return units(s.number(QStringLiteral("capitalBalance")),
                                           integerOf(s.values.value(QStringLiteral("capitalDecimals"))).convert_to<int>());
                          }));
    balances->column()->addWidget(
        pieceAssetRow(theme, QStringLiteral("BNB"), CorvaneAsset::bnb, &value, QStringLiteral("corvane_balance_bnb")));
    m_values.emplace_back(value,
                          shownBy([](const CorvaneSnapshot& s) { return units(s.number(QStringLiteral("bnbBalance")), 18, 8); }));
    column->addWidget(balances);

    auto* income = new CorvanePanel(true);
    income->column()->addWidget(pieceTitle(theme, text("Your income", "Ваш доход"), QStringLiteral("arrow_forward")));
    income->column()->addWidget(
        pieceLabel(text("Pending yield, including grants", "Доход к сбору, включая гранты"), theme.bodySmall));
    CorvaneTextStyle large = corvaneHeading(theme.colors, 26);
    large.color = theme.colors.accent();
    auto* due = pieceLabel(QStringLiteral("—"), large, QStringLiteral("corvane_income_due"));
    m_values.emplace_back(due, shownBy([](const CorvaneSnapshot& s) { return usd(s.number(QStringLiteral("accountYieldDue"))); }));
    income->column()->addWidget(due);
    auto* collect = ruled(pieceButton(text("Collect all yield", "Собрать весь доход"), "filled",
                                      QStringLiteral("corvane_collect")),
                          [self] { return self->canAct(); });
    QObject::connect(collect, &QPushButton::clicked, this, [self] {
        if (self)
            self->press([self]() -> QCoro::Task<void> {
                QCoro::Task<void> claimed = self->_claims();
                co_await std::move(claimed);
            });
    });
    income->column()->addWidget(collect);
    income->column()->addWidget(pieceNote(
        theme, text("Collect yield first, then withdraw it in KVN or USDT.", "Соберите доход, затем выведите его в KVN или USDT.")));
    column->addWidget(income);

    auto* withdraw = pieceCard();
    withdraw->column()->addWidget(pieceTitle(theme, text("Withdraw", "Вывод"), QStringLiteral("arrow_forward")));
    m_availableSlot = slotIn(withdraw->column());
    withdraw->column()->addWidget(pieceLabel(text("USD credit amount", "Сумма USD-кредита"), theme.bodySmall));
    m_withdraw = new QLineEdit(m_withdrawText);
    m_withdraw->setObjectName(QStringLiteral("corvane_withdraw_amount"));
    m_withdraw->setAccessibleName(text("USD credit amount", "Сумма USD-кредита"));
    QObject::connect(m_withdraw, &QLineEdit::textChanged, this, [self](const QString& typed) {
        if (self)
            self->m_withdrawText = typed;
    });
    auto* max = ruled(pieceButton(QStringLiteral("MAX"), "text", QStringLiteral("corvane-withdraw-max")), [self] {
        const std::shared_ptr<const CorvaneSnapshot> s = self->snapshot();
        return self->canAct() && s && s->number(QStringLiteral("claimableUsd")) > 0;
    });
    max->setToolTip(text("Use all available credit", "Весь доступный кредит"));
    QObject::connect(max, &QPushButton::clicked, this, [self] {
        const std::shared_ptr<const CorvaneSnapshot> s = self ? self->snapshot() : nullptr;
        if (!s)
            return;
        self->m_withdraw->setText(units(s->number(QStringLiteral("claimableUsd")), 18, 18));
        self->m_withdraw->setCursorPosition(self->m_withdraw->text().size());
    });
    withdraw->column()->addWidget(dollarField(theme, m_withdraw, max));
    auto* chips = new QHBoxLayout;
    for (const bool inToken : {true, false}) {
        auto* chip = pieceButton(inToken ? QStringLiteral("KVN") : QStringLiteral("USDT"), "outlined",
                                 inToken ? QStringLiteral("corvane_withdraw_kvn") : QStringLiteral("corvane_withdraw_usdt"));
        chip->setCheckable(true);
        chip->setIcon(assetIcon(inToken ? CorvaneAsset::corvane : CorvaneAsset::usdt));
        QObject::connect(chip, &QPushButton::clicked, this, [self, inToken] {
            if (!self)
                return;
            if (!self->m_busy.get())
                assign(self->m_withdrawInToken, inToken);
            self->syncChoices();
        });
        m_chips.push_back(chip);
        chips->addWidget(chip);
    }
    chips->addStretch(1);
    withdraw->column()->addLayout(chips);
    withdraw->column()->addWidget(pieceValue(theme, text("Minimum withdrawal", "Минимум вывода"), &value,
                                             QStringLiteral("corvane_minimum_withdrawal")));
    m_values.emplace_back(value, shownBy([](const CorvaneSnapshot& s) { return usd(s.number(QStringLiteral("MINIMUM_PAYOUT_USD"))); }));
    auto* review = ruled(pieceButton(text("Review withdrawal", "Рассчитать вывод"), "filled",
                                     QStringLiteral("corvane_review_withdrawal")),
                         [self] { return self->canAct(); });
    QObject::connect(review, &QPushButton::clicked, this, [self] {
        if (!self)
            return;
        const QString amount = self->m_withdrawText;
        const bool inToken = self->m_withdrawInToken.get();
        self->press([self, amount, inToken]() -> QCoro::Task<void> {
            std::shared_ptr<CorvaneClient> client = self->m_args.client;
            QCoro::Task<WithdrawalQuote> quoted = client->withdrawalQuote(amount, inToken);
            const WithdrawalQuote quote = co_await std::move(quoted);
            QCoro::Task<CorvaneCall> prepared = client->withdraw(quote);
            CorvaneCall call = co_await std::move(prepared);
            if (!self)
                co_return;
            QCoro::Task<bool> executed = self->_execute(std::move(call));
            co_await std::move(executed);
        });
    });
    withdraw->column()->addWidget(review);
    withdraw->column()->addWidget(pieceNote(theme, text("Review the minimum you receive, including swap fees and KVN tax, before signing.",
                                                        "Перед подписью проверьте минимум к получению с учётом обмена и налога KVN.")));
    column->addWidget(withdraw);

    auto* rewards = pieceCard();
    rewards->column()->addWidget(
        pieceTitle(theme, text("BNB holder rewards", "BNB-награды держателя"), QString(), CorvaneAsset::bnb));
    CorvaneTextStyle peach = corvaneHeading(theme.colors, 24);
    peach.color = theme.colors.peach();
    auto* bnb = pieceLabel(QStringLiteral("—"), peach, QStringLiteral("corvane_bnb_rewards"));
    m_values.emplace_back(bnb, shownBy([](const CorvaneSnapshot& s) {
                              return units(s.number(QStringLiteral("bnbRewards")), 18, 10) + QStringLiteral(" BNB");
                          }));
    rewards->column()->addWidget(bnb);
    auto* claim = ruled(pieceButton(text("Claim BNB", "Получить BNB"), "outlined", QStringLiteral("corvane_claim_bnb")), [self] {
        const std::shared_ptr<const CorvaneSnapshot> s = self->snapshot();
        return !self->m_busy.get() && !self->m_loading.get() && s && s->number(QStringLiteral("bnbRewards")) > 0;
    });
    QObject::connect(claim, &QPushButton::clicked, this, [self] {
        if (self)
            self->press([self]() -> QCoro::Task<void> {
                std::shared_ptr<CorvaneClient> client = self->m_args.client;
                QCoro::Task<CorvaneCall> prepared = client->claimBnb();
                CorvaneCall call = co_await std::move(prepared);
                if (!self)
                    co_return;
                QCoro::Task<bool> executed = self->_execute(std::move(call));
                co_await std::move(executed);
            });
    });
    rewards->column()->addWidget(claim);
    column->addWidget(rewards);

    column->addWidget(pieceTitle(theme, text("Lifetime statistics", "Статистика за всё время"), QStringLiteral("check")));
    m_statisticsSlot = slotIn(column);
    return w;
}

QWidget* CorvanePage::depositSection(const CorvaneThemeData& theme) {
    QPointer<CorvanePage> self = this;
    QVBoxLayout* column = nullptr;
    QWidget* w = sectionBox(QStringLiteral("corvane_deposit"), &column);
    auto* card = pieceCard();
    card->column()->addWidget(pieceTitle(theme, text("Open a position", "Открыть позицию"), QStringLiteral("add")));
    QLabel* value = nullptr;
    card->column()->addWidget(pieceValue(theme, text("USDT in wallet", "USDT в кошельке"), &value,
                                         QStringLiteral("corvane_deposit_usdt")));
    m_values.emplace_back(value, [self] {
        const std::shared_ptr<const CorvaneSnapshot> s = self->snapshot();
        try {
            return s ? units(s->number(QStringLiteral("paymentBalance")),
                             s->number(QStringLiteral("paymentDecimals")).convert_to<int>())
                     : QStringLiteral("—");
        } catch (const std::exception&) {
            return QStringLiteral("—");
        }
    });
    card->column()->addWidget(pieceValue(theme, text("Minimum deposit", "Минимальный депозит"), &value,
                                         QStringLiteral("corvane_deposit_minimum")));
    m_values.emplace_back(value, [self] {
        const std::shared_ptr<const CorvaneSnapshot> s = self->snapshot();
        try {
            return s ? usd(s->number(QStringLiteral("MINIMUM_CAPITAL_USD"))) : QStringLiteral("—");
        } catch (const std::exception&) {
            return QStringLiteral("—");
        }
    });
    card->column()->addWidget(pieceLabel(text("Deposit amount in USD", "Сумма депозита в USD"), theme.bodySmall));
    m_deposit = new QLineEdit(m_depositText);
    m_deposit->setObjectName(QStringLiteral("corvane_deposit_amount"));
    m_deposit->setAccessibleName(text("Deposit amount in USD", "Сумма депозита в USD"));
    QObject::connect(m_deposit, &QLineEdit::textChanged, this, [self](const QString& typed) {
        if (self)
            self->m_depositText = typed;
    });
    card->column()->addWidget(dollarField(theme, m_deposit));
    m_termsSlot = slotIn(card->column());
    card->column()->addWidget(pieceNote(
        theme, text("Daily rates vary within the displayed ranges. Principal is locked for the selected term, then "
                    "enters FRLP for gradual conversion to BNB.",
                    "Дневные ставки меняются в указанных диапазонах. Капитал блокируется на срок выбранного плана, "
                    "затем переводится в FRLP для постепенной продажи за BNB.")));
    auto* review = ruled(new WrappingButton(text("Review / continue deposit", "Рассчитать / продолжить депозит"),
                                            "filled", QStringLiteral("corvane_review_deposit")),
                         [self] { return self->canAct(); });
    QObject::connect(review, &QPushButton::clicked, this, [self] {
        if (!self)
            return;
        const QString amount = self->m_depositText;
        const int plan = self->m_plan.get();
        self->press(
            [self, amount, plan]() -> QCoro::Task<void> {
                std::shared_ptr<CorvaneClient> client = self->m_args.client;
                QCoro::Task<CorvaneCall> prepared = client->deposit(amount, plan);
                CorvaneCall call = co_await std::move(prepared);
                if (!self)
                    co_return;
                const bool approval = call.function == QLatin1String("approve");
                QCoro::Task<bool> executed = self->_execute(std::move(call));
                if (!(co_await std::move(executed)) || !self)
                    co_return;
                assign(self->m_status,
                       approval ? self->text("USDT allowance updated. Press the deposit button again; the position is not open yet.",
                                             "Разрешение USDT обновлено. Продолжите депозит; позиция ещё не открыта.")
                                : self->text("Deposit confirmed. Your position is open.", "Депозит подтверждён. Позиция открыта."));
            },
            true);
    });
    card->column()->addWidget(review);
    m_depositFeedbackSlot = slotIn(card->column());
    card->column()->addWidget(pieceLabel(
        text("USDT approval and deposit are separate transactions. After approval, continue here; each step needs "
             "confirmation.",
             "Разрешение USDT и депозит — отдельные транзакции. После разрешения продолжите здесь; каждый шаг "
             "требует подтверждения."),
        theme.bodySmall));
    column->addWidget(card);
    return w;
}

QWidget* CorvanePage::positionsSection(const CorvaneThemeData& theme) {
    QPointer<CorvanePage> self = this;
    QVBoxLayout* column = nullptr;
    QWidget* w = sectionBox(QStringLiteral("corvane_positions"), &column);
    column->addWidget(pieceTitle(theme, text("Positions", "Позиции"), QStringLiteral("apps")));
    m_positionsSlot = slotIn(column);
    const auto lots = [self]() -> BigInt {
        const std::shared_ptr<const CorvaneSnapshot> s = self->snapshot();
        try {
            return s ? s->number(QStringLiteral("lotCount")) : BigInt(0);
        } catch (const std::exception&) {
            return 0;
        }
    };
    auto* pager = new QHBoxLayout;
    auto* previous = ruled(pieceButton(QStringLiteral("‹"), "outlined", QStringLiteral("corvane_positions_previous")), [self] {
        return !self->m_busy.get() && !self->m_loading.get() && self->m_page.get() >= 1;
    });
    previous->setToolTip(text("Previous", "Назад"));
    previous->setAccessibleName(text("Previous", "Назад"));
    auto* pageText = corvaneLabel(QString(), theme.bodyMedium, Qt::AlignCenter);
    pageText->setObjectName(QStringLiteral("corvane_positions_page"));
    m_values.emplace_back(pageText, [self, lots] {
        BigInt count = (lots() + 9) / 10;
        if (count < 1)
            count = 1;
        return QString::number(self->m_page.get() + 1) + QStringLiteral(" / ") + QString::fromStdString(count.str());
    });
    auto* next = ruled(pieceButton(QStringLiteral("›"), "outlined", QStringLiteral("corvane_positions_next")), [self, lots] {
        return !self->m_busy.get() && !self->m_loading.get() && BigInt(self->m_page.get()) * 10 + 10 < lots();
    });
    next->setToolTip(text("Next", "Далее"));
    next->setAccessibleName(text("Next", "Далее"));
    for (const int step : {-1, 1}) {
        QObject::connect(step < 0 ? previous : next, &QPushButton::clicked, this, [self, step] {
            if (!self || self->m_busy.get() || self->m_loading.get())
                return;
            assign(self->m_page, std::max(0, self->m_page.get() + step));
            ExceptionHandler::runGuarded(self->_load());
        });
    }
    pager->addWidget(previous);
    pager->addWidget(pageText, 1);
    pager->addWidget(next);
    column->addLayout(pager);
    column->addWidget(pieceTitle(theme, text("Grants", "Гранты"), QStringLiteral("shield")));
    m_grantsSlot = slotIn(column);
    return w;
}

QWidget* CorvanePage::networkSection(const CorvaneThemeData& theme) {
    QPointer<CorvanePage> self = this;
    QVBoxLayout* column = nullptr;
    QWidget* w = sectionBox(QStringLiteral("corvane_network"), &column);
    column->addWidget(pieceTitle(theme, text("Your network", "Ваша сеть"), QStringLiteral("apps")));
    m_networkSlot = slotIn(column);
    m_inviteSlot = slotIn(column);
    auto* progress = pieceCard();
    progress->column()->addWidget(pieceTitle(theme, text("Network progress", "Развитие сети"), QStringLiteral("check")));
    const auto add = [&](const QString& label, const QString& key, std::function<QString(const CorvaneSnapshot&)> f) {
        QLabel* value = nullptr;
        progress->column()->addWidget(pieceValue(theme, label, &value, key));
        m_values.emplace_back(value, [self, f] {
            const std::shared_ptr<const CorvaneSnapshot> s = self->snapshot();
            try {
                return s ? f(*s) : QStringLiteral("—");
            } catch (const std::exception&) {
                return QStringLiteral("—");
            }
        });
    };
    const auto usdKey = [](const char* key) {
        return [key](const CorvaneSnapshot& s) { return usd(s.number(QString::fromLatin1(key))); };
    };
    add(text("Network weight", "Сетевой вес"), QStringLiteral("corvane_network_weight"), usdKey("networkWeightUsd"));
    add(text("Available grant volume", "Доступный объём для грантов"), QStringLiteral("corvane_network_available"),
        usdKey("availableGrantVolumeUsd"));
    add(text("Used grant volume", "Использованный объём грантов"), QStringLiteral("corvane_network_used"),
        usdKey("grantVolumeUsedUsd"));
    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    progress->column()->addWidget(divider);
    add(text("Completed milestones", "Завершённые этапы объёма"), QStringLiteral("corvane_network_milestones"),
        [](const CorvaneSnapshot& s) { return QString::fromStdString(s.number(QStringLiteral("processedMilestones")).str()); });
    add(text("Milestone / bonus", "Этап объёма / бонус"), QStringLiteral("corvane_network_milestone"),
        [](const CorvaneSnapshot& s) {
            return usd(s.number(QStringLiteral("SALES_MILESTONE_USD"))) + QStringLiteral(" / ") +
                   usd(s.number(QStringLiteral("MILESTONE_REWARD_USD")));
        });
    column->addWidget(progress);
    return w;
}

void CorvanePage::fillFromSnapshot(const CorvaneThemeData& theme) {
    for (QVBoxLayout* slot : {m_availableSlot, m_statisticsSlot, m_positionsSlot, m_grantsSlot, m_networkSlot,
                              m_inviteSlot, m_termsSlot})
        clear(slot);
    m_snapshotRules.clear();
    m_planTiles.clear();
    const std::shared_ptr<const CorvaneSnapshot> held = m_snapshot.get();
    if (!held)
        return;
    const CorvaneSnapshot& s = *held;
    QPointer<CorvanePage> self = this;
    const auto number = [&s](const char* key) -> BigInt {
        try {
            return s.number(QString::fromLatin1(key));
        } catch (const std::exception&) {
            return 0;
        }
    };
    const auto rule = [this](QPushButton* button, std::function<bool()> enabled) {
        m_snapshotRules.push_back({button, std::move(enabled)});
        return button;
    };
    const auto action = [self](std::function<QCoro::Task<CorvaneCall>(CorvaneClient&)> prepare) {
        return [self, prepare] {
            if (!self)
                return;
            self->press([self, prepare]() -> QCoro::Task<void> {
                std::shared_ptr<CorvaneClient> client = self->m_args.client;
                QCoro::Task<CorvaneCall> prepared = prepare(*client);
                CorvaneCall call = co_await std::move(prepared);
                if (!self)
                    co_return;
                QCoro::Task<bool> executed = self->_execute(std::move(call));
                co_await std::move(executed);
            });
        };
    };
    const qint64 now = s.block.timestamp;
    const QVariantList terms = s.values.value(QStringLiteral("terms")).toList();
    const auto term = [&terms](int i) -> qint64 { return i < terms.size() ? integerOf(terms.at(i)).convert_to<qint64>() : 0; };

    // Overview: the credit badge and the lifetime figures.
    m_availableSlot->addWidget(new CorvaneBadge(text("Available", "Доступно") + QStringLiteral(": ") +
                                                usd(number("claimableUsd"))));
    static const std::tuple<const char*, const char*, const char*> statistics[] = {
        {"Deposits", "Депозиты", "depositedLifetimeUsd"},
        {"Collected yield", "Собранный доход", "yieldLifetimeUsd"},
        {"Matching", "Матчинг", "matchingLifetimeUsd"},
        {"Milestones", "Бонусы объёма", "milestoneLifetimeUsd"},
        {"Withdrawn", "Выведено", "paidLifetimeUsd"},
        {"Capital settled / FRLP", "Капитал: возврат / FRLP", "redeemedLifetimeUsd"}};
    std::vector<QWidget*> tiles;
    for (const auto& [english, russian, key] : statistics)
        tiles.push_back(new CorvaneMetric(text(english, russian), QStringLiteral("$") + units(number(key)),
                                          QStringLiteral("check"), theme.colors.accent()));
    m_statisticsSlot->addWidget(new CorvaneGrid(tiles, 2));

    // Deposit: the three plan tiles with their terms.
    for (int i = 0; i < 3; ++i) {
        auto* tile = new QPushButton;
        tile->setObjectName(QStringLiteral("corvane_plan_") + QString::fromLatin1(kPlans[i].name).toLower());
        tile->setCheckable(true);
        tile->setAccessibleName(QString::fromLatin1(kPlans[i].name));
        tile->setCursor(Qt::PointingHandCursor);
        const QColor color = planColor(theme.colors, i);
        tile->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid %1; border-radius: 14px; background: "
                                           "transparent; padding: 0; } QPushButton:checked { border: 1px solid %2; "
                                           "background: %3; }")
                                .arg(theme.colors.line().name(), theme.colors.accent().name(),
                                     CorvaneColors::at(theme.colors.accent(), 0.10).name(QColor::HexArgb)));
        auto* row = new QHBoxLayout(tile);
        row->setContentsMargins(12, 10, 12, 10);
        auto* glyph = new PieceGlyph(QStringLiteral("layers"), color, 34);
        glyph->setObjectName(QStringLiteral("corvane_plan_glyph"));
        glyph->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(glyph);
        auto* texts = new QVBoxLayout;
        auto* name = pieceLabel(QString::fromLatin1(kPlans[i].name), theme.titleMedium);
        texts->addWidget(name);
        texts->addWidget(
            pieceChips({new CorvaneBadge(QString::number(term(i) / 86400) + text(" days", " дней")),
                        new CorvaneBadge(QString::fromUtf8(kPlans[i].rate) + text(" / day", " в день"), QString(), color)},
                       6));
        row->addLayout(texts, 1);
        auto* mark = onboardingGlyph(QStringLiteral("check"), 18, theme.colors.accent());
        mark->setObjectName(QStringLiteral("corvane_plan_mark"));
        row->addWidget(mark);
        for (QWidget* child : tile->findChildren<QWidget*>())
            child->setAttribute(Qt::WA_TransparentForMouseEvents);
        QObject::connect(tile, &QPushButton::toggled, mark, [mark](bool on) { mark->setVisible(on); });
        mark->setVisible(false);
        QObject::connect(tile, &QPushButton::clicked, this, [self, i] {
            if (!self)
                return;
            if (!self->m_busy.get())
                assign(self->m_plan, i);
            self->syncChoices();
        });
        tile->setMinimumHeight(row->sizeHint().height());
        // Taller when its chips wrap.
        tile->setSizePolicy(tile->sizePolicy().horizontalPolicy(), QSizePolicy::Minimum);
        m_planTiles.push_back(tile);
        m_termsSlot->addWidget(tile);
    }

    // Positions of this page.
    if (s.positions.isEmpty())
        m_positionsSlot->addWidget(pieceLabel(text("No positions on this page.", "На этой странице нет позиций."),
                                              theme.bodyMedium, QStringLiteral("corvane_positions_none")));
    for (const QVariantMap& position : s.positions) {
        const qint64 id = numberOf(position, "id").convert_to<qint64>();
        const qint64 matures = numberOf(position, "maturesAt").convert_to<qint64>();
        const int strategy = numberOf(position, "strategy").convert_to<int>();
        const bool committed = flagOf(position, "isCommitted");
        const QVariantMap frlp = position.value(QStringLiteral("frlp")).toMap();
        auto* card = pieceCard();
        card->setObjectName(QStringLiteral("corvane_position_") + QString::number(id));
        card->column()->addWidget(pieceTitle(
            theme,
            QStringLiteral("#") + QString::number(id + 1) + QStringLiteral(" • ") +
                QString::fromLatin1(kPlans[std::clamp(strategy, 0, 2)].name),
            QStringLiteral("apps")));
        const auto value = [&](const QString& label, const QString& shown) {
            QLabel* v = nullptr;
            card->column()->addWidget(pieceValue(theme, label, &v));
            v->setText(shown);
        };
        value(text("Principal", "Капитал"), usd(numberOf(position, "principalUsd")));
        value(text("Pending yield", "Накопленный доход"), usd(numberOf(position, "due")));
        value(text("Collected", "Собрано"), usd(numberOf(position, "harvestedUsd")));
        value(text("Matures", "Окончание срока"), corvaneDate(matures));
        const QString badge = committed ? (now < matures ? text("Active", "Активна") : text("Matured", "Срок завершён"))
                                        : text("Closed", "Закрыта");
        auto* state = new CorvaneBadge(badge);
        state->setObjectName(QStringLiteral("corvane_position_state"));
        card->column()->addWidget(state, 0, Qt::AlignLeft);
        if (flagOf(frlp, "entered")) {
            card->column()->addWidget(pieceLabel(text("Capital is in FRLP. KVN remains locked; BNB withdrawals are manual.",
                                                      "Капитал в FRLP. KVN заблокирован; BNB выводится вручную."),
                                                 theme.bodySmall));
            value(text("Remaining KVN", "Остаток KVN"), units(numberOf(frlp, "remainingKvn")));
            value(text("Available BNB", "Доступно BNB"), units(numberOf(frlp, "bnbAccrued"), 18, 10));
            value(text("Withdrawn BNB", "Выведено BNB"), units(numberOf(frlp, "bnbWithdrawn"), 18, 10));
            if (s.flag(QStringLiteral("frlpPaused")) || flagOf(frlp, "paused"))
                card->column()->addWidget(pieceLabel(text("Sales paused. Accumulated BNB can still be withdrawn.",
                                                          "Продажи приостановлены. Накопленный BNB доступен для вывода."),
                                                     theme.bodySmall));
            if (numberOf(frlp, "gatewayKvn") > 0)
                card->column()->addWidget(pieceLabel(
                    text("Waiting for Gateway funding. Your remaining KVN entitlement is preserved.",
                         "Ожидается возврат средств из Gateway. Право на оставшийся KVN сохранено."),
                    theme.bodySmall));
            if (numberOf(frlp, "bnbAccrued") > 0) {
                auto* withdraw = rule(pieceButton(text("Withdraw FRLP BNB", "Вывести BNB из FRLP"), "outlined",
                                                  QStringLiteral("corvane_frlp_withdraw_") + QString::number(id)),
                                      [self] { return self->canAct(); });
                QObject::connect(withdraw, &QPushButton::clicked, this, action([id](CorvaneClient& c) {
                                     return c.frlpAction(id, QStringLiteral("withdraw"));
                                 }));
                card->column()->addWidget(withdraw);
            }
        }
        if (committed) {
            auto* enter = rule(pieceButton(text("Enter FRLP", "Перевести в FRLP"), "outlined",
                                           QStringLiteral("corvane_frlp_enter_") + QString::number(id)),
                               [self, now, matures] { return self->canAct() && now >= matures; });
            QObject::connect(enter, &QPushButton::clicked, this,
                             action([id](CorvaneClient& c) { return c.redeem(id); }));
            card->column()->addWidget(enter);
        }
        m_positionsSlot->addWidget(card);
    }

    // Grants, kind 2 then kind 1.
    const BigInt deposited = number("depositedLifetimeUsd");
    const BigInt threshold = number("NETWORK_THRESHOLD_USD");
    const BigInt volume = number("availableGrantVolumeUsd");
    for (const QVariantMap& grant : s.grants) {
        const int kind = numberOf(grant, "kind").convert_to<int>();
        const BigInt principal = numberOf(grant, "principal");
        const bool activated = flagOf(grant, "isActivated");
        const bool revoked = flagOf(grant, "isRevoked");
        const qint64 activatedAt = numberOf(grant, "activatedAt").convert_to<qint64>();
        const qint64 start = activatedAt != 0 ? activatedAt : number("launchedAt").convert_to<qint64>();
        const qint64 end = start + term(0);
        auto* card = pieceCard();
        card->setObjectName(QStringLiteral("corvane_grant_") + QString::number(kind));
        card->column()->addWidget(pieceTitle(
            theme, (kind == 1 ? QStringLiteral("Corvane") : QStringLiteral("Army")) + QStringLiteral(" • ") + usd(principal),
            QStringLiteral("shield")));
        const QString badge = revoked     ? text("Revoked", "Отозван")
                              : activated ? (now >= end ? text("Completed", "Завершён") : text("Active", "Активен"))
                                          : text("Awaiting activation", "Ожидает активации");
        auto* state = new CorvaneBadge(badge);
        state->setObjectName(QStringLiteral("corvane_grant_state"));
        card->column()->addWidget(state, 0, Qt::AlignLeft);
        const auto value = [&](const QString& label, const QString& shown) {
            QLabel* v = nullptr;
            card->column()->addWidget(pieceValue(theme, label, &v));
            v->setText(shown);
        };
        value(text("Pending yield", "Накопленный доход"), usd(numberOf(grant, "due")));
        value(text("Collected", "Собрано"), usd(numberOf(grant, "harvestedUsd")));
        if (activated)
            value(text("Term ends", "Конец срока"), corvaneDate(end));
        if (!activated && !revoked) {
            const auto bar = [&](const QString& label, const BigInt& current, const BigInt& required) {
                value(label, usd(current) + QStringLiteral(" / ") + usd(required));
                auto* progress = new QProgressBar;
                progress->setObjectName(QStringLiteral("corvane_grant_bar"));
                progress->setRange(0, 1000);
                progress->setTextVisible(false);
                progress->setFixedHeight(6);
                progress->setValue(required <= 0 || current >= required
                                       ? 1000
                                       : (current <= 0 ? 0 : (current * 1000 / required).convert_to<int>()));
                card->column()->addWidget(progress);
            };
            bar(text("Personal deposits", "Личные депозиты"), deposited, threshold);
            bar(text("Available direct volume", "Доступный прямой объём"), volume, principal);
        }
        card->column()->addWidget(pieceNote(
            theme, text("Grant principal cannot be withdrawn. Grant yield is included in Collect all yield.",
                        "Номинал гранта не выводится. Его доход входит в «Собрать весь доход».")));
        const bool qualifies = !activated && !revoked && deposited >= threshold && volume >= principal;
        auto* activate = rule(pieceButton(text("Activate grant", "Активировать грант"), "outlined",
                                          QStringLiteral("corvane_grant_activate_") + QString::number(kind)),
                              [self, qualifies] { return self->canAct() && qualifies; });
        QObject::connect(activate, &QPushButton::clicked, this,
                         action([kind](CorvaneClient& c) { return c.activateGrant(kind); }));
        card->column()->addWidget(activate);
        m_grantsSlot->addWidget(card);
    }

    // Network: rank and volumes, the invitation.
    std::vector<QWidget*> metrics{
        new CorvaneMetric(text("Rank", "Ранг"), QStringLiteral("S") + QString::fromStdString(number("memberRank").str()), QStringLiteral("shield"),
                          theme.colors.accent()),
        new CorvaneMetric(text("Matching levels", "Уровни матчинга"), QString::fromStdString(number("matchingLevelLimit").str()),
                          QStringLiteral("apps"), theme.colors.lavender()),
        new CorvaneMetric(text("Direct volume", "Прямой объём"), usd(number("sponsoredVolumeUsd")),
                          QStringLiteral("arrow_forward"), theme.colors.peach()),
        new CorvaneMetric(text("Team volume", "Командный объём"), usd(number("groupSalesUsd")), QStringLiteral("check"),
                          theme.colors.accent())};
    m_networkSlot->addWidget(new CorvaneGrid(metrics, 2));
    auto* invite = pieceCard();
    invite->setObjectName(QStringLiteral("corvane_invite"));
    invite->column()->addWidget(pieceTitle(theme, text("Invite your network", "Пригласите свою команду"), QStringLiteral("add")));
    const bool member = s.flag(QStringLiteral("isMember"));
    const QString sponsor = s.address();
    if (member && sponsor.compare(CorvaneConfig::current().defaultSponsor, Qt::CaseInsensitive) != 0) {
        auto* line = pieceLabel(text("Sponsor", "Спонсор") + QStringLiteral(": ") + sponsor, theme.bodySmall,
                                QStringLiteral("corvane_sponsor_line"));
        line->setTextInteractionFlags(Qt::TextSelectableByMouse);
        invite->column()->addWidget(line);
    }
    if (member && !CorvaneConfig::current().webHost.isEmpty()) {
        auto* copy = new WrappingButton(text("Copy referral link", "Копировать реферальную ссылку"), "outlined",
                                        QStringLiteral("corvane_copy_referral"));
        QObject::connect(copy, &QPushButton::clicked, this, [self] {
            if (self)
                self->_copy(QStringLiteral("https://") + CorvaneConfig::current().webHost +
                            QStringLiteral("/dapp/?invite=") + self->m_args.client->session().maker());
        });
        invite->column()->addWidget(copy);
    }
    if (m_args.openNetwork) {
        auto* explore = rule(pieceButton(text("Explore referral network", "Открыть реферальную сеть"), "filled",
                                         QStringLiteral("corvane_explore_network")),
                             [self] { return !self->m_busy.get(); });
        QObject::connect(explore, &QPushButton::clicked, this, [self] {
            if (self && self->snapshot())
                self->m_args.openNetwork(*self->snapshot());
        });
        invite->column()->addWidget(explore);
    }
    m_inviteSlot->addWidget(invite);
}

} // namespace qv::programme
