#pragma once

#include "Keyring.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

#include <atomic>

namespace Shutterhoard::Testing {

// An encrypted_value as the Chromium family writes it on Linux: the tag, then AES-128-CBC under
// PBKDF2-HMAC-SHA1(password, "saltysalt", 1 round) with an IV of spaces; from version 24 on the
// host's SHA-256 before the value.
QByteArray chromiumEncrypted(const QByteArray &tag, const QByteArray &password,
                             const QByteArray &value, const QByteArray &host, int version);

// A Chromium profile's Cookies: its meta version and rows of name, value, encrypted_value and
// top_frame_site_key (and host_key, 127.0.0.1 unless given), with the browser's unique index.
void writeChromiumCookies(const QString &profile, int version, const QList<QVariantList> &rows);

// The Chromium profile of the home (its Default) whose one cookie of the site, the session
// cookie_session=s3cr3t-session of 127.0.0.1, is encrypted (v11) with the keyring's password.
void writeKeyringProfile(const QString &home, const QByteArray &password);

// A keyring that gives the password it was made with at once; none when empty.
class GivenKeyring final : public Keyring
{
public:
    explicit GivenKeyring(QByteArray password = QByteArray())
        : m_password(std::move(password))
    {}
    std::optional<QByteArray> password(Browser, const KeyringWait &) const override
    {
        if (m_password.isEmpty())
            return std::nullopt;
        return m_password;
    }

private:
    QByteArray m_password;
};

// A keyring that answers only once released, as one whose unlock prompt waits for the user;
// like a real one it gives up when the wait is over (Stop). Tells whether it is being asked.
class LateKeyring final : public Keyring
{
public:
    explicit LateKeyring(QByteArray password)
        : m_password(std::move(password))
    {}
    std::optional<QByteArray> password(Browser, const KeyringWait &wait) const override
    {
        ++m_asking;
        const bool answered = wait.until([this] { return m_released.load(); });
        --m_asking;
        if (!answered)
            return std::nullopt;
        return m_password;
    }
    bool isAsked() const { return m_asking > 0; }
    void release() { m_released = true; }

private:
    QByteArray m_password;
    mutable std::atomic_int m_asking{0};
    std::atomic_bool m_released{false};
};

} // namespace Shutterhoard::Testing
