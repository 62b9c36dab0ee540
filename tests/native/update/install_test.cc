/*
 * Runs whole installs and rollbacks against a fake store and temporary folders, then checks the
 * files, error texts, host events and download control. A case publishes a package with a signed
 * manifest, may ask the store for a fault, and calls install. Tests that pause, cancel or start a
 * rival download act from the host's on_downloaded hook, inside the transfer, and put the install
 * on a second thread when they must act while it is paused. Tables put the old build back after a
 * success, so each case starts from the same program. The final test calls the HTTP client without
 * the updater.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <future>
#include <random>
#include <thread>

#include "fixtures.h"
#include "store/http.h"
#include "support/fakestore.h"
#include "support/file_size_limit.h"
#include "support/temp.h"
#include "update/check.h"
#include "update/install.h"
#include "update/swap.h"
#include "update/texts.h"

namespace qn::update {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using test::eventually;

constexpr const char* kPackagePath = "/packages/quarnell-0.20.0.zip";
constexpr const char* kPackageUrl = "https://builds.brackenholt.example/packages/quarnell-0.20.0.zip";
const std::string kOld = "#!/bin/sh\necho old build\n";
const std::string kNew = "#!/bin/sh\necho new build 0.20.0\n";

// Keeps the permission, setuid, setgid and sticky bits and drops the file type. A missing file
// gives 0, which fails a comparison with 0755 instead of stopping the test.
unsigned mode_of(const fs::path& p) {
  struct stat st {};
  if (::stat(p.c_str(), &st) != 0) return 0;
  return st.st_mode & 07777;
}

// The fixed seed gives the same bytes on each run. Deflate can hardly shrink them, so a package
// made from n of them stays about n bytes long.
std::string random_bytes(std::size_t n) {
  std::mt19937_64 gen(7);
  std::string out(n, '\0');
  for (auto& c : out) c = static_cast<char>(gen());
  return out;
}

class UpdateInstall : public ::testing::Test {
 protected:
  void SetUp() override {
    store.start();
    program = dir / "program";
    library = dir / "Library";
    restore_old_build();
    // The shipped settings, pointed at the fake store and the temporary program folder. The
    // verifying key is replaced by the test key, or no release signed here would be accepted.
    settings = shipped_settings(store.http_options(), program);
    settings.verifying_key = key.public_base64();
  }

  // What was served: the release as adjusted and signed, and the package bytes to compare with the
  // saved file.
  struct Published {
    records::ChannelRelease release;
    std::string package;
  };

  // Serves `package` at the package path and a stable release for it, signed; `adjust` may
  // change the release (before signing) to lie about the package.
  Published publish(const std::string& package, const std::function<void(records::ChannelRelease&)>& adjust = {},
                    const std::string& channel = "stable") {
    // A new build name for each call, package-1, package-2 and so on, while the path the updater
    // asks for stays the same.
    const std::string name = "package-" + std::to_string(++packages_);
    auto added = store.add_build(name, package);
    auto r =
        test::release_of("0.20.0", kPackageUrl, added["sha256"].get<std::string>(), added["size"].get<std::uint64_t>());
    r.notes = "A newer build.";
    if (adjust) adjust(r);
    // Signed after adjust, so a false size or hash still carries a valid signature and the install
    // fails at the later check the case is about, not at the signature.
    key.sign_release(channel, r);
    store.control({{"cmd", "set_update"},
                   {"manifest", {{"channels", {{channel, test::release_json(r)}}}}},
                   {"packages", {{kPackagePath, name}}}});
    return {r, package};
  }

  // The smallest package that installs: one deflated entry at the top of the archive.
  std::string package_of(const std::string& executable) { return test::make_zip({{"quarnell", executable}}); }

  Result<void> install(const std::string& channel = "stable") {
    return install_update_package(host, library, channel, settings);
  }

  // The old build alone, for the next case.
  void restore_old_build() {
    test::write_file(program / "quarnell", kOld);
    // Set explicitly because expect_program_untouched compares the mode as well as the bytes.
    fs::permissions(program / "quarnell", fs::perms(0755));
    // Removing a file that is not there is no error, so this also works in SetUp, before any
    // backup exists.
    fs::remove(program / "quarnell.bak");
  }

  // The old bytes, no backup and the old mode: together they show that the swap did not begin or
  // left no trace.
  void expect_program_untouched() {
    EXPECT_EQ(test::read_file(program / "quarnell"), kOld);
    EXPECT_FALSE(fs::exists(program / "quarnell.bak"));
    EXPECT_EQ(mode_of(program / "quarnell"), 0755u);
  }

  // What a failed update must leave behind: a display back at its starting values and a control
  // that nobody holds.
  void expect_released_and_idle() {
    const auto d = progress.display();
    EXPECT_EQ(d.phase, "preparing");
    EXPECT_EQ(d.label, "");
    EXPECT_EQ(d.bytes_done, 0u);
    EXPECT_FALSE(d.paused);
    // The pause request is a probe. Were it accepted, the update would still hold the control
    // after its end.
    auto again = progress.control_request(update_download_id, ControlRequest::pause);
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().text, "Download is no longer active.");
  }

  // Counts only the package path, so manifest requests do not matter. The log runs on from case to
  // case, so a table clears it before each install.
  std::size_t package_requests() {
    std::size_t n = 0;
    for (const auto& e : store.log())
      if (e["path"] == kPackagePath) ++n;
    return n;
  }

  test::TestKey key;
  test::FakeStore store;
  test::TempDir dir;
  fs::path program;
  fs::path library;
  Settings settings;
  Progress progress;
  // Keeps a reference to progress, so it is declared after it and destroyed before it.
  test::RecordingHost host{progress};
  int packages_ = 0;
};

TEST_F(UpdateInstall, HappyPathSwapsStagesAndRestarts) {
  // The extra text file shows that only the executable is staged, not the whole archive.
  const auto published = publish(test::make_zip({{"readme.txt", "hello"}, {"quarnell", kNew}}));
  std::vector<std::string> seen_phases;
  // The hook runs after Progress has taken the report, so this collects the phase a page would
  // show at each report.
  host.on_downloaded = [&](std::uint64_t) { seen_phases.push_back(progress.display().phase); };

  auto done = install();
  ASSERT_TRUE(done) << done.error().text;

  EXPECT_EQ(test::read_file(program / "quarnell"), kNew);
  EXPECT_EQ(mode_of(program / "quarnell"), 0755u);
  EXPECT_EQ(test::read_file(program / "quarnell.bak"), kOld);
  EXPECT_EQ(test::read_file(library / "updates" / "update.zip"), published.package);
  EXPECT_EQ(test::read_file(library / "updates" / "staged" / "quarnell"), kNew);
  EXPECT_EQ(mode_of(library / "updates" / "staged" / "quarnell"), 0755u);
  EXPECT_FALSE(fs::exists(library / "updates" / "staged" / "readme.txt"));

  using P = std::pair<std::string, std::string>;
  EXPECT_EQ(host.phases(), (std::vector<P>{{"downloading", "Downloading Quarnell 0.20.0…"},
                                           {"verifying", "Verified SHA-256 · Staging update…"},
                                           {"extracting", "Installing update…"},
                                           {"done", "Update installed · Restarting…"}}));
  const std::string start = "start " + (program / "quarnell").string() + " in " + program.string();
  // The program is started before quit, and only after the phase is done. Progress reports and
  // checkpoints leave no events, so the list does not depend on how the body was split.
  EXPECT_EQ(host.events(), (std::vector<std::string>{"stage", "phase downloading", "phase verifying",
                                                     "phase extracting", "phase done", start, "quit"}));
  // Without at least one report the loop below would pass without checking anything.
  ASSERT_GE(host.downloaded_calls(), 1u);
  for (const auto& p : seen_phases) EXPECT_EQ(p, "downloading");
  const auto d = progress.display();
  EXPECT_EQ(d.phase, "done");
  EXPECT_EQ(d.bytes_done, published.release.size);
  EXPECT_EQ(d.bytes_total, published.release.size);
  // The download passed its last checkpoint: the page can no longer pause what is installing.
  EXPECT_FALSE(progress.control_request(update_download_id, ControlRequest::pause));

  const auto log = store.log();
  // The log also holds the manifest request, so the package request is searched for by its path.
  const auto package = std::find_if(log.begin(), log.end(), [](const auto& e) { return e["path"] == kPackagePath; });
  ASSERT_NE(package, log.end());
  EXPECT_EQ((*package)["host"], "builds.brackenholt.example");
  EXPECT_EQ((*package)["headers"]["user-agent"], "Quarnell/0.19.1 updater");
}

TEST_F(UpdateInstall, RestartThatFailsKeepsTheNewFilesAndGoesOn) {
  publish(package_of(kNew));
  // The swap still takes place; only the host's answer to start_program changes.
  host.start_succeeds = false;
  auto done = install();
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error().text, "Update installed but Quarnell could not restart. Reopen it manually.");
  EXPECT_EQ(test::read_file(program / "quarnell"), kNew);
  const auto events = host.events();
  const std::string start = "start " + (program / "quarnell").string() + " in " + program.string();
  // Guards the end() - 2 below, which needs two events.
  ASSERT_GE(events.size(), 2u);
  EXPECT_EQ(std::vector<std::string>(events.end() - 2, events.end()), (std::vector<std::string>{start, "reset"}));
  // When the start fails, reset takes the place of quit, so the old process stays up to show the
  // message.
  EXPECT_EQ(std::count(events.begin(), events.end(), "quit"), 0);
  expect_released_and_idle();
}

TEST_F(UpdateInstall, ReleaseThatIsNotNewerIsRefusedBeforeDownloading) {
  // The same version, the same with a leading v, an older one, and a pre-release, which sorts
  // below its final release.
  for (const char* version : {"0.19.1", "v0.19.1", "0.19.0", "0.19.1-rc.1"}) {
    SCOPED_TRACE(version);
    publish(package_of(kNew), [&](auto& r) { r.version = version; });
    store.clear_log();
    auto done = install();
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error().text, "Quarnell is already up to date.");
    EXPECT_EQ(package_requests(), 0u);
  }
  // Checked once after the loop, as the host gathers events over all the cases: even the stage
  // call must not have happened.
  EXPECT_TRUE(host.events().empty());
  expect_program_untouched();
}

TEST_F(UpdateInstall, ManifestFailuresStopBeforeAnythingIsWritten) {
  auto r = test::release_of("0.20.0", kPackageUrl, std::string(64, 'a'), 10);
  // Made with the right key but over another message, so the refusal comes from the signed content
  // and not from a foreign key.
  r.signature = key.sign("something else");
  store.control({{"cmd", "set_update"}, {"manifest", {{"channels", {{"stable", test::release_json(r)}}}}}});
  auto done = install();
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error().text, "Update manifest signature is invalid. Refusing update.");
  EXPECT_EQ(install("Beta").error().text, "Unknown update channel.");
  EXPECT_TRUE(host.events().empty());
  // Not even the updates folder may be created before the manifest has been accepted.
  EXPECT_FALSE(fs::exists(library / "updates"));
  expect_program_untouched();
}

// Each way a server can fail the package has its own text, and none touches the program.
TEST_F(UpdateInstall, ServerTable) {
  const std::string package = package_of(kNew);
  const nlohmann::json match = {{"path", kPackagePath}};
  // adjust changes the release before signing, fault is what the store does wrong (null for
  // nothing), and an empty want means the install must succeed.
  struct Case {
    const char* what;
    std::function<void(records::ChannelRelease&)> adjust;
    nlohmann::json fault;
    std::string_view want;
  };
  // Works in signed numbers so that delta may be negative: a listed size of 200 with -10 becomes
  // 190.
  const auto size_plus = [](std::int64_t delta) {
    return [delta](records::ChannelRelease& r) {
      r.size = static_cast<std::uint64_t>(static_cast<std::int64_t>(r.size) + delta);
    };
  };
  // The chunked cases send no length header, so the updater has to count the bytes that arrive.
  // With a header, the wrong size is already seen before the body, which is the first case.
  const Case cases[] = {
      {"length header differs from the manifest", size_plus(1), nullptr, texts::kLengthMismatch},
      {"more bytes than the manifest, no length",
       size_plus(-10),
       {{"kind", "chunked"}, {"match", match}},
       texts::kLargerThanManifest},
      {"fewer bytes than the manifest, no length",
       size_plus(100),
       {{"kind", "chunked"}, {"match", match}},
       texts::kIncomplete},
      {"no length, right size", {}, {{"kind", "chunked"}, {"match", match}}, ""},
      {"one flipped byte", {}, {{"kind", "flip"}, {"at", 40}, {"match", match}}, texts::kSha256Mismatch},
      {"manifest hash of other bytes", [](auto& r) { r.sha256 = std::string(64, 'e'); }, nullptr,
       texts::kSha256Mismatch},
      {"server error",
       {},
       {{"kind", "status"}, {"status", 500}, {"match", match}},
       "Update download failed (HTTP 500)."},
      {"redirect is not followed",
       {},
       {{"kind", "redirect"}, {"location", kPackageUrl}, {"match", match}},
       "Update download failed (HTTP 302)."},
      {"dropped mid-body", {}, {{"kind", "drop"}, {"after", 50}, {"match", match}}, texts::kDownloadInterrupted},
      {"cut mid-body", {}, {{"kind", "cut"}, {"after", 50}, {"match", match}}, texts::kDownloadInterrupted},
      {"dropped before the head", {}, {{"kind", "drop"}, {"match", match}}, texts::kDownloadFailed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    publish(package, c.adjust);
    // Each fault matches only the package path, so the manifest still arrives whole and the
    // failure belongs to the download.
    if (!c.fault.is_null()) store.fault(c.fault);
    store.clear_log();
    auto done = install();
    if (c.want.empty()) {
      ASSERT_TRUE(done) << done.error().text;
      // The success swapped the program and left a backup, both of which would fail the next
      // case's checks.
      restore_old_build();
      continue;
    }
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error().text, c.want);
    // Exactly one request means no retry. It also proves the redirect case, whose location is the
    // package URL itself: following it would show up as a second request.
    EXPECT_EQ(package_requests(), 1u);
    EXPECT_EQ(host.events().back(), "reset");
    expect_program_untouched();
    expect_released_and_idle();
  }
}

// What is in the way on this machine's side: each has its own text, and the program stays.
TEST_F(UpdateInstall, LocalFileTable) {
  const std::string package = package_of(kNew);
  struct Case {
    const char* what;
    std::function<void()> block;
    std::string_view want;
  };
  // The obstacles sit at successive steps: making the folder, saving the package, staging the
  // executable. The folder named update.zip has an entry inside, so a plain remove of that name
  // would fail too.
  const Case cases[] = {
      {"the updates folder is a file", [&] { test::write_file(library / "updates", "x"); }, texts::kNoUpdateFolder},
      {"the package name is a folder", [&] { fs::create_directories(library / "updates" / "update.zip" / "x"); },
       texts::kCannotSave},
      {"the staging folder is a file", [&] { test::write_file(library / "updates" / "staged", "x"); },
       texts::kCannotStage},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears the obstacle of the case before, and must come before block(), which sets up the new
    // one.
    fs::remove_all(library);
    publish(package);
    c.block();
    auto done = install();
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error().text, c.want);
    expect_program_untouched();
    expect_released_and_idle();
  }
}

// A write that fails while the package arrives (a full disk; here the file size limit of this
// test's own process) stops the download with the disk text.
TEST_F(UpdateInstall, PackageWriteFailureIsTheDiskText) {
  // Random bytes keep the deflated package near 300 KiB, well past the 64 KiB limit below.
  // Repeated text would shrink under it and the write would succeed.
  publish(test::make_zip({{"quarnell", kNew + random_bytes(300 * 1024)}}));
  // Declared outside the block so that the limit is gone again before the checks run, while the
  // result is still at hand.
  Result<void> done;
  {
    test::FileSizeLimit full_disk(64 * 1024);
    done = install();
  }
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error().text, texts::kDiskFull);
  expect_program_untouched();
  expect_released_and_idle();
}

TEST_F(UpdateInstall, EndlessBodyStopsOnceItPassesTheListedSize) {
  // The build is 16 MiB but the release lists 65536 bytes. The hash is that of the full build, so
  // size is the only false field.
  auto added = store.add_generated_build("endless", "endless", 16 * 1024 * 1024);
  auto r = test::release_of("0.20.0", kPackageUrl, added["sha256"].get<std::string>(), 65536);
  key.sign_release("stable", r);
  store.control({{"cmd", "set_update"},
                 {"manifest", {{"channels", {{"stable", test::release_json(r)}}}}},
                 {"packages", {{kPackagePath, "endless"}}}});
  // Without a length header the size cannot be refused up front; it has to be noticed while the
  // body arrives.
  store.fault({{"kind", "chunked"}, {"match", {{"path", kPackagePath}}}});
  auto done = install();
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error().text, texts::kLargerThanManifest);
  // The partial file may stay, but bytes beyond the listed size must not reach the disk.
  EXPECT_LE(fs::file_size(library / "updates" / "update.zip"), 65536u);
  expect_program_untouched();
}

// The archive with every listed uncompressed size (local and central headers) set to `size`.
std::string with_listed_size(std::string zip, std::uint32_t size) {
  const auto put = [&](std::size_t at) {
    // ZIP numbers are little-endian: 209715201 is 0x0C800001 and is written as 01 00 80 0C.
    for (int i = 0; i < 4; ++i) zip[at + static_cast<std::size_t>(i)] = static_cast<char>((size >> (8 * i)) & 0xFF);
  };
  // Tries each position for a header signature. 46 is the fixed length of a central header, so the
  // fields written below stay inside the string.
  for (std::size_t at = 0; at + 46 <= zip.size(); ++at) {
    // The uncompressed size is at offset 22 in a local header and 24 in a central one, which has
    // an extra two-byte field near its start. The compressed size is left alone, so the data can
    // still be located.
    if (zip.compare(at, 4, "PK\x03\x04") == 0) put(at + 22);
    if (zip.compare(at, 4, "PK\x01\x02") == 0) put(at + 24);
  }
  return zip;
}

// The archive with every entry's compression method (local and central headers) set to `method`.
std::string with_method(std::string zip, std::uint16_t method) {
  for (std::size_t at = 0; at + 46 <= zip.size(); ++at) {
    // Zero can stand for "no header here", because a real field is at least 8 bytes into the
    // archive.
    std::size_t field = 0;
    if (zip.compare(at, 4, "PK\x03\x04") == 0) field = at + 8;
    if (zip.compare(at, 4, "PK\x01\x02") == 0) field = at + 10;
    if (field == 0) continue;
    // Low byte first; method 12 becomes 0C 00. Only the label changes, the entry's data stays as
    // it was.
    zip[field] = static_cast<char>(method & 0xFF);
    zip[field + 1] = static_cast<char>(method >> 8);
  }
  return zip;
}

// What the archive holds decides what is staged; a damaged or foreign archive stages nothing.
TEST_F(UpdateInstall, ZipTable) {
  // Stored rather than deflated, so the run of z appears unchanged in the archive and can be found
  // and damaged without touching a header.
  std::string corrupt = test::make_zip({{"quarnell", kNew + std::string(200, 'z'), false, true}});
  const auto at = corrupt.find(std::string(200, 'z'));
  ASSERT_NE(at, std::string::npos);
  corrupt[at + 100] = 'y';  // the stored bytes no longer match their CRC
  const std::string missing = "Update package does not contain quarnell.";
  const std::string deflated = test::make_zip({{"quarnell", kNew + std::string(4096, 'd')}});
  // The true uncompressed length of the deflated entry. The cases list 100 bytes fewer or more
  // than this.
  const std::uint32_t real_size = static_cast<std::uint32_t>(kNew.size() + 4096);
  struct Case {
    const char* what;
    std::string package;
    std::string_view want;  // empty: installs kNew
  };
  // An entry counts when the last part of its name is quarnell in any letter case and the path
  // neither climbs nor is absolute. Other entries are passed over, so an archive with nothing else
  // is reported as missing the program. The limit of 200 MiB is 209715200 bytes, so 209715201 is
  // the first size above it.
  const Case cases[] = {
      {"executable in a subfolder beside a text file",
       test::make_zip({{"Quarnell-0.20.0/notes.txt", "notes"}, {"Quarnell-0.20.0/bin/quarnell", kNew}}), ""},
      {"name in another letter case", test::make_zip({{"QUARNELL", kNew}}), ""},
      {"stored, not deflated", test::make_zip({{"quarnell", kNew, false, true}}), ""},
      {"only a climbing name", test::make_zip({{"../quarnell", kNew}}), missing},
      {"climbing inside the name", test::make_zip({{"a/../../quarnell", kNew}}), missing},
      {"an absolute name", test::make_zip({{"/quarnell", kNew}}), missing},
      {"climbing entry skipped, safe one used", test::make_zip({{"../quarnell", "evil"}, {"ok/quarnell", kNew}}), ""},
      {"the Windows name only", test::make_zip({{"Quarnell.exe", kNew}}), missing},
      {"no program at all", test::make_zip({{"readme.txt", "hi"}}), missing},
      {"a folder named like the executable", test::make_zip({{"quarnell/", "", true}}), texts::kInvalidFile},
      {"an empty executable", test::make_zip({{"quarnell", ""}}), texts::kInvalidFile},
      {"not a ZIP", std::string(4096, 'Q'), texts::kNotZip},
      // An entry whose bytes cannot be copied whole is a failed copy, not a damaged listing.
      {"CRC corrupt", corrupt, texts::kCannotStage},
      {"listed smaller than its data", with_listed_size(deflated, real_size - 100), texts::kCannotStage},
      {"listed larger than its data", with_listed_size(deflated, real_size + 100), texts::kCannotStage},
      {"a bzip2 entry", with_method(test::make_zip({{"quarnell", kNew, false, true}}), 12), texts::kCorrupt},
      {"listed above 200 MiB", with_listed_size(deflated, 209715201), texts::kInvalidFile},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    publish(c.package);
    // Removes what an earlier case staged, so that a success here can only come from this case's
    // archive.
    fs::remove_all(library / "updates" / "staged");
    auto done = install();
    if (c.want.empty()) {
      ASSERT_TRUE(done) << done.error().text;
      EXPECT_EQ(test::read_file(program / "quarnell"), kNew);
      EXPECT_EQ(mode_of(program / "quarnell"), 0755u);
      EXPECT_EQ(test::read_file(program / "quarnell.bak"), kOld);
      restore_old_build();
      continue;
    }
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error().text, c.want);
    expect_program_untouched();
    expect_released_and_idle();
  }
}

TEST_F(UpdateInstall, PauseWaitsLongerThanTheIdleLimitAndResumes) {
  // Shortened so that the 2500 ms sleep below clearly outlasts it.
  settings.package_idle = 1000ms;
  publish(test::make_zip({{"quarnell", kNew + std::string(512 * 1024, 'p')}}));
  std::atomic<bool> asked{false};
  host.on_downloaded = [&](std::uint64_t) {
    // exchange returns the old value, so only the first report asks for a pause. Otherwise the
    // download would pause again right after it resumed.
    if (!asked.exchange(true)) {
      EXPECT_TRUE(progress.control_request(update_download_id, ControlRequest::pause));
    }
  };
  // A paused download blocks its own thread, so the install runs on another one and this thread
  // stays free to look and to resume it.
  auto running = std::async(std::launch::async, [&] { return install(); });
  ASSERT_TRUE(eventually([&] { return progress.display().phase == "paused"; }));
  auto d = progress.display();
  EXPECT_TRUE(d.paused);
  EXPECT_EQ(d.label, "Paused");
  // The display must not go on showing the last speed while nothing arrives.
  EXPECT_EQ(d.current_speed_bps, 0u);
  // Another id does not reach the update's control.
  EXPECT_EQ(progress.control_request(42, ControlRequest::cancel).error().text, "Download is no longer active.");
  std::this_thread::sleep_for(2500ms);  // well past the idle limit: a pause is not silence
  // Still paused after the wait, so the transfer has not ended with a timeout in the meantime.
  EXPECT_EQ(progress.display().phase, "paused");
  ASSERT_TRUE(progress.control_request(update_download_id, ControlRequest::run));
  auto done = running.get();
  ASSERT_TRUE(done) << done.error().text;
  EXPECT_EQ(test::read_file(program / "quarnell"), kNew + std::string(512 * 1024, 'p'));
  EXPECT_EQ(package_requests(), 1u);  // the same connection went on
}

TEST_F(UpdateInstall, CancelRunningOrPausedDownload) {
  publish(test::make_zip({{"quarnell", kNew + std::string(256 * 1024, 'c')}}));
  // One published package serves both rounds, since a cancelled download changes nothing on the
  // store.
  for (const bool pause_first : {false, true}) {
    SCOPED_TRACE(pause_first ? "paused, then cancelled" : "cancelled while running");
    std::atomic<bool> asked{false};
    // Set again in each round because it refers to that round's own asked and pause_first.
    host.on_downloaded = [&](std::uint64_t) {
      if (asked.exchange(true)) return;
      (void)progress.control_request(update_download_id, pause_first ? ControlRequest::pause : ControlRequest::cancel);
    };
    auto running = std::async(std::launch::async, [&] { return install(); });
    // Here the cancel has to reach a download that is already waiting. In the other round the hook
    // itself cancels between two pieces of the body.
    if (pause_first) {
      ASSERT_TRUE(eventually([&] { return progress.display().phase == "paused"; }));
      ASSERT_TRUE(progress.control_request(update_download_id, ControlRequest::cancel));
    }
    auto done = running.get();
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error().text, "Download cancelled.");
    expect_program_untouched();
    expect_released_and_idle();
  }
}

// A game download (another id in the same control) beside the update.
class GameDownload {
 public:
  // Staging takes the control over at once, also from a download that holds it, whose next
  // checkpoint then reports a cancel.
  GameDownload(Progress& progress, std::uint64_t id) : progress_(progress), id_(id) { progress_.stage(id_); }
  // One checkpoint as a block download makes them.
  Result<void> step(bool closing = false) { return progress_.control_result(id_, closing); }
  // Names its own id, so it has no effect once another download has taken the control.
  void reset() { progress_.reset(id_); }

 private:
  Progress& progress_;
  std::uint64_t id_;
};

TEST_F(UpdateInstall, GameAndUpdateOneAfterTheOther) {
  {
    GameDownload game(progress, 42);
    ASSERT_TRUE(game.step());
    ASSERT_TRUE(game.step(true));  // finished: the slot is free
  }
  publish(package_of(kNew));
  // Makes only the first install fail; the second one, at the end of the test, gets the package.
  store.fault({{"kind", "status"}, {"status", 500}, {"match", {{"path", kPackagePath}}}});
  ASSERT_FALSE(install());
  {
    GameDownload game(progress, 42);  // after a failed update the control works for games
    ASSERT_TRUE(game.step());
    ASSERT_TRUE(game.step(true));
  }
  // Runs after a failed update and two finished games, so none of them may have left the control
  // occupied.
  auto done = install();
  ASSERT_TRUE(done) << done.error().text;
}

TEST_F(UpdateInstall, UpdateStartingDuringAGameStopsTheGameOnly) {
  publish(package_of(kNew));
  // Staged before the install, which then takes the control away from it.
  GameDownload game(progress, 42);
  ASSERT_TRUE(game.step());
  std::promise<void> game_gone;
  auto gone = game_gone.get_future();
  std::atomic<bool> first{true};
  host.on_downloaded = [&](std::uint64_t) {
    // Only the first report goes on. Setting the promise a second time would throw.
    if (!first.exchange(false)) return;
    // The game notices at its next checkpoint and ends its work while the update downloads.
    auto step = game.step();
    EXPECT_FALSE(step);
    if (!step) {
      EXPECT_EQ(step.error().text, "Download cancelled.");
    }
    // By now the control belongs to the update, and a reset under id 42 must not release it.
    game.reset();
    game_gone.set_value();
  };
  auto done = install();
  // The hook runs within install, so the promise is already set when install returns. A future
  // that is not ready means that no progress was reported at all.
  ASSERT_EQ(gone.wait_for(0s), std::future_status::ready);
  ASSERT_TRUE(done) << done.error().text;  // the game's reset left the update's control alone
  EXPECT_EQ(test::read_file(program / "quarnell"), kNew);
}

TEST_F(UpdateInstall, GameStartingDuringTheUpdateStopsTheUpdateOnly) {
  publish(test::make_zip({{"quarnell", kNew + std::string(256 * 1024, 'g')}}));
  // Empty until the hook fills it, and declared out here so that the game outlives the install and
  // can be checked afterwards.
  std::optional<GameDownload> game;
  std::atomic<bool> first{true};
  host.on_downloaded = [&](std::uint64_t) {
    // Created in the middle of the update's download, the game takes the control, and the update
    // finds itself cancelled at its next checkpoint.
    if (first.exchange(false)) game.emplace(progress, 42);
  };
  auto done = install();
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error().text, "Download cancelled.");
  expect_program_untouched();
  // The update's reset left the game's control alone.
  ASSERT_TRUE(game);
  // The first step shows that the game still holds the control, and the closing step that it can
  // finish normally.
  EXPECT_TRUE(game->step());
  EXPECT_TRUE(game->step(true));
}

TEST_F(UpdateInstall, OneUpdateAtATime) {
  publish(test::make_zip({{"quarnell", kNew + std::string(256 * 1024, 'o')}}));
  std::atomic<bool> asked{false};
  host.on_downloaded = [&](std::uint64_t) {
    // Holding the first update in a pause keeps it running for as long as the second attempt
    // needs.
    if (!asked.exchange(true)) (void)progress.control_request(update_download_id, ControlRequest::pause);
  };
  auto first = std::async(std::launch::async, [&] { return install(); });
  ASSERT_TRUE(eventually([&] { return progress.display().phase == "paused"; }));

  // A separate Progress and host, so the refusal cannot come from the download control the first
  // update holds.
  Progress other_progress;
  test::RecordingHost other(other_progress);
  auto second = install_update_package(other, library, "stable", settings);
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error().text, "An update is already running.");
  // Rollback is shut out in the same way, as it replaces the same program file.
  auto rollback = rollback_to_stage(other, settings);
  ASSERT_FALSE(rollback);
  EXPECT_EQ(rollback.error().text, "An update is already running.");
  // Both attempts were refused before they told their host anything.
  EXPECT_TRUE(other.events().empty());

  // Shows that the refused attempts did not disturb the first update, which goes on to finish.
  ASSERT_TRUE(progress.control_request(update_download_id, ControlRequest::run));
  auto done = first.get();
  ASSERT_TRUE(done) << done.error().text;
}

TEST_F(UpdateInstall, RollbackRestoresThePreviousBuildAndBack) {
  // A fresh program folder has no quarnell.bak, so there is nothing to go back to.
  EXPECT_EQ(rollback_to_stage(host, settings).error().text, "No rollback backup is available.");
  publish(package_of(kNew));
  auto before = check_for_update("stable", settings);
  ASSERT_TRUE(before) << before.error().text;
  EXPECT_TRUE(before->available);
  // The same check is made before and after the install: the backup left by the swap is what turns
  // rollback_available true.
  EXPECT_FALSE(before->rollback_available);
  ASSERT_TRUE(install());
  auto after = check_for_update("stable", settings);
  ASSERT_TRUE(after) << after.error().text;
  EXPECT_TRUE(after->rollback_available);

  auto back = rollback_to_stage(host, settings);
  ASSERT_TRUE(back) << back.error().text;
  EXPECT_EQ(test::read_file(program / "quarnell"), kOld);
  // The two builds change places: the one just replaced becomes the backup, which is what makes a
  // second rollback possible.
  EXPECT_EQ(test::read_file(program / "quarnell.bak"), kNew);
  EXPECT_EQ(mode_of(program / "quarnell"), 0755u);
  // The temporary stage beside the program must be gone once the swap is over.
  EXPECT_FALSE(fs::exists(program / ".quarnell-rollback-stage"));
  const std::string start = "start " + (program / "quarnell").string() + " in " + program.string();
  auto events = host.events();
  // Only the last two events are compared, because the same host also recorded the install.
  EXPECT_EQ(std::vector<std::string>(events.end() - 2, events.end()), (std::vector<std::string>{start, "quit"}));

  // A second rollback returns to the build that was current before the first.
  ASSERT_TRUE(rollback_to_stage(host, settings));
  EXPECT_EQ(test::read_file(program / "quarnell"), kNew);
  EXPECT_EQ(test::read_file(program / "quarnell.bak"), kOld);
}

TEST_F(UpdateInstall, RollbackWhoseRestartFailsKeepsTheSwap) {
  // A backup written by hand stands in for an earlier install, so no package or manifest is
  // needed.
  test::write_file(program / "quarnell.bak", kNew);
  host.start_succeeds = false;
  auto back = rollback_to_stage(host, settings);
  ASSERT_FALSE(back);
  EXPECT_EQ(back.error().text, "Update installed but Quarnell could not restart. Reopen it manually.");
  // A failed restart does not undo the swap: the restored build is in place for the next manual
  // start.
  EXPECT_EQ(test::read_file(program / "quarnell"), kNew);
  EXPECT_EQ(test::read_file(program / "quarnell.bak"), kOld);
}

TEST_F(UpdateInstall, RollbackStageThatCannotBeMadeIsReported) {
  test::write_file(program / "quarnell.bak", kNew);
  // The rollback needs this name for its stage, and a plain file there prevents it.
  test::write_file(program / ".quarnell-rollback-stage", "a file in the way");
  auto back = rollback_to_stage(host, settings);
  ASSERT_FALSE(back);
  EXPECT_EQ(back.error().text, "Could not stage the rollback.");
  // Both builds are still in their places, so staging comes before either file is moved.
  EXPECT_EQ(test::read_file(program / "quarnell"), kOld);
  EXPECT_EQ(test::read_file(program / "quarnell.bak"), kNew);
  // The failure is returned before the host hears of a phase or a start.
  EXPECT_TRUE(host.events().empty());
}

}  // namespace
}  // namespace qn::update

namespace qn::update {
namespace {

// The update pauses inside the transfer's write callback; the wait there must not count as the
// server's silence, or a pause longer than the idle limit would break the download.
TEST(UpdateTransfer, WaitInsideTheWriteCallbackIsNotSilence) {
  test::FakeStore store;
  store.start();
  // 1 << 20 is 1 MiB, and the sum at the end must match it exactly.
  store.add_generated_build("slow-reader", "slow-reader", 1 << 20);
  store.control({{"cmd", "set_update"}, {"packages", {{"/packages/slow.zip", "slow-reader"}}}});
  store::http::Request request;
  request.url = "https://builds.brackenholt.example/packages/slow.zip";
  request.idle_timeout = std::chrono::milliseconds(1000);
  bool waited = false;
  std::uint64_t received = 0;
  request.sink = [&](std::string_view bytes) {
    // Only the first piece waits, for 2500 ms against an idle limit of 1000 ms. One long wait is
    // enough to break a limit that counted time spent in the callback.
    if (!waited) {
      waited = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    }
    received += bytes.size();
    return true;
  };
  const auto response = store::http::perform(request, store.http_options());
  EXPECT_EQ(response.outcome, store::http::Outcome::complete);
  // A complete outcome alone would not show lost data; the sum proves that the bytes after the
  // wait arrived too, however the body was split.
  EXPECT_EQ(received, 1u << 20);
}

}  // namespace
}  // namespace qn::update
