/*
 * Keeps a table of fakes by name and a journal of calls, both static and shared by the whole
 * process, so what one test installs or records stays until clear() empties both.
 */
#include "plotter_classic/shell/seams.h"

#include <map>

#include "kit/gui/realwin.h"
#include "plotter_classic/shell/dispatcher.h"

namespace vexmira::seam {
namespace {
std::map<std::string, fake, std::less<>>& fakes() {
  static std::map<std::string, fake, std::less<>> f;
  return f;
}
std::vector<std::string>& journal() {
  static std::vector<std::string> j;
  return j;
}
}  // namespace

void install(std::string_view name, fake f) { fakes()[std::string(name)] = std::move(f); }
void record(std::string_view name) { install(name, [](const std::vector<std::string>&) {}); }
void clear() {
  fakes().clear();
  journal().clear();
}
const std::vector<std::string>& calls() { return journal(); }

std::string arg(int n) { return std::to_string(n); }
std::string arg(std::string_view s) { return std::string(s); }
std::string arg(const text& t) { return std::string(t.trimmed()); }

void pending(std::string_view name, std::vector<std::string> args) {
  std::string entry(name);
  if (!args.empty()) {
    entry += "(";
    for (std::size_t i = 0; i < args.size(); ++i) entry += (i ? ", " : "") + args[i];
    entry += ")";
  }
  // The entry goes in before the fake runs, so a call is journalled even when its fake throws or
  // none is installed; the name open with arguments a and b leaves "open(a, b)".
  journal().push_back(entry);
  auto it = fakes().find(name);
  if (it != fakes().end()) {
    it->second(args);
    return;
  }
  command_not_implemented();
}

}  // namespace vexmira::seam
