#include "PackedAddresses.h"

namespace Shutterhoard {

namespace {

void appendVarint(QByteArray &out, qsizetype count)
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

} // namespace

QByteArray packAddresses(const QStringList &addresses)
{
    QByteArray packed;
    QByteArray previous;
    for (const QString &address : addresses) {
        const QByteArray bytes = address.toUtf8();
        qsizetype shared = 0;
        const qsizetype most = qMin(bytes.size(), previous.size());
        // Read through const pointers: an index into the shared previous copy would detach it.
        const char *now = bytes.constData();
        const char *before = previous.constData();
        while (shared < most && now[shared] == before[shared])
            ++shared;
        appendVarint(packed, shared);
        appendVarint(packed, bytes.size() - shared);
        packed.append(bytes.constData() + shared, bytes.size() - shared);
        previous = bytes;
    }
    return packed;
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
