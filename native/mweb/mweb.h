#pragma once
// C exports of the MWEB daemon library. Texts are NUL-terminated UTF-8; every text returned (the
// error cell's message, the address list) comes from malloc and the receiver frees it with free.

#ifdef __cplusplus
extern "C" {
#endif

#define MWEB_EXPORT __attribute__((visibility("default")))

// Starts the process-wide daemon (stopping a running one first) and its gRPC service on 127.0.0.1.
// Returns the service's TCP port, or 0 with a message stored in *error.
MWEB_EXPORT int StartServer(const char* chain, const char* dataDir, const char* peer, char** error);
// Hard-stops the current daemon's service; no effect without one.
MWEB_EXPORT void StopServer(void);
// The MWEB stealth addresses of indexes [fromIndex, toIndex) joined by ",".
MWEB_EXPORT char* Addresses(const unsigned char* scanSecret, int scanSecretLen,
                            const unsigned char* spendPubKey, int spendPubKeyLen, int fromIndex, int toIndex);

#ifdef __cplusplus
}
#endif
