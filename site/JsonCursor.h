#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

namespace Shutterhoard {

// Reads a JSON text in one pass over its UTF-8 bytes, value by value, without building a tree:
// a reader takes the members it needs and skips the rest. Everything passed over is checked
// as JSON all the same; after the first fault every call answers as at an end, and failed()
// says so.
class JsonCursor final
{
public:
    static constexpr int MaxDepth = 512;

    explicit JsonCursor(QByteArrayView text);

    bool isObjectNext();
    bool isArrayNext();
    bool isStringNext();

    // Inside an object or array entered last: moves to its next member (key stays valid until
    // the next call) or item; false at its end, which is then left.
    bool enterObject();
    bool nextMember(QByteArrayView &key);
    bool enterArray();
    bool nextItem();

    // A string, number, true, false or null as a JSON value; an object or array is skipped and
    // answers as undefined.
    QJsonValue readValue();
    // Faster forms for what listings hold most: a string's text (empty for any other value,
    // which is skipped), and a number written as a number or as a string of one.
    QString readText();
    std::optional<double> readNumber();
    void skipValue();

    // Whether the whole text was one value and nothing but blanks follows it.
    bool endsWell();
    bool failed() const { return m_failed; }

private:
    struct Level
    {
        bool object;
        bool first;
    };

    void skipBlanks();
    bool isNext(char c);
    bool enter(bool object);
    bool take(char c);
    bool fail();
    bool readString(QByteArrayView &text, QByteArray &buffer);
    bool scanNumber(double &number);
    bool scanWord(QByteArrayView word);
    void skipScalar();
    bool nextEntry(bool object);

    QByteArrayView m_text;
    qsizetype m_at = 0;
    QList<Level> m_levels;
    QByteArray m_key;
    QByteArray m_scratch;
    bool m_failed = false;
};

} // namespace Shutterhoard
