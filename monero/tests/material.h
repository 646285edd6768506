#pragma once
// One mainnet wallet made by monero-wallet-rpc (Debian's monero 0.18.0.0), the independent wallet of
// these tests: its words, keys and addresses as that program gave them.

namespace drazmel_test {

inline constexpr const char* kWords =
    "unusual itches wipeout tsunami lipstick layout february smelting attire mops woken educated upon "
    "adhesive "
    "edgy alley code eccentric syringe already bovine directed rejoices runway itches";
inline constexpr const char* kAddress =
    "44MbreMoKaia5ba4ZifrpGKVepaiZgxQ8QuMZnbqzFhH2Q2g1mT52iyBMPJQ8GHGej5ruuM466wPCYNAemycSaqRJZ229Mf";
inline constexpr const char* kSpendKey = "3681b48ba1d53cfcfb2c3349ffff9142bf1e1039b35c161341689f15b29df507";
inline constexpr const char* kViewKey = "8a94b2cde27a05859995f4a3ca0c784eec5fc43a51b9adcb222206d926fd250d";
inline constexpr const char* kIntegrated = "4E4GsTBHvrEa5ba4ZifrpGKVepaiZgxQ8QuMZnbqzFhH2Q2g1mT52iyBMPJQ8GHGe"
                                           "j5ruuM466wPCYNAemycSaqRSvjmCheAd2CTyCUpz5";
inline constexpr const char* kPaymentId = "0123456789abcdef";
// Another wallet's address, for keys that belong elsewhere.
inline constexpr const char* kOtherAddress =
    "47xu3gQpF569au9C2ajo5SSMrWji6xnoE5vhr94EzFRaKAGw6hEGFXYAwVADKuRpzsjiU1PtmaVgcjUJF89ghGPhUXkndHc";

} // namespace drazmel_test
