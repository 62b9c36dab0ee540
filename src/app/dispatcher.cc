/*
 * Decodes calls from the page and runs the command registered under the given name. JSON text
 * enters through invoke_json, which parses it and passes it to invoke; there the label, the name
 * and the arguments are checked in that order. The body then runs on the calling thread, in a pool
 * closure, or with a responder of its own to answer later, depending on its kind. Exceptions from
 * a body become error replies, so the caller still gets an answer. The table has no lock, so
 * commands must be added before calls can arrive on another thread.
 */
#include "app/dispatcher.h"
#include "app/texts.h"

#include <atomic>
#include <exception>
#include <memory>
#include <utility>

#include "app/app.h"

namespace qn {
namespace {

// Bound for ArgType::u32, whose values are stored in the same 64-bit slot type as u64.
constexpr std::uint64_t u32_max = 4294967295ULL;

// For key `page` of `storefront` this gives "invalid args `page` for command `storefront`: "
// followed by what was expected.
std::string problem(const std::string& command, const std::string& key, const char* what) {
  return "invalid args `" + key + "` for command `" + command + "`: " + what;
}

// The form matters as well as the kind, because callers go on to read the u64 member.
bool is_unsigned_integer(const json::Value& v) {
  return v.kind == json::Kind::number && v.form == json::NumberForm::unsigned_int;
}

}  // namespace

// The accessors throw when the key was not declared or was declared with another type; invoke
// turns that into the command's failure text. u64 also serves keys declared as u32.
const std::string& Args::text(const std::string& key) const { return std::get<std::string>(slots_.at(key)); }
std::uint64_t Args::u64(const std::string& key) const { return std::get<std::uint64_t>(slots_.at(key)); }
std::optional<bool> Args::opt_bool(const std::string& key) const {
  return std::get<std::optional<bool>>(slots_.at(key));
}
std::optional<std::uint64_t> Args::opt_u64(const std::string& key) const {
  return std::get<std::optional<std::uint64_t>>(slots_.at(key));
}
const json::Value& Args::any(const std::string& key) const { return std::get<json::Value>(slots_.at(key)); }
const std::vector<std::string>& Args::text_list(const std::string& key) const {
  return std::get<std::vector<std::string>>(slots_.at(key));
}

// Goes through the keys in declared order and stops at the first problem; keys the command did not
// declare are ignored. If the arguments are not an object, every key counts as missing, so a
// command without required keys still decodes.
std::expected<Args, std::string> Dispatcher::decode(const std::string& command, const std::vector<ArgSpec>& shape,
                                                    const json::Value& args) {
  Args out;
  for (const auto& [key, type] : shape) {
    const json::Value* v = args.is_object() ? args.find(key) : nullptr;
    const bool optional = type == ArgType::opt_bool || type == ArgType::opt_u64;
    // Also protects the cases below: past this line v can be null only for the two optional types,
    // which test for it themselves.
    if (v == nullptr && !optional) return std::unexpected("command " + command + " missing required key " + key);
    switch (type) {
      case ArgType::text:
        if (!v->is_string()) return std::unexpected(problem(command, key, "expected a string"));
        out.slots_[key] = v->text;
        break;
      case ArgType::u64:
        if (!is_unsigned_integer(*v)) return std::unexpected(problem(command, key, "expected a non-negative integer"));
        out.slots_[key] = v->u64;
        break;
      case ArgType::u32:
        // 4294967295 is accepted, 4294967296 is refused.
        if (!is_unsigned_integer(*v) || v->u64 > u32_max)
          return std::unexpected(problem(command, key, "expected an integer from 0 to 4294967295"));
        out.slots_[key] = v->u64;
        break;
      case ArgType::opt_bool:
        // Absent and null mean the same. The empty optional is still stored, because the accessor
        // throws on a key without a slot.
        if (v == nullptr || v->is_null()) {
          out.slots_[key] = std::optional<bool>{};
        } else if (v->is_bool()) {
          out.slots_[key] = std::optional<bool>{v->boolean};
        } else {
          return std::unexpected(problem(command, key, "expected a boolean or null"));
        }
        break;
      case ArgType::opt_u64:
        if (v == nullptr || v->is_null()) {
          out.slots_[key] = std::optional<std::uint64_t>{};
        } else if (is_unsigned_integer(*v)) {
          out.slots_[key] = std::optional<std::uint64_t>{v->u64};
        } else {
          return std::unexpected(problem(command, key, "expected a non-negative integer or null"));
        }
        break;
      case ArgType::any:
        // The reader keeps a container past its depth limit as an empty shell: taking the value
        // would save or send something other than what the page gave.
        if (v->holds_too_deep()) return std::unexpected(problem(command, key, "nested too deeply"));
        out.slots_[key] = *v;
        break;
      case ArgType::text_list: {
        if (!v->is_array()) return std::unexpected(problem(command, key, "expected an array of strings"));
        std::vector<std::string> list;
        list.reserve(v->items.size());
        // One item that is not a string refuses the whole list; an empty array gives an empty
        // list.
        for (const auto& item : v->items) {
          if (!item.is_string()) return std::unexpected(problem(command, key, "expected an array of strings"));
          list.push_back(item.text);
        }
        out.slots_[key] = std::move(list);
        break;
      }
    }
  }
  return out;
}

// Returns copies, so the result stays valid if the command is later replaced. An unknown name
// gives an empty optional.
std::optional<Dispatcher::Contract> Dispatcher::contract(std::string_view name) const {
  auto found = table_.find(name);
  if (found == table_.end()) return std::nullopt;
  return Contract{found->second.kind, found->second.shape, found->second.join_failure};
}

// The names come out sorted, because the table is an ordered map.
std::vector<std::string> Dispatcher::names() const {
  std::vector<std::string> out;
  for (const auto& [name, entry] : table_) out.push_back(name);
  return out;
}

// Adding a name again replaces the earlier command. Each of the three add functions fills only its
// own body and leaves the other two empty, so the kind has to match the body that invoke will
// call.
void Dispatcher::add_sync(std::string name, std::vector<ArgSpec> shape, SyncBody body) {
  Entry e{std::move(shape), Kind::sync, {}, std::move(body), {}, {}};
  table_.insert_or_assign(std::move(name), std::move(e));
}

void Dispatcher::add_async(std::string name, std::vector<ArgSpec> shape, std::string join_failure, AsyncBody body) {
  Entry e{std::move(shape), Kind::async, std::move(join_failure), {}, std::move(body), {}};
  table_.insert_or_assign(std::move(name), std::move(e));
}

void Dispatcher::add_deferred(std::string name, std::vector<ArgSpec> shape, DeferredBody body) {
  Entry e{std::move(shape), Kind::deferred, {}, {}, {}, std::move(body)};
  table_.insert_or_assign(std::move(name), std::move(e));
}

namespace {

// On failure the value keeps its default; reply_json does not write it then.
Reply reply_of(Result<json::Value>&& r) {
  Reply out;
  if (r) {
    out.ok = true;
    out.value = std::move(*r);
  } else {
    out.error = std::move(r.error().text);
  }
  return out;
}

Reply rejection(std::string text) {
  Reply out;
  out.error = std::move(text);
  return out;
}

// A synchronous body that throws has no text of its own; its call must still be answered.
const std::string sync_failure(app::texts::kTaskInterrupted);

// Flag and responder are shared, so all copies of the returned function count as one. exchange
// returns the old value: the first caller sees false and answers, a later one sees true and its
// reply is dropped.
Responder once_only(Responder respond) {
  auto used = std::make_shared<std::atomic<bool>>(false);
  auto shared = std::make_shared<Responder>(std::move(respond));
  return [used, shared](Reply reply) {
    if (!used->exchange(true)) (*shared)(std::move(reply));
  };
}

}  // namespace

// The id is put back as it was given, which lets the caller match the answer to its call.
std::string reply_json(const json::Value& id, const Reply& reply) {
  json::Value out = json::Value::object();
  out.add("id", id);
  out.add("ok", json::Value::from_bool(reply.ok));
  if (reply.ok) {
    out.add("value", reply.value);
  } else {
    out.add("error", json::Value::from_string(reply.error));
  }
  return json::write_compact(out);
}

void Dispatcher::invoke_json(std::string name, std::string label, std::string_view args_json, Responder respond) {
  auto parsed = json::parse(args_json);
  if (!parsed) {
    // The label is tested here too, because arguments that fail to parse never reach invoke;
    // another view would otherwise get the parse error instead of the refusal.
    if (label != "main") {
      respond(rejection(std::string(app::texts::kUnavailableInView)));
      return;
    }
    respond(rejection("invalid args for command " + name + ": " + parsed.error().text));
    return;
  }
  invoke(Call{std::move(name), std::move(label), std::move(*parsed), std::move(respond)});
}

void Dispatcher::invoke(Call call) {
  // Comes before the table lookup, so another view gets the same refusal for known and unknown
  // names.
  if (call.label != "main") {
    call.respond(rejection(std::string(app::texts::kUnavailableInView)));
    return;
  }
  auto found = table_.find(call.name);
  if (found == table_.end()) {
    call.respond(rejection("Command " + call.name + " not found"));
    return;
  }
  const Entry& entry = found->second;
  auto args = decode(call.name, entry.shape, call.args);
  if (!args) {
    call.respond(rejection(std::move(args.error())));
    return;
  }
  // Taken from the call and not from the page's arguments; bodies read it through label().
  args->label_ = call.label;
  switch (entry.kind) {
    case Kind::sync: {
      Reply reply;
      try {
        reply = reply_of(entry.sync(app_, *args));
      } catch (...) {
        reply = rejection(sync_failure);
      }
      // Sent outside the try, so an exception from the responder itself cannot lead to a second
      // answer.
      call.respond(std::move(reply));
      return;
    }
    case Kind::deferred: {
      // The body may answer from any thread, or throw before it answers: the first answer wins.
      auto once = once_only(std::move(call.respond));
      try {
        // The body receives a copy of `once`, and the one kept here serves the catch.
        entry.deferred(app_, std::move(*args), once);
      } catch (...) {
        once(rejection(sync_failure));
      }
      return;
    }
    case Kind::async: {
      // The closure owns copies of everything it needs; the answer goes out exactly once, also
      // when the body throws.
      auto body = entry.async;
      auto join_failure = entry.join_failure;
      // Shared because two places may need it: the closure when the work was queued, and this
      // function when it was not.
      auto respond = std::make_shared<Responder>(std::move(call.respond));
      auto owned = std::make_shared<Args>(std::move(*args));
      // The App is the one thing the closure holds by reference, so it must outlive all queued
      // work.
      App& app = app_;
      const bool queued = app.pool.submit([body = std::move(body), join_failure, respond, owned, &app] {
        Reply reply;
        try {
          reply = reply_of(body(app, *owned));
        } catch (...) {
          reply = rejection(join_failure);
        }
        (*respond)(std::move(reply));
      });
      // join_failure was copied into the closure and so is still usable here. Answering exactly
      // once relies on a refused closure never being run.
      if (!queued) (*respond)(rejection(std::move(join_failure)));
      return;
    }
  }
}

}  // namespace qn
