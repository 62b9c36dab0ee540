#pragma once
// The one failure form of the program: a short English sentence meant for the player. Every
// operation that can fail with such a sentence returns Result<T>; nothing else crosses a
// subsystem boundary as an error.
#include <expected>
#include <string>
#include <utility>

namespace qn {

struct Message {
  std::string text;
  bool operator==(const Message&) const = default;
};

template <class T>
using Result = std::expected<T, Message>;

[[nodiscard]] inline std::unexpected<Message> fail(std::string text) {
  return std::unexpected<Message>(Message{std::move(text)});
}

}  // namespace qn
