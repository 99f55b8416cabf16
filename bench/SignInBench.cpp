// Measuring tool for the sign-in: a Chromium profile whose cookie store holds ROWS rows of other
// hosts (a million unless told) and the site's few, read as the job reads it; reports the store's
// size, the time and the peak memory of the read beside the peak before it.
#include "SignInSources.h"

#include "Measures.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdio>

using namespace Shutterhoard;
using namespace Qt::StringLiterals;

namespace {

// The browser's table, its rows of other hosts with values encrypted as long as a session's.
bool writeStore(const QString &path, qint64 rows)
{
    bool written = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"store"_s);
        db.setDatabaseName(path);
        QSqlQuery query(db);
        written =
            db.open() &&
            query.exec(u"CREATE TABLE meta(key LONGVARCHAR NOT NULL UNIQUE PRIMARY KEY, "
                       u"value LONGVARCHAR)"_s) &&
            query.exec(u"INSERT INTO meta VALUES ('version', '23')"_s) &&
            query.exec(u"CREATE TABLE cookies(creation_utc INTEGER NOT NULL, host_key TEXT NOT "
                       u"NULL, top_frame_site_key TEXT NOT NULL, name TEXT NOT NULL, value TEXT "
                       u"NOT NULL, encrypted_value BLOB NOT NULL, path TEXT NOT NULL, "
                       u"expires_utc INTEGER NOT NULL, is_secure INTEGER NOT NULL)"_s) &&
            query.exec(u"CREATE UNIQUE INDEX cookies_unique_index ON cookies(host_key, "
                       u"top_frame_site_key, name, path)"_s) &&
            query.exec(u"INSERT INTO cookies SELECT 13300000000000000, '.host' || n || "
                       u"'.example.com', '', 'session_' || (n % 7), '', randomblob(80), '/', "
                       u"13473542886503020, 1 FROM (WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL "
                       u"SELECT n + 1 FROM c WHERE n < %1) SELECT n FROM c)"_s.arg(rows)) &&
            query.exec(u"INSERT INTO cookies VALUES (0, '.127.0.0.1', '', 'cookie_session', "
                       u"'plain', x'', '/', 13473542886503020, 0)"_s);
        if (!written)
            std::fprintf(stderr, "%s\n", qPrintable(query.lastError().text()));
    }
    QSqlDatabase::removeDatabase(u"store"_s);
    return written;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const qint64 rows = argc > 1 ? QByteArray(argv[1]).toLongLong() : 1000000;
    QTemporaryDir home;
    const QString profile = home.path() + u"/.config/chromium/Default"_s;
    if (rows <= 0 || !QDir().mkpath(profile) || !writeStore(profile + u"/Cookies"_s, rows))
        return 1;
    const double before = Bench::peakMiB();
    SignInAccess access;
    access.folders = {home.path(), home.path() + u"/.config"_s};
    access.copies = home.path() + u"/copies"_s;
    QElapsedTimer clock;
    clock.start();
    const SignInRead read = readSignIn({SignInSource::Kind::Browser, QString(), Browser::Chromium},
                                       u"http://127.0.0.1/"_s, access, [] { return true; });
    std::printf("store of %lld rows, %.1f MiB: %lld of the site's read in %.2f s; peak %.1f MiB "
                "(%.1f MiB before the read)\n",
                rows, QFileInfo(profile + u"/Cookies"_s).size() / 1048576.0,
                qint64(read.cookies.size()), clock.elapsed() / 1000.0, Bench::peakMiB(), before);
    return read.cookies.size() == 1 ? 0 : 1;
}
