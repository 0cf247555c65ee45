// A certificate authority made in memory when a test starts, and the server certificates it
// issues, so that TLS tests check the real chain and host-name verification without any file
// kept in the repository.
#pragma once

#include <openssl/types.h>

#include <string>
#include <vector>

namespace engine::test {

// A server's certificate and private key, both PEM text.
struct TestCertificate {
    std::string certificatePem;
    std::string privateKeyPem;
};

class TestCertificateAuthority {
public:
    // Makes a new P-256 key and a self-signed CA certificate valid from an hour ago for a day.
    explicit TestCertificateAuthority(const std::string& commonName);
    ~TestCertificateAuthority();
    TestCertificateAuthority(const TestCertificateAuthority&) = delete;
    TestCertificateAuthority& operator=(const TestCertificateAuthority&) = delete;

    // False when OpenSSL could not make the key or the certificate (the reason is printed).
    bool valid() const { return caKey_ != nullptr && caCertificate_ != nullptr; }

    const std::string& certificatePem() const { return certificatePem_; }

    // Writes the CA certificate as PEM to <directory>/<fileName> and returns the path ("" on error).
    std::string writeCertificateFile(const std::string& directory, const std::string& fileName) const;

    // Issues a server certificate for the subject alternative names given in OpenSSL's notation
    // ("IP:127.0.0.1", "DNS:localhost").
    TestCertificate issueServerCertificate(const std::string& commonName,
                                           const std::vector<std::string>& subjectAltNames) const;

private:
    EVP_PKEY* caKey_ = nullptr;      // owned
    X509* caCertificate_ = nullptr;  // owned
    std::string certificatePem_;
};

}  // namespace engine::test
