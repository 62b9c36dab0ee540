// src/app/commands.md is the developer's reference for the bridge; it is read here and held
// against the dispatcher's own table so that neither can change without the other.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/dispatcher.h"
#include "support/temp.h"

namespace qn {
namespace {

struct DocRow {
  std::string kind;
  std::vector<std::pair<std::string, std::string>> args;  // key, form
  std::string lost;                                       // the lost-task text, empty for "—"
};

// Strips spaces alone; tabs stay. The early return matters for a blank cell, where there is no
// first character to start the substring from.
std::string trim(const std::string& s) {
  const auto a = s.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// Empty means either that the marks are missing or that nothing stands between them. Callers treat
// both as a malformed cell.
std::string unquote(const std::string& cell, char mark) {
  if (cell.size() >= 2 && cell.front() == mark && cell.back() == mark) return cell.substr(1, cell.size() - 2);
  return "";
}

// Dropping the first bar keeps an empty cell from appearing in front. The closing bar adds none
// either, since getline finds nothing after it: "| a | b |" gives "a" and "b". The line must not
// be empty, which the prefix check in read_table ensures.
std::vector<std::string> cells(const std::string& line) {
  std::vector<std::string> out;
  std::stringstream in(line.substr(1));
  for (std::string cell; std::getline(in, cell, '|');) out.push_back(trim(cell));
  return out;
}

// The rows of the table, by command; a malformed row fails the test that reads it.
std::map<std::string, DocRow> read_table(const std::string& path) {
  std::ifstream in(path);
  EXPECT_TRUE(in) << path;
  std::map<std::string, DocRow> rows;
  for (std::string line; std::getline(in, line);) {
    // A row counts as a command only if its first cell opens with a backtick, so prose, the
    // heading and the rule under it are passed over.
    if (line.rfind("| `", 0) != 0) continue;
    const auto c = cells(line);
    EXPECT_EQ(c.size(), 5u) << line;
    if (c.size() != 5) continue;
    const std::string name = unquote(c[0], '`');
    EXPECT_FALSE(name.empty()) << line;
    EXPECT_FALSE(rows.contains(name)) << "listed twice: " << name;
    // A dash and a failed unquote both leave the text empty; the check below tells them apart by
    // looking at the cell again.
    DocRow row{c[1], {}, c[4] == "—" ? "" : unquote(c[4], '"')};
    EXPECT_TRUE(c[4] == "—" || !row.lost.empty()) << line;
    if (c[2] != "—") {
      std::stringstream args(c[2]);
      for (std::string arg; std::getline(args, arg, ',');) {
        arg = trim(arg);
        // Splits at the first space: "`id` u64" gives the key id and the form u64. An entry
        // without a space is reported and skipped.
        const auto space = arg.find(' ');
        EXPECT_NE(space, std::string::npos) << line;
        if (space == std::string::npos) continue;
        row.args.emplace_back(unquote(arg.substr(0, space), '`'), arg.substr(space + 1));
      }
    }
    rows[name] = std::move(row);
  }
  return rows;
}

// These spellings are the ones the document's argument column must use. The switch has no default,
// and the last return covers a value that matches no case.
std::string form_name(ArgType type) {
  switch (type) {
    case ArgType::text:
      return "text";
    case ArgType::u64:
      return "u64";
    case ArgType::u32:
      return "u32";
    case ArgType::opt_bool:
      return "opt_bool";
    case ArgType::opt_u64:
      return "opt_u64";
    case ArgType::any:
      return "any";
    case ArgType::text_list:
      return "text_list";
  }
  return "?";
}

std::string kind_name(Dispatcher::Kind kind) {
  switch (kind) {
    case Dispatcher::Kind::sync:
      return "sync";
    case Dispatcher::Kind::async:
      return "async";
    case Dispatcher::Kind::deferred:
      return "deferred";
  }
  return "?";
}

TEST(CommandsTable, TheReferenceTableIsTheDispatchersTable) {
  test::TempDir dir;
  auto app = app_setup(dir.path());
  ASSERT_TRUE(app) << app.error().text;
  Dispatcher dispatcher(**app);
  register_commands(dispatcher);

  const auto rows = read_table(std::string(QN_SOURCE_DIR) + "/src/app/commands.md");
  // The map yields its keys in sorted order, so the list can be compared directly with the
  // dispatcher's names.
  std::vector<std::string> listed;
  for (const auto& [name, row] : rows) listed.push_back(name);
  EXPECT_EQ(listed, dispatcher.names());
  EXPECT_EQ(rows.size(), 20u);

  for (const auto& name : dispatcher.names()) {
    const auto found = rows.find(name);
    // The list comparison above has already reported a name without a row, so the loop moves on to
    // the others.
    if (found == rows.end()) continue;
    const DocRow& row = found->second;
    const auto contract = dispatcher.contract(name);
    ASSERT_TRUE(contract) << name;
    EXPECT_EQ(row.kind, kind_name(contract->kind)) << name;
    // Pairs are compared as a sequence, so the document must give the arguments in the
    // dispatcher's order as well as with the same forms.
    std::vector<std::pair<std::string, std::string>> shape;
    for (const auto& arg : contract->shape) shape.emplace_back(arg.key, form_name(arg.type));
    EXPECT_EQ(row.args, shape) << name;
    EXPECT_EQ(row.lost, contract->join_failure) << name;
  }
}

}  // namespace
}  // namespace qn
