#include "TestCertificates.h"

#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslKey>

using namespace Qt::StringLiterals;

namespace Shutterhoard::Testing {

namespace {

const QString NewKey = u" -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2"_s;

// Runs openssl with blank-separated arguments in folder.
bool openssl(const QString &folder, const QString &arguments)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    // Splitting at blanks leaves no way to quote, so an argument cannot contain one. That is why
    // file names are given relative to the working directory and the folder's path is never an
    // argument.
    process.start(u"openssl"_s, arguments.split(u' ', Qt::SkipEmptyParts));
    // A missing openssl also ends here as false, because waitForFinished fails for a process that
    // did not start.
    return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QSslConfiguration serverConfiguration(const QString &folder, const QString &name)
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(QSslCertificate(contents(folder + u'/' + name + u".crt"_s)));
    // The key type must match the curve key that NewKey asks for, or the key loads as null.
    configuration.setPrivateKey(QSslKey(contents(folder + u'/' + name + u".key"_s), QSsl::Ec));
    // The server asks the client for no certificate.
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    return configuration;
}

} // namespace

std::optional<TestCertificates> TestCertificates::make(const QString &folder)
{
    QFile extensions(folder + u"/server.ext"_s);
    if (!extensions.open(QIODevice::WriteOnly) ||
        extensions.write("subjectAltName=IP:127.0.0.1\n") < 0)
        return std::nullopt;
    // Closing writes the buffered line to disk before openssl reads the file.
    extensions.close();

    const bool made =
        openssl(folder,
                u"req -x509 -keyout ca.key -out ca.crt -subj /CN=TestAuthority"_s + NewKey) &&
        openssl(folder, u"req -keyout server.key -out server.csr -subj /CN=127.0.0.1"_s + NewKey) &&
        openssl(folder, u"x509 -req -in server.csr -CA ca.crt -CAkey ca.key -CAcreateserial "
                        "-days 2 -out server.crt -extfile server.ext"_s) &&
        openssl(folder, u"req -x509 -keyout self.key -out self.crt -subj /CN=127.0.0.1 "
                        "-addext subjectAltName=IP:127.0.0.1"_s +
                            NewKey);
    if (!made)
        return std::nullopt;
    const QString authorityFile = folder + u"/ca.crt"_s;
    TestCertificates certificates{authorityFile, serverConfiguration(folder, u"server"_s),
                                  serverConfiguration(folder, u"self"_s)};
    // Loading reports no error by itself: an unreadable file or a wrong format shows up as a null
    // certificate or key.
    if (QSslCertificate(contents(authorityFile)).isNull() ||
        certificates.trustedServer.privateKey().isNull() ||
        certificates.untrustedServer.privateKey().isNull())
        return std::nullopt;
    return certificates;
}

} // namespace Shutterhoard::Testing
