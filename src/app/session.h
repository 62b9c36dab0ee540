#pragma once
// The signed-in store session, shared by the command layer and the store client. Connected means
// a non-empty token; the games are the last library listing, replaced whole by each refresh.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "platform/process.h"
#include "records/store.h"

namespace qn {

struct Session {
  std::filesystem::path library_root;  // never changes after setup
  std::string session_token;           // never logged or shown; empty: not connected
  std::string account_name;
  std::map<std::uint64_t, records::Game> games;
  std::map<std::uint64_t, std::unique_ptr<process::Running>> running;  // started, not yet seen to exit
  bool staff = false;

  bool connected() const { return !session_token.empty(); }
};

}  // namespace qn
