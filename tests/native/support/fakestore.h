#pragma once
// The test store (tests/fakestore/server.js) as a child process of one test: an HTTPS server on
// 127.0.0.1 with a random port and a certificate authority of its own, driven by JSON control
// commands over its standard input and output, and stopped when the object goes. The store client
// reaches it only through http_options(), which maps every store host to the loopback port.
// Every failure to start or to talk to the store throws std::runtime_error (a test failure).
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

#include "store/http_options.h"
#include "support/temp.h"

namespace qn::test {

class FakeStore {
 public:
  FakeStore();  // state (certificates, builds) in a temporary folder of its own
  explicit FakeStore(std::filesystem::path state_dir);
  FakeStore(const FakeStore&) = delete;
  FakeStore& operator=(const FakeStore&) = delete;
  ~FakeStore();

  void start();
  int port() const { return port_; }
  const std::string& ca_file() const { return ca_file_; }
  const std::filesystem::path& state_dir() const { return state_dir_; }
  qn::store::HttpOptions http_options() const;

  // One command ({"cmd": ...}); answers the store's reply, and throws when it says ok:false.
  nlohmann::json control(const nlohmann::json& command);

  // Shorthands for the commands every store test needs.
  void set(nlohmann::json data);  // games, accounts, settings
  // A build from bytes (written into the state folder), a file, or generated from a seed; the
  // answer holds "size", "sha256" and "chunks".
  nlohmann::json add_build(const std::string& name, const std::string& bytes);
  nlohmann::json add_build_file(const std::string& name, const std::filesystem::path& file);
  nlohmann::json add_generated_build(const std::string& name, const std::string& seed, std::uint64_t size);
  void fault(nlohmann::json fault);                      // {"match": {...}, "kind": ..., ...}
  nlohmann::json log();                                  // every request so far, oldest first
  nlohmann::json requests(const std::string& endpoint);  // those for one endpoint ("library", "blob" ...)
  void clear_log();

 private:
  std::string read_line(std::chrono::seconds timeout);
  void write_line(const std::string& line);
  void stop();

  std::unique_ptr<TempDir> own_dir_;
  std::filesystem::path state_dir_;
  std::mutex mutex_;
  pid_t pid_ = -1;
  int to_child_ = -1;
  int from_child_ = -1;
  std::string pending_;
  int port_ = 0;
  std::string ca_file_;
  int builds_ = 0;
};

}  // namespace qn::test
