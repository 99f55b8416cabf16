#pragma once

#include "BrowserStores.h"
#include "ListingTestCase.h"
#include "SignInAccess.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>
#include <memory>

namespace Shutterhoard::Testing {

// What the sign-in's tests share beside the listings': the browsers' stores copied where the
// test sees them, keyrings of the test's own, and an album whose restricted photos only a
// signed-in visitor is shown.
class SignInTestCase : public ListingTestCase
{
    Q_OBJECT

protected:
    static inline const QByteArray Session = "cookie_session=s3cr3t-session";
    static inline const QString Csrf = QStringLiteral("1765000000:csrf&value#1");
    static inline const QByteArray KeyringPassword = "k3yr1ng-only";
    static constexpr std::chrono::milliseconds WaitSecond{10};

    // A read of the sign-in that is never stopped.
    static bool goOn() { return true; }
    // Where the private copies of the browsers' stores are made, and those there now.
    QString copies() const { return m_temporary.path() + QStringLiteral("/copies"); }
    QStringList cookieCopies() const;
    // The stores of a user whose home is there, read with the keyring.
    SignInAccess
    accessIn(const QString &home,
             std::shared_ptr<const Keyring> keyring = std::make_shared<GivenKeyring>()) const;
    // An album of five (or the count): all but two for everyone, two restricted; its page shows
    // the open ones, and says the visitor is signed in when the session cookie came with it.
    QList<SitePhoto> serveMembersAlbum(int count = 5);

private slots:
    void initTestCase();

private:
    QTemporaryDir m_temporary;
};

} // namespace Shutterhoard::Testing
