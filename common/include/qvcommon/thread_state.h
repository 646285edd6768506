#pragma once
// Per-thread state of the crypto libraries. OpenSSL keeps an error queue and other state for every
// thread that used it and frees it only when the thread exits; pool threads outlive their jobs (and
// may still be parked when the process ends), so a pool job that used OpenSSL releases it when done.

namespace qvcommon {

// Starts OpenSSL without its exit handler, so that it keeps its state until the process is gone. The
// handler frees OpenSSL under any thread still running at exit: threads the program does not join (Qt's
// threads are detached, and QThread::wait returns before a thread's exit destructors have run) lose the
// state OpenSSL keeps for them, or use it after it was freed. Each thread's state is still freed when the
// thread ends. Called first in main: once anything has used OpenSSL, its exit handler is registered.
bool startCryptoWithoutExitCleanup() noexcept;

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
