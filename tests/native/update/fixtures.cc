/*
 * Makes the inputs of the update tests and records what the updater does with them. A package
 * comes from make_zip, release_of describes it, TestKey signs the release, and release_json turns
 * it into JSON last, because it copies the signature as it stands. RecordingHost passes the
 * download control on to the Progress it was given and keeps its event and phase lists under one
 * mutex, so a test can read them while the update runs on another thread.
 */
#include "fixtures.h"

#include <openssl/evp.h>
#include <unistd.h>
#include <zip.h>

#include <chrono>
#include <stdexcept>
#include <thread>

#include "support/temp.h"
#include "update/signature.h"

namespace qn::test {

std::string base64(std::string_view bytes) {
  // Three bytes, or a shorter tail, become four characters, and one more holds the NUL that
  // EVP_EncodeBlock writes. 32 bytes need 4 * (34 / 3) + 1 = 45, and the resize leaves 44.
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  out.resize(static_cast<std::size_t>(n));
  return out;
}

std::string sha256_hex(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &len, EVP_sha256(), nullptr);
  static constexpr char hex[] = "0123456789abcdef";
  std::string out;
  for (unsigned int i = 0; i < len; ++i) {
    // High half first, so the byte 0x0a gives "0a" and the digest gives 64 lower-case digits.
    out.push_back(hex[digest[i] >> 4]);
    out.push_back(hex[digest[i] & 0xF]);
  }
  return out;
}

bool eventually(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // One last look, for a condition that came true during the final sleep.
  return condition();
}

TestKey::TestKey() {
  EVP_PKEY* key = nullptr;
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
  if (ctx == nullptr || EVP_PKEY_keygen_init(ctx) != 1 || EVP_PKEY_keygen(ctx, &key) != 1)
    throw std::runtime_error("key generation failed");
  EVP_PKEY_CTX_free(ctx);
  key_ = key;
  unsigned char raw[32];
  size_t len = sizeof raw;
  if (EVP_PKEY_get_raw_public_key(key, raw, &len) != 1 || len != 32) throw std::runtime_error("no public key");
  public_ = base64(std::string_view(reinterpret_cast<const char*>(raw), len));
}

TestKey::~TestKey() { EVP_PKEY_free(static_cast<EVP_PKEY*>(key_)); }

std::string TestKey::sign(std::string_view message) const {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  unsigned char sig[64];
  size_t len = sizeof sig;
  // Ed25519 hashes the message itself, so the digest type must be null and the whole message goes
  // into one EVP_DigestSign call.
  if (ctx == nullptr || EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, static_cast<EVP_PKEY*>(key_)) != 1 ||
      EVP_DigestSign(ctx, sig, &len, reinterpret_cast<const unsigned char*>(message.data()), message.size()) != 1)
    throw std::runtime_error("signing failed");
  EVP_MD_CTX_free(ctx);
  return base64(std::string_view(reinterpret_cast<const char*>(sig), len));
}

void TestKey::sign_release(std::string_view channel, records::ChannelRelease& release) const {
  // The message is built from the release as it is now, so fill in the other fields first.
  release.signature = sign(update::signed_message(channel, release));
}

records::ChannelRelease release_of(const std::string& version, const std::string& url, const std::string& sha256,
                                   std::uint64_t size) {
  records::ChannelRelease r;
  r.version = version;
  r.url = url;
  r.sha256 = sha256;
  r.size = size;
  return r;
}

nlohmann::json release_json(const records::ChannelRelease& r) {
  return {{"version", r.version},    {"url", r.url},     {"sha256", r.sha256},
          {"size", r.size},          {"notes", r.notes}, {"min_version", r.min_version},
          {"signature", r.signature}};
}

std::string make_zip(const std::vector<ZipEntry>& entries) {
  TempDir dir;
  const auto path = dir / "package.zip";
  int error = 0;
  // zip_open only prepares the archive; the file is written by zip_close, which is why the bytes
  // are read after it.
  zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (z == nullptr) throw std::runtime_error("zip_open failed");
  for (const auto& e : entries) {
    if (e.folder) {
      if (zip_dir_add(z, e.name.c_str(), ZIP_FL_ENC_UTF_8) < 0) throw std::runtime_error("zip_dir_add failed");
      continue;
    }
    // The last 0 leaves the buffer with the caller: libzip reads it in zip_close, so entries must
    // stay alive and unchanged until then.
    zip_source_t* src = zip_source_buffer(z, e.bytes.data(), e.bytes.size(), 0);
    if (src == nullptr) throw std::runtime_error("zip_source_buffer failed");
    const zip_int64_t at = zip_file_add(z, e.name.c_str(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    if (at < 0) {
      // zip_file_add takes over the source only when it succeeds.
      zip_source_free(src);
      throw std::runtime_error("zip_file_add failed");
    }
    zip_set_file_compression(z, static_cast<zip_uint64_t>(at), e.stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
  }
  if (zip_close(z) != 0) throw std::runtime_error("zip_close failed");
  return read_file(path);
}

void RecordingHost::note(std::string event) {
  std::lock_guard<std::mutex> l(mutex_);
  events_.push_back(std::move(event));
}

void RecordingHost::stage() {
  progress_.stage(update_download_id);
  note("stage");
}

void RecordingHost::phase(std::string_view phase, std::string_view label) {
  progress_.phase(std::string(phase), std::string(label));
  // Both lists change under one lock. Calling note here would lock the same non-recursive mutex
  // twice.
  std::lock_guard<std::mutex> l(mutex_);
  phases_.emplace_back(phase, label);
  events_.push_back("phase " + std::string(phase));
}

void RecordingHost::downloaded(std::uint64_t done, std::uint64_t total) {
  ProgressReport report;
  report.phase = "downloading";
  report.bytes_done = done;
  report.bytes_total = total;
  report.transferred = done;
  report.part_index = 1;
  report.part_count = 1;
  progress_.update(report);
  ++downloaded_calls_;
  // Runs on the reporting thread after Progress has the new numbers and without mutex_ held, so
  // the hook may read the display or call events().
  if (on_downloaded) on_downloaded(done);
}

// Not added to the events, so the lists that tests compare hold no checkpoints.
Result<void> RecordingHost::checkpoint(bool closing) { return progress_.control_result(update_download_id, closing); }

void RecordingHost::reset() {
  progress_.reset(update_download_id);
  note("reset");
}

// Launches nothing; start_succeeds lets a test play a restart that fails.
bool RecordingHost::start_program(const std::filesystem::path& program, const std::filesystem::path& folder) {
  note("start " + program.string() + " in " + folder.string());
  return start_succeeds;
}

void RecordingHost::quit() { note("quit"); }

std::vector<std::string> RecordingHost::events() const {
  std::lock_guard<std::mutex> l(mutex_);
  return events_;
}

std::vector<std::pair<std::string, std::string>> RecordingHost::phases() const {
  std::lock_guard<std::mutex> l(mutex_);
  return phases_;
}

}  // namespace qn::test
