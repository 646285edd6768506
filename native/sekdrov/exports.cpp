// The C exports: the built-in root anchors, the system clock and the default time limits around the
// proof core; every error text also goes to standard error when the caller asks for it.
#include "sekdrov.h"
#include "txt_proof.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// A new C text with a copy of the message, also written to standard error; null (and a line
// saying so) for a message that cannot become a C text.
char* create_error_string(const std::string& message) {
    if (message.find('\0') != std::string::npos) {
        std::fprintf(stderr, "Error: Failed to create error string\n");
        return nullptr;
    }
    std::fprintf(stderr, "Error: %s\n", message.c_str());
    char* copy = static_cast<char*>(std::malloc(message.size() + 1));
    if (copy != nullptr)
        std::memcpy(copy, message.c_str(), message.size() + 1);
    return copy;
}

} // namespace

extern "C" unsigned char* get_txt_proof(const char* resolver, const char* name, int* length, char** error) {
    if (error != nullptr)
        *error = nullptr;
    if (resolver == nullptr || name == nullptr || length == nullptr)
        return nullptr;
    const sekdrov::ProofOutcome outcome =
        sekdrov::buildTxtProof(resolver, name, sekdrov::builtInRootAnchors(), &sekdrov::systemClock);
    if (!outcome.ok()) {
        if (error != nullptr)
            *error = create_error_string(outcome.error);
        return nullptr;
    }
    // The caller owns the copy and releases it with free().
    auto* proof = static_cast<unsigned char*>(std::malloc(outcome.proof.empty() ? 1 : outcome.proof.size()));
    if (proof == nullptr)
        return nullptr;
    std::memcpy(proof, outcome.proof.data(), outcome.proof.size());
    *length = static_cast<int>(outcome.proof.size());
    return proof;
}

extern "C" void free_error_string(char* error) {
    std::free(error);
}
