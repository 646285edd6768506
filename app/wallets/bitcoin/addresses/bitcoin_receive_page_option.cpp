#include "wallets/bitcoin/addresses/bitcoin_receive_page_option.h"

#include <utility>

namespace qv {
namespace {

QString icon(const char* name) {
    return QStringLiteral("assets/new-ui/address-type-picker-icons/") + QString::fromLatin1(name) +
           QStringLiteral(".svg");
}

const std::pair<const ReceivePageOption*, BitcoinAddressType> kTypes[] = {
    {&BitcoinReceivePageOption::standard, BitcoinAddressType::p2wpkh},
    {&BitcoinReceivePageOption::taproot, BitcoinAddressType::p2tr},
    {&BitcoinReceivePageOption::segwit, BitcoinAddressType::p2wsh},
    {&BitcoinReceivePageOption::segwitCompatible, BitcoinAddressType::p2shP2wpkh},
    {&BitcoinReceivePageOption::legacy, BitcoinAddressType::p2pkh},
    {&BitcoinReceivePageOption::silentPayments, BitcoinAddressType::p2sp},
    {&BitcoinReceivePageOption::lightning, BitcoinAddressType::lightning},
    {&BitcoinReceivePageOption::mweb, BitcoinAddressType::mweb},
};

} // namespace

const ReceivePageOption BitcoinReceivePageOption::standard{QStringLiteral("Standard"), icon("btc_standard"),
                                                           QStringLiteral("Default (P2WPKH)"), true, true};
const ReceivePageOption BitcoinReceivePageOption::taproot{QStringLiteral("Taproot"), icon("taproot"),
                                                          QStringLiteral("P2TR")};
const ReceivePageOption BitcoinReceivePageOption::segwit{QStringLiteral("Segwit"), icon("segwit"),
                                                         QStringLiteral("P2WSH")};
const ReceivePageOption BitcoinReceivePageOption::segwitCompatible{QStringLiteral("Segwit-Compatible"),
                                                                   icon("segwit"), QStringLiteral("P2SH")};
const ReceivePageOption BitcoinReceivePageOption::legacy{QStringLiteral("Legacy"), icon("legacy"),
                                                         QStringLiteral("P2PKH")};
const ReceivePageOption BitcoinReceivePageOption::silentPayments{
    QStringLiteral("Silent Payments"), icon("silent"), QStringLiteral("Privacy-preserving static address"),
    true};
const ReceivePageOption BitcoinReceivePageOption::lightning{
    QStringLiteral("Lightning"), icon("btc_lightning"), QStringLiteral("Instant, low fee payments"), true};
const ReceivePageOption BitcoinReceivePageOption::mweb{QStringLiteral("Private"), icon("mweb"),
                                                       QStringLiteral("MWEB"), true, true};

QList<ReceivePageOption> BitcoinReceivePageOption::all() {
    QList<ReceivePageOption> out;
    for (const auto& [option, type] : kTypes)
        out << *option;
    return out;
}

ReceivePageOption BitcoinReceivePageOption::fromType(BitcoinAddressType type) {
    for (const auto& [option, t] : kTypes)
        if (t == type)
            return *option;
    return standard;
}

BitcoinAddressType BitcoinReceivePageOption::toType(const ReceivePageOption& option) {
    for (const auto& [o, type] : kTypes)
        if (*o == option)
            return type;
    return BitcoinAddressType::p2wpkh;
}

} // namespace qv
