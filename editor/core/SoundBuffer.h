// A sound buffer of the editor: Size bytes in use out of Capacity. It grows
// to what an operation needs and never shrinks.
#pragma once

#include <cstdint>
#include <vector>

namespace murmex::editor {

struct SoundBuffer {
    std::int32_t Size = 0;
    std::vector<std::uint8_t> bytes;  // bytes.size() is the capacity

    explicit SoundBuffer(std::int32_t capacity = 0) : bytes(static_cast<std::size_t>(capacity)) {}

    std::int32_t Capacity() const { return static_cast<std::int32_t>(bytes.size()); }
    void Grow(std::int64_t needed) {
        if (needed > Capacity()) bytes.resize(static_cast<std::size_t>(needed));
    }
    bool Empty() const { return Size == 0; }
    std::uint8_t* data() { return bytes.data(); }
    const std::uint8_t* data() const { return bytes.data(); }
};

}  // namespace murmex::editor
