// The AddressSanitizer settings a program of the sanitizer build starts with; compiled into it only there.
// g++ 12's runtime, following `__tls_get_addr`, takes the thread-local block of a library opened at run
// time (the Zcash engine's and its libraries') for one with the header older C libraries put before it
// whenever the block starts 16 bytes into a page; glibc 2.36 writes no such header, so the leak check at
// exit is handed a range read from the block's own contents and dies scanning it. Without that tracking
// the blocks are what glibc allocates them as, heap blocks held by each thread's vector of them, and the
// leak check reaches them so.
extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options() {
    return "intercept_tls_get_addr=0";
}
