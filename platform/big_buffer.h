// Buffers of megabytes (a decoded panorama, the pixels read back from its file) in mappings of
// their own. Every page of a fresh buffer costs a fault on its first touch, and a freed heap
// block this large stays with the process; so the buffer asks for transparent huge pages where
// the kernel offers them (a few faults instead of thousands) and unmaps on reset, which gives
// the memory back at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tk {

class BigBuffer {
  public:
    BigBuffer() = default;
    // size zero-filled bytes; std::bad_alloc when they cannot be had.
    explicit BigBuffer(std::size_t size);
    ~BigBuffer() { reset(); }
    BigBuffer(BigBuffer&& other) noexcept;
    BigBuffer& operator=(BigBuffer&& other) noexcept;
    BigBuffer(const BigBuffer&) = delete;
    BigBuffer& operator=(const BigBuffer&) = delete;

    std::uint8_t* get() const { return data_; }
    std::size_t size() const { return size_; }
    explicit operator bool() const { return data_ != nullptr; }
    void reset();

  private:
    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t mapped_ = 0;
};

// Whether a mapping that asks for transparent huge pages gets them, from the text of
// /sys/kernel/mm/transparent_hugepage/enabled ("always [madvise] never").
bool huge_pages_offered(std::string_view enabled);

}  // namespace tk
