#include "core_services/native/sekdrov_binding.h"

#include <cstdlib>

namespace qv {

SekdrovBinding::SekdrovBinding(const QString& directory) {
    const NativeLibrary library = NativeLibrary::open(QString::fromLatin1(kLibraryName), directory);
    m_fn.getTxtProof = library.resolve<SekdrovFunctions::GetTxtProof>("get_txt_proof");
    m_fn.freeErrorString = library.resolve<SekdrovFunctions::FreeErrorString>("free_error_string");
    // The proof comes from the library's malloc and belongs to the caller.
    m_fn.releaseProof = &std::free;
}

QByteArray SekdrovBinding::getTxtProof(const QString& name, const QString& resolver) const {
    // NUL-terminated UTF-8 copies that live until the call returns.
    const QByteArray resolverText = resolver.toUtf8();
    const QByteArray nameText = name.toUtf8();
    int length = 0;
    char* error = nullptr;
    unsigned char* proof = m_fn.getTxtProof(resolverText.constData(), nameText.constData(), &length, &error);
    if (error != nullptr) {
        const std::string text(error);
        m_fn.freeErrorString(error);
        if (proof != nullptr)
            m_fn.releaseProof(proof);
        throw TxtProofError(text);
    }
    if (proof == nullptr)
        throw TxtProofError("the proof library returned no proof");
    if (length < 0) {
        m_fn.releaseProof(proof);
        throw TxtProofError("the proof library returned a negative proof length");
    }
    QByteArray copy(reinterpret_cast<const char*>(proof), length);
    m_fn.releaseProof(proof);
    return copy;
}

} // namespace qv
