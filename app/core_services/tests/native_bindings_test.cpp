// The native library loader and the DNSSEC proof binding: names map to our libraries, the library's
// error text reaches the caller unchanged, and every native buffer is released exactly once.
#include "core_services/native/native_library.h"
#include "core_services/native/sekdrov_binding.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

namespace qv {
namespace {

// The build puts the native libraries in bin/, two folders above this test binary.
QString libDir() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../../bin");
}

TEST(NativeLibrary, MapsTheLibraryNamesToOurFiles) {
    EXPECT_EQ(NativeLibrary::fileNameFor("mweb.dylib"), "libmweb.so");
    EXPECT_EQ(NativeLibrary::fileNameFor("spekra.framework/spekra"), "libspekra.so");
    EXPECT_EQ(NativeLibrary::fileNameFor("sekdrov.framework/sekdrov"), "libsekdrov.so");
    EXPECT_EQ(NativeLibrary::fileNameFor("drazmel.dylib"), "libdrazmel.so");
    EXPECT_EQ(NativeLibrary::fileNameFor("zenvik.framework/zenvik"), "libzenvik.so");
    EXPECT_EQ(NativeLibrary::fileNameFor("libc.so.6"), "");
    EXPECT_THROW(NativeLibrary::open("libc.so.6", libDir()), NativeLibraryError);
}

TEST(NativeLibrary, OpensOurLibrariesAndReportsTheLoadersErrors) {
    const NativeLibrary mweb = NativeLibrary::open("mweb.dylib", libDir());
    EXPECT_NE(mweb.resolve<void (*)()>("StopServer"), nullptr);
    try {
        mweb.resolve<void (*)()>("NoSuchExport");
        ADD_FAILURE() << "a missing export must fail";
    } catch (const NativeLibraryError& e) {
        EXPECT_NE(std::string(e.what()).find("NoSuchExport"), std::string::npos) << e.what();
    }
    QTemporaryDir empty;
    try {
        NativeLibrary::open("sekdrov.framework/sekdrov", empty.path());
        ADD_FAILURE() << "a library that is not there must fail";
    } catch (const NativeLibraryError& e) {
        EXPECT_NE(std::string(e.what()).find("libsekdrov.so"), std::string::npos) << e.what();
    }
}

TEST(SekdrovBinding, RealLibraryErrorReachesTheCallerUnchanged) {
    const SekdrovBinding binding(libDir());
    try {
        binding.getTxtProof("no-final-dot", "127.0.0.1:53");
        ADD_FAILURE() << "a name without the final dot must fail";
    } catch (const TxtProofError& e) {
        EXPECT_STREQ(e.what(), "Invalid domain name format");
    }
}

// A stand-in for the library's two exports that records what it hands out and gets back.
struct Recorder {
    static inline std::string resolver, name;
    static inline int lengthToReport = 0;
    static inline const char* errorToReport = nullptr;
    static inline std::set<void*> outstanding;
    static inline int errorFrees = 0, proofFrees = 0, strayFrees = 0;

    static void reset() {
        outstanding.clear();
        errorFrees = proofFrees = strayFrees = 0;
        errorToReport = nullptr;
        lengthToReport = 0;
    }
    static unsigned char* getTxtProof(const char* r, const char* n, int* length, char** error) {
        resolver = r;
        name = n;
        *error = nullptr;
        if (errorToReport != nullptr) {
            *error = strdup(errorToReport);
            outstanding.insert(*error);
            return nullptr;
        }
        auto* proof = static_cast<unsigned char*>(std::malloc(4));
        std::memcpy(proof, "\x01\x02\x00\x03", 4);
        outstanding.insert(proof);
        *length = lengthToReport;
        return proof;
    }
    static void release(void* p, int& counter) {
        if (outstanding.erase(p) == 0) {
            ++strayFrees; // freed twice, or never handed out
            return;
        }
        ++counter;
        std::free(p);
    }
    static void freeErrorString(char* e) { release(e, errorFrees); }
    static void releaseProof(void* p) { release(p, proofFrees); }
};

SekdrovBinding recordingBinding() {
    Recorder::reset();
    return SekdrovBinding(
        SekdrovFunctions{&Recorder::getTxtProof, &Recorder::freeErrorString, &Recorder::releaseProof});
}

TEST(SekdrovBinding, ErrorTextIsPassedOnUnchangedAndReleasedExactlyOnce) {
    const SekdrovBinding binding = recordingBinding();
    Recorder::errorToReport = "Failed to build TXT proof: the resolver did not answer in time (ü)";
    try {
        binding.getTxtProof(QStringLiteral("₿alice.user._bitcoin-payment.example.com."), "127.0.0.1:5353");
        ADD_FAILURE() << "an error text must fail the call";
    } catch (const TxtProofError& e) {
        EXPECT_STREQ(e.what(), Recorder::errorToReport);
    }
    EXPECT_EQ(Recorder::errorFrees, 1);
    EXPECT_EQ(Recorder::strayFrees, 0);
    EXPECT_TRUE(Recorder::outstanding.empty());
    EXPECT_EQ(Recorder::resolver, "127.0.0.1:5353");
    EXPECT_EQ(Recorder::name, "₿alice.user._bitcoin-payment.example.com.");
}

TEST(SekdrovBinding, ProofIsCopiedOutAndItsBufferReleased) {
    const SekdrovBinding binding = recordingBinding();
    Recorder::lengthToReport = 4;
    EXPECT_EQ(binding.getTxtProof("a.example."), QByteArray("\x01\x02\x00\x03", 4));
    EXPECT_EQ(Recorder::resolver, SekdrovBinding::kPublicResolver);
    EXPECT_EQ(Recorder::proofFrees, 1);
    EXPECT_TRUE(Recorder::outstanding.empty());

    Recorder::lengthToReport = -1;
    EXPECT_THROW(binding.getTxtProof("a.example."), TxtProofError);
    EXPECT_EQ(Recorder::proofFrees, 2);
    EXPECT_EQ(Recorder::strayFrees, 0);
    EXPECT_TRUE(Recorder::outstanding.empty());
}

} // namespace
} // namespace qv
