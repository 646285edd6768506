// The standard streams for the SQLCipher archive linked into the engine libraries. Debian builds that
// archive as position-independent executable code, which reaches the C library's `stdout` and `stderr`
// variables directly, as an executable would, rather than through the global offset table; a shared
// library cannot be linked with such references to a symbol of another library. These definitions, local
// to the library (the version script exports nothing but the bridge), take their place: they point at the
// C library's own stream objects, so that whatever SQLCipher writes there goes where the process's
// streams go. No header is included, so that nothing else declares these names.

extern "C" {
struct _IO_FILE;
extern _IO_FILE _IO_2_1_stdout_;
extern _IO_FILE _IO_2_1_stderr_;
__attribute__((visibility("hidden"))) _IO_FILE* stdout = &_IO_2_1_stdout_;
__attribute__((visibility("hidden"))) _IO_FILE* stderr = &_IO_2_1_stderr_;
}
