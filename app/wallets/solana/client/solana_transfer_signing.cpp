// Transfers of SOL and SPL tokens: the checks before signing, the instructions and the signature.
#include "core_services/print_v.h"
#include "qvcommon/encoding.h"
#include "wallets/solana/chain/solana_keys.h"
#include "wallets/solana/chain/solana_programs.h"
#include "wallets/solana/client/solana_wallet_client.h"
#include "wallets/solana/solana_exceptions.h"

#include <QJsonObject>

namespace qv {

namespace sc = solanachain;

namespace {

QString addressText(const sc::Bytes& key) {
    return QString::fromStdString(sc::encodeAddress(key));
}

const QString& tokenProgramText() {
    static const QString text =
        QString::fromLatin1(sc::kTokenProgram.data(), qsizetype(sc::kTokenProgram.size()));
    return text;
}

// The amount in base units of `decimals` places as the chain's 64-bit number. Never reduced modulo 2^64:
// an amount the chain cannot hold, or one with more places than the token, is refused before signing.
std::uint64_t chainUnits(const Money& amount, int decimals) {
    BigInt units = amount.amount();
    const int places = amount.decimals();
    if (places < decimals) {
        units *= pow10(decimals - places);
    } else if (places > decimals) {
        const BigInt scale = pow10(places - decimals);
        if (units % scale != 0)
            throw SolanaTransactionCreationException(*amount.currency());
        units /= scale;
    }
    if (units < 0 || units > BigInt(std::numeric_limits<std::uint64_t>::max()))
        throw SolanaTransactionCreationException(*amount.currency());
    return static_cast<std::uint64_t>(units);
}

} // namespace

std::pair<QString, PendingSolanaTransaction::SendOperation>
SolanaWalletClient::_signTransactionInternal(const sc::Message& message, const sc::Bytes& secret) const {
    const QString text = QString::fromStdString(
        qvcommon::base58Encode(sc::serializeTransaction(sc::signMessageWith(message, secret))));
    // The broadcast goes to the node the transaction was built on, even after a reconnection.
    auto provider = requireProvider();
    PendingSolanaTransaction::SendOperation send = [provider, text]() { return broadcast(provider, text); };
    return {text, std::move(send)};
}

QCoro::Task<std::shared_ptr<PendingSolanaTransaction>>
SolanaWalletClient::signSolanaTransaction(QString destination, Money amount, bool sendAll, sc::Bytes secret,
                                          Money solBalance, std::optional<QString> mint,
                                          bool closeSenderAccountWhenEmptied) {
    if (!mint) {
        auto pending = co_await _signNativeTokenTransaction(destination, amount, sendAll, secret, solBalance);
        co_return pending;
    }
    const int decimals = amount.currency()->decimals();
    auto pending = co_await _signSPLTokenTransaction(closeSenderAccountWhenEmptied, destination, amount,
                                                     secret, solBalance, decimals, *mint);
    co_return pending;
}

QCoro::Task<std::shared_ptr<PendingSolanaTransaction>>
SolanaWalletClient::_signNativeTokenTransaction(QString destination, Money amount, bool sendAll,
                                                sc::Bytes secret, Money solBalance) {
    const sc::Bytes wallet = sc::publicKeyOf(secret);
    const sc::Bytes to = solanaKey(destination);
    const int solDecimals = solCurrency()->decimals();
    const std::uint64_t asked = chainUnits(amount, solDecimals);

    const QString feeBlockhash = co_await _getLatestBlockhash();
    const sc::Instruction feeTransfer = sc::systemTransfer(wallet, to, asked);
    const sc::Message feeMessage = sc::compileMessage(wallet, std::span(&feeTransfer, 1),
                                                      solanaKey(feeBlockhash), sc::MessageVersion::legacy);
    const QString blockhash = co_await _getLatestBlockhash();
    const Money fee = co_await _getFeeFromCompiledMessage(feeMessage);
    const Money amountInSol = lamports(asked);

    std::uint64_t toSend = asked;
    if (sendAll) {
        const Money rest = amountInSol - fee;
        if (rest.sign() <= 0)
            throw SolanaTransactionWrongBalanceException(solCurrency());
        toSend = chainUnits(rest, solDecimals);
    } else {
        const bool leavesRent = co_await hasSufficientFundsLeftForRent(solBalance, amountInSol + fee);
        if (!leavesRent)
            throw SolanaSignNativeTokenTransactionRentException();
    }

    const sc::Instruction transfer = sc::systemTransfer(wallet, to, toSend);
    const sc::Message message =
        sc::compileMessage(wallet, std::span(&transfer, 1), solanaKey(blockhash), sc::MessageVersion::v0);
    auto [text, send] = _signTransactionInternal(message, secret);
    co_return std::make_shared<PendingSolanaTransaction>(amount, fee, text, std::move(send));
}

QCoro::Task<std::optional<SolanaWalletClient::AccountInfo>> SolanaWalletClient::accountInfo(QString address) {
    const auto provider = requireProvider();
    const QJsonArray params{address,
                            QJsonObject{{QString::fromLatin1("commitment"), QString::fromLatin1("confirmed")},
                                        {QString::fromLatin1("encoding"), QString::fromLatin1("base64")}}};
    const QJsonValue value = co_await provider->call(QString::fromLatin1("getAccountInfo"), params);
    if (value.isNull())
        co_return std::nullopt;
    const QJsonObject object = value.toObject();
    AccountInfo info;
    info.owner = object.value(QString::fromLatin1("owner")).toString();
    if (!sc::parseAddress(info.owner.toStdString()))
        throw std::invalid_argument("The node's account has no owner address");
    const QJsonArray data = object.value(QString::fromLatin1("data")).toArray();
    info.size = QByteArray::fromBase64(data.at(0).toString().toLatin1()).size();
    co_return info;
}

QCoro::Task<std::shared_ptr<PendingSolanaTransaction>>
SolanaWalletClient::_signSPLTokenTransaction(bool closeSenderAccountWhenEmptied, QString destination,
                                             Money amount, sc::Bytes secret, Money solBalance, int decimals,
                                             QString mint) {
    const sc::Bytes wallet = sc::publicKeyOf(secret);
    const sc::Bytes mintKey = solanaKey(mint);
    const std::uint64_t units = chainUnits(amount, decimals);
    const QString program = co_await _getTokenProgramId(mint);

    // The sender's account: under the mint's program, else under SPL Token.
    QString senderProgram;
    QString senderAccount;
    qsizetype senderSize = 0;
    QStringList programs{program};
    if (program != tokenProgramText())
        programs << tokenProgramText();
    for (const QString& candidate : programs) {
        const QString account =
            addressText(sc::associatedTokenAddress(wallet, mintKey, solanaKey(candidate)));
        std::optional<AccountInfo> info;
        try {
            info = co_await accountInfo(account);
        } catch (const std::exception&) {
        }
        if (info) {
            senderProgram = info->owner;
            senderAccount = account;
            senderSize = info->size;
            break;
        }
    }
    if (senderAccount.isEmpty())
        throw SolanaNoAssociatedTokenAccountException();

    // The recipient's account under the sender's program.
    sc::Bytes destinationKey;
    sc::Bytes recipientAccount;
    bool recipientExists = false;
    try {
        destinationKey = solanaKey(destination);
        recipientAccount = sc::associatedTokenAddress(destinationKey, mintKey, solanaKey(senderProgram));
    } catch (const std::exception& e) {
        throw SolanaCreateAssociatedTokenAccountException(QString::fromUtf8(e.what()));
    }
    std::optional<AccountInfo> recipient;
    try {
        recipient = co_await accountInfo(addressText(recipientAccount));
    } catch (const std::exception&) {
    }
    if (recipient) {
        if (recipient->owner != senderProgram)
            throw SolanaCreateAssociatedTokenAccountException(
                QStringLiteral("Recipient token account is owned by ") + recipient->owner);
        recipientExists = true;
    }

    const sc::Bytes programKey = solanaKey(senderProgram);
    const sc::Bytes senderKey = solanaKey(senderAccount);
    std::vector<sc::Instruction> instructions;
    if (!recipientExists)
        instructions.push_back(sc::createAssociatedTokenAccountIdempotent(
            wallet, recipientAccount, destinationKey, mintKey, programKey));
    instructions.push_back(sc::transferChecked(programKey, senderKey, mintKey, recipientAccount, wallet,
                                               units, static_cast<std::uint8_t>(decimals)));
    if (closeSenderAccountWhenEmptied && senderSize == qsizetype(sc::kTokenAccountSize)) {
        try {
            const auto provider = requireProvider();
            const QJsonArray params{senderAccount, QJsonObject{{QString::fromLatin1("commitment"),
                                                                QString::fromLatin1("confirmed")}}};
            const QJsonValue value =
                co_await provider->call(QString::fromLatin1("getTokenAccountBalance"), params);
            if (value.toObject().value(QString::fromLatin1("amount")).toString() == QString::number(units))
                instructions.push_back(sc::closeAccount(programKey, senderKey, wallet, wallet));
        } catch (const std::exception& e) {
            printV(QStringLiteral("Skipping rent reclaim, could not check sender balance: ") +
                   QString::fromUtf8(e.what()));
        }
    }

    const QString blockhash = co_await _getLatestBlockhash();
    const sc::Message message =
        sc::compileMessage(wallet, instructions, solanaKey(blockhash), sc::MessageVersion::legacy);
    const Money fee = co_await _getFeeFromCompiledMessage(message);
    Money rent = lamports(0);
    if (!recipientExists)
        rent = co_await _getRentExemptionAmount(int(senderSize));
    const bool leavesRent = co_await hasSufficientFundsLeftForRent(solBalance, rent + fee);
    if (!leavesRent)
        throw SolanaSignSPLTokenTransactionRentException();

    auto [text, send] = _signTransactionInternal(message, secret);
    std::optional<Money> recipientRent;
    if (!recipientExists)
        recipientRent = rent;
    co_return std::make_shared<PendingSolanaTransaction>(amount, fee, text, std::move(send), recipientRent);
}

} // namespace qv
