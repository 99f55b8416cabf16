#pragma once

#include <array>
#include <cstddef>

namespace Shutterhoard {

// The size codes a photo address may carry as "_<code>.jpg", in the order the rewrite to the
// original ("_o.jpg") tries them; the photo host derives all of them from the regular secret.
inline constexpr std::array<char16_t, 8> PhotoSizeSuffixes = {u's', u'q', u't', u'm',
                                                              u'n', u'c', u'z', u'b'};

inline constexpr int PhotoAttempts = 11;

// The size code fetched at each attempt of a photo met as an address: the original (the
// address as it stands, 0 here), the table from its last code back to its second, then the
// original three times more.
inline constexpr std::array<char16_t, PhotoAttempts> AttemptSizes = [] {
    std::array<char16_t, PhotoAttempts> sizes{};
    for (std::size_t step = 1; step < PhotoSizeSuffixes.size(); ++step)
        sizes[step] = PhotoSizeSuffixes[PhotoSizeSuffixes.size() - step];
    return sizes;
}();

} // namespace Shutterhoard
