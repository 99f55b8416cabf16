#include "PackedAddresses.h"

#include <QVarLengthArray>

#include <algorithm>
#include <cstring>

namespace Shutterhoard {

namespace {

// Room for a photo's listed sizes, packed, before the heap is asked.
using PackedBytes = QVarLengthArray<char, 2048>;

void appendVarint(PackedBytes &out, qsizetype count)
{
    auto value = quint64(count);
    while (value >= 0x80) {
        out.append(char((value & 0x7F) | 0x80));
        value >>= 7;
    }
    out.append(char(value));
}

quint64 readVarint(const QByteArray &in, qsizetype &at)
{
    quint64 value = 0;
    for (int shift = 0; at < in.size() && shift < 64; shift += 7) {
        const auto byte = quint8(in[at++]);
        value |= quint64(byte & 0x7F) << shift;
        if (byte < 0x80)
            break;
    }
    return value;
}

bool isAscii(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

// How many UTF-16 units two texts share at their start, compared four at a time.
qsizetype sharedUnits(QStringView a, QStringView b)
{
    const qsizetype most = qMin(a.size(), b.size());
    qsizetype shared = 0;
    for (; shared + 4 <= most; shared += 4) {
        quint64 wordA = 0;
        quint64 wordB = 0;
        std::memcpy(&wordA, a.utf16() + shared, sizeof wordA);
        std::memcpy(&wordB, b.utf16() + shared, sizeof wordB);
        if (wordA != wordB)
            break;
    }
    while (shared < most && a[shared] == b[shared])
        ++shared;
    return shared;
}

// Appends an address after an ASCII one, as its own UTF-8, without a copy of either: ASCII
// shares as many bytes as it shares units. False, with nothing appended, when the address is not
// ASCII.
bool appendAscii(PackedBytes &packed, QStringView address, QStringView previous)
{
    const qsizetype start = packed.size();
    const qsizetype shared = sharedUnits(address, previous);
    const QStringView rest = address.sliced(shared);
    appendVarint(packed, shared);
    appendVarint(packed, rest.size());
    const qsizetype at = packed.size();
    packed.resize(at + rest.size());
    char *out = packed.data() + at;
    char16_t seen = 0;
    for (qsizetype i = 0; i < rest.size(); ++i) {
        const char16_t c = rest.utf16()[i];
        seen |= c;
        out[i] = char(c);
    }
    if (seen < 0x80)
        return true;
    packed.resize(start);
    return false;
}

void appendUtf8(PackedBytes &packed, QStringView address, QStringView previous)
{
    const QByteArray bytes = address.toUtf8();
    const QByteArray before = previous.toUtf8();
    const qsizetype most = qMin(bytes.size(), before.size());
    const auto shared = qsizetype(
        std::mismatch(bytes.begin(), bytes.begin() + most, before.begin()).first - bytes.begin());
    appendVarint(packed, shared);
    appendVarint(packed, bytes.size() - shared);
    packed.append(bytes.constData() + shared, bytes.size() - shared);
}

} // namespace

QByteArray packAddresses(const QStringList &addresses)
{
    PackedBytes packed;
    QStringView previous;
    bool previousAscii = true;
    for (const QString &address : addresses) {
        bool ascii = previousAscii && appendAscii(packed, address, previous);
        if (!ascii) {
            appendUtf8(packed, address, previous);
            ascii = isAscii(address);
        }
        previous = address;
        previousAscii = ascii;
    }
    return QByteArray(packed.constData(), packed.size());
}

QStringList unpackAddresses(const QByteArray &packed)
{
    QStringList addresses;
    QByteArray current;
    qsizetype at = 0;
    while (at < packed.size()) {
        // Counts past what is there are cut to it: no count can reach outside the bytes.
        const quint64 sharedCount = readVarint(packed, at);
        const quint64 restCount = readVarint(packed, at);
        const auto shared = qsizetype(qMin(sharedCount, quint64(current.size())));
        const auto rest = qsizetype(qMin(restCount, quint64(packed.size() - at)));
        current.truncate(shared);
        current.append(packed.constData() + at, rest);
        at += rest;
        addresses.append(QString::fromUtf8(current));
    }
    return addresses;
}

} // namespace Shutterhoard
