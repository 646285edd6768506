#pragma once
// Records of the wallet model that the engine contract passes through without reading them here:
// the stored wallet record and its derivation record, nodes, address labels, payment requests.

namespace qv {

class WalletInfo;
class DerivationInfo;
class WalletInfoAddressInfo;
class Node;
class PaymentURI;

} // namespace qv
