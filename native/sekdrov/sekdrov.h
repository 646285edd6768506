#pragma once
// C exports of the DNSSEC TXT proof library. Texts are NUL-terminated UTF-8.

#ifdef __cplusplus
extern "C" {
#endif

#define SEKDROV_EXPORT __attribute__((visibility("default")))

// Builds and checks the DNSSEC proof of `name`'s TXT record through the resolver ("ip:port",
// "[ipv6]:port" or "host:port"). Returns the proof (malloc'd, the caller's to free) and writes its
// length, or returns null and, when `error` is given, an error text for free_error_string.
SEKDROV_EXPORT unsigned char* get_txt_proof(const char* resolver, const char* name, int* length,
                                            char** error);
// Releases an error text of get_txt_proof; null does nothing.
SEKDROV_EXPORT void free_error_string(char* error);

#ifdef __cplusplus
}
#endif
