#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

namespace Shutterhoard {

// Decodes page bytes: a UTF-16 LE, UTF-16 BE or UTF-8 byte-order mark picks that encoding and
// is skipped; without one the bytes are Windows-1252. A NUL character ends the text.
QString decodePageText(const QByteArray &bytes);

// Decodes page bytes into lines as they arrive, piece by piece, so that a page is never held as
// bytes and as text at once. The encoding is decodePageText's; CR, LF and CR LF end a line, and a
// break at the very end adds no empty line.
class PageLineDecoder final
{
public:
    // No page's line is longer: its model, the longest, is a megabyte. A page with a longer one
    // is refused as soon as the line passes it, before the rest of the page is held.
    static constexpr qsizetype MaxLineCharacters = 16 * 1024 * 1024;

    // How many bytes will come at most: a very long line then takes its room at once instead
    // of growing, and copying itself, again and again.
    void expect(qint64 bytes) { m_expected = bytes; }
    // False once a line is longer than any page's: the rest is not taken.
    bool feed(QByteArrayView bytes);
    bool isRefused() const { return m_refused; }
    QStringList finish();

private:
    void takeStart();
    void checkLine(qsizetype length);
    void take(QByteArrayView bytes);
    template <typename View, typename Keep, typename Decode>
    void split(View text, Keep keep, Decode decode);
    void endLine(const QString &tail);
    void finishLine(const QString &tail);

    QByteArray m_start; // the first bytes, until the byte-order mark can be told
    bool m_encodingKnown = false;
    int m_encoding = 0;
    QByteArray m_pending; // bytes of the line under way (UTF-8), or an odd byte of UTF-16
    QString m_line;       // decoded text of the line under way (Windows-1252, UTF-16)
    bool m_afterCr = false;
    qint64 m_expected = 0;
    bool m_ended = false;
    bool m_refused = false;
    QStringList m_lines;
};

QStringList decodePageLines(const QByteArray &bytes);

} // namespace Shutterhoard
