#pragma once

#include "PageLimits.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <memory>

namespace Shutterhoard {

class RawPageLines;

// Decodes page bytes: a UTF-16 LE, UTF-16 BE or UTF-8 byte-order mark picks that encoding and
// is skipped; without one the bytes are Windows-1252. A NUL character ends the text.
QString decodePageText(const QByteArray &bytes);

// Splits page bytes into lines as they arrive, piece by piece, and holds them once: as the bytes
// they came in (Windows-1252, UTF-8) until the page is whole, or as text (UTF-16, which takes
// the same room). A page of bytes is read in the encoding its answer declares, else the one a
// <meta> tag of its first 1,024 bytes declares, else its byte-order mark's, else Windows-1252;
// a UTF-16 mark always holds. CR, LF and CR LF end a line, and a break at the very end adds no
// empty line.
class PageLineDecoder final
{
public:
    // A page with a line longer than any page's is refused as soon as the line passes it,
    // before the rest of the page is held.
    static constexpr qsizetype MaxLineCharacters = MaxPageLineCharacters;

    PageLineDecoder();
    ~PageLineDecoder();
    Q_DISABLE_COPY_MOVE(PageLineDecoder)

    // False once a line is longer than any page's: the rest is not taken.
    bool feed(QByteArrayView bytes);
    bool isRefused() const { return m_refused; }
    // declaredCharset: what the answer's Content-Type names.
    QStringList finish(QByteArrayView declaredCharset = {});

private:
    void takeStart(QByteArrayView start);
    void take(QByteArrayView bytes);
    bool inUnits() const;
    // Whether a line of the length fits; when not, the page is refused and what it held goes.
    bool fits(qsizetype length);
    template <typename View, typename Keep, typename Close>
    void split(View text, Keep keep, Close close);

    QByteArray m_start;    // the first bytes, until the byte-order mark can be told
    QByteArray m_head;     // the first bytes, for a <meta> tag's charset
    bool m_marked = false; // the encoding is a byte-order mark's
    bool m_encodingKnown = false;
    int m_encoding = 0;
    std::unique_ptr<RawPageLines> m_raw; // the lines of a page of bytes
    QByteArray m_pending;                // an odd byte of UTF-16
    QString m_line;                      // the line under way of UTF-16
    bool m_afterCr = false;
    bool m_ended = false;
    bool m_refused = false;
    QStringList m_lines; // of UTF-16
};

QStringList decodePageLines(const QByteArray &bytes);

} // namespace Shutterhoard
