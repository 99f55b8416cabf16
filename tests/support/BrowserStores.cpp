/*
 * Writes Chromium cookie databases to disk through Qt's SQLite driver, with values encrypted by
 * OpenSSL. writeKeyringProfile ties the two other functions together: it encrypts one value and
 * hands it over as the encrypted_value of a single row. The version goes both into the meta table
 * and into the encryption, where it decides whether a host hash precedes the value, so both calls
 * must be given the same one.
 */
#include "BrowserStores.h"

#include <QCryptographicHash>
#include <QDir>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

#include <openssl/evp.h>

namespace Shutterhoard::Testing {

QByteArray chromiumEncrypted(const QByteArray &tag, const QByteArray &password,
                             const QByteArray &value, const QByteArray &host, int version)
{
    unsigned char key[16];
    PKCS5_PBKDF2_HMAC_SHA1(password.constData(), int(password.size()),
                           reinterpret_cast<const unsigned char *>("saltysalt"), 9, 1, 16, key);
    // For version 24 a value of 14 bytes becomes 32 + 14 = 46 bytes of plaintext; for version 23
    // it stays at 14.
    const QByteArray plain =
        (version >= 24 ? QCryptographicHash::hash(host, QCryptographicHash::Sha256)
                       : QByteArray()) +
        value;
    // CBC padding adds 1 to 16 bytes, so 16 spare bytes are enough: 46 bytes of plaintext become
    // 48.
    QByteArray cipher(plain.size() + 16, '\0');
    int written = 0;
    int last = 0;
    EVP_CIPHER_CTX *context = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(context, EVP_aes_128_cbc(), nullptr, key,
                       reinterpret_cast<const unsigned char *>("                "));
    EVP_EncryptUpdate(context, reinterpret_cast<unsigned char *>(cipher.data()), &written,
                      reinterpret_cast<const unsigned char *>(plain.constData()),
                      int(plain.size()));
    // Final writes the padded last block behind what Update wrote: for 46 bytes, 32 from Update
    // and 16 here.
    EVP_EncryptFinal_ex(context, reinterpret_cast<unsigned char *>(cipher.data()) + written, &last);
    EVP_CIPHER_CTX_free(context);
    return tag + cipher.left(written + last);
}

void writeChromiumCookies(const QString &profile, int version, const QList<QVariantList> &rows)
{
    // SQLite creates the database file but not its directories.
    QDir().mkpath(profile);
    {
        // The inner scope destroys the query and the handle before removeDatabase, which needs the
        // connection to be out of use.
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("chromium"));
        db.setDatabaseName(profile + QStringLiteral("/Cookies"));
        QVERIFY(db.open());
        QSqlQuery query(db);
        QVERIFY(query.exec(QStringLiteral("CREATE TABLE meta(key LONGVARCHAR NOT NULL UNIQUE "
                                          "PRIMARY KEY, value LONGVARCHAR)")));
        QVERIFY(
            query.exec(QStringLiteral("INSERT INTO meta VALUES ('version', '%1')").arg(version)));
        QVERIFY(query.exec(QStringLiteral(
            "CREATE TABLE cookies(creation_utc INTEGER NOT NULL, host_key TEXT NOT NULL, "
            "top_frame_site_key TEXT NOT NULL, name TEXT NOT NULL, value TEXT NOT NULL, "
            "encrypted_value BLOB NOT NULL, path TEXT NOT NULL, expires_utc INTEGER NOT NULL, "
            "is_secure INTEGER NOT NULL)")));
        QVERIFY(query.exec(QStringLiteral("CREATE UNIQUE INDEX cookies_unique_index ON "
                                          "cookies(host_key, top_frame_site_key, name, path)")));
        for (const QVariantList &row : rows) {
            // The bindings follow the table's column order, not the row's. A row needs at least
            // its first three entries; the fourth and fifth may be left out.
            query.prepare(QStringLiteral("INSERT INTO cookies VALUES (0, ?, ?, ?, ?, ?, '/', "
                                         "13473542886503020, 0)"));
            query.addBindValue(row.value(4, QStringLiteral("127.0.0.1")));
            query.addBindValue(row.value(3, QStringLiteral("")));
            query.addBindValue(row.at(0));
            query.addBindValue(row.at(1));
            query.addBindValue(row.at(2));
            QVERIFY2(query.exec(), qPrintable(query.lastError().text()));
        }
    }
    // Frees the connection name for the next call.
    QSqlDatabase::removeDatabase(QStringLiteral("chromium"));
}

void writeKeyringProfile(const QString &home, const QByteArray &password)
{
    writeChromiumCookies(home + QStringLiteral("/.config/chromium/Default"), 24,
                         {{QStringLiteral("cookie_session"), QStringLiteral(""),
                           chromiumEncrypted("v11", password, "s3cr3t-session", "127.0.0.1", 24)}});
}

} // namespace Shutterhoard::Testing
