/*
 * Checks how download reports turn into a label, percent, speeds and time left, and how a running
 * download is paused, resumed, cancelled or replaced. A report enters through update(), is
 * combined with earlier samples and the clock, and is read back with display() or as JSON with
 * snapshot(). stage() gives one download id the slot, and a request made for that id takes effect
 * when its worker reaches control_result(). TaskDisplay ties a task id to the shared Progress and
 * drops its writes while another id holds the slot. The speed tests move time by hand; the pause
 * tests use real threads.
 */
#include "app/progress.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace qn {
namespace {

using namespace std::chrono_literals;

// A clock the test moves by hand.
struct ManualClock {
  // Starts 1000 s past the clock's epoch, so no instant used here equals a default-constructed
  // time_point.
  std::chrono::steady_clock::time_point now{std::chrono::steady_clock::time_point{} + 1000s};
  // The returned clock points back to this object, so a ManualClock has to outlive the Progress
  // built on it; the tests declare it first. Its sleep waits one real millisecond whatever
  // duration is asked for and leaves `now` alone, so a waiting worker polls quickly without
  // shifting any speed.
  Clock clock() {
    Clock c;
    c.now = [this] { return now; };
    c.sleep = [](std::chrono::steady_clock::duration) { std::this_thread::sleep_for(1ms); };
    return c;
  }
};

// The last three values are part index 0, part count 1 and no cached bytes. `done` drives the
// percent and the time left, while `transferred` drives the speeds, so the two can differ.
ProgressReport report(std::uint64_t done, std::uint64_t total, std::uint64_t transferred) {
  return ProgressReport{"downloading", done, total, transferred, 0, 1, 0};
}

// The percent is cut, not rounded, so 99.6 reads 99%. Speed is in decimal megabytes, and minutes
// never roll over into hours: 3725 s is 62 * 60 + 5.
TEST(ProgressLabel, Formats) {
  EXPECT_EQ(progress_label(42.4, 3140000, 67), "42% · 3.1 MB/s · 1m 07s left");
  EXPECT_EQ(progress_label(42.4, 3140000, std::nullopt), "42% · 3.1 MB/s");
  EXPECT_EQ(progress_label(0, 0, std::nullopt), "0% · 0.0 MB/s");
  EXPECT_EQ(progress_label(100, 12345678, 3725), "100% · 12.3 MB/s · 62m 05s left");
  EXPECT_EQ(progress_label(99.6, 0, std::nullopt), "99% · 0.0 MB/s");
}

// Converting a double that is NaN, negative or too large to an unsigned integer is undefined in
// C++, so these inputs need an explicit answer: 0, 0 and the maximum. In range, the fraction is
// dropped.
TEST(ProgressSpeed, Saturation) {
  EXPECT_EQ(saturating_u64(-1.0), 0u);
  EXPECT_EQ(saturating_u64(std::nan("")), 0u);
  EXPECT_EQ(saturating_u64(1e30), UINT64_MAX);
  EXPECT_EQ(saturating_u64(12.9), 12u);
}

// Comparing the whole text also fixes the member names, their order, the null for an unknown time
// left and the form 0.0 of the percent.
TEST(Progress, PollBeforeAnyWorkGivesStartValues) {
  Progress p;
  EXPECT_EQ(json::write_compact(p.snapshot()),
            R"({"label":"","phase":"preparing","bytes_done":0,"bytes_total":0,"percent":0.0,"current_speed_bps":0,)"
            R"("avg_speed_bps":0,"eta_secs":null,"part_index":0,"part_count":0,"cached_bytes":0,"paused":false})");
}

TEST(Progress, SpeedsEtaAndWindow) {
  ManualClock t;
  Progress p(t.clock());
  p.stage(7);
  EXPECT_EQ(p.display().label, "Preparing…");

  // First report: one sample, no speed, no time left.
  p.update(report(0, 100000000, 0));
  auto d = p.display();
  EXPECT_EQ(d.current_speed_bps, 0u);
  EXPECT_FALSE(d.eta_secs);
  EXPECT_EQ(d.label, "0% · 0.0 MB/s");

  // Same instant again: still no speed.
  p.update(report(1000, 100000000, 1000));
  EXPECT_EQ(p.display().current_speed_bps, 0u);

  // Two seconds after the stage and the first sample, both speeds are 10001000 / 2 = 5000500.
  t.now += 2s;
  p.update(report(10001000, 100000000, 10001000));
  d = p.display();
  EXPECT_EQ(d.current_speed_bps, 5000500u);
  EXPECT_EQ(d.avg_speed_bps, 5000500u);
  ASSERT_TRUE(d.eta_secs);
  EXPECT_EQ(*d.eta_secs, 18u);  // ceil(89999000 / 5000500)
  EXPECT_DOUBLE_EQ(d.percent, 10.001);

  // Samples older than 8 s leave the window once three or more are held.
  t.now += 9s;
  // Counted from the stage, the samples now lie at 0 s, 0 s, 2 s and 11 s, and the next one at 12
  // s. The one at 2 s is then 10 s old but still serves as the start, which is why the divisor
  // below is 10 and not 8.
  p.update(report(20001000, 100000000, 20001000));
  t.now += 1s;
  p.update(report(30001000, 100000000, 30001000));
  d = p.display();
  // The window keeps the newest sample older than 8 s as its start: (30001000 - 10001000) / 10 s.
  EXPECT_EQ(d.current_speed_bps, 2000000u);

  // A lower transferred count means a new download: the window starts again.
  t.now += 1s;
  p.update(report(5, 100, 5));
  EXPECT_EQ(p.display().current_speed_bps, 0u);
}

TEST(Progress, PercentAndEtaEdges) {
  ManualClock t;
  Progress p(t.clock());
  p.stage(1);
  // A total of zero means the size is not known yet: the percent stays 0 instead of coming from a
  // division by zero.
  p.update(report(10, 0, 0));
  EXPECT_EQ(p.display().percent, 0.0);
  EXPECT_FALSE(p.display().eta_secs);
  t.now += 1s;
  // More bytes done than the total would give 150%, and total minus done would wrap around in
  // unsigned arithmetic. The percent is held at 100 and no time left is given.
  p.update(report(300, 200, 100));
  EXPECT_EQ(p.display().percent, 100.0);
  EXPECT_FALSE(p.display().eta_secs);
}

// Until the last byte is in, neither the percent nor the label reads complete.
TEST(Progress, NotCompleteNeverReadsAHundred) {
  // Cutting the fraction is not enough for the third case: a double has 53 bits of precision, so
  // 2^60 - 1 becomes 2^60 and the quotient is exactly 1. Completion has to be decided from the
  // integers.
  const struct {
    std::uint64_t done, total;
    const char* label_start;
  } cases[] = {
      {996, 1000, "99% "},
      {999999, 1000000, "99% "},
      {(1ULL << 60) - 1, 1ULL << 60, "99% "},
      {1000, 1000, "100% "},
  };
  for (const auto& c : cases) {
    ManualClock t;
    Progress p(t.clock());
    p.stage(1);
    p.update(report(c.done, c.total, 0));
    const auto d = p.display();
    EXPECT_TRUE(d.label.starts_with(c.label_start)) << d.label;
    // Both sides are booleans: the percent is below 100 exactly when bytes are still missing.
    EXPECT_EQ(d.percent < 100.0, c.done < c.total) << c.done;
  }
}

TEST(Progress, PhasesAndPause) {
  Progress p;
  // This sets only the display; no pause request is pending, so the next report may clear the
  // paused flag.
  p.phase("paused", "Paused");
  EXPECT_TRUE(p.display().paused);
  p.update(report(1, 2, 1));
  EXPECT_FALSE(p.display().paused);
  p.phase("extracting", "Installing");
  EXPECT_EQ(p.display().current_speed_bps, 0u);
  // The first argument chooses between extracting and verifying, the next two give the percent (5
  // of 10), and the last two the file count in the label.
  p.extraction(false, 5, 10, 3, 12);
  EXPECT_EQ(p.display().label, "Installing · file 3 of 12");
  EXPECT_EQ(p.display().phase, "extracting");
  p.extraction(true, 10, 10, 12, 12);
  EXPECT_EQ(p.display().label, "Checking files · file 12 of 12");
  EXPECT_EQ(p.display().phase, "verifying");
  EXPECT_EQ(p.display().percent, 100.0);
}

TEST(Progress, ExtractionTouchesOnlyItsOwnFields) {
  ManualClock t;
  Progress p(t.clock());
  p.stage(9);
  p.update(ProgressReport{"downloading", 0, 1000, 0, 2, 5, 300});
  t.now += 1s;
  p.update(ProgressReport{"downloading", 500, 1000, 500, 3, 5, 300});
  ASSERT_EQ(p.display().current_speed_bps, 500u);
  // A total of 0 gives 0 percent here too. Current speed and time left describe a running transfer
  // and are cleared, while the average, the parts and the cached bytes stay as the last report
  // left them.
  p.extraction(false, 7, 0, 1, 1);
  auto d = p.display();
  EXPECT_EQ(d.phase, "extracting");
  EXPECT_EQ(d.label, "Installing · file 1 of 1");
  EXPECT_EQ(d.percent, 0.0);
  EXPECT_EQ(d.current_speed_bps, 0u);
  EXPECT_FALSE(d.eta_secs);
  EXPECT_EQ(d.avg_speed_bps, 500u);
  EXPECT_EQ(d.part_index, 3u);
  EXPECT_EQ(d.part_count, 5u);
  EXPECT_EQ(d.cached_bytes, 300u);
}

TEST(Progress, PhaseKeepsTheSpeedOnlyWhileDownloading) {
  ManualClock t;
  Progress p(t.clock());
  p.stage(1);
  p.update(report(0, 1000, 0));
  t.now += 1s;
  p.update(report(100, 1000, 100));
  // Repeating the downloading phase changes the label but keeps the speed of 100 and the time left
  // of (1000 - 100) / 100 = 9 s. Any other phase used here drops both.
  p.phase("downloading", "Starting download…");
  EXPECT_EQ(p.display().current_speed_bps, 100u);
  EXPECT_EQ(p.display().eta_secs, 9u);
  EXPECT_FALSE(p.display().paused);
  p.phase("verifying", "Verified · Checking installed files…");
  EXPECT_EQ(p.display().current_speed_bps, 0u);
  EXPECT_FALSE(p.display().eta_secs);
  EXPECT_EQ(p.display().label, "Verified · Checking installed files…");
  EXPECT_EQ(p.display().bytes_done, 100u);
}

TEST(Progress, ResetBlanksTheDisplayButKeepsSamplesAndStart) {
  ManualClock t;
  Progress p(t.clock());
  p.stage(4);
  p.update(report(0, 100000, 0));
  t.now += 2s;
  p.update(report(1000, 100000, 1000));
  // The display goes back to its start values, but the samples and the stage time survive. At 4 s
  // both speeds are therefore 4000 / 4 = 1000; a window starting at the second sample would give
  // 3000 / 2 = 1500.
  p.reset(4);
  EXPECT_EQ(json::write_compact(p.snapshot()), json::write_compact(Progress().snapshot()));
  t.now += 2s;
  p.update(report(4000, 100000, 4000));
  // The window still starts at the first sample, the average at the stage.
  EXPECT_EQ(p.display().current_speed_bps, 1000u);
  EXPECT_EQ(p.display().avg_speed_bps, 1000u);
}

TEST(ProgressLabel, RoundingAndMinutesTable) {
  struct Case {
    double percent;
    std::uint64_t speed;
    std::optional<std::uint64_t> eta;
    const char* label;
  };
  // 49999 and 50000 lie on either side of the step from 0.0 to 0.1 MB/s. A time left of 0 is still
  // printed, unlike a missing one, and large speeds stay in MB/s up to the largest 64-bit value.
  const std::vector<Case> cases = {
      {0.4, 49999, std::nullopt, "0% · 0.0 MB/s"},
      {0.6, 50000, 0, "0% · 0.1 MB/s · 0m 00s left"},
      {99.999, 50000, 1, "99% · 0.1 MB/s · 0m 01s left"},
      {12.0, 1949999, 59, "12% · 1.9 MB/s · 0m 59s left"},
      {50.0, 999999999, 60, "50% · 1000.0 MB/s · 1m 00s left"},
      {99.4, 18446744073709551615ULL, 6001, "99% · 18446744073709.6 MB/s · 100m 01s left"},
  };
  for (const auto& c : cases) EXPECT_EQ(progress_label(c.percent, c.speed, c.eta), c.label);
}

TEST(DownloadControl, RequestsNeedTheActiveId) {
  Progress p;
  // Without a staged download there is nothing to control; an id other than the staged one gets
  // the same answer.
  EXPECT_EQ(p.control_request(5, ControlRequest::pause).error().text, "Download is no longer active.");
  p.stage(5);
  EXPECT_EQ(p.control_request(6, ControlRequest::pause).error().text, "Download is no longer active.");
  EXPECT_TRUE(p.control_request(5, ControlRequest::pause));
  // Asking for the same state twice is not an error.
  EXPECT_TRUE(p.control_request(5, ControlRequest::pause));
  EXPECT_TRUE(p.control_request(5, ControlRequest::run));
  EXPECT_TRUE(p.control_result(5, true));
  // The closing checkpoint released the slot.
  EXPECT_EQ(p.control_request(5, ControlRequest::cancel).error().text, "Download is no longer active.");
}

TEST(DownloadControl, PausedWorkerWaitsThenCancelEndsIt) {
  ManualClock t;
  Progress p(t.clock());
  p.stage(update_download_id);
  // The pause is requested before the worker starts, so its first checkpoint is certain to meet
  // it.
  ASSERT_TRUE(p.control_request(update_download_id, ControlRequest::pause));
  std::atomic<bool> done{false};
  // Written by the worker and read only after join(), so it needs no lock; `done` is read while
  // the worker runs and has to be atomic.
  Result<void> outcome;
  std::thread worker([&] {
    outcome = p.control_result(update_download_id, false);
    done = true;
  });
  while (p.display().phase != "paused") std::this_thread::sleep_for(1ms);
  EXPECT_EQ(p.display().label, "Paused");
  EXPECT_TRUE(p.display().paused);
  EXPECT_FALSE(done.load());
  // Cancelling ends the wait with an error instead of a resume. The display is left on Paused;
  // clearing it is up to a later reset or stage.
  ASSERT_TRUE(p.control_request(update_download_id, ControlRequest::cancel));
  worker.join();
  EXPECT_EQ(outcome.error().text, "Download cancelled.");
  EXPECT_EQ(p.display().label, "Paused");
}

TEST(DownloadControl, ReportsBeforeTheCheckpointKeepAPauseShown) {
  Progress p;
  p.stage(3);
  p.update(report(10, 100, 10));
  ASSERT_TRUE(p.control_request(3, ControlRequest::pause));
  // The worker is still on its way to the checkpoint and reports once more.
  p.update(report(20, 100, 20));
  // While the pause is pending a report still moves the byte count to 20, but phase, label and
  // speed stay those of a paused download.
  EXPECT_TRUE(p.display().paused);
  EXPECT_EQ(p.display().phase, "paused");
  EXPECT_EQ(p.display().label, "Paused");
  EXPECT_EQ(p.display().current_speed_bps, 0u);
  EXPECT_EQ(p.display().bytes_done, 20u);
  ASSERT_TRUE(p.control_request(3, ControlRequest::run));
  p.update(report(30, 100, 30));
  EXPECT_FALSE(p.display().paused);
  EXPECT_EQ(p.display().phase, "downloading");
}

TEST(DownloadControl, ResumeLeavesTheCheckpoint) {
  Progress p;
  p.stage(3);
  ASSERT_TRUE(p.control_request(3, ControlRequest::pause));
  std::thread worker([&] { EXPECT_TRUE(p.control_result(3, false)); });
  while (!p.display().paused) std::this_thread::sleep_for(1ms);
  // Resuming lets the waiting checkpoint return success and sets the phase to downloading without
  // another report.
  ASSERT_TRUE(p.control_request(3, ControlRequest::run));
  worker.join();
  EXPECT_EQ(p.display().phase, "downloading");
  EXPECT_FALSE(p.display().paused);
}

TEST(DownloadControl, NewerDownloadTakesTheSlot) {
  Progress p;
  p.stage(1);
  // Staging replaces the holder without asking. The old worker finds out at its next checkpoint,
  // which answers as if it had been cancelled.
  p.stage(2);
  EXPECT_EQ(p.control_result(1, false).error().text, "Download cancelled.");
  EXPECT_TRUE(p.control_result(2, false));
}

TEST(DownloadControl, ResetReleasesOnlyTheCallersOwnDownload) {
  Progress p;
  p.stage(update_download_id);
  // A game task that ends must not stop the update download running under another id.
  p.reset(42);
  EXPECT_TRUE(p.control_result(update_download_id, false));
  EXPECT_TRUE(p.holds_display(update_download_id));
  EXPECT_FALSE(p.holds_display(42));
  p.reset(update_download_id);
  EXPECT_EQ(p.control_result(update_download_id, false).error().text, "Download cancelled.");
  // 42 has not staged anything yet: once the slot is free, any id may write to the display.
  EXPECT_TRUE(p.holds_display(42));
  EXPECT_EQ(p.display().phase, "preparing");

  // And the other way round: the update's reset leaves a game's download running, and its
  // display as the game's worker last set it.
  p.stage(42);
  p.update(report(10, 100, 10));
  p.reset(update_download_id);
  EXPECT_TRUE(p.control_result(42, false));
  EXPECT_EQ(p.display().phase, "downloading");
  EXPECT_EQ(p.display().bytes_done, 10u);
  EXPECT_TRUE(p.control_request(42, ControlRequest::pause));
  // With the slot free, any task's reset returns the display to its start values.
  p.reset(42);
  p.phase("extracting", "Installing");
  p.reset(7);
  EXPECT_EQ(p.display().phase, "preparing");
  EXPECT_EQ(p.display().label, "");
}

// The display is the slot holder's: a task without a download writes only while the slot is
// free, and a download that lost the slot no longer paints over the one that took it.
TEST(TaskDisplay, WritesOnlyWhileTheDisplayIsItsOwn) {
  Progress p;
  TaskDisplay update(p, update_download_id);
  // This task never stages a download, so it can write only while nobody holds the slot.
  TaskDisplay snapshot(p, 0);
  TaskDisplay game(p, 42);

  snapshot.phase("preparing", "Working…");
  EXPECT_EQ(p.display().label, "Working…");
  update.stage();
  update.report(report(10, 100, 10));
  // The update holds the slot now, so this call and the next are dropped and the download stays on
  // show.
  snapshot.label("Working…");
  snapshot.extraction(false, 1, 2, 1, 2);
  EXPECT_EQ(p.display().phase, "downloading");
  EXPECT_EQ(p.display().bytes_done, 10u);

  game.stage();  // takes the slot whoever held it
  EXPECT_EQ(update.checkpoint(false).error().text, "Download cancelled.");
  // The update lost the slot, so its report, phase and even its reset are ignored; the display
  // keeps what the game's stage() put there.
  update.report(report(90, 100, 90));
  update.phase("extracting", "Installing update…");
  update.reset();
  EXPECT_EQ(p.display().phase, "preparing");
  EXPECT_EQ(p.display().label, "Preparing…");
  EXPECT_TRUE(game.checkpoint(false));
  game.report(report(5, 50, 5));
  EXPECT_EQ(p.display().bytes_total, 50u);

  // Released by its closing checkpoint, the game still shows its extraction.
  ASSERT_TRUE(game.checkpoint(true));
  game.extraction(false, 3, 9, 1, 4);
  EXPECT_EQ(p.display().label, "Installing · file 1 of 4");
  game.reset();
  EXPECT_EQ(p.display().label, "");
}

}  // namespace
}  // namespace qn
