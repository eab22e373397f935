// seams: where the shell meets the plotter's other subsystems before they are
// built, and where tests put fakes in their place. Each service of the
// readers, drawing, dialogs, treatments, export, fitters, tools and launchers
// that the shell calls is declared in its folder's <folder>_services.h; until
// the folder builds it, its placeholder calls pending(), which runs a fake a
// test installed under the service's name, or else shows the message
// "Command not yet implemented" (caption "default") like the dispatcher's
// default branch. Every call through a placeholder is recorded.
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
// The calls made through placeholders, oldest first: "name" or "name(a, b)".
const std::vector<std::string>& calls();

std::string arg(int n);
std::string arg(std::string_view s);
std::string arg(const text& t);

// The body of every placeholder.
void pending(std::string_view name, std::vector<std::string> args = {});
template <class... A>
void pending(std::string_view name, std::string a, A... more) {
  pending(name, std::vector<std::string>{std::move(a), std::string(more)...});
}

}  // namespace vexmira::seam
