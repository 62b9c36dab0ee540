#include "store/piece_writer.h"

#include <algorithm>
#include <cstring>

#include "platform/fd.h"
#include "store/texts.h"

namespace qn::store {

// A piece goes to the file in writes of this size: the system fills the cache with small pages
// for them, where one large write makes it clear large ones first, which costs the transfer
// more than the extra calls.
constexpr std::size_t write_piece = 16384;

bool PieceWriter::add(std::string_view bytes) {
  while (!bytes.empty()) {
    std::vector<char>& into = pieces_[current_];
    const std::size_t take = std::min(bytes.size(), into.size() - filled_);
    std::memcpy(into.data() + filled_, bytes.data(), take);
    filled_ += take;
    received_ += take;
    bytes.remove_prefix(take);
    if (filled_ == into.size() && !flush()) return false;
  }
  return true;
}

bool PieceWriter::flush() {
  if (filled_ == 0) return true;
  const char* data = pieces_[current_].data();
  bool written = file_ != nullptr;
  for (std::size_t at = 0; written && at < filled_; at += write_piece)
    written = qn::write_all(*file_, {data + at, std::min(write_piece, filled_ - at)});
  if (!written) {
    fatal_ = Message{std::string(texts::kDownloadInterrupted)};
    return false;
  }
  const std::size_t piece = filled_;
  hashed_[current_] = hasher_.post([this, data, piece] { sha_.update(data, piece); });
  if (also_ != nullptr)
    also_hashed_[current_] = also_hasher_->post([this, data, piece] { also_->update(data, piece); });
  current_ = (current_ + 1) % piece_count;
  filled_ = 0;
  // The next piece to fill must be free again.
  hasher_.wait_done(hashed_[current_]);
  if (also_ != nullptr) also_hasher_->wait_done(also_hashed_[current_]);
  if (auto r = report_(received_, piece); !r) {
    fatal_ = r.error();
    return false;
  }
  return true;
}

void PieceWriter::settle() {
  hasher_.wait_idle();
  if (also_hasher_ != nullptr) also_hasher_->wait_idle();
}

std::string PieceWriter::digest() {
  settle();
  return sha_.hex();
}

}  // namespace qn::store
