#include "wallets/bitcoin/addresses/electrum_derivations.h"

namespace qv {
namespace {

DerivationInfo row(DerivationType type, const char* path, const char* scriptType, const char* description) {
    DerivationInfo info;
    info.derivationType = type;
    info.derivationPath = QString::fromLatin1(path);
    info.scriptType = QString::fromLatin1(scriptType);
    info.description = QString::fromLatin1(description);
    return info;
}

ElectrumDerivationTable makeTable() {
    const auto e = DerivationType::electrum;
    const auto b = DerivationType::bip39;
    return {
        {e, {row(e, "m/0'", "p2wpkh", "Electrum")}},
        {b,
         {
             row(b, "m/44'/0'/0'", "p2pkh", "Standard BIP44"),
             row(b, "m/49'/0'/0'", "p2wpkh-p2sh", "Standard BIP49 compatibility segwit"),
             row(b, "m/84'/0'/0'", "p2wpkh", "Standard BIP84 native segwit"),
             row(b, "m/86'/0'/0'", "p2tr", "Standard BIP86 Taproot"),
             row(b, "m/0'", "p2pkh", "Non-standard legacy"),
             row(b, "m/0'", "p2wpkh-p2sh", "Non-standard compatibility segwit"),
             row(b, "m/0'", "p2wpkh", "Non-standard native segwit"),
             row(b, "m/44'/0'/0'", "p2wpkh", "Samourai Deposit"),
             row(b, "m/49'/0'/0'", "p2wpkh", "Samourai Deposit"),
             row(b, "m/84'/0'/2147483644'", "p2wpkh", "Samourai Bad Bank (toxic change)"),
             row(b, "m/84'/0'/2147483645'", "p2wpkh", "Samourai Whirlpool Pre Mix"),
             row(b, "m/84'/0'/2147483646'", "p2wpkh", "Samourai Whirlpool Post Mix"),
             row(b, "m/44'/0'/2147483647'", "p2pkh", "Samourai Ricochet legacy"),
             row(b, "m/49'/0'/2147483647'", "p2wpkh-p2sh", "Samourai Ricochet compatibility segwit"),
             row(b, "m/84'/0'/2147483647'", "p2wpkh", "Samourai Ricochet native segwit"),
             row(b, "m/84'/2'/0'", "p2wpkh", "Default Litecoin"),
         }},
    };
}

} // namespace

const ElectrumDerivationTable& electrum_derivations() {
    static const ElectrumDerivationTable table = makeTable();
    return table;
}

const QString& electrum_path() {
    static const QString path = *electrum_derivations().front().second.front().derivationPath;
    return path;
}

} // namespace qv
