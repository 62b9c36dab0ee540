#pragma once
// Brotli streams made only of uncompressed meta-blocks, for data that is already compressed
// (PNG): 3 bytes of header per block of up to 64 KiB and one closing byte, so a picture of up to
// 64 KiB is stored in exactly 4 bytes more than its size.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qn::assetgen {

// Bits written least significant first, as brotli streams are.
class BitWriter {
 public:
  void put(std::uint32_t value, int bits) {
    for (int i = 0; i < bits; ++i) {
      if (used_ == 0) out_.push_back(0);
      if ((value >> i) & 1U) out_.back() = static_cast<std::uint8_t>(out_.back() | (1U << used_));
      used_ = (used_ + 1) % 8;
    }
  }
  void align() { used_ = 0; }
  void bytes(const std::string& data, std::size_t from, std::size_t n) {
    align();
    out_.insert(out_.end(), data.begin() + static_cast<std::ptrdiff_t>(from),
                data.begin() + static_cast<std::ptrdiff_t>(from + n));
  }
  std::vector<std::uint8_t> take() { return std::move(out_); }

 private:
  std::vector<std::uint8_t> out_;
  int used_ = 0;
};

inline std::vector<std::uint8_t> brotli_stored(const std::string& data) {
  BitWriter w;
  w.put(0, 1);  // WBITS = 16
  std::size_t at = 0;
  while (at < data.size()) {
    std::size_t n = std::min<std::size_t>(65536, data.size() - at);
    w.put(0, 1);                                   // ISLAST = 0
    w.put(0, 2);                                   // MNIBBLES = 4
    w.put(static_cast<std::uint32_t>(n - 1), 16);  // MLEN - 1
    w.put(1, 1);                                   // ISUNCOMPRESSED
    w.bytes(data, at, n);
    at += n;
  }
  w.put(1, 1);  // ISLAST
  w.put(1, 1);  // ISLASTEMPTY
  return w.take();
}

}  // namespace qn::assetgen
