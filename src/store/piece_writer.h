#pragma once
// Gathers a download's body into 256 KiB pieces; each full piece is written to the file and
// hashed on the hasher thread while the next one fills, then reported. A failed write or a
// report's message lands in `fatal` and ends the transfer.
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

// Two pieces: one fills while the hasher reads the other.
using Pieces = std::array<std::vector<char>, 2>;
inline Pieces make_pieces() { return {std::vector<char>(receive_piece), std::vector<char>(receive_piece)}; }

class PieceWriter {
 public:
  using Report = std::function<Result<void>(std::uint64_t received, std::uint64_t piece)>;
  PieceWriter(Worker& hasher, Pieces& pieces, std::optional<Message>& fatal, Report report)
      : hasher_(hasher), pieces_(pieces), fatal_(fatal), report_(std::move(report)) {}
  PieceWriter(const PieceWriter&) = delete;
  PieceWriter& operator=(const PieceWriter&) = delete;
  ~PieceWriter() { hasher_.wait_idle(); }  // the hasher is done with `sha_` and the pieces

  void write_to(const Fd& file) { file_ = &file; }
  std::uint64_t received() const { return received_; }

  bool add(std::string_view bytes);
  // Writes, hashes and reports the piece filled so far.
  bool flush();
  std::string digest();

 private:
  Worker& hasher_;
  Pieces& pieces_;
  std::optional<Message>& fatal_;
  Report report_;
  Sha256 sha_;
  const Fd* file_ = nullptr;
  std::uint64_t received_ = 0;
  std::size_t filled_ = 0;
  std::size_t current_ = 0;
};

}  // namespace qn::store
