/*
 * Moves through the structure of a JSON text: blanks, brackets, separators and nesting, while
 * strings and numbers are left to readString() and readValue(). The state is one position and a
 * stack of open containers, which enter() pushes and nextEntry() pops. After nextMember() or
 * nextItem() answers true, the caller must read or skip that value before asking for the next
 * entry.
 */
#include "JsonCursor.h"

namespace Shutterhoard {

JsonCursor::JsonCursor(QByteArrayView text)
    : m_text(text)
{}

void JsonCursor::skipBlanks()
{
    while (m_at < m_text.size()) {
        const char c = m_text[m_at];
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
            return;
        ++m_at;
    }
}

bool JsonCursor::take(char c)
{
    skipBlanks();
    if (m_at < m_text.size() && m_text[m_at] == c) {
        ++m_at;
        return true;
    }
    return false;
}

// Moving to the end and dropping the levels makes loops over entries stop by themselves. It
// returns false so that callers can write "return fail()".
bool JsonCursor::fail()
{
    m_failed = true;
    m_at = m_text.size();
    m_levels.clear();
    return false;
}

bool JsonCursor::isNext(char c)
{
    skipBlanks();
    return !m_failed && m_at < m_text.size() && m_text[m_at] == c;
}

bool JsonCursor::isObjectNext()
{
    return isNext('{');
}

bool JsonCursor::isArrayNext()
{
    return isNext('[');
}

bool JsonCursor::isStringNext()
{
    return isNext('"');
}

bool JsonCursor::enter(bool object)
{
    // A container of the wrong kind is a fault, so ask isObjectNext() or isArrayNext() first when
    // unsure. The 513th open level is refused too.
    if (!isNext(object ? '{' : '[') || m_levels.size() == MaxDepth)
        return fail();
    ++m_at;
    m_levels.append({object, true});
    return true;
}

bool JsonCursor::enterObject()
{
    return enter(true);
}

bool JsonCursor::enterArray()
{
    return enter(false);
}

// Past the separator before the next entry of the innermost level; false at its end.
bool JsonCursor::nextEntry(bool object)
{
    if (m_failed || m_levels.isEmpty() || m_levels.last().object != object)
        return fail();
    Level &level = m_levels.last();
    if (take(object ? '}' : ']')) {
        m_levels.removeLast();
        return false;
    }
    // A trailing comma passes here, as in [1,], and is caught when the value after it is read.
    if (!level.first && !take(','))
        return fail();
    level.first = false;
    return true;
}

bool JsonCursor::nextMember(QByteArrayView &key)
{
    if (!nextEntry(true))
        return false;
    skipBlanks();
    // Keys have their own buffer, so decoding a scalar value into m_scratch leaves the key intact.
    if (!readString(key, m_key) || !take(':'))
        return fail();
    return true;
}

bool JsonCursor::nextItem()
{
    return nextEntry(false);
}

// A string passed over is checked and never made text.
void JsonCursor::skipScalar()
{
    QByteArrayView text;
    if (!isStringNext())
        readValue();
    else if (!readString(text, m_scratch))
        fail();
}

void JsonCursor::skipValue()
{
    if (!isObjectNext() && !isArrayNext()) {
        skipScalar();
        return;
    }
    // Containers are walked without recursion, so no depth of nesting can exhaust the stack.
    const qsizetype depth = m_levels.size();
    QByteArrayView key;
    // For [1,[2]] the inner "[" breaks out to be entered here; its end pops back to the outer
    // array, which goes on.
    do {
        if (isObjectNext() ? !enterObject() : isArrayNext() ? !enterArray() : false)
            return;
        while (!m_failed && m_levels.size() > depth) {
            const bool more = m_levels.last().object ? nextMember(key) : nextItem();
            if (!more)
                continue;
            if (isObjectNext() || isArrayNext())
                break; // entered at the top of the outer loop
            skipScalar();
        }
    } while (!m_failed && m_levels.size() > depth);
}

bool JsonCursor::endsWell()
{
    // An empty text passes if nothing was read, so read a value first.
    skipBlanks();
    return !m_failed && m_levels.isEmpty() && m_at == m_text.size();
}

} // namespace Shutterhoard
