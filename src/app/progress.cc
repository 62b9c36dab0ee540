/*
 * Tracks one download's progress and its pause, resume or cancel state, shared between the working
 * thread and those that show or steer it. stage gives control to a download id, update turns
 * reports into speeds, percent and label, and control_request leaves a wish that the worker picks
 * up in control_result. TaskDisplay forwards a task's output only while holds_display accepts its
 * id, so an older task cannot draw over a newer download. Control, samples, start time and display
 * have separate locks, and only update holds two at once: samples_, then started_.
 */
#include "app/progress.h"
#include "app/texts.h"
#include "records/json_number.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace qn {
namespace {

// Seconds and remainder are converted apart to keep precision: 2.5 s becomes 2 + 500000000 / 1e9.
double seconds_between(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to) {
  auto d = std::chrono::duration_cast<std::chrono::nanoseconds>(to - from).count();
  auto whole = d / 1000000000;
  auto nanos = d % 1000000000;
  return static_cast<double>(whole) + static_cast<double>(nanos) / 1e9;
}

double percent_of(std::uint64_t done, std::uint64_t total) {
  // An unknown total reads as 0%, and the division by zero is avoided.
  if (total == 0) return 0.0;
  if (done >= total) return 100.0;
  double p = static_cast<double>(done) * 100.0 / static_cast<double>(total);
  // A byte short of a huge total still divides to 100.0; it must not read as complete.
  return p >= 100.0 ? std::nextafter(100.0, 0.0) : p;
}

// What a download held at a pause shows, from the pause's acceptance to its checkpoint and there.
void show_paused(ProgressDisplay& d) {
  d.paused = true;
  d.phase = "paused";
  d.current_speed_bps = 0;
  d.label = app::texts::kPaused;
}

}  // namespace

// Converting a double outside the target's range is undefined, so the ends are handled first: NaN
// and negatives give 0, and 2^64 (the constant below) or more gives the maximum.
std::uint64_t saturating_u64(double value) {
  if (std::isnan(value) || value <= 0.0) return 0;
  if (value >= 1.8446744073709552e19) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(value);
}

// For example, 42.7 percent, 5300000 bytes per second and 65 seconds give "42% · 5.3 MB/s · 1m 05s
// left". Without an eta the last part is dropped.
std::string progress_label(double percent, std::uint64_t speed_bps, std::optional<std::uint64_t> eta_secs) {
  std::string out;
  char buf[64];
  // Rounded down, so the label reads 100% only once the download is complete.
  const double whole = std::isfinite(percent) ? std::floor(std::clamp(percent, 0.0, 100.0)) : 0.0;
  auto r = std::to_chars(buf, buf + sizeof buf, whole, std::chars_format::fixed, 0);
  out.append(buf, r.ptr);
  out += "% · ";
  r = std::to_chars(buf, buf + sizeof buf, static_cast<double>(speed_bps) / 1000000.0, std::chars_format::fixed, 1);
  out.append(buf, r.ptr);
  out += " MB/s";
  if (eta_secs) {
    out += " · ";
    json::append_decimal(out, *eta_secs / 60);
    out += "m ";
    std::uint64_t s = *eta_secs % 60;
    if (s < 10) out += '0';
    json::append_decimal(out, s);
    out += "s left";
  }
  return out;
}

Progress::Progress(Clock clock) : clock_(std::move(clock)) {}

// Hands out a copy made under the lock, so callers read one consistent state without holding it. A
// poisoned lock gives the default display.
ProgressDisplay Progress::display() {
  auto d = display_.lock();
  if (d.poisoned()) return ProgressDisplay{};
  return *d;
}

json::Value Progress::snapshot() {
  ProgressDisplay d = display();
  json::Value out = json::Value::object();
  out.add("label", json::Value::from_string(d.label));
  out.add("phase", json::Value::from_string(d.phase));
  out.add("bytes_done", json::Value::from_u64(d.bytes_done));
  out.add("bytes_total", json::Value::from_u64(d.bytes_total));
  // JSON has no NaN or infinity.
  out.add("percent", std::isfinite(d.percent) ? json::Value::from_double(d.percent) : json::Value::null_value());
  out.add("current_speed_bps", json::Value::from_u64(d.current_speed_bps));
  out.add("avg_speed_bps", json::Value::from_u64(d.avg_speed_bps));
  out.add("eta_secs", d.eta_secs ? json::Value::from_u64(*d.eta_secs) : json::Value::null_value());
  out.add("part_index", json::Value::from_u64(d.part_index));
  out.add("part_count", json::Value::from_u64(d.part_count));
  out.add("cached_bytes", json::Value::from_u64(d.cached_bytes));
  out.add("paused", json::Value::from_bool(d.paused));
  return out;
}

void Progress::update(const ProgressReport& report) {
  const auto now = clock_.now();
  double current = 0.0;
  double average = 0.0;
  {
    auto samples = samples_.lock();
    if (samples.poisoned()) return;
    // A smaller count means the transfer started over. Keeping the old samples would make the
    // unsigned subtraction below wrap around to a huge speed.
    if (!samples->empty() && report.transferred < samples->back().bytes) samples->clear();
    // The oldest sample goes once the second is over 8 seconds old, so the window still reaches
    // back about that far. With samples at 0, 3, 9 and 12 s, the one at 0 is dropped and the speed
    // covers 3 to 12.
    samples->push_back({now, report.transferred});
    while (samples->size() >= 3 && seconds_between((*samples)[1].at, now) > 8.0) samples->pop_front();
    if (!samples->empty() && samples->back().at > samples->front().at) {
      double span = seconds_between(samples->front().at, samples->back().at);
      // The floor on the span tames bursts: 1 MB within 0.01 s counts as 20 MB/s, not 100.
      current = static_cast<double>(samples->back().bytes - samples->front().bytes) / std::max(span, 0.05);
    }
    std::optional<Instant> started;
    {
      auto s = started_.lock();
      if (!s.poisoned()) started = *s;
    }
    // Measured from the moment stage set, so time spent paused lowers the average.
    if (started) average = static_cast<double>(report.transferred) / std::max(seconds_between(*started, now), 0.1);
  }
  const std::uint64_t current_bps = saturating_u64(current);
  const std::uint64_t average_bps = saturating_u64(average);
  // A pause is accepted before the worker reaches its checkpoint; the reports it still sends on
  // the way must not show the download running again.
  bool pausing = false;
  {
    auto c = control_.lock();
    if (!c.poisoned()) pausing = c->request == ControlRequest::pause;
  }

  auto d = display_.lock();
  if (d.poisoned()) return;
  d->phase = report.phase;
  d->bytes_done = report.bytes_done;
  d->bytes_total = report.bytes_total;
  d->part_index = report.part_index;
  d->part_count = report.part_count;
  d->cached_bytes = report.cached_bytes;
  d->percent = percent_of(report.bytes_done, report.bytes_total);
  d->current_speed_bps = current_bps;
  d->avg_speed_bps = average_bps;
  d->paused = false;
  // Both tests protect the branch below: the first keeps the subtraction from wrapping, the second
  // avoids dividing by zero. The result is rounded up, so 10 bytes left at 4 per second gives 3
  // seconds.
  if (report.bytes_done >= report.bytes_total || current_bps == 0) {
    d->eta_secs.reset();
  } else {
    const std::uint64_t left = report.bytes_total - report.bytes_done;
    d->eta_secs = left / current_bps + (left % current_bps != 0 ? 1 : 0);
  }
  d->label = progress_label(d->percent, current_bps, d->eta_secs);
  // Comes last to overwrite the phase, speed and label just set, while the byte counts and percent
  // stay current.
  if (pausing) {
    show_paused(*d);
    d->eta_secs.reset();
  }
}

void Progress::phase(std::string phase_text, std::string label) {
  auto d = display_.lock();
  if (d.poisoned()) return;
  // phase_text is compared here and below before it is moved from. Byte counts and percent are
  // left as they were.
  d->paused = phase_text == "paused";
  if (phase_text != "downloading") {
    d->current_speed_bps = 0;
    d->eta_secs.reset();
  }
  d->phase = std::move(phase_text);
  d->label = std::move(label);
}

// Control changes hands first: from then on TaskDisplay drops output from other ids, and their
// workers fail at the next control_result. Samples and start time are renewed so that speeds do
// not mix two downloads.
void Progress::stage(std::uint64_t download_id) {
  {
    auto c = control_.lock();
    if (!c.poisoned()) *c = Control{download_id, ControlRequest::run};
  }
  {
    auto s = samples_.lock();
    if (!s.poisoned()) s->clear();
  }
  {
    auto st = started_.lock();
    if (!st.poisoned()) *st = clock_.now();
  }
  phase("preparing", std::string(app::texts::kPreparing));
}

void Progress::reset(std::uint64_t download_id) {
  bool ours = true;
  {
    auto c = control_.lock();
    if (!c.poisoned()) {
      // Decided before the request is cleared, because afterwards holds would accept any id. The
      // id is compared again below since holds is also true for an idle control last used by
      // another download.
      ours = holds(*c, download_id);
      if (c->download_id == download_id) c->request = ControlRequest::none;
    }
  }
  // A newer download owns the display now; blanking it would show "preparing" over its progress.
  if (!ours) return;
  auto d = display_.lock();
  if (!d.poisoned()) *d = ProgressDisplay{};
}

void Progress::extraction(bool checking, std::uint64_t bytes_done, std::uint64_t bytes_total, std::uint64_t file_number,
                          std::uint64_t file_count) {
  auto d = display_.lock();
  if (d.poisoned()) return;
  d->phase = checking ? "verifying" : "extracting";
  std::string label(checking ? app::texts::kCheckingFiles : app::texts::kInstalling);
  label += " · file ";
  json::append_decimal(label, file_number);
  label += " of ";
  json::append_decimal(label, file_count);
  d->label = std::move(label);
  d->bytes_done = bytes_done;
  d->bytes_total = bytes_total;
  // The percent follows the counts of this step, so it can fall back after a finished download.
  d->percent = percent_of(bytes_done, bytes_total);
  d->current_speed_bps = 0;
  d->eta_secs.reset();
}

Result<void> Progress::control_request(std::uint64_t download_id, ControlRequest request) {
  auto c = control_.lock();
  if (c.poisoned()) return fail(std::string(app::texts::kDownloadInterrupted));
  // With no request in force there is nothing to steer, so a pause arriving after the download has
  // closed is refused, as is one for id 7 while 9 has control.
  if (c->request == ControlRequest::none || c->download_id != download_id)
    return fail(std::string(app::texts::kNoLongerActive));
  c->request = request;
  return {};
}

// The worker's checkpoint: it returns when the download may go on, blocks while it is paused, and
// fails once it is cancelled or another id has taken over.
Result<void> Progress::control_result(std::uint64_t download_id, bool closing) {
  for (;;) {
    Control now;
    {
      auto c = control_.lock();
      if (c.poisoned()) return fail(std::string(app::texts::kDownloadInterrupted));
      // Copied so that the lock is free during the sleep; otherwise control_request could not
      // deliver the resume or cancel being waited for. Either is noticed after about 200 ms.
      now = *c;
    }
    if (now.request == ControlRequest::pause && now.download_id == download_id) {
      {
        auto d = display_.lock();
        if (!d.poisoned()) show_paused(*d);
      }
      clock_.sleep(std::chrono::milliseconds(200));
      continue;
    }
    // Everything but run for this id ends the download, including none, which reset or an earlier
    // closing call leaves behind.
    if (now.request != ControlRequest::run || now.download_id != download_id)
      return fail(std::string(app::texts::kDownloadCancelled));
    {
      auto d = display_.lock();
      // Only a display still marked paused is changed, so a checkpoint passed without a pause
      // keeps its phase.
      if (!d.poisoned() && d->paused) {
        d->paused = false;
        d->phase = "downloading";
      }
    }
    if (closing) {
      auto c = control_.lock();
      // The lock was released since the copy was made, so the id is checked again to avoid closing
      // a download staged meanwhile. After this, control_request refuses the id.
      if (!c.poisoned() && c->download_id == download_id) c->request = ControlRequest::none;
    }
    return {};
  }
}

// An idle control accepts any id; an active one only its own. With {9, run}, 9 passes and 7 does
// not; with {9, none}, both do.
bool Progress::holds(const Control& control, std::uint64_t download_id) {
  return control.request == ControlRequest::none || control.download_id == download_id;
}

bool Progress::holds_display(std::uint64_t download_id) {
  auto c = control_.lock();
  if (c.poisoned()) return false;
  return holds(*c, download_id);
}

void TaskDisplay::label(std::string_view label) {
  // Hands the current phase back to change only the text, though phase() still clears speed and
  // eta unless that phase is "downloading".
  if (progress_.holds_display(id_)) progress_.phase(progress_.display().phase, std::string(label));
}

void TaskDisplay::phase(std::string_view phase, std::string_view label) {
  if (progress_.holds_display(id_)) progress_.phase(std::string(phase), std::string(label));
}

void TaskDisplay::report(const ProgressReport& report) {
  if (progress_.holds_display(id_)) progress_.update(report);
}

void TaskDisplay::extraction(bool checking, std::uint64_t bytes_done, std::uint64_t bytes_total,
                             std::uint64_t file_number, std::uint64_t file_count) {
  if (progress_.holds_display(id_)) progress_.extraction(checking, bytes_done, bytes_total, file_number, file_count);
}

}  // namespace qn
