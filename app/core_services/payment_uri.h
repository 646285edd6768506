#pragma once
// Payment requests as text: one record per kind of coin, and EIP-681 for Ethereum and the other EVM
// chains, read and written with exact integer arithmetic for base units.

#include <QString>
#include <QUrl>

#include <cstdint>
#include <optional>

namespace qv {

class PaymentURI {
public:
    PaymentURI(QString address, QString amount)
        : m_address(std::move(address)), m_amount(std::move(amount)) {}
    virtual ~PaymentURI() = default;

    const QString& address() const { return m_address; }
    // The human amount; may be empty.
    const QString& amount() const { return m_amount; }
    virtual QString toString() const = 0;

protected:
    // A decimal comma is written as a point.
    QString amountText() const;

private:
    QString m_address;
    QString m_amount;
};

// "<scheme>:<address>", then "?<parameter>=<amount>" when there is an amount; nothing is encoded.
class SimplePaymentURI : public PaymentURI {
public:
    QString toString() const override;

protected:
    SimplePaymentURI(const char* scheme, const char* amountParameter, QString address, QString amount)
        : PaymentURI(std::move(address), std::move(amount)), m_scheme(scheme), m_parameter(amountParameter) {}

private:
    const char* m_scheme;
    const char* m_parameter;
};

class MoneroURI final : public SimplePaymentURI {
public:
    MoneroURI(QString address, QString amount)
        : SimplePaymentURI("monero", "tx_amount", std::move(address), std::move(amount)) {}
};

class LitecoinURI final : public SimplePaymentURI {
public:
    LitecoinURI(QString address, QString amount)
        : SimplePaymentURI("litecoin", "amount", std::move(address), std::move(amount)) {}
};

class NanoURI final : public SimplePaymentURI {
public:
    NanoURI(QString address, QString amount)
        : SimplePaymentURI("nano", "amount", std::move(address), std::move(amount)) {}
};

class ZanoURI final : public SimplePaymentURI {
public:
    ZanoURI(QString address, QString amount)
        : SimplePaymentURI("zano", "amount", std::move(address), std::move(amount)) {}
};

class DecredURI final : public SimplePaymentURI {
public:
    DecredURI(QString address, QString amount)
        : SimplePaymentURI("decred", "amount", std::move(address), std::move(amount)) {}
};

class DogeURI final : public SimplePaymentURI {
public:
    DogeURI(QString address, QString amount)
        : SimplePaymentURI("doge", "amount", std::move(address), std::move(amount)) {}
};

class ZcashURI final : public SimplePaymentURI {
public:
    ZcashURI(QString address, QString amount)
        : SimplePaymentURI("zcash", "amount", std::move(address), std::move(amount)) {}
};

// A deposit address of a currency that has no payment-request scheme here: the bare address, since no
// amount can travel in it; the amount is kept for the page that shows it.
class ExternalAddressURI final : public PaymentURI {
public:
    ExternalAddressURI(QString address, QString amount) : PaymentURI(std::move(address), std::move(amount)) {}
    QString toString() const override { return address(); }
};

// A Bitcoin Cash payment request: the address alone without an amount, else the address, "?amount="
// and the amount with every "," written as ".".
class BitcoinCashURI final : public PaymentURI {
public:
    BitcoinCashURI(QString address, QString amount) : PaymentURI(std::move(address), std::move(amount)) {}
    QString toString() const override;
};

// "bitcoin:<address>?amount=…&pjos=0&pj=…", parameters percent-encoded; silent-payment addresses
// never carry payjoin.
class BitcoinURI final : public PaymentURI {
public:
    BitcoinURI(QString address, QString amount, QString pjUri = {})
        : PaymentURI(std::move(address), std::move(amount)), m_pjUri(std::move(pjUri)) {}
    const QString& pjUri() const { return m_pjUri; }
    QString toString() const override;

private:
    QString m_pjUri;
};

// A Lightning payment request: the amount, the Lightning address, its LNURL and, for a fixed amount,
// a BOLT11 invoice. Its text is the invoice when there is one, else "lightning:" and the LNURL.
class LightningPaymentRequest final : public PaymentURI {
public:
    LightningPaymentRequest(QString address, QString amount, QString lightning,
                            std::optional<QString> invoice = std::nullopt)
        : PaymentURI(std::move(address), std::move(amount)), m_lightning(std::move(lightning)),
          m_invoice(std::move(invoice)) {}
    const QString& lightning() const { return m_lightning; }
    const std::optional<QString>& invoice() const { return m_invoice; }
    QString toString() const override {
        return m_invoice ? *m_invoice : QStringLiteral("lightning:") + m_lightning;
    }

private:
    QString m_lightning;
    std::optional<QString> m_invoice;
};

class SolanaURI final : public PaymentURI {
public:
    SolanaURI(QString address, QString amount, std::optional<QString> splToken = std::nullopt)
        : PaymentURI(std::move(address), std::move(amount)), m_splToken(std::move(splToken)) {}
    const std::optional<QString>& splToken() const { return m_splToken; }
    QString toString() const override;

private:
    std::optional<QString> m_splToken;
};

class TronURI final : public PaymentURI {
public:
    TronURI(QString address, QString amount, std::optional<QString> token = std::nullopt)
        : PaymentURI(std::move(address), std::move(amount)), m_token(std::move(token)) {}
    const std::optional<QString>& token() const { return m_token; }
    QString toString() const override;

private:
    std::optional<QString> m_token;
};

// EIP-681: a native payment ("ethereum:<recipient>@<chain>?value=…") or a token transfer
// ("ethereum:<contract>@<chain>/transfer?address=…&uint256=…&amount=…").
class ERC681URI final : public PaymentURI {
public:
    ERC681URI(QString address, QString amount, std::int64_t chainId = 1,
              std::optional<QString> contractAddress = std::nullopt, int decimals = 18,
              std::optional<QString> uint256 = std::nullopt)
        : PaymentURI(std::move(address), std::move(amount)), m_chainId(chainId),
          m_contractAddress(std::move(contractAddress)), m_decimals(decimals), m_uint256(std::move(uint256)) {
    }

    std::int64_t chainId() const { return m_chainId; }
    const std::optional<QString>& contractAddress() const { return m_contractAddress; }
    int decimals() const { return m_decimals; }
    // The token amount in base units, a decimal integer.
    const std::optional<QString>& uint256() const { return m_uint256; }

    // Reads any parsed URI (the scheme is not checked); never throws.
    static ERC681URI fromUri(const QUrl& uri);
    QString toString() const override;

    struct Target {
        QString address;
        bool isTokenTransfer = false;
    };
    static Target getTargetAddress(const QString& path);
    static std::int64_t getChainID(const QString& path);
    // A number text (integer, decimal with 18 places, or with an exponent) as an integer of base
    // units; the text itself (with "," read as ".") when it is none of these.
    static QString normalizeToIntegerWei(const QString& text);
    // The decimal text shifted left by `decimals` places and cut to an integer; none for a text that
    // is not a decimal number, or a result longer than any 256-bit integer.
    static std::optional<QString> expandDecimal(const QString& text, std::int64_t decimals);
    // The amount, exactly, as a decimal number of ether followed by "e18"; a text that is no number
    // comes back as it is.
    static QString formatAmountForNative(const QString& amount);

private:
    std::int64_t m_chainId;
    std::optional<QString> m_contractAddress;
    int m_decimals;
    std::optional<QString> m_uint256;
};

} // namespace qv
