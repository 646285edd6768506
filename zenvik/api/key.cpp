// Checks of typed keys, phrases and addresses, and the seed generator; all on the caller's thread.

#include "key/key.h"
#include "bridge_ops.h"
#include "coin/coin.h"

namespace zenvik::api::key {

std::string generate_seed() {
    return zenvik::key::generate_seed();
}

std::uint8_t get_key_pools(std::string key, Coin c) {
    return zenvik::key::get_key_pools(zenvik::coin::network(c), key);
}

bool is_tex_address(std::string address, Coin c) {
    return zenvik::key::is_tex_address(zenvik::coin::network(c), address);
}

bool is_valid_address(std::string address) {
    return zenvik::key::is_valid_address(address);
}

bool is_valid_fvk(std::string key, Coin c) {
    return zenvik::key::is_valid_ufvk(zenvik::coin::network(c), key);
}

bool is_valid_key(std::string key, Coin c) {
    return zenvik::key::is_valid_key(zenvik::coin::network(c), key);
}

bool is_valid_phrase(std::string phrase) {
    return zenvik::key::is_valid_phrase(phrase);
}

bool is_valid_transparent_address(std::string address, Coin c) {
    return zenvik::key::is_valid_transparent_address(zenvik::coin::network(c), address);
}

} // namespace zenvik::api::key
