#pragma once
// Shared pieces of the update tests: a signing key made at test time, signed releases, ZIP
// packages built by libzip, and a Host over a real Progress that records what the update did.
#include <atomic>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/progress.h"
#include "records/update_manifest.h"
#include "update/host.h"

namespace qn::test {

std::string base64(std::string_view bytes);

// A fresh Ed25519 key pair; only ever in memory.
class TestKey {
 public:
  TestKey();
  TestKey(const TestKey&) = delete;
  TestKey& operator=(const TestKey&) = delete;
  ~TestKey();
  const std::string& public_base64() const { return public_; }
  std::string sign(std::string_view message) const;  // base64 of the 64 signature bytes
  void sign_release(std::string_view channel, records::ChannelRelease& release) const;

 private:
  void* key_ = nullptr;  // EVP_PKEY
  std::string public_;
};

records::ChannelRelease release_of(const std::string& version, const std::string& url, const std::string& sha256,
                                   std::uint64_t size);
nlohmann::json release_json(const records::ChannelRelease& r);

struct ZipEntry {
  std::string name;
  std::string bytes;
  bool folder = false;
  bool stored = false;  // else deflated
};
std::string make_zip(const std::vector<ZipEntry>& entries);

// Records the update's calls; the download control and display are a real Progress.
class RecordingHost : public update::Host {
 public:
  explicit RecordingHost(Progress& progress) : progress_(progress) {}

  void stage() override;
  void phase(std::string_view phase, std::string_view label) override;
  void downloaded(std::uint64_t done, std::uint64_t total) override;
  Result<void> checkpoint(bool closing) override;
  void reset() override;
  bool start_program(const std::filesystem::path& program, const std::filesystem::path& folder) override;
  void quit() override;

  std::vector<std::string> events() const;
  std::vector<std::pair<std::string, std::string>> phases() const;
  std::uint64_t downloaded_calls() const { return downloaded_calls_; }

  bool start_succeeds = true;
  // Called after every progress report (the test may pause or cancel from here).
  std::function<void(std::uint64_t done)> on_downloaded;

 private:
  void note(std::string event);
  Progress& progress_;
  mutable std::mutex mutex_;
  std::vector<std::string> events_;
  std::vector<std::pair<std::string, std::string>> phases_;
  std::atomic<std::uint64_t> downloaded_calls_{0};
};

std::string sha256_hex(std::string_view bytes);

// Waits (generously) for a condition another thread brings about.
bool eventually(const std::function<bool()>& condition);

}  // namespace qn::test
