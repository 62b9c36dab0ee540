#pragma once
// The command layer between the shell's bridge and the command bodies: the guard that admits
// only the view of "main", the table of named commands, argument decoding with the shell's
// texts, and the shape of async commands (decode, one closure on the blocking pool, answer once
// even when the closure throws).
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/result.h"
#include "records/json.h"

namespace qn {

struct App;

struct Reply {
  bool ok = false;
  json::Value value;  // ok
  std::string error;  // !ok: the sentence shown to the player, as it is
};

// Used exactly once, from any thread; the shell moves the answer to its window thread.
using Responder = std::function<void(Reply)>;

struct Call {
  std::string name;
  std::string label;  // the calling view's window, known to the shell, never read from the page
  json::Value args;   // the page's arguments object
  Responder respond;
};

enum class ArgType { text, u64, u32, opt_bool, opt_u64, any, text_list };

struct ArgSpec {
  std::string key;
  ArgType type;
  bool operator==(const ArgSpec&) const = default;
};

// Decoded arguments, owned copies.
class Args {
 public:
  const std::string& text(const std::string& key) const;
  std::uint64_t u64(const std::string& key) const;
  std::optional<bool> opt_bool(const std::string& key) const;
  std::optional<std::uint64_t> opt_u64(const std::string& key) const;
  const json::Value& any(const std::string& key) const;
  const std::vector<std::string>& text_list(const std::string& key) const;
  const std::string& label() const { return label_; }

 private:
  friend class Dispatcher;
  using Slot = std::variant<std::monostate, std::string, std::uint64_t, std::optional<bool>,
                            std::optional<std::uint64_t>, json::Value, std::vector<std::string>>;
  std::map<std::string, Slot, std::less<>> slots_;
  std::string label_;
};

class Dispatcher {
 public:
  using SyncBody = std::function<Result<json::Value>(App&, const Args&)>;
  using AsyncBody = std::function<Result<json::Value>(App&, const Args&)>;
  // A body that answers by itself, later (the store panel answers when its window closes).
  using DeferredBody = std::function<void(App&, Args, Responder)>;

  explicit Dispatcher(App& app) : app_(app) {}

  void add_sync(std::string name, std::vector<ArgSpec> shape, SyncBody body);
  void add_async(std::string name, std::vector<ArgSpec> shape, std::string join_failure, AsyncBody body);
  void add_deferred(std::string name, std::vector<ArgSpec> shape, DeferredBody body);

  // The guard around the dispatcher: always answers the call exactly once.
  void invoke(Call call);
  // The bridges' form: the arguments as JSON text, read by the strict reader.
  void invoke_json(std::string name, std::string label, std::string_view args_json, Responder respond);

  bool has(const std::string& name) const { return table_.contains(name); }

  // What the table holds for a command: the contract tests read it.
  enum class Kind { sync, async, deferred };
  struct Contract {
    Kind kind;
    std::vector<ArgSpec> shape;
    std::string join_failure;
  };
  std::optional<Contract> contract(std::string_view name) const;
  std::vector<std::string> names() const;

  // Decoding alone, for tests: the rejection text, or the decoded arguments.
  static std::expected<Args, std::string> decode(const std::string& command, const std::vector<ArgSpec>& shape,
                                                 const json::Value& args);

 private:
  struct Entry {
    std::vector<ArgSpec> shape;
    Kind kind;
    std::string join_failure;
    SyncBody sync;
    AsyncBody async;
    DeferredBody deferred;
  };
  App& app_;
  std::map<std::string, Entry, std::less<>> table_;
};

// The answer line of the bridges: {"id":…,"ok":true,"value":…} or {"id":…,"ok":false,"error":"…"}.
std::string reply_json(const json::Value& id, const Reply& reply);

// Every built command enters the table here (one function per command file).
void register_commands(Dispatcher& dispatcher);
void register_progress_commands(Dispatcher& dispatcher);
void register_download_commands(Dispatcher& dispatcher);
void register_store_commands(Dispatcher& dispatcher);
void register_action_commands(Dispatcher& dispatcher);
void register_local_commands(Dispatcher& dispatcher);
void register_backup_commands(Dispatcher& dispatcher);
void register_update_commands(Dispatcher& dispatcher);
void register_panel_commands(Dispatcher& dispatcher);

}  // namespace qn
