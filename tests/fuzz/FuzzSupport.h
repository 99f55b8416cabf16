#pragma once

#include "PageText.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace Shutterhoard::Fuzzing {

// Fuzz input as the program would see it: page bytes decoded the way pages are.
inline QString textOf(const uint8_t *data, size_t size)
{
    return decodePageText(
        QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)));
}

inline QStringList linesOf(const uint8_t *data, size_t size)
{
    return decodePageLines(
        QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)));
}

// A broken property ends the run like a crash, so the fuzzer keeps the input.
inline void require(bool holds, const char *property)
{
    if (!holds) {
        std::fprintf(stderr, "property broken: %s\n", property);
        std::abort();
    }
}

} // namespace Shutterhoard::Fuzzing
