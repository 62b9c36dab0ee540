#pragma once
// One block file of the cache: received into a temporary file beside it and moved over its
// final name (the block's digest) only once complete; hashed whole when the cache already holds it.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/fd.h"
#include "store/blocks.h"

namespace qn::store {

// A temporary block file in the cache folder; removed unless it became the block file.
class PendingBlock {
 public:
  PendingBlock(int folder, std::string name, int fd) : folder_(folder), name_(std::move(name)), fd_(fd) {}
  PendingBlock(const PendingBlock&) = delete;
  PendingBlock& operator=(const PendingBlock&) = delete;
  ~PendingBlock();
  int fd() const { return fd_.get(); }
  // Moves the finished file over `final_name`.
  bool commit(const std::string& final_name);

 private:
  int folder_;
  std::string name_;
  Fd fd_;
};

// A new temporary file in the cache folder `folder` for block `chunk`, named so that neither the
// cache check nor the clearing takes it for a block.
std::unique_ptr<PendingBlock> create_pending(int folder, const std::string& chunk);

// Feeds a whole file, from its start, into `sha`; false on a read failure.
bool hash_into(int fd, Sha256& sha, std::vector<char>& buffer);

// The digest of the regular file `name` in `folder`; nothing when it cannot be read.
std::optional<std::string> hash_file_at(int folder, const std::string& name, std::vector<char>& buffer);

}  // namespace qn::store
