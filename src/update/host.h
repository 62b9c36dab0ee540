#pragma once
// What an install or a rollback needs of the running program: the shared download control and
// its display (the update runs as download id 4294967295 beside game downloads) and the
// restart. Behind an interface so the self-update depends on no part of the application core;
// the command layer fills it from the application handle, tests with their own.
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "platform/result.h"

namespace qn::update {

class Host {
 public:
  virtual ~Host() = default;

  // Claims the download control for the update ("preparing", "Preparing…").
  virtual void stage() = 0;
  virtual void phase(std::string_view phase, std::string_view label) = 0;
  virtual void downloaded(std::uint64_t done, std::uint64_t total) = 0;
  // Waits while the page pauses the update; fails once it was cancelled or another download
  // took the control. `closing` releases the control on success.
  virtual Result<void> checkpoint(bool closing) = 0;
  // Ends the update's part in the display and releases the control if the update still has it.
  virtual void reset() = 0;

  // Starts `program` in `folder` without arguments and without waiting for it, marked as the
  // restart of this program (update/restart.h): it waits for the single-instance lock, which
  // this program keeps until it has ended, so the two never write the data folder together.
  virtual bool start_program(const std::filesystem::path& program, const std::filesystem::path& folder) = 0;
  // Asks the shell to end this program after its last writes; the lock ends with the process.
  virtual void quit() = 0;
};

}  // namespace qn::update
