#pragma once
// One block file of the cache: received into a temporary file beside it and moved over its
// final name (the block's digest) only once complete, so a block name never holds part of a
// block; and hashed whole when the cache already holds it.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fd.h"
#include "platform/temp_file.h"
#include "store/blocks.h"
#include "store/worker.h"

namespace qn::store {

// A new temporary file in the cache folder for block `chunk`, removed unless it is moved over
// the block's name. Its name has a dot, so neither the cache check nor the clearing takes it for
// a block.
std::optional<TempFile> create_block_file(const Fd& cache, const std::string& chunk);

// Whether `name` is one of those temporary files (a piece of a block being received).
bool is_block_piece(std::string_view name);

// Feeds a whole file, from its start, into `sha`; false on a read failure.
bool hash_into(const Fd& file, Sha256& sha, std::vector<char>& buffer);

// Reads a whole file once, from its start, into `sha` on this thread and into `also` on
// `also_hasher` side by side; false on a read failure.
bool hash_into_both(const Fd& file, Sha256& sha, Sha256& also, Worker& also_hasher, std::vector<char>& buffer);

}  // namespace qn::store
