// The number at the head of a text, read the way the classic BASIC Val function reads it.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "host/EkranKoruYordam.h"

namespace EkranKoruYordam {
namespace {

// A cursor over the text that never sees blanks, tabs or line feeds: they are skipped
// wherever they stand, also between the digits of one number.
class Cursor {
  public:
    explicit Cursor(std::string_view text) : text_(text) {}

    // The next character that counts, or -1 at the end.
    int peek() {
        while (pos_ < text_.size() &&
               (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\n')) {
            ++pos_;
        }
        return pos_ < text_.size() ? static_cast<unsigned char>(text_[pos_]) : -1;
    }
    int peek_upper() {
        const int c = peek();
        return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c;
    }
    void take() { ++pos_; }

  private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

bool is_digit(int c) {
    return c >= '0' && c <= '9';
}

int radix_digit(int c, int radix) {
    int value = -1;
    if (c >= '0' && c <= '9') {
        value = c - '0';
    } else if (c >= 'A' && c <= 'F') {
        value = c - 'A' + 10;
    } else if (c >= 'a' && c <= 'f') {
        value = c - 'a' + 10;
    }
    return value < radix ? value : -1;
}

// Hexadecimal or octal digits after "&H" or "&O", all of them. A value that fits 32 bits is
// read as a signed 32-bit literal (the top bit set makes it negative); a larger one keeps its
// size, so that taking it as a 32-bit number overflows as a decimal one does.
double read_radix(Cursor& in, int radix) {
    std::uint64_t value = 0;
    double large = 0;  // once the value no longer fits 32 bits
    for (int digit = radix_digit(in.peek(), radix); digit >= 0;
         digit = radix_digit(in.peek(), radix)) {
        if (large > 0) {
            large = large * radix + digit;
        } else {
            value = value * static_cast<unsigned>(radix) + static_cast<unsigned>(digit);
            if (value > 0xFFFFFFFFu) {
                large = static_cast<double>(value);
            }
        }
        in.take();
    }
    if (large > 0) {
        return large;
    }
    const auto bits = static_cast<std::uint32_t>(value);
    return bits >= 0x80000000u ? static_cast<double>(bits) - 4294967296.0
                               : static_cast<double>(bits);
}

// Far beyond any double's range, small enough that the sums below cannot overflow.
constexpr long long kExponentLimit = 1'000'000;

}  // namespace

double read_leading_number(std::string_view text) {
    Cursor in(text);

    if (in.peek() == '&') {
        in.take();
        const int letter = in.peek_upper();
        if (letter == 'H') {
            in.take();
            return read_radix(in, 16);
        }
        if (letter == 'O') {
            in.take();
            return read_radix(in, 8);
        }
        return 0;
    }

    bool negative = false;
    if (in.peek() == '+' || in.peek() == '-') {
        negative = in.peek() == '-';
        in.take();
    }

    // Digits without the point; the point only shifts the exponent.
    std::string digits;
    long long exponent = 0;
    bool point_seen = false;
    for (;;) {
        const int c = in.peek();
        if (is_digit(c)) {
            digits.push_back(static_cast<char>(c));
            if (point_seen) {
                --exponent;
            }
            in.take();
        } else if (c == '.' && !point_seen) {
            point_seen = true;
            in.take();
        } else {
            break;
        }
    }
    if (digits.empty()) {
        return 0;
    }

    if (in.peek_upper() == 'E' || in.peek_upper() == 'D') {
        in.take();
        bool exponent_negative = false;
        if (in.peek() == '+' || in.peek() == '-') {
            exponent_negative = in.peek() == '-';
            in.take();
        }
        long long written = 0;
        while (is_digit(in.peek())) {
            written = std::min(written * 10 + (in.peek() - '0'), kExponentLimit);
            in.take();
        }
        exponent += exponent_negative ? -written : written;
    }

    const std::size_t first_significant = digits.find_first_not_of('0');
    if (first_significant == std::string::npos) {
        return 0;
    }
    digits.erase(0, first_significant);
    exponent = std::clamp(exponent, -kExponentLimit, kExponentLimit);

    const std::string number = digits + "e" + std::to_string(exponent);
    double value = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    (void)end;
    if (error == std::errc::result_out_of_range) {
        // The leading digit's place tells too large from too small.
        const long long magnitude = static_cast<long long>(digits.size()) + exponent;
        value = magnitude > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    }
    if (value == 0) {
        return 0;  // no negative zero
    }
    return negative ? -value : value;
}

}  // namespace EkranKoruYordam
