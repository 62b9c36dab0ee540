/*
 * Downloads an update package into a new file, hashing it on the way, and hands back the open file
 * only when size and SHA-256 match the release. on_head vets the answer and creates the file, then
 * the sink checks, hashes and writes each chunk. The callbacks share stop_reason, file, total and
 * sha by reference, which works because perform returns before those locals go away.
 */
#include "update/download.h"

#include <charconv>
#include <optional>

#include "platform/dirfd.h"
#include "records/ascii.h"
#include "records/digest.h"
#include "store/http.h"
#include "update/texts.h"

namespace qn::update {
namespace {

std::optional<std::uint64_t> parse_length(const std::string& text) {
  std::uint64_t v = 0;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  // The whole text must be digits: "512 " or "512, 512" is refused, and so is a number too large
  // for 64 bits.
  if (r.ec != std::errc() || r.ptr != text.data() + text.size() || text.empty()) return std::nullopt;
  return v;
}

// A fresh file: an older one (or whatever else was left at the name) is removed first, so no
// link placed there can redirect the write.
std::optional<Fd> create_package(const std::filesystem::path& path) {
  // A file that was not there to remove is fine; another removal error ends the attempt.
  if (auto removed = remove_path(path); !removed && removed.error() != FsError::missing) return std::nullopt;
  auto fd = create_path(path, 0600);
  if (!fd) return std::nullopt;
  return std::move(*fd);
}

}  // namespace

Result<Fd> download_package(const CheckedRelease& checked, const Settings& settings, Host& host,
                            const std::filesystem::path& package_path) {
  const std::uint64_t size = checked.release.size;
  records::Sha256 sha;
  if (!sha.ok()) return fail(std::string(texts::kCannotSave));

  // Why the transfer was stopped, when we stopped it; each reason has its own text.
  std::optional<std::string> stop_reason;
  Fd file;
  std::uint64_t total = 0;

  store::http::Request request;
  request.url = checked.package_url;
  request.user_agent = user_agent();
  request.connect_timeout = settings.connect_timeout;
  request.idle_timeout = settings.package_idle;
  request.on_head = [&](const store::http::Head& head) {
    if (head.status < 200 || head.status > 299) {
      stop_reason = texts::join(texts::kDownloadStatusBefore, ascii::decimal(head.status), texts::kDownloadStatusAfter);
      return false;
    }
    // The header may be absent; then the sink's limit and the final comparison decide about the
    // size.
    if (const auto* length = head.header("content-length")) {
      const auto stated = parse_length(*length);
      if (!stated || *stated != size) {
        stop_reason = std::string(texts::kLengthMismatch);
        return false;
      }
    }
    auto created = create_package(package_path);
    if (!created) {
      stop_reason = std::string(texts::kCannotSave);
      return false;
    }
    file = std::move(*created);
    return true;
  };
  // Asked through keep_going and again before each chunk is counted. The host's own text becomes
  // the answer.
  const auto control = [&] {
    if (auto go_on = host.checkpoint(false); !go_on) {
      stop_reason = go_on.error().text;
      return false;
    }
    return true;
  };
  request.keep_going = control;
  request.sink = [&](std::string_view bytes) {
    if (!control()) return false;
    total += bytes.size();
    // Tested before hashing and writing, so excess never reaches the disk: with a size of 1000 and
    // 900 received, a chunk of 200 makes 1100 and stops the transfer.
    if (total > size) {
      stop_reason = std::string(texts::kLargerThanManifest);
      return false;
    }
    sha.update(bytes.data(), bytes.size());
    if (!sha.ok() || !write_all(file, bytes)) {
      stop_reason = std::string(texts::kDiskFull);
      return false;
    }
    host.downloaded(total, size);
    return true;
  };

  const auto response = store::http::perform(request, settings.http);
  // Comes first because a callback that stopped the transfer knows the exact reason; the texts
  // below cover failures that left none.
  if (stop_reason) return fail(std::move(*stop_reason));
  if (!response.has_head()) return fail(std::string(texts::kDownloadFailed));
  if (response.outcome != store::http::Outcome::complete) return fail(std::string(texts::kDownloadInterrupted));
  if (!file.valid()) return fail(std::string(texts::kCannotSave));

  // The last look at the control; after it the update runs to its end.
  if (auto closing = host.checkpoint(true); !closing) return std::unexpected(closing.error());
  (void)sync(file);
  if (total != size) return fail(std::string(texts::kIncomplete));
  const std::string digest = sha.hex();
  // An empty digest counts as a mismatch. The release's digest is lowered first, so capitals in it
  // do no harm.
  if (digest.empty() || digest != ascii::lower(checked.release.sha256))
    return fail(std::string(texts::kSha256Mismatch));
  return file;
}

}  // namespace qn::update
