#include "ui/new/swap/swap_rules.h"

#include "core/amount_text.h"
#include "forms/address_validator.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace qv::newui {

bool isSyncedStatus(const SyncStatusPtr& status) {
    // The tip status derives from the synced one.
    return isSyncStatus<SyncedSyncStatus>(status);
}

QString limitNumberText(double value) {
    const double magnitude = std::fabs(value);
    if (value != 0 && (magnitude < 1e-6 || magnitude >= 1e21)) {
        // Exponent form, as short as reads back: "1e-7", "2.5e+21".
        QString text = QString::number(value, 'e', QLocale::FloatingPointShortest);
        static const QRegularExpression zeros(QStringLiteral("e([+-])0*(\\d)"));
        text.replace(zeros, QStringLiteral("e\\1\\2"));
        return text.replace(QStringLiteral("e+"), QStringLiteral("e+"));
    }
    QString text = QString::number(value, 'f', QLocale::FloatingPointShortest);
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    if (point < 0)
        return text + QStringLiteral(".0");
    if (text.size() - point - 1 > 8)
        text.truncate(point + 9);
    return text;
}

std::optional<QString> limitPopupText(std::optional<double> amount, const ExchangeLimits& limits,
                                      const QString& currencyTitle) {
    if (!amount)
        return std::nullopt;
    const double max = limits.max.value_or(INFINITY);
    const double min = limits.min.value_or(0);
    const bool over = max != 0 && *amount > max;
    const bool under = min != 0 && *amount < min;
    if (over)
        return QStringLiteral("Please enter an amount less than %1 %2")
            .arg(limitNumberText(max), currencyTitle);
    if (under)
        return QStringLiteral("Please enter an amount greater than %1 %2")
            .arg(limitNumberText(min), currencyTitle);
    return std::nullopt;
}

bool swapButtonDisabled(const SwapButtonInputs& inputs) {
    return !inputs.hasSelectedProviders || inputs.receiveAddress.isEmpty() ||
           !isSyncedStatus(inputs.status) || inputs.depositAmount.isEmpty();
}

bool shouldWaitTillSynced(const CryptoCurrency::Ptr& depositCurrency, const SyncStatusPtr& status) {
    if (!depositCurrency || isSyncedStatus(status))
        return false;
    for (int raw : {currency_raw::xmr, currency_raw::btc, currency_raw::ltc}) {
        if (depositCurrency->isSameCurrency(*CryptoCurrency::deserialize(raw)))
            return true;
    }
    return false;
}

namespace {
std::optional<double> number(const QString& text) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || text.trimmed().isEmpty())
        return std::nullopt;
    return value;
}
} // namespace

std::optional<QString> fiatFieldText(const QString& viewModelFiat, const QString& fieldText) {
    if (number(viewModelFiat) == number(fieldText))
        return std::nullopt;
    // Nothing typed, or a value nobody knows: the field stays empty for the user's own.
    if (viewModelFiat == QStringLiteral("0.00") || isUnknownValueText(viewModelFiat))
        return QString();
    QString text = viewModelFiat;
    // Zeros at the end of a fraction, then a point left at the end.
    static const QRegularExpression fraction(QStringLiteral("\\.\\d*$"));
    if (fraction.match(text).hasMatch()) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
    }
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

QString cutToEightDecimals(const QString& amount) {
    QStringList parts = amount.split(QLatin1Char('.'));
    if (parts.size() < 2)
        return amount;
    QString fraction = parts.mid(1).join(QString());
    return parts.first() + QLatin1Char('.') + fraction.left(8);
}

QString withoutBitcoinCashPrefix(const QString& address) {
    static const QString prefix = QStringLiteral("bitcoincash:");
    return address.startsWith(prefix) ? address.mid(prefix.size()) : address;
}

std::optional<QString> resolveChainBadgePath(const CryptoCurrency::Ptr& currency) {
    if (!currency)
        return std::nullopt;
    if (currency->chainIconPath())
        return currency->chainIconPath();
    try {
        const QString tag = currency->tag().value_or(QString());
        if (!tag.isEmpty()) {
            // A tag that names no currency throws and ends the search.
            const auto network = CryptoCurrency::fromString(tag);
            if (network && network->chainIconPath())
                return network->chainIconPath();
        }
        if (const auto type = cryptoCurrencyOrTokenToWalletType(*currency))
            return walletTypeToCryptoCurrency(*type)->chainIconPath();
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<QString> currencyChainIconPath(const CryptoCurrency::Ptr& currency) {
    if (!currency)
        return std::nullopt;
    if (currency->chainIconPath())
        return currency->chainIconPath();
    const QString tag = currency->tag().value_or(QString());
    if (tag.isEmpty())
        return std::nullopt;
    try {
        const auto network = CryptoCurrency::fromString(tag);
        return network ? network->chainIconPath() : std::nullopt;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::vector<CryptoCurrency::Ptr> pickerCurrencies(std::vector<CryptoCurrency::Ptr> currencies,
                                                  const PickerFilter& filter) {
    if (filter.isBitcoinWallet) {
        const auto lightningFirst = [](const CryptoCurrency::Ptr& c) {
            return c->title() == QStringLiteral("BTC") && c->tag() == QStringLiteral("LN");
        };
        std::stable_partition(currencies.begin(), currencies.end(), lightningFirst);
    }
    if (!filter.balanceTickers.isEmpty()) {
        std::erase_if(currencies, [&](const CryptoCurrency::Ptr& c) {
            return !filter.balanceTickers.contains(c->title().toUpper());
        });
    }
    if (filter.pickerWalletType) {
        std::erase_if(currencies, [&](const CryptoCurrency::Ptr& c) {
            return cryptoCurrencyOrTokenToWalletType(*c) != filter.pickerWalletType;
        });
    }
    return currencies;
}

std::chrono::milliseconds depositAmountDelay(const std::vector<ExchangeProviderPtr>& selectedProviders) {
    const bool slow = std::any_of(selectedProviders.begin(), selectedProviders.end(), [](const auto& p) {
        return p && p->kind() != ExchangeProviderKind::other;
    });
    return std::chrono::milliseconds(slow ? 1000 : 500);
}

std::optional<QString> addressError(const QString& address, const CryptoCurrency::Ptr& currency) {
    if (!currency)
        return std::nullopt;
    return AddressValidator(currency)(address.trimmed());
}

} // namespace qv::newui
