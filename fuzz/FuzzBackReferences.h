#pragma once
// A custom mutation for archive inputs: turns an object's tag (a class record or
// a class reference) into a back reference to an object read before, the damage
// that puts one object into two owners. The other mutations are libFuzzer's own.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

namespace fuzzbackref {

// Where class records (FFFF, schema, name length, printable name) and class
// references (0x8001 ... 0x80FF) start, with the record's length.
struct Tag {
    size_t at, length;
};

inline std::vector<Tag> findTags(const uint8_t* data, size_t size) {
    std::vector<Tag> tags;
    for (size_t i = 0; i + 1 < size; ++i) {
        if (data[i] == 0xFF && data[i + 1] == 0xFF && i + 6 <= size) {
            const size_t len = data[i + 4] | (size_t(data[i + 5]) << 8);
            bool printable = len > 0 && len <= 64 && i + 6 + len <= size;
            for (size_t k = 0; printable && k < len; ++k)
                printable = data[i + 6 + k] >= 0x20 && data[i + 6 + k] < 0x7F;
            if (printable) {
                tags.push_back({i, 6 + len});
                i += 5 + len;
            }
        } else if (data[i + 1] == 0x80 && data[i] != 0) {
            tags.push_back({i, 2});
            ++i;
        }
    }
    return tags;
}

// Replaces one tag by a reference to object 1 ... 2n (n: the tags before it); the new size, or 0 when
// the input holds no tag.
inline size_t turnTagIntoBackReference(uint8_t* data, size_t size, unsigned seed) {
    const std::vector<Tag> tags = findTags(data, size);
    if (tags.empty()) return 0;
    std::minstd_rand rng(seed);
    const size_t pick = rng() % tags.size();
    const Tag tag = tags[pick];
    const uint16_t index = uint16_t(1 + rng() % (2 * pick + 2));
    data[tag.at] = uint8_t(index);
    data[tag.at + 1] = uint8_t(index >> 8);
    std::memmove(data + tag.at + 2, data + tag.at + tag.length, size - tag.at - tag.length);
    return size - (tag.length - 2);
}

} // namespace fuzzbackref

// One mutation in four turns a tag into a back reference; the rest are libFuzzer's.
extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned seed) {
    if (seed % 4 == 0) {
        if (const size_t n = fuzzbackref::turnTagIntoBackReference(data, size, seed / 4)) return n;
    }
    return LLVMFuzzerMutate(data, size, maxSize);
}
