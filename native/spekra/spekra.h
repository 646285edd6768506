#pragma once
// C exports of the silent-payment scan library: which taproot outputs of one transaction are paid
// to one receiver, as JSON text. Stateless and reentrant.

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define SPEKRA_EXPORT __attribute__((visibility("default")))

typedef struct OutputData {
    const uint8_t* pubkey; // 32-byte x-only output key
    uint64_t reserved;     // not read
} OutputData;

typedef struct ReceiverData {
    const uint8_t* b_scan;  // 32-byte scan secret key
    const uint8_t* b_spend; // 33-byte compressed spend public key
    uint8_t is_testnet;
    const uint32_t* labels;
    uint64_t labels_len;
} ReceiverData;

typedef struct ParamData {
    OutputData** outputs;
    uint64_t n_outputs;
    const uint8_t* tweak; // 33-byte compressed point
    ReceiverData* receiver;
} ParamData;

// {"None" or hex label tweak: {hex output key: hex private-key tweak}}, "{}" when nothing is found
// or the transaction has no usable tweak; null when the parameters, the receiver or its keys are
// missing or invalid. The text is the caller's, to be released with free_pointer.
SPEKRA_EXPORT char* api_scan_outputs(const ParamData* params);
// Releases a text of api_scan_outputs; null does nothing.
SPEKRA_EXPORT void free_pointer(char* text);

#ifdef __cplusplus
}
#endif
