#pragma once
// Per-thread state of the crypto libraries. OpenSSL keeps an error queue and other state for every
// thread that used it and frees it only when the thread exits; pool threads outlive their jobs (and
// may still be parked when the process ends), so a pool job that used OpenSSL releases it when done.

namespace qvcommon {

// Frees the calling thread's OpenSSL state. The thread may use OpenSSL again afterwards.
void releaseThreadCryptoState() noexcept;

// Releases the calling thread's OpenSSL state when the scope ends, also when it ends by an exception.
class ThreadCryptoStateRelease {
public:
    ThreadCryptoStateRelease() = default;
    ThreadCryptoStateRelease(const ThreadCryptoStateRelease&) = delete;
    ThreadCryptoStateRelease& operator=(const ThreadCryptoStateRelease&) = delete;
    ~ThreadCryptoStateRelease() { releaseThreadCryptoState(); }
};

} // namespace qvcommon
