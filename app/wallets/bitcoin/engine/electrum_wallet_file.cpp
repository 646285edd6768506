// The wallet file of the Bitcoin-family engine, its keys files and the password change.

#include "wallets/bitcoin/engine/electrum_wallet.h"

#include "core/enum_text.h"
#include "core/wallet_directories.h"
#include "core/wallet_info.h"
#include "core/wallet_keys_file.h"
#include "core_services/print_v.h"
#include "wallets/bitcoin/addresses/json_text.h"

#include <QJsonArray>

namespace qv {

namespace {

template <class Records> QStringList recordTexts(const Records& records) {
    QStringList out;
    out.reserve(qsizetype(records.size()));
    for (const auto& r : records)
        out.append(r->toJSON());
    return out;
}

// The records as an array of their texts, each written as a JSON string at once.
OrderedJsonObject::Json quotedRecordTexts(const std::vector<AddressRecordPtr>& records) {
    OrderedJsonObject::Json out;
    out.utf8.reserve(records.size() * 384 + 2);
    out.utf8 += '[';
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (i > 0)
            out.utf8 += ',';
        records[i]->appendQuotedJSON(out.utf8);
    }
    out.utf8 += ']';
    return out;
}

QJsonObject indexObject(const std::map<QString, int>& indexes) {
    QJsonObject out;
    for (const auto& [type, index] : indexes)
        out.insert(type, index);
    return out;
}

QJsonValue balanceText(const WalletBase::BalanceMap& balances, const CryptoCurrency::Ptr& currency) {
    const auto entry = balances.get(currency);
    const auto* electrum = entry ? dynamic_cast<const ElectrumBalance*>(entry->get()) : nullptr;
    return electrum ? QJsonValue(electrum->toJSON()) : QJsonValue(QJsonValue::Null);
}

QJsonValue textOrNull(const std::optional<QString>& text) {
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

} // namespace

QString ElectrumWalletBase::toJSON() const {
    const ElectrumWalletAddresses& book = walletAddresses();
    const auto& info = derivationInfo();
    const auto pageType = walletInfo()->addressPageType;
    OrderedJsonObject json;
    json.add(QStringLiteral("mnemonic"), textOrNull(m_mnemonic))
        .add(QStringLiteral("xpub"), xpub())
        .add(QStringLiteral("passphrase"), m_passphrase.value_or(QString()))
        .add(QStringLiteral("account_index"), indexObject(book.receiveIndexByType))
        .add(QStringLiteral("change_address_index"), indexObject(book.changeIndexByType))
        .add(QStringLiteral("addresses"), quotedRecordTexts(book.allAddresses()))
        .add(QStringLiteral("address_page_type"),
             pageType && !pageType->isEmpty() ? *pageType : QStringLiteral("P2WPKH"))
        .add(QStringLiteral("balance"), balanceText(balance, m_currency))
        .add(QStringLiteral("lightningBalance"),
             balanceText(balance, CryptoCurrency::deserialize(currency_raw::btcln)))
        .add(QStringLiteral("derivationTypeIndex"), info && info->derivationType
                                                        ? QJsonValue(enumPosition(*info->derivationType))
                                                        : QJsonValue(QJsonValue::Null))
        .add(QStringLiteral("derivationPath"), textOrNull(info ? info->derivationPath : std::nullopt))
        .add(QStringLiteral("silent_addresses"), recordTexts(book.silentAddressRecords.values()))
        .add(QStringLiteral("silent_address_index"), QString::number(book.silentAddressIndex))
        .add(QStringLiteral("mweb_addresses"), recordTexts(book.mwebAddressRecords.values()))
        .add(QStringLiteral("alwaysScan"),
             alwaysScan.get() ? QJsonValue(*alwaysScan.get()) : QJsonValue(QJsonValue::Null))
        .add(QStringLiteral("useLightning"), useLightning())
        .add(QStringLiteral("cachedLightningAddress"), textOrNull(book.lightningAddress.get()));
    return json.toString();
}

QCoro::Task<void> ElectrumWalletBase::writeWalletFile() {
    const QString path = pathForWallet(walletInfo()->name, type());
    const auto alive = m_alive;
    const auto writer = m_walletFileWriter;
    // Built outside the co_await: GCC 12 destroys temporaries of a co_await expression twice. Both run
    // when this write's turn comes, which may be after the engine closed.
    CoalescingWriter::Content content = [this, alive] {
        if (!*alive)
            throw QovaException(QStringLiteral("The wallet was closed before its file was written"));
        return toJSON().toUtf8();
    };
    CoalescingWriter::Write write = [this, path, files = m_files](QByteArray text) -> QCoro::Task<void> {
        // Read when the write begins, right after the content: a write after a password change uses the
        // new one.
        const QString password = m_password;
        // Handed over whole: the file layer wipes the text of the wallet's secrets once it is written.
        co_await files->writeUtf8(path, password, std::move(text));
    };
    co_await writer->write(std::move(content), std::move(write));
}

QCoro::Task<void> ElectrumWalletBase::writeKeysFiles() {
    co_await WalletKeysFile::saveKeysFile(*this, m_password, m_files);
    co_await WalletKeysFile::saveKeysFile(*this, m_password, m_files, true);
}

QCoro::Task<void> ElectrumWalletBase::save() {
    const auto alive = m_alive;
    if (!WalletKeysFile::hasKeysFile(walletInfo()->name, type())) {
        try {
            co_await WalletKeysFile::saveKeysFile(*this, m_password, m_files);
        } catch (const std::exception& e) {
            // The wallet file below holds the same secrets.
            printV(QString::fromUtf8(e.what()));
        }
        if (!*alive)
            co_return;
        // Takes what it needs before its first suspension; logs its own failure.
        WalletKeysFile::saveKeysFile(*this, m_password, m_files, true);
    }
    co_await writeWalletFile();
    if (!*alive)
        co_return;
    co_await m_history->save();
}

QCoro::Task<void> ElectrumWalletBase::changePassword(QString password) {
    const QString previous = m_password;
    const auto alive = m_alive;
    m_password = password;
    std::exception_ptr failure;
    try {
        // The keys files first: an open that falls back to them must find them under the new password.
        co_await writeKeysFiles();
        if (!*alive)
            co_return;
        co_await writeWalletFile();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive)
        co_return;
    if (failure) {
        // The wallet file was not replaced; put the keys files back under the password still in force.
        m_password = previous;
        try {
            co_await writeKeysFiles();
        } catch (const std::exception& e) {
            printV(QStringLiteral("changePassword: restoring the .keys files failed: ") +
                   QString::fromUtf8(e.what()));
        }
        std::rethrow_exception(failure);
    }
    co_await m_history->changePassword(password);
}

} // namespace qv
