/*
 * Keeps a download to its bandwidth limit and passes pause and cancel on to it. Finished pieces
 * are reported through report_download_progress, which sleeps while ahead of the limit;
 * IdleCheckpoint covers the time between.
 */
#include "store/pacing.h"

namespace qn::store {

Result<void> report_download_progress(Pacer& pacer, const DownloadHooks& hooks, const Clock& clock,
                                      DownloadReport report, std::uint64_t just_transferred) {
  pacer.transferred += just_transferred;
  report.transferred = pacer.transferred;
  if (pacer.limit_mib != 0 && just_transferred != 0) {
    // counter / (limit × 1 MiB) seconds after the start, in nanoseconds without overflow.
    const long double seconds =
        static_cast<long double>(pacer.transferred) / (static_cast<long double>(pacer.limit_mib) * 1048576.0L);
    // With a limit of 2 and 10 MiB transferred the target is 5 s. It counts from the start of the
    // call, so time lost earlier is made up later.
    const auto target =
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<long double>(seconds));
    while (clock.now() - pacer.started < target) {
      if (hooks.checkpoint) {
        if (auto ok = hooks.checkpoint(); !ok) return ok;
      }
      if (hooks.update) hooks.update(report);
      clock.sleep(pacing_step);
    }
  }
  if (hooks.checkpoint) {
    if (auto ok = hooks.checkpoint(); !ok) return ok;
  }
  if (hooks.update) hooks.update(report);
  return {};
}

IdleCheckpoint::IdleCheckpoint(const DownloadHooks& hooks, const Clock& clock, std::optional<Message>& fatal)
    : hooks_(hooks), clock_(clock), fatal_(fatal), last_(clock.now()) {}

bool IdleCheckpoint::operator()() {
  const auto now = clock_.now();
  if (now - last_ < std::chrono::milliseconds(200)) return true;
  last_ = now;
  if (!hooks_.checkpoint) return true;
  if (auto ok = hooks_.checkpoint(); !ok) {
    // The transfer only understands a bool, so the message is left here for the caller.
    fatal_ = ok.error();
    return false;
  }
  return true;
}

}  // namespace qn::store
