// seams: a register of named fakes for the tests. Every service of the
// plotter is called directly; what stays here is the journal and the fakes
// that older tests set up around their calls (record, install, calls), and
// pending(), which runs the fake of its name or shows the dispatcher's
// "Command not yet implemented" box. No program code calls through it.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "plotter_classic/shell/vexmira_params.h"

namespace vexmira::seam {

// A fake receives the call's arguments as texts.
using fake = std::function<void(const std::vector<std::string>& args)>;

// Puts f in the place of the named service (a second install replaces it).
void install(std::string_view name, fake f);
// A fake that only records the call.
void record(std::string_view name);
// Removes every fake and forgets the recorded calls.
void clear();
// The calls made through pending(), oldest first: "name" or "name(a, b)".
const std::vector<std::string>& calls();

std::string arg(int n);
std::string arg(std::string_view s);
std::string arg(const text& t);

// Records the call and runs the fake of its name, else shows the box.
void pending(std::string_view name, std::vector<std::string> args = {});
template <class... A>
void pending(std::string_view name, std::string a, A... more) {
  pending(name, std::vector<std::string>{std::move(a), std::string(more)...});
}

}  // namespace vexmira::seam
