#pragma once
// Address texts of the child keys of an HD node, and the addresses of output scripts.

#include "wallets/bitcoin/addresses/bitcoin_address_type.h"
#include "wallets/bitcoin/tx/address_script.h"
#include "wallets/bitcoin/tx/network.h"

#include <qvcommon/bip32.h>

#include <QString>

namespace qv {

using HdNode = qvcommon::bip32::ExtendedKey;

// Each derives the non-hardened child `index` of `hd` and encodes its compressed key. All but P2PKH
// first check the key and fail with "invalid public key curve for bitcoin".
QString generateP2PKHAddress(const HdNode& hd, int index, const btc::Network& network);
QString generateP2SHAddress(const HdNode& hd, int index, const btc::Network& network);
QString generateP2WPKHAddress(const HdNode& hd, int index, const btc::Network& network);
QString generateP2WSHAddress(const HdNode& hd, int index, const btc::Network& network);
QString generateP2TRAddress(const HdNode& hd, int index, const btc::Network& network);

// The Bitcoin choice by type: P2PKH, P2TR, P2WSH, P2SH/P2WPKH by name, P2WPKH for every other type.
QString generateAddressOfType(BitcoinAddressType type, const HdNode& hd, int index,
                              const btc::Network& network);

// ArgumentException "Invalid script" for a script that is none of the five kinds.
btc::ScriptDestination addressFromScript(const QByteArray& script);
// The empty text on any failure.
QString addressFromOutputScript(const QByteArray& script, const btc::Network& network);

} // namespace qv
