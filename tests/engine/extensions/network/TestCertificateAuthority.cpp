// Key and certificate making with OpenSSL's library: EC P-256 keys, SHA-256 signatures and the
// extensions a strict verifier expects (basic constraints, key usage, key identifiers).
#include "TestCertificateAuthority.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <atomic>
#include <cstdio>
#include <fstream>

namespace engine::test {
namespace {

// Atomic so that authorities built on different threads still draw distinct serials; the first
// certificate made gets 1000, the next 1001, and so on.
std::atomic<long> nextSerial{1000};

// ERR_get_error removes each entry as it reads it, so this also empties the thread's OpenSSL error
// queue and a later failure does not print stale errors.
void printOpenSslErrors(const char* what) {
    std::fprintf(stderr, "test CA: %s failed:", what);
    unsigned long code;
    while ((code = ERR_get_error()) != 0) {
        char text[256];
        ERR_error_string_n(code, text, sizeof text);
        std::fprintf(stderr, " %s", text);
    }
    std::fprintf(stderr, "\n");
}

// The value uses OpenSSL's configuration-string notation. The issuer is passed because
// "keyid:always" reads the issuer's subject key identifier, while "hash" hashes the subject
// certificate's public key. With no configuration database, a value cannot refer to configuration
// sections.
bool addExtension(X509* certificate, X509* issuer, int nid, const std::string& value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
    if (extension == nullptr) {
        printOpenSslErrors(value.c_str());
        return false;
    }
    // X509_add_ext stores its own copy, so the local extension is freed whether or not it was
    // added.
    const bool added = X509_add_ext(certificate, extension, -1) == 1;
    X509_EXTENSION_free(extension);
    return added;
}

// A certificate for `key` with the given subject, valid from an hour ago for a day; the issuer
// name and the signature are filled by the caller.
X509* newCertificate(EVP_PKEY* key, const std::string& commonName) {
    X509* certificate = X509_new();
    if (certificate == nullptr) return nullptr;
    X509_set_version(certificate, 2);  // v3, so that extensions are allowed
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), nextSerial++);
    // Starting an hour back lets a verifier whose clock runs slightly behind still accept the
    // certificate.
    X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate), 24 * 3600);
    X509_set_pubkey(certificate, key);
    X509_NAME* name = X509_get_subject_name(certificate);
    // A length of -1 means the text is read up to its NUL, and location -1 appends the entry after
    // the existing ones.
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Engine tests"), -1, -1,
                               0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName.c_str()), -1,
                               -1, 0);
    return certificate;
}

// The PEM is written into a memory BIO and copied out by length, because the BIO's buffer is not
// NUL-terminated; the BIO is freed after the copy.
std::string toPem(X509* certificate) {
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, certificate);
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio, &data);
    std::string pem(data, static_cast<size_t>(length));
    BIO_free(bio);
    return pem;
}

std::string toPem(EVP_PKEY* key) {
    BIO* bio = BIO_new(BIO_s_mem());
    // A null cipher writes the private key unencrypted, so a test server can load it without a
    // passphrase.
    PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio, &data);
    std::string pem(data, static_cast<size_t>(length));
    BIO_free(bio);
    return pem;
}

}  // namespace

// On any failure the constructor returns early and caCertificate_ stays null, so valid() is false
// even when the key was made.
TestCertificateAuthority::TestCertificateAuthority(const std::string& commonName) {
    caKey_ = EVP_EC_gen("P-256");
    if (caKey_ == nullptr) {
        printOpenSslErrors("CA key");
        return;
    }
    X509* certificate = newCertificate(caKey_, commonName);
    if (certificate == nullptr) return;
    // Self-signed: the issuer name is the certificate's own subject.
    X509_set_issuer_name(certificate, X509_get_subject_name(certificate));
    // The && chain stops at the first extension that fails. The subject key identifier made here
    // is what "keyid:always" copies into each issued server certificate.
    const bool extended = addExtension(certificate, certificate, NID_basic_constraints, "critical,CA:TRUE") &&
                          addExtension(certificate, certificate, NID_key_usage, "critical,keyCertSign,cRLSign") &&
                          addExtension(certificate, certificate, NID_subject_key_identifier, "hash");
    // X509_sign returns the signature's size on success and 0 on failure.
    if (!extended || X509_sign(certificate, caKey_, EVP_sha256()) == 0) {
        printOpenSslErrors("CA certificate");
        X509_free(certificate);
        return;
    }
    // The member is set only after signing, so caCertificate_ never holds an unsigned certificate.
    caCertificate_ = certificate;
    certificatePem_ = toPem(caCertificate_);
}

// Both free functions accept null, so an authority whose construction failed frees only what it
// made.
TestCertificateAuthority::~TestCertificateAuthority() {
    X509_free(caCertificate_);
    EVP_PKEY_free(caKey_);
}

// The directory is joined with "/", so it is passed without a trailing slash. An existing file is
// truncated. The stream's state after close reflects failures at open, write or close, and any of
// them gives "".
std::string TestCertificateAuthority::writeCertificateFile(const std::string& directory,
                                                           const std::string& fileName) const {
    const std::string path = directory + "/" + fileName;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << certificatePem_;
    out.close();
    return out ? path : std::string();
}

TestCertificate TestCertificateAuthority::issueServerCertificate(
    const std::string& commonName, const std::vector<std::string>& subjectAltNames) const {
    TestCertificate result;
    if (!valid()) return result;
    // Each call makes a fresh server key.
    EVP_PKEY* key = EVP_EC_gen("P-256");
    if (key == nullptr) {
        printOpenSslErrors("server key");
        return result;
    }
    X509* certificate = newCertificate(key, commonName);
    std::string altNames;
    for (const std::string& name : subjectAltNames) altNames += (altNames.empty() ? "" : ",") + name;
    bool ok = certificate != nullptr;
    if (ok) {
        // The issuer name must match the CA's subject for a verifier to build the chain from this
        // certificate to the CA.
        X509_set_issuer_name(certificate, X509_get_subject_name(caCertificate_));
        // "keyid:always" fails when the issuer has no subject key identifier, which the CA's
        // constructor adds. The alternative-name extension is left out entirely when the list is
        // empty. Signing uses the CA's key.
        ok = addExtension(certificate, caCertificate_, NID_basic_constraints, "critical,CA:FALSE") &&
             addExtension(certificate, caCertificate_, NID_key_usage, "critical,digitalSignature") &&
             addExtension(certificate, caCertificate_, NID_ext_key_usage, "serverAuth") &&
             addExtension(certificate, caCertificate_, NID_subject_key_identifier, "hash") &&
             addExtension(certificate, caCertificate_, NID_authority_key_identifier, "keyid:always") &&
             (altNames.empty() || addExtension(certificate, caCertificate_, NID_subject_alt_name, altNames)) &&
             X509_sign(certificate, caKey_, EVP_sha256()) != 0;
    }
    if (ok) {
        result.certificatePem = toPem(certificate);
        result.privateKeyPem = toPem(key);
    } else {
        printOpenSslErrors("server certificate");
    }
    // The result holds only PEM copies, so the certificate and key are freed on both paths;
    // X509_free accepts null when newCertificate failed.
    X509_free(certificate);
    EVP_PKEY_free(key);
    return result;
}

}  // namespace engine::test
