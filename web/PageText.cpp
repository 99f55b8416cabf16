#include "PageText.h"

#include "PageEncodings.h"
#include "RawPageLines.h"

#include <array>
#include <cstring>

namespace Shutterhoard {

namespace {

// Finds a text's NUL, CR and LF characters in order. Each character's search takes up where
// its last one ended, so the text is read once for each of the three whatever ends its lines
// (a search for LF alone would read to the end of a piece on every line of CR-only text).
class ByteBreaks
{
public:
    explicit ByteBreaks(QByteArrayView text)
        : m_text(text)
    {}

    // Where the next break is, from a place on; the text's size when there is none.
    qsizetype next(qsizetype from)
    {
        static constexpr std::array<char, 3> Breaks = {'\n', '\r', '\0'};
        qsizetype nearest = m_text.size();
        for (std::size_t i = 0; i < Breaks.size(); ++i) {
            if (m_found[i] < from)
                m_found[i] = find(Breaks[i], from);
            nearest = qMin(nearest, m_found[i]);
        }
        return nearest;
    }

private:
    qsizetype find(char c, qsizetype from) const
    {
        if (from >= m_text.size())
            return m_text.size();
        const void *found = std::memchr(m_text.data() + from, c, std::size_t(m_text.size() - from));
        return found ? static_cast<const char *>(found) - m_text.data() : m_text.size();
    }

    QByteArrayView m_text;
    std::array<qsizetype, 3> m_found = {-1, -1, -1};
};

class UnitBreaks
{
public:
    explicit UnitBreaks(QStringView text)
        : m_text(text)
    {}

    qsizetype next(qsizetype from) const
    {
        for (qsizetype at = from; at < m_text.size(); ++at) {
            const char16_t c = m_text[at].unicode();
            if (c == u'\n' || c == u'\r' || c == u'\0')
                return at;
        }
        return m_text.size();
    }

private:
    QStringView m_text;
};

ByteBreaks breaksIn(QByteArrayView text)
{
    return ByteBreaks(text);
}

UnitBreaks breaksIn(QStringView text)
{
    return UnitBreaks(text);
}

char16_t unitOf(char c)
{
    return char16_t(static_cast<unsigned char>(c));
}

char16_t unitOf(QChar c)
{
    return c.unicode();
}

constexpr qsizetype BomBytes = 3;
constexpr qsizetype MetaBytes = 1024;

} // namespace

QString decodePageText(const QByteArray &bytes)
{
    const auto [encoding, mark] = encodingOf(bytes);
    QString text = decodeBytes(encoding, QByteArrayView(bytes).sliced(mark));
    const qsizetype nul = text.indexOf(QChar(u'\0'));
    if (nul >= 0)
        text.truncate(nul);
    return text;
}

PageLineDecoder::PageLineDecoder()
    : m_raw(std::make_unique<RawPageLines>())
{}

PageLineDecoder::~PageLineDecoder() = default;

bool PageLineDecoder::feed(QByteArrayView bytes)
{
    if (m_ended)
        return !m_refused;
    if (m_head.size() < MetaBytes)
        m_head.append(bytes.first(qMin(bytes.size(), MetaBytes - m_head.size())));
    if (!m_encodingKnown) {
        // A first piece long enough to tell the mark is taken as it is, never copied.
        if (m_start.isEmpty() && bytes.size() >= BomBytes) {
            takeStart(bytes);
            return !m_refused;
        }
        m_start.append(bytes);
        if (m_start.size() >= BomBytes)
            takeStart(std::exchange(m_start, QByteArray()));
        return !m_refused;
    }
    take(bytes);
    return !m_refused;
}

bool PageLineDecoder::fits(qsizetype length)
{
    if (length <= MaxLineCharacters)
        return true;
    m_refused = true;
    m_ended = true;
    m_line.clear();
    m_pending.clear();
    m_lines.clear();
    m_raw->clear();
    return false;
}

// The first bytes tell the encoding by their mark, which is no part of the text.
void PageLineDecoder::takeStart(QByteArrayView start)
{
    const auto [encoding, mark] = encodingOf(start);
    m_encoding = int(encoding);
    m_encodingKnown = true;
    m_marked = mark > 0;
    take(start.sliced(mark));
}

bool PageLineDecoder::inUnits() const
{
    const auto encoding = Encoding(m_encoding);
    return encoding == Encoding::Utf16LE || encoding == Encoding::Utf16BE;
}

void PageLineDecoder::take(QByteArrayView bytes)
{
    if (inUnits()) {
        // Whole 16-bit units only; an odd byte waits for its partner. The text takes the room
        // its bytes did: it is made as the units come.
        m_pending.append(bytes);
        const qsizetype whole = m_pending.size() & ~qsizetype(1);
        const QString text =
            decodeBytes(Encoding(m_encoding), QByteArrayView(m_pending).first(whole));
        m_pending.remove(0, whole);
        split(
            QStringView(text),
            [this](QStringView piece) {
                if (fits(m_line.size() + piece.size()))
                    m_line.append(piece);
            },
            [this](QStringView piece, bool atNul) {
                if (!fits(m_line.size() + piece.size()))
                    return;
                m_line.append(piece);
                if (!atNul || !m_line.isEmpty())
                    m_lines.append(std::exchange(m_line, QString()));
            });
        return;
    }
    // In Windows-1252 and UTF-8 no byte of a character is a CR, an LF or a NUL, so the bytes
    // split into lines as they are: they are kept as bytes, a byte a character or less, and
    // made text once the page is whole.
    const auto keep = [this](QByteArrayView piece) {
        if (fits(m_raw->lineLength() + piece.size())) // UTF-8: no fewer bytes than characters
            m_raw->append(piece);
    };
    split(bytes, keep, [this, &keep](QByteArrayView piece, bool atNul) {
        keep(piece);
        if (!m_refused)
            m_raw->endLine(atNul);
    });
}

template <typename View, typename Keep, typename Close>
void PageLineDecoder::split(View text, Keep keep, Close close)
{
    qsizetype start = 0;
    auto breaks = breaksIn(text);
    for (qsizetype at = breaks.next(0); at < text.size(); at = breaks.next(at + 1)) {
        const char16_t c = unitOf(text[at]);
        if (at > start)
            m_afterCr = false; // characters came between a CR and this break
        if (c == u'\0') {
            close(text.sliced(start, at - start), true);
            m_ended = true; // a NUL character ends the text
            return;
        }
        if (c == u'\n' && m_afterCr) { // one CR and then one LF end a single line
            m_afterCr = false;
            start = at + 1;
            continue;
        }
        m_afterCr = false;
        if (c == u'\r' || c == u'\n') {
            close(text.sliced(start, at - start), false);
            if (m_refused)
                return;
            m_afterCr = c == u'\r';
            start = at + 1;
        }
    }
    if (start < text.size())
        m_afterCr = false;
    keep(text.sliced(start));
}

QStringList PageLineDecoder::finish(QByteArrayView declaredCharset)
{
    if (!m_encodingKnown)
        takeStart(std::exchange(m_start, QByteArray()));
    if (!m_ended) {
        // What is left is the last line, without a break; an odd last byte is no character.
        if (inUnits() && !m_line.isEmpty())
            m_lines.append(std::exchange(m_line, QString()));
        else if (!inUnits())
            m_raw->endLine(true);
    }
    m_pending.clear();
    m_ended = true;
    if (inUnits() || m_refused)
        return std::exchange(m_lines, QStringList());
    // Bytes are made text only now, so a declaration anywhere before takes effect.
    auto encoding = Encoding(m_encoding);
    if (const std::optional<Encoding> declared = byteEncodingNamed(declaredCharset))
        encoding = *declared;
    else if (const std::optional<Encoding> meta = byteEncodingNamed(metaCharset(m_head)))
        encoding = *meta;
    else if (!m_marked)
        encoding = Encoding::Windows1252;
    m_head.clear();
    return m_raw->takeLines(
        [encoding](QByteArrayView line) { return decodeBytes(encoding, line); });
}

QStringList decodePageLines(const QByteArray &bytes)
{
    PageLineDecoder decoder;
    decoder.feed(bytes);
    return decoder.finish();
}

} // namespace Shutterhoard
