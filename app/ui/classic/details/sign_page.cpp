#include "ui/classic/details/sign_page.h"

#include "app_core/exception_handler.h"
#include "core/crypto_currency.h"
#include "l10n/texts.h"
#include "ui/classic/details/detail_rows_list.h"
#include "ui/classic/kit/address_text_field.h"
#include "ui/classic/kit/alerts.h"
#include "ui/classic/kit/base_text_form_field.h"
#include "ui/classic/kit/buttons.h"
#include "ui/classic/kit/theme_provider.h"
#include "ui/classic/kit/ui_utils.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace qv {

namespace {

constexpr int kSide = 24;
constexpr int kGap = 20;
// A drag this far sideways turns the page.
constexpr int kSwipeDistance = 60;

CryptoCurrency::Ptr currencyOf(WalletType type, std::optional<int> chainId) {
    try {
        return walletTypeToCryptoCurrency(type, chainId);
    } catch (const std::exception&) {
        return nullptr;
    }
}

kit::AddressTextField* textField(const QString& key, const QString& placeholder,
                                 std::vector<kit::AddressTextFieldOption> options,
                                 CryptoCurrency::Ptr currency, QWidget* parent) {
    kit::AddressTextFieldOptions o;
    o.addressKey = key;
    o.placeholder = placeholder;
    o.selectedCurrency = std::move(currency);
    auto* field = new kit::AddressTextField(std::move(options), o, parent);
    field->setObjectName(key + QStringLiteral("_field"));
    return field;
}

// One dot of the page indicator; the hit area is wider than the dot.
class PageDot : public QPushButton {
public:
    PageDot(const QString& name, QWidget* parent) : QPushButton(parent) {
        setAccessibleName(name);
        setFixedSize(12, 24);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        setCheckable(true);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor color = kit::ThemeX::color(kit::ColorRole::outline);
        if (!isChecked())
            color.setAlphaF(color.alphaF() * 0.5);
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(QRectF(width() / 2.0 - 3, height() / 2.0 - 3, 6, 6));
        if (hasFocus()) {
            p.setPen(QPen(kit::ThemeX::color(kit::ColorRole::primary), 1));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(QRectF(width() / 2.0 - 5.5, height() / 2.0 - 5.5, 11, 11));
        }
    }
};

QWidget* scrollable(QWidget* form, QWidget* parent) {
    auto* area = new QScrollArea(parent);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The fields take the keyboard; the area itself needs no stop.
    area->setFocusPolicy(Qt::NoFocus);
    area->viewport()->setAutoFillBackground(false);
    form->setAutoFillBackground(false);
    area->setWidget(form);
    return area;
}

// The field's hint in the current language.
void setHint(kit::BaseTextFormField* field, const QString& text) {
    if (field->lineEdit())
        field->lineEdit()->setPlaceholderText(text);
    else if (field->textEdit())
        field->textEdit()->setPlaceholderText(text);
}

QCoro::Task<void> signWith(std::shared_ptr<SignViewModel> viewModel, QString message,
                           std::optional<QString> address) {
    co_await viewModel->sign(std::move(message), std::move(address));
}

QCoro::Task<void> verifyWith(std::shared_ptr<SignViewModel> viewModel, QString message, QString signature,
                             QString address) {
    co_await viewModel->verify(std::move(message), std::move(signature), std::move(address));
}

} // namespace

// ---- the forms ----

SignForm::SignForm(WalletType type, bool includeAddress, std::optional<int> chainId, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("sign_form"));
    using O = kit::AddressTextFieldOption;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kSide, 0, kSide, 0);
    column->setSpacing(kGap);
    m_message = textField(QStringLiteral("sign_message"), S::current().message(), {O::paste}, nullptr, this);
    column->addWidget(m_message);
    if (includeAddress) {
        m_address = textField(QStringLiteral("sign_address"), S::current().address(),
                              {O::paste, O::walletAddresses}, currencyOf(type, chainId), this);
        column->addWidget(m_address);
    }
    kit::BaseTextFormFieldOptions signature;
    signature.key = QStringLiteral("sign_signature");
    signature.hintText = S::current().signature();
    signature.readOnly = true;
    signature.maxLines = 3;
    m_signature = new kit::BaseTextFormField(signature, this);
    m_signature->editor()->installEventFilter(this);
    m_signature->editor()->setAccessibleName(S::current().signature());
    column->addWidget(m_signature);
    column->addStretch(1);
}

void SignForm::retranslate() {
    setHint(m_message->field(), S::current().message());
    if (m_address)
        setHint(m_address->field(), S::current().address());
    setHint(m_signature, S::current().signature());
    m_signature->editor()->setAccessibleName(S::current().signature());
}

bool SignForm::eventFilter(QObject* watched, QEvent* event) {
    const bool tapped = event->type() == QEvent::MouseButtonRelease;
    const bool keyed =
        event->type() == QEvent::KeyPress && (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Return ||
                                              static_cast<QKeyEvent*>(event)->key() == Qt::Key_Enter);
    if (watched == m_signature->editor() && (tapped || keyed)) {
        const QString text = m_signature->text();
        // An empty field has nothing to copy.
        if (!text.isEmpty())
            details::copyWithBar(this, text, details::transactionDetailsCopied(text));
    }
    return QWidget::eventFilter(watched, event);
}

VerifyForm::VerifyForm(WalletType type, std::optional<int> chainId, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("verify_form"));
    using O = kit::AddressTextFieldOption;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kSide, 0, kSide, 0);
    column->setSpacing(kGap);
    m_message =
        textField(QStringLiteral("verify_message"), S::current().message(), {O::paste}, nullptr, this);
    m_address = textField(QStringLiteral("verify_address"), S::current().address(),
                          {O::paste, O::walletAddresses}, currencyOf(type, chainId), this);
    m_signature =
        textField(QStringLiteral("verify_signature"), S::current().signature(), {O::paste}, nullptr, this);
    column->addWidget(m_message);
    column->addWidget(m_address);
    column->addWidget(m_signature);
    column->addStretch(1);
}

void VerifyForm::retranslate() {
    setHint(m_message->field(), S::current().message());
    setHint(m_address->field(), S::current().address());
    setHint(m_signature->field(), S::current().signature());
}

// ---- the page ----

SignPage::SignPage(std::shared_ptr<SignViewModel> viewModel, WalletType type, std::optional<int> chainId,
                   QWidget* parent)
    : kit::BasePage(parent), m_viewModel(std::move(viewModel)), m_type(type), m_chainId(chainId) {
    setObjectName(QStringLiteral("sign_page"));
}

SignPage::~SignPage() {
    m_stateReaction = {};
    m_buttonAutorun = {};
}

QString SignPage::title() const {
    return S::current().sign_verify_title();
}

QWidget* SignPage::body() {
    auto* box = new QWidget(this);
    box->setObjectName(QStringLiteral("sign_page_body"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 12, 0, 0);
    column->setSpacing(0);

    m_pages = new QStackedWidget(box);
    m_pages->setObjectName(QStringLiteral("sign_page_view"));
    m_signForm = new SignForm(m_type, m_viewModel->signIncludesAddress(), m_chainId);
    m_verifyForm = new VerifyForm(m_type, m_chainId);
    m_pages->addWidget(scrollable(m_signForm, m_pages));
    m_pages->addWidget(scrollable(m_verifyForm, m_pages));
    m_pages->installEventFilter(this);
    for (QWidget* area : {m_pages->widget(0), m_pages->widget(1)})
        static_cast<QScrollArea*>(area)->viewport()->installEventFilter(this);
    column->addWidget(m_pages, 1);

    auto* dots = new QWidget(box);
    dots->setObjectName(QStringLiteral("sign_page_indicator"));
    auto* dotRow = new QHBoxLayout(dots);
    dotRow->setContentsMargins(0, 10, 0, 0);
    dotRow->setSpacing(0);
    dotRow->addStretch(1);
    const QStringList names = {S::current().sign_message(), S::current().verify_message()};
    for (int i = 0; i < m_pages->count(); ++i) {
        auto* dot = new PageDot(names.value(i), dots);
        dot->setObjectName(QStringLiteral("sign_page_dot_%1").arg(i));
        connect(dot, &QPushButton::clicked, this, [this, i] { setCurrentPage(i); });
        dotRow->addWidget(dot);
        m_dots << dot;
    }
    dotRow->addStretch(1);
    dots->setVisible(m_pages->count() >= 2);
    column->addWidget(dots);

    auto* buttonBox = new QWidget(box);
    auto* buttonRow = new QHBoxLayout(buttonBox);
    buttonRow->setContentsMargins(kSide, 20, kSide, 24);
    m_button = new kit::LoadingPrimaryButton(S::current().sign_message(), kit::ColorRole::primary,
                                             kit::ColorRole::onPrimary, buttonBox);
    m_button->setObjectName(QStringLiteral("sign_page_action_button"));
    m_button->setAction([this] { confirm(); });
    buttonRow->addWidget(m_button);
    column->addWidget(buttonBox);

    connect(m_pages, &QStackedWidget::currentChanged, this, [this](int index) {
        for (int i = 0; i < m_dots.size(); ++i)
            static_cast<QPushButton*>(m_dots[i])->setChecked(i == index);
        reactive::runInAction([&] { m_viewModel->isSigning.set(index == 0); });
    });
    static_cast<QPushButton*>(m_dots.front())->setChecked(true);
    setEffects();
    return box;
}

void SignPage::setEffects() {
    if (m_effectsInstalled)
        return;
    m_effectsInstalled = true;
    m_buttonAutorun = reactive::autorun([this] {
        const bool signing = m_viewModel->isSigning.get();
        const ExecutionState state = m_viewModel->state.get();
        m_button->setLabel(signing ? S::current().sign_message() : S::current().verify_message());
        m_button->setLoading(state.isExecuting());
    });
    m_stateReaction = reactive::reaction([this] { return m_viewModel->state.get(); },
                                         [this](const ExecutionState& state) { onState(state); },
                                         {.name = "SignPage.state"});
}

void SignPage::retranslate() {
    kit::BasePage::retranslate();
    if (!m_signForm)
        return;
    m_signForm->retranslate();
    m_verifyForm->retranslate();
    const QStringList names = {S::current().sign_message(), S::current().verify_message()};
    for (int i = 0; i < m_dots.size(); ++i)
        m_dots[i]->setAccessibleName(names.value(i));
}

int SignPage::currentPage() const {
    return m_pages ? m_pages->currentIndex() : 0;
}

void SignPage::setCurrentPage(int index) {
    if (m_pages && index >= 0 && index < m_pages->count())
        m_pages->setCurrentIndex(index);
}

bool SignPage::eventFilter(QObject* watched, QEvent* event) {
    // A sideways drag over the forms turns the page.
    if (event->type() == QEvent::MouseButtonPress) {
        m_pressX = static_cast<QMouseEvent*>(event)->globalPosition().toPoint().x();
    } else if (event->type() == QEvent::MouseButtonRelease && m_pressX >= 0) {
        const int dx = static_cast<QMouseEvent*>(event)->globalPosition().toPoint().x() - m_pressX;
        m_pressX = -1;
        if (dx <= -kSwipeDistance)
            setCurrentPage(currentPage() + 1);
        else if (dx >= kSwipeDistance)
            setCurrentPage(currentPage() - 1);
    }
    return kit::BasePage::eventFilter(watched, event);
}

void SignPage::confirm() {
    if (QWidget* focused = QApplication::focusWidget())
        focused->clearFocus();
    if (reactive::untracked([&] { return m_viewModel->isSigning.get(); })) {
        const QString message = m_signForm->message()->text();
        std::optional<QString> address;
        if (m_viewModel->signIncludesAddress() && m_signForm->address())
            address = m_signForm->address()->text();
        ExceptionHandler::runGuarded(signWith(m_viewModel, message, address));
        return;
    }
    ExceptionHandler::runGuarded(verifyWith(m_viewModel, m_verifyForm->message()->text(),
                                            m_verifyForm->signature()->text(),
                                            m_verifyForm->address()->text()));
}

void SignPage::onState(const ExecutionState& state) {
    const QPointer<SignPage> self(this);
    if (state.kind == ExecutionState::Kind::failure) {
        QTimer::singleShot(0, this, [self, text = state.text] {
            if (!self)
                return;
            // The view model's English "not valid" follows the language; any other failure's own text
            // stays as it came.
            const bool invalid = text == S::base().signature_invalid_error();
            self->showAlert(
                [invalid, text] {
                    const S& s = S::current();
                    return kit::AlertTexts{s.error(), invalid ? s.signature_invalid_error() : text};
                },
                QStringLiteral("sign_page_error"));
        });
        return;
    }
    if (state.kind != ExecutionState::Kind::executedSuccessfully)
        return;
    if (reactive::untracked([&] { return m_viewModel->isSigning.get(); })) {
        m_signForm->signature()->setText(state.text);
        return;
    }
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->showAlert(
                [] { return kit::AlertTexts{S::current().successful(), S::current().message_verified()}; },
                QStringLiteral("sign_page_verified"));
    });
}

void SignPage::showAlert(const kit::AlertTextsProvider& texts, const QString& key) {
    kit::showPopUp(
        [texts, key](QWidget* window) -> QDialog* {
            const QString button = key + QStringLiteral("_button");
            auto* alert = new kit::AlertWithOneAction(
                window,
                [texts] {
                    kit::AlertTexts shown = texts();
                    shown.rightButton = S::current().ok();
                    return shown;
                },
                {}, true, button);
            alert->setObjectName(key);
            kit::closeOnPress(alert, button);
            return alert;
        },
        this);
}

} // namespace qv
