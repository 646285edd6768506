#include "ui/classic/details/transaction_details_page.h"

#include "core/wallet_base.h"
#include "l10n/texts.h"
#include "ui/classic/auth/page_navigation.h"
#include "ui/classic/details/detail_rows_list.h"
#include "ui/classic/kit/theme_provider.h"
#include "ui/classic/kit/ui_utils.h"
#include "ui/classic/new_wallet/select_button.h"

#include <QLabel>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace qv {

namespace {

QStringList trimmedLines(const QString& text) {
    QStringList lines;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const QString t = line.trimmed();
        if (!t.isEmpty())
            lines << t;
    }
    return lines;
}

} // namespace

QWidget* getFormattedAddress(QWidget* context, const QString& value, WalletType walletType) {
    const kit::TextStyle style = kit::ThemeX::current()
                                     .textStyle(kit::TextSlot::bodyMedium)
                                     .withSize(16)
                                     .withWeight(500)
                                     .withColor(kit::ThemeX::color(kit::ColorRole::onSurface));
    auto* column = new QWidget(context);
    column->setObjectName(QStringLiteral("formatted_address"));
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    const auto label = [&](const QString& text) {
        QLabel* l = kit::styledLabel(text, style, QStringLiteral("formatted_address_label"), column);
        l->setWordWrap(true);
        layout->addWidget(l);
    };
    const auto address = [&](const QString& text) {
        QLabel* l = kit::buildSegmentedAddress(text, walletType, column);
        l->setObjectName(QStringLiteral("formatted_address_segmented"));
        l->setFont(style.font());
        l->setWordWrap(true);
        layout->addWidget(l);
    };
    if (value.contains(QStringLiteral("\n\n"))) {
        for (const QString& rawBlock : value.split(QStringLiteral("\n\n"))) {
            const QStringList lines = trimmedLines(rawBlock.trimmed());
            if (lines.isEmpty())
                continue;
            // Inside a block the first of several lines is its label, however long.
            if (lines.size() == 1) {
                address(lines.front());
            } else {
                label(lines.front());
                for (qsizetype i = 1; i < lines.size(); ++i)
                    address(lines[i]);
            }
            layout->addSpacing(8);
        }
        return column;
    }
    const QStringList lines = trimmedLines(value);
    const bool firstIsLabel = lines.size() >= 2 && lines.front().size() < 20;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i == 0 && firstIsLabel)
            label(lines[i]);
        else
            address(lines[i]);
    }
    return column;
}

QString transactionDetailsCopyText(const TransactionDetailsListItem& row) {
    if (row.title.toLower() == QStringLiteral("Transaction ID").toLower()) {
        static const QRegularExpression direction(QStringLiteral("_(incoming|outgoing)$"));
        return QString(row.value).remove(direction);
    }
    return row.value;
}

TransactionDetailsPage::TransactionDetailsPage(std::shared_ptr<TransactionDetailsViewModel> viewModel,
                                               std::function<void()> refreshFeeRates, QWidget* parent)
    : kit::BasePage(parent), m_viewModel(std::move(viewModel)) {
    setObjectName(QStringLiteral("transaction_details_page"));
    // Fresh rates for the fee bump this page may lead to.
    if (refreshFeeRates)
        refreshFeeRates();
}

TransactionDetailsPage::~TransactionDetailsPage() {
    m_bumpAutorun = {};
}

QString TransactionDetailsPage::title() const {
    return S::current().transaction_details_title();
}

QWidget* TransactionDetailsPage::body() {
    auto* box = new QWidget(this);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const WalletType walletType = m_viewModel->wallet ? m_viewModel->wallet->type() : WalletType::none;
    m_list = new details::DetailRowsList(
        [walletType](const DetailRow& row) -> details::RenderedRow {
            if (const auto* explorer = dynamic_cast<const BlockExplorerListItem*>(row.get()))
                return details::explorerRow(*explorer);
            if (const auto* note = dynamic_cast<const TextFieldListItem*>(row.get()))
                return details::noteRow(*note);
            const bool plain = dynamic_cast<const StandartListItem*>(row.get()) != nullptr;
            const bool address = dynamic_cast<const AddressListItem*>(row.get()) != nullptr;
            const bool confirmations = dynamic_cast<const ConfirmationsListItem*>(row.get()) != nullptr;
            if (!plain && !address && !confirmations)
                return details::emptyBox();
            kit::ListRow shown = details::captionRow(*row);
            // Found by kind, so that addresses are laid out in every language.
            if (address) {
                const QString value = row->value;
                shown.textWidget = [value, walletType](QWidget* parent) {
                    return getFormattedAddress(parent, value, walletType);
                };
            }
            return {shown, [copied = transactionDetailsCopyText(*row), title = row->title](QWidget* context) {
                        details::copyWithBar(context, copied, details::transactionDetailsCopied(title));
                    }};
        },
        box);
    m_list->setRows(m_viewModel->items);
    column->addWidget(m_list, 1);

    auto* buttonBox = new QWidget(box);
    buttonBox->setObjectName(QStringLiteral("transaction_details_bump_box"));
    auto* buttonLayout = new QVBoxLayout(buttonBox);
    buttonLayout->setContentsMargins(24, 24, 24, 24);
    SelectButtonOptions options;
    options.key = QStringLiteral("transaction_details_bump_fee_button_key");
    options.showTrailingIcon = false;
    m_bump = new SelectButton([this] { bumpFee(); }, S::current().bump_fee(), options, buttonBox);
    buttonLayout->addWidget(m_bump);
    column->addWidget(buttonBox);
    // The replace-by-fee check ends after the page opened: the button follows it.
    m_bumpAutorun =
        reactive::autorun([this, buttonBox] { buttonBox->setVisible(m_viewModel->canReplaceByFee.get()); });
    return box;
}

void TransactionDetailsPage::retranslate() {
    kit::BasePage::retranslate();
    if (m_bump)
        m_bump->setShownText(S::current().bump_fee());
}

void TransactionDetailsPage::bumpFee() {
    pushFrom(this, QStringLiteral("/bump_fee_page"),
             std::make_pair(m_viewModel->transactionInfo, m_viewModel->rawTransaction.value_or(QString())));
}

} // namespace qv
