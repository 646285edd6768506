#pragma once
// The receive address kinds a Bitcoin (or Litecoin) wallet offers, with their labels and icons.

#include "core/wallet_addresses.h"
#include "wallets/bitcoin/addresses/bitcoin_address_type.h"

#include <QList>

namespace qv {

class BitcoinReceivePageOption {
public:
    static const ReceivePageOption standard;
    static const ReceivePageOption taproot;
    static const ReceivePageOption segwit;
    static const ReceivePageOption segwitCompatible;
    static const ReceivePageOption legacy;
    static const ReceivePageOption silentPayments;
    static const ReceivePageOption lightning;
    static const ReceivePageOption mweb;

    static QList<ReceivePageOption> all();
    // Any type not in the table gives "Standard".
    static ReceivePageOption fromType(BitcoinAddressType type);
    // Any other option gives "P2WPKH".
    static BitcoinAddressType toType(const ReceivePageOption& option);
};

} // namespace qv
