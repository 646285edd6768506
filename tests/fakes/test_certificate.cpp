#include "test_certificate.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <QSslConfiguration>

#include <memory>
#include <stdexcept>

namespace qv::test {

TestCertificate makeSelfSignedCertificate(const QStringList& subjectAltNames) {
    if (subjectAltNames.isEmpty())
        throw std::invalid_argument("a test certificate needs a name");
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_EC_gen("P-256"), EVP_PKEY_free);
    std::unique_ptr<X509, decltype(&X509_free)> x509(X509_new(), X509_free);
    if (!key || !x509)
        throw std::runtime_error("cannot make a test certificate");
    X509_set_version(x509.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(x509.get()), 1);
    X509_gmtime_adj(X509_getm_notBefore(x509.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(x509.get()), 7L * 24 * 3600);
    X509_set_pubkey(x509.get(), key.get());
    X509_NAME* name = X509_get_subject_name(x509.get());
    const QByteArray cn = subjectAltNames.first().section(QLatin1Char(':'), 1).toUtf8();
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>(cn.constData()), -1, -1, 0);
    X509_set_issuer_name(x509.get(), name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, x509.get(), x509.get(), nullptr, nullptr, 0);
    const QByteArray san = subjectAltNames.join(QLatin1Char(',')).toUtf8();
    const std::pair<int, QByteArray> extensions[] = {{NID_subject_alt_name, san},
                                                     {NID_basic_constraints, "critical,CA:TRUE"}};
    for (const auto& [nid, value] : extensions) {
        X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.constData());
        if (extension == nullptr)
            throw std::runtime_error("bad test certificate extension");
        X509_add_ext(x509.get(), extension, -1);
        X509_EXTENSION_free(extension);
    }
    X509_sign(x509.get(), key.get(), EVP_sha256());

    std::unique_ptr<BIO, decltype(&BIO_free)> certBio(BIO_new(BIO_s_mem()), BIO_free);
    PEM_write_bio_X509(certBio.get(), x509.get());
    std::unique_ptr<BIO, decltype(&BIO_free)> keyBio(BIO_new(BIO_s_mem()), BIO_free);
    PEM_write_bio_PrivateKey(keyBio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr);
    auto read = [](BIO* bio) {
        char* data = nullptr;
        const long size = BIO_get_mem_data(bio, &data);
        return QByteArray(data, int(size));
    };
    return {QSslCertificate(read(certBio.get()), QSsl::Pem),
            QSslKey(read(keyBio.get()), QSsl::Ec, QSsl::Pem)};
}

const TestCertificate& loopbackCertificate() {
    static const TestCertificate made = [] {
        TestCertificate certificate = makeSelfSignedCertificate(QStringList{QStringLiteral("IP:127.0.0.1")});
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        QList<QSslCertificate> authorities = config.caCertificates();
        authorities << certificate.certificate;
        config.setCaCertificates(authorities);
        QSslConfiguration::setDefaultConfiguration(config);
        return certificate;
    }();
    return made;
}

} // namespace qv::test
