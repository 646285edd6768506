#pragma once
// Small PSBT helpers of the payjoin sessions.

#include "wallets/bitcoin/tx/network.h"

#include <QSet>
#include <QString>

namespace qv::btc {

// The transaction id (display hex) of a version-0 PSBT given as Base64 text.
QString getTxIdFromPsbtV0(const QString& base64);

// What a raw transaction (hex) pays to the wallet: the sum of its outputs whose address on the
// engine's network is one of the wallet's addresses (MWEB ones left out), as decimal text.
QString getOutputAmountFromTx(const QString& rawHex, const Network& network,
                              const QSet<QString>& walletAddresses);

} // namespace qv::btc
