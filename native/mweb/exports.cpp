// The C exports over the MwebDaemon seam. The handle is not locked: callers make one call at a time
// (the application calls from its UI thread).
#include "mweb.h"
#include "mweb_daemon.h"

#include "qvcommon/bytes.h"
#include "qvcommon/mweb_address.h"

#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

namespace mweb {

namespace {

// A plain pointer on purpose: no destructor runs at process exit, when the RPC runtime the daemon
// uses may already be gone; the system closes its socket and store lock then.
MwebDaemon* g_daemon = nullptr;

void dropDaemon() {
    if (g_daemon == nullptr)
        return;
    g_daemon->stopService();
    delete g_daemon;
    g_daemon = nullptr;
}

// The receiver frees the copy with free().
char* mallocCopy(const std::string& text) {
    char* copy = static_cast<char*>(std::malloc(text.size() + 1));
    if (copy != nullptr)
        std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

void setError(char** cell, const std::string& message) {
    if (cell != nullptr)
        *cell = mallocCopy(message);
}

std::string text(const char* s) {
    return s == nullptr ? std::string() : std::string(s);
}

} // namespace
} // namespace mweb

using namespace mweb;
using namespace qvcommon::mweb;

extern "C" int StartServer(const char* chain, const char* dataDir, const char* peer, char** error) {
    dropDaemon();
    try {
        g_daemon = createMwebDaemon(DaemonConfig{chainFromName(text(chain)), text(dataDir), text(peer), {}})
                       .release();
    } catch (const std::exception& e) {
        setError(error, e.what());
        return 0;
    }
    try {
        return g_daemon->startService("127.0.0.1");
    } catch (const std::exception& e) {
        // The created daemon stays current, so a later StopServer or StartServer stops it.
        setError(error, e.what());
        return 0;
    }
}

extern "C" void StopServer(void) {
    dropDaemon();
}

extern "C" char* Addresses(const unsigned char* scanSecret, int scanSecretLen,
                           const unsigned char* spendPubKey, int spendPubKeyLen, int fromIndex, int toIndex) {
    // Short keys give the empty text without a byte read past what the caller handed in.
    if (scanSecret == nullptr || spendPubKey == nullptr ||
        scanSecretLen < static_cast<int>(kScanSecretSize) ||
        spendPubKeyLen < static_cast<int>(kSpendPubKeySize) || fromIndex >= toIndex)
        return mallocCopy({});
    const qvcommon::SecureBytes scan(scanSecret, scanSecret + kScanSecretSize);
    const qvcommon::Bytes spend(spendPubKey, spendPubKey + kSpendPubKeySize);
    std::string joined;
    try {
        for (int i = fromIndex; i < toIndex; ++i) {
            if (i != fromIndex)
                joined += ',';
            joined += encodeStealthAddress(kMainnetHrp,
                                           stealthAddressPayload(scan, spend, static_cast<std::uint32_t>(i)));
        }
    } catch (const std::exception&) {
        // A spend key that is not a curve point (or a scan secret out of range) has no addresses.
        return mallocCopy({});
    }
    return mallocCopy(joined);
}
