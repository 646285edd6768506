#include "ui/classic/corvane/dex_wrap_page.h"

#include "corvane/corvane_amounts.h"
#include "corvane/corvane_client.h"
#include "corvane/corvane_config.h"
#include "corvane/dex_utilities.h"
#include "corvane/dex_wrap.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>

namespace qv {

namespace {

QString balanceText(const QString& symbol, const std::optional<BigInt>& balance) {
    return symbol + QStringLiteral(": ") + (balance ? units(*balance, 18, 10) : QStringLiteral("—"));
}

QCoro::Task<BigInt> wholeBalance(CorvaneClient& client) {
    CorvaneSession& session = client.session();
    QCoro::Task<QJsonValue> read =
        session.rpc(QString::fromLatin1("eth_getBalance"), {session.maker(), QString::fromLatin1("latest")});
    const QJsonValue answer = co_await std::move(read);
    co_return parseHexQuantity(answer);
}

} // namespace

DexWrapPage::DexWrapPage(std::shared_ptr<DexOperationState> state, QWidget* parent)
    : DexPageBase(std::move(state), QStringLiteral("Wrap / Unwrap"), parent) {
    setObjectName(QStringLiteral("dex_wrap_page"));
    QPointer<DexWrapPage> self = this;
    this->state().load = [self]() -> QCoro::Task<void> {
        if (!self)
            co_return;
        QCoro::Task<void> loaded = self->load();
        co_await std::move(loaded);
    };
    start();
}

QCoro::Task<void> DexWrapPage::load() {
    QPointer<DexWrapPage> self = this;
    std::shared_ptr<DexOperationState> held = sharedState();
    std::shared_ptr<CorvaneClient> client = held->chain();
    // Both reads start at once; each is awaited so that neither is left running on a failure.
    QCoro::Task<BigInt> bnbRead = wholeBalance(*client);
    QCoro::Task<BigInt> wbnbRead = dexMaxBalance(*client, CorvaneConfig::current().wbnbToken);
    std::exception_ptr failure;
    std::optional<BigInt> bnb;
    std::optional<BigInt> wbnb;
    try {
        bnb = co_await std::move(bnbRead);
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        wbnb = co_await std::move(wbnbRead);
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    if (failure)
        std::rethrow_exception(failure);
    client->session().assertCurrent();
    if (!self || !held->shown())
        co_return;
    reactive::runInAction([&] {
        m_bnbBalance.set(bnb);
        m_wbnbBalance.set(wbnb);
    });
}

QCoro::Task<void> DexWrapPage::fill(bool wbnb) {
    QPointer<DexWrapPage> self = this;
    std::shared_ptr<DexOperationState> held = sharedState();
    std::optional<QString> token;
    if (wbnb)
        token = CorvaneConfig::current().wbnbToken;
    QCoro::Task<BigInt> read = dexMaxBalance(*held->chain(), token);
    const BigInt most = co_await std::move(read);
    if (!self || !held->shown())
        co_return;
    m_amountText = units(most, 18, 18);
    if (m_amount)
        m_amount->setText(m_amountText);
}

QCoro::Task<void> DexWrapPage::maxAmount(bool wbnb) {
    QPointer<DexWrapPage> self = this;
    QCoro::Task<void> ran = sharedState()->work([self, wbnb]() -> QCoro::Task<void> {
        if (!self)
            co_return;
        QCoro::Task<void> filled = self->fill(wbnb);
        co_await std::move(filled);
    });
    co_await std::move(ran);
}

QCoro::Task<void> DexWrapPage::send(bool unwrap) {
    std::shared_ptr<DexOperationState> held = sharedState();
    const CorvaneCall call = dexWrapCall(*held->chain(), m_amountText, unwrap);
    QCoro::Task<void> sent = held->transaction(call);
    co_await std::move(sent);
}

QCoro::Task<void> DexWrapPage::convert(bool unwrap) {
    QPointer<DexWrapPage> self = this;
    QCoro::Task<void> ran = sharedState()->work([self, unwrap]() -> QCoro::Task<void> {
        if (!self)
            co_return;
        QCoro::Task<void> sent = self->send(unwrap);
        co_await std::move(sent);
    });
    co_await std::move(ran);
}

void DexWrapPage::body(const CorvaneThemeData& theme, QVBoxLayout* column) {
    DexOperationState& s = state();
    QPointer<DexWrapPage> self = this;
    CorvanePanel* card = panel(QStringLiteral("BNB / WBNB"), theme);
    QVBoxLayout* inside = card->column();
    auto* icon = new QHBoxLayout;
    icon->addStretch(1);
    icon->addWidget(new CorvaneAssetIcon(CorvaneAsset::bnb, 56));
    icon->addStretch(1);
    inside->addLayout(icon);
    inside->addWidget(gap(12));
    inside->addWidget(text(s.tr("Convert BNB and WBNB 1:1 on BNB Smart Chain.",
                                "Конвертация BNB и WBNB 1:1 в сети BNB Smart Chain."),
                           theme.bodyMedium));
    inside->addWidget(gap(12));
    QLabel* bnb = text(QString(), theme.bodyMedium, bnbKey());
    QLabel* wbnb = text(QString(), theme.bodyMedium, wbnbKey());
    inside->addWidget(bnb);
    inside->addWidget(gap(4));
    inside->addWidget(wbnb);
    inside->addWidget(gap());
    m_amount = field(inside, amountKey(), s.tr("Amount", "Количество"), theme, [self](const QString& value) {
        if (self)
            self->m_amountText = value;
    });
    m_amount->setText(m_amountText);
    inside->addWidget(gap(8));
    auto* maxima = new QHBoxLayout;
    maxima->setSpacing(8);
    maxima->addWidget(textButton(QStringLiteral("MAX BNB"), maxBnbKey(), [self]() -> QCoro::Task<void> {
        if (self) {
            QCoro::Task<void> filled = self->fill(false);
            co_await std::move(filled);
        }
    }));
    maxima->addWidget(textButton(QStringLiteral("MAX WBNB"), maxWbnbKey(), [self]() -> QCoro::Task<void> {
        if (self) {
            QCoro::Task<void> filled = self->fill(true);
            co_await std::move(filled);
        }
    }));
    maxima->addStretch(1);
    inside->addLayout(maxima);
    inside->addWidget(gap());
    // The presses already are the page's one action: they run the conversion itself.
    std::shared_ptr<DexOperationState> held = sharedState();
    auto noPending = [held] { return !held->pending().get().has_value(); };
    auto converting = [self](bool unwrap) {
        return [self, unwrap]() -> QCoro::Task<void> {
            if (!self)
                co_return;
            QCoro::Task<void> sent = self->send(unwrap);
            co_await std::move(sent);
        };
    };
    inside->addWidget(button(QStringLiteral("Wrap BNB"), wrapKey(), converting(false), noPending, true));
    inside->addWidget(gap(8));
    inside->addWidget(button(QStringLiteral("Unwrap WBNB"), unwrapKey(), converting(true), noPending, false));
    inside->addWidget(gap());
    inside->addWidget(
        text(s.tr("MAX BNB leaves 0.005 BNB for network fees. Unwrapping also requires BNB for gas.",
                  "MAX BNB оставляет 0.005 BNB на комиссии сети. Для Unwrap также нужен BNB на газ."),
             theme.bodySmall));
    column->addWidget(card);

    bind([self, bnb, wbnb] {
        if (!self)
            return;
        bnb->setText(balanceText(QStringLiteral("BNB"), self->m_bnbBalance.get()));
        wbnb->setText(balanceText(QStringLiteral("WBNB"), self->m_wbnbBalance.get()));
    });
}

} // namespace qv
