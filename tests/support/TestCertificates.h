#pragma once

#include <QSslConfiguration>
#include <QString>

#include <optional>

namespace Shutterhoard::Testing {

// Certificates for 127.0.0.1 made at test time with the openssl command: one signed by a
// test-only authority, one self-signed that nothing trusts.
struct TestCertificates
{
    QString authorityFile; // the authority's certificate in PEM
    QSslConfiguration trustedServer;
    QSslConfiguration untrustedServer;

    static std::optional<TestCertificates> make(const QString &folder);
};

} // namespace Shutterhoard::Testing
