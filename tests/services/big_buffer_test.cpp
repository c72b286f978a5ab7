// Big buffers: zero-filled, in mappings of their own, huge pages only where whole ones fit, and
// the memory back with the system as soon as a buffer is reset.
#include <gtest/gtest.h>

#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "platform/big_buffer.h"

namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;
constexpr std::size_t kPanoramaPixelBuffer = 2048u * 2048 * 3 + 1;

std::string read_text(const char* path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Resident bytes of this process, counted page by page.
std::size_t resident_bytes() {
    std::istringstream in(read_text("/proc/self/smaps_rollup"));
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("Rss:", 0) == 0) {
            return std::strtoull(line.c_str() + 4, nullptr, 10) * 1024;
        }
    }
    return 0;
}

// The VmFlags of the mapping that holds address, empty when none does.
std::string flags_at(const void* address) {
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    std::istringstream in(read_text("/proc/self/smaps"));
    std::string line;
    bool inside = false;
    while (std::getline(in, line)) {
        unsigned long long from = 0, to = 0;
        char dash = 0;
        std::istringstream range(line);
        if (range >> std::hex >> from >> dash >> to && dash == '-') {
            inside = from <= at && at < to;
        } else if (inside && line.rfind("VmFlags:", 0) == 0) {
            return line;
        }
    }
    return {};
}

bool has_flag(const std::string& flags, const char* flag) {
    return (flags + " ").find(std::string(" ") + flag + " ") != std::string::npos;
}

std::size_t huge_page_bytes() {
    return std::strtoull(read_text("/sys/kernel/mm/transparent_hugepage/hpage_pmd_size").c_str(),
                         nullptr, 10);
}

bool all_zero(const std::uint8_t* bytes, std::size_t size) {
    for (std::size_t k = 0; k < size; ++k) {
        if (bytes[k] != 0) {
            return false;
        }
    }
    return true;
}

class BigBufferSizes : public ::testing::TestWithParam<std::size_t> {};

TEST_P(BigBufferSizes, ZeroFilledAndWritableToItsLastByte) {
    const std::size_t size = GetParam();
    tk::BigBuffer buffer(size);
    ASSERT_TRUE(buffer);
    ASSERT_EQ(buffer.size(), size);
    EXPECT_TRUE(all_zero(buffer.get(), size));
    std::memset(buffer.get(), 0xA5, size);
    EXPECT_EQ(buffer.get()[0], 0xA5);
    EXPECT_EQ(buffer.get()[size - 1], 0xA5);
    buffer.reset();
    EXPECT_FALSE(buffer);
    EXPECT_EQ(buffer.size(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Table, BigBufferSizes,
                         ::testing::Values(std::size_t{1}, std::size_t{4095}, std::size_t{4097},
                                           2 * kMiB - 1, 2 * kMiB, 2 * kMiB + 1, 4 * kMiB + 4096,
                                           kPanoramaPixelBuffer));

TEST(BigBuffer, ItsMemoryGoesBackToTheSystemOnReset) {
    // Twice: a heap block this size would have stayed with the process the second time round.
    for (int round = 0; round < 2; ++round) {
        const std::size_t before = resident_bytes();
        tk::BigBuffer buffer(kPanoramaPixelBuffer);
        std::memset(buffer.get(), 1, buffer.size());
        const std::size_t filled = resident_bytes();
        EXPECT_GE(filled, before + 11 * kMiB) << "round " << round;
        buffer.reset();
        const std::size_t after = resident_bytes();
        EXPECT_LE(after + 11 * kMiB, filled) << "round " << round;
    }
}

TEST(BigBuffer, MovingHandsTheMappingOver) {
    tk::BigBuffer first(3 * kMiB);
    std::uint8_t* const bytes = first.get();
    bytes[5] = 7;
    tk::BigBuffer second(std::move(first));
    EXPECT_FALSE(first);
    EXPECT_EQ(second.get(), bytes);
    EXPECT_EQ(second.size(), 3 * kMiB);
    tk::BigBuffer third(1);
    third = std::move(second);
    EXPECT_EQ(third.get()[5], 7);
    EXPECT_EQ(third.size(), 3 * kMiB);
}

TEST(BigBuffer, AsksForHugePagesOnlyWhereWholeOnesFit) {
    if (!tk::huge_pages_offered(read_text("/sys/kernel/mm/transparent_hugepage/enabled"))) {
        GTEST_SKIP() << "this kernel offers no transparent huge pages";
    }
    const std::size_t huge = huge_page_bytes();
    ASSERT_GT(huge, 0u);
    tk::BigBuffer buffer(6 * huge + 1);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(buffer.get()) % huge, 0u);
    EXPECT_TRUE(has_flag(flags_at(buffer.get()), "hg")) << flags_at(buffer.get());
    EXPECT_TRUE(has_flag(flags_at(buffer.get() + 6 * huge - 1), "hg"));
    // The one byte beyond them stays on an ordinary page.
    EXPECT_FALSE(has_flag(flags_at(buffer.get() + 6 * huge), "hg"))
        << flags_at(buffer.get() + 6 * huge);

    tk::BigBuffer small(huge - 1);
    EXPECT_FALSE(has_flag(flags_at(small.get()), "hg"));
}

// The kernel refuses the advice (as one built without huge pages does): ordinary pages serve.
void refuse_huge_page_advice() {
    constexpr std::uint32_t kAdvice = offsetof(seccomp_data, args) + 2 * sizeof(std::uint64_t);
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_madvise, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, kAdvice),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, MADV_HUGEPAGE, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EINVAL),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
        prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) {
        std::_Exit(3);
    }
    void* probe = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (probe == MAP_FAILED || madvise(probe, 4096, MADV_HUGEPAGE) == 0 || errno != EINVAL) {
        std::_Exit(4);  // the refusal did not take
    }
    munmap(probe, 4096);
}

TEST(BigBufferDeathTest, RefusedHugePageAdviceLeavesOrdinaryPages) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            refuse_huge_page_advice();
            tk::BigBuffer buffer(kPanoramaPixelBuffer);
            if (!buffer || !all_zero(buffer.get(), buffer.size()) ||
                has_flag(flags_at(buffer.get()), "hg")) {
                std::_Exit(1);
            }
            std::memset(buffer.get(), 0x5A, buffer.size());
            const std::size_t filled = resident_bytes();
            buffer.reset();
            std::_Exit(resident_bytes() + 11 * kMiB <= filled ? 0 : 2);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(HugePagesOffered, ReadsTheKernelsChoice) {
    const struct {
        const char* text;
        bool offered;
    } cases[] = {
        {"always [madvise] never\n", true},
        {"[always] madvise never\n", true},
        {"always madvise [never]\n", false},
        {"", false},  // no such file: a kernel without them
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tk::huge_pages_offered(c.text), c.offered) << c.text;
    }
}

}  // namespace
