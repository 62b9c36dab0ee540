#pragma once
// Gathers a download's body into 256 KiB pieces; each full piece is written to the file and
// hashed on the hasher thread (and, when asked, into a second digest on a second thread) while
// the next one fills, then reported. A failed write or a report's message lands in `fatal` and
// ends the transfer.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fd.h"
#include "platform/result.h"
#include "store/blocks.h"
#include "store/worker.h"

namespace qn::store {

inline constexpr std::size_t receive_piece = 262144;

// One piece fills while the hashers read the others; more than two let a hasher that lost its
// core for a moment catch up without holding the transfer.
inline constexpr std::size_t piece_count = 4;
using Pieces = std::array<std::vector<char>, piece_count>;
inline Pieces make_pieces() {
  Pieces pieces;
  for (auto& piece : pieces) piece.resize(receive_piece);
  return pieces;
}

class PieceWriter {
 public:
  using Report = std::function<Result<void>(std::uint64_t received, std::uint64_t piece)>;
  PieceWriter(Worker& hasher, Pieces& pieces, std::optional<Message>& fatal, Report report)
      : hasher_(hasher), pieces_(pieces), fatal_(fatal), report_(std::move(report)) {}
  PieceWriter(const PieceWriter&) = delete;
  PieceWriter& operator=(const PieceWriter&) = delete;
  ~PieceWriter() { settle(); }  // the hashers are done with the digests and the pieces

  void write_to(const Fd& file) { file_ = &file; }
  // Every piece also goes into `digest`, on `hasher`, in order.
  void also_hash(Worker& hasher, Sha256& digest) {
    also_hasher_ = &hasher;
    also_ = &digest;
  }
  std::uint64_t received() const { return received_; }

  bool add(std::string_view bytes);
  // Writes, hashes and reports the piece filled so far.
  bool flush();
  std::string digest();
  // Returns once both digests have taken every piece so far.
  void settle();

 private:
  Worker& hasher_;
  Pieces& pieces_;
  std::optional<Message>& fatal_;
  Report report_;
  Sha256 sha_;
  Worker* also_hasher_ = nullptr;
  Sha256* also_ = nullptr;
  const Fd* file_ = nullptr;
  std::uint64_t received_ = 0;
  std::size_t filled_ = 0;
  std::size_t current_ = 0;
  // The hashers' job numbers that last read each piece.
  std::array<std::uint64_t, piece_count> hashed_{};
  std::array<std::uint64_t, piece_count> also_hashed_{};
};

}  // namespace qn::store
