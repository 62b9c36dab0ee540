#pragma once
// Replacing the program's own files in place. Every file that is replaced keeps its previous
// build beside it as "<name>.bak", so a rollback can swap it back, and a swap that fails part
// way puts back exactly what it moved: the program folder never holds half a build.
#include <filesystem>
#include <functional>
#include <string_view>

#include "platform/result.h"
#include "platform/temp_file.h"
#include "update/host.h"
#include "update/settings.h"

namespace qn::update {

// One swap of the program's files into a folder. A failure part way restores the folder as it
// was: the previous program files in place and their previous ".bak" files kept.
class ProgramSwap {
 public:
  // The final step: the finished new file, a temporary file in the program folder, renamed over
  // the program file `name`. Tests hand in one that fails.
  using Place = std::function<bool(TempFile& fresh, std::string_view name)>;

  explicit ProgramSwap(std::filesystem::path program_folder, Place place = {});

  // Installs each program file present in `source`.
  [[nodiscard]] Result<void> install_from(const std::filesystem::path& source) const;

 private:
  std::filesystem::path folder_;
  Place place_;
};

[[nodiscard]] Result<void> swap_program_files(const std::filesystem::path& program_folder,
                                              const std::filesystem::path& source);

// Starts the program's executable in its folder, then asks the shell to end this one, which
// keeps the single-instance lock until it has ended.
[[nodiscard]] Result<void> restart_program(Host& host, const std::filesystem::path& program_folder);

// Swaps the ".bak" build back in (the current files become the new ".bak" files) and restarts.
[[nodiscard]] Result<void> rollback_to_stage(Host& host, const Settings& settings);

}  // namespace qn::update
