// Big buffers in anonymous mappings of their own, with huge pages where the kernel has them.
#include "platform/big_buffer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <new>
#include <string>
#include <utility>

namespace tk {
namespace {

std::string read_text(const char* path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The size of a huge page when the kernel offers them to mappings that ask, else 0.
std::size_t huge_page_size() {
    static const std::size_t size = [] {
        if (!huge_pages_offered(read_text("/sys/kernel/mm/transparent_hugepage/enabled"))) {
            return std::size_t{0};
        }
        const std::string text = read_text("/sys/kernel/mm/transparent_hugepage/hpage_pmd_size");
        const unsigned long long bytes = std::strtoull(text.c_str(), nullptr, 10);
        const auto page = static_cast<unsigned long long>(::sysconf(_SC_PAGESIZE));
        // A power of two above the page size, or nothing we can align to.
        return bytes > page && (bytes & (bytes - 1)) == 0 ? static_cast<std::size_t>(bytes)
                                                          : std::size_t{0};
    }();
    return size;
}

std::size_t round_up(std::size_t value, std::size_t unit) {
    return (value + unit - 1) / unit * unit;
}

}  // namespace

bool huge_pages_offered(std::string_view enabled) {
    return enabled.find("[always]") != std::string_view::npos ||
           enabled.find("[madvise]") != std::string_view::npos;
}

BigBuffer::BigBuffer(std::size_t size) {
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    if (size > SIZE_MAX - page) {
        throw std::bad_alloc();
    }
    const std::size_t length = round_up(size == 0 ? 1 : size, page);
    const std::size_t huge = huge_page_size();
    const bool use_huge = huge != 0 && size >= huge && length <= SIZE_MAX - huge;
    // A huge page needs an aligned place: map more and cut the ends off.
    const std::size_t span = use_huge ? length + huge - page : length;
    void* mapped =
        ::mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) {
        throw std::bad_alloc();
    }
    auto* start = static_cast<std::uint8_t*>(mapped);
    if (use_huge) {
        auto* const first = start;
        const auto at = reinterpret_cast<std::uintptr_t>(first);
        start = first + (round_up(at, huge) - at);
        if (start != first) {
            ::munmap(first, static_cast<std::size_t>(start - first));
        }
        const std::size_t tail = span - static_cast<std::size_t>(start - first) - length;
        if (tail != 0) {
            ::munmap(start + length, tail);
        }
        // Whole huge pages only: a partial one at the end would hold up to a huge page of
        // memory that no byte of the buffer needs. Refused advice leaves ordinary pages.
        (void)::madvise(start, size / huge * huge, MADV_HUGEPAGE);
    }
    data_ = start;
    size_ = size;
    mapped_ = length;
}

BigBuffer::BigBuffer(BigBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      mapped_(std::exchange(other.mapped_, 0)) {}

BigBuffer& BigBuffer::operator=(BigBuffer&& other) noexcept {
    if (this != &other) {
        reset();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        mapped_ = std::exchange(other.mapped_, 0);
    }
    return *this;
}

void BigBuffer::reset() {
    if (data_ != nullptr) {
        ::munmap(data_, mapped_);
        data_ = nullptr;
        size_ = 0;
        mapped_ = 0;
    }
}

}  // namespace tk
