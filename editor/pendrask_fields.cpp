#include "editor/pendrask_fields.h"

#include "kit/gui/gui.h"

namespace pendrask {

namespace gui = kit::gui;

void shown_fields::put_integer(int ctl, long v) {
  gui::put_integer(dlg_, ctl, v);
  shown_[ctl] = gui::get_text(dlg_, ctl);
}

void shown_fields::put_real(int ctl, double v, std::string_view fmt) {
  gui::put_real(dlg_, ctl, v, fmt);
  shown_[ctl] = gui::get_text(dlg_, ctl);
}

void shown_fields::put_text(int ctl, std::string_view s) {
  gui::put_text(dlg_, ctl, s);
  shown_[ctl] = gui::get_text(dlg_, ctl);
}

bool shown_fields::unchanged(int ctl) const {
  const auto it = shown_.find(ctl);
  return it != shown_.end() && it->second == gui::get_text(dlg_, ctl);
}

std::optional<int> shown_fields::read_integer(int ctl, int current) const {
  if (unchanged(ctl)) return current;
  const auto v = gui::get_integer(dlg_, ctl);
  if (!v) return std::nullopt;
  return static_cast<int>(*v);
}

std::optional<float> shown_fields::read_real(int ctl, float current) const {
  if (unchanged(ctl)) return current;
  const auto v = gui::get_real(dlg_, ctl);
  if (!v) return std::nullopt;
  return static_cast<float>(*v);
}

}  // namespace pendrask
