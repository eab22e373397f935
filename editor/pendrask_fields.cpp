/*
 * Both classes detect edits by comparing a control with a snapshot read back just after filling
 * it, so the put or show call must come before the reads.
 */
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
  // With "(f7.3)", 1.23456 is kept as 1.235, the text later comparisons need.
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
  // Retyping the same text also counts as unchanged and keeps the unrounded value.
  if (unchanged(ctl)) return current;
  const auto v = gui::get_real(dlg_, ctl);
  if (!v) return std::nullopt;
  return static_cast<float>(*v);
}

void shown_radios::show(int ctl) {
  if (ctl != 0) gui::put_radio(dlg_, ctl);
  shown_ = gui::get_radio(dlg_, member_);
}

// Comparing with selected() rejects clicks on radios of other groups.
void shown_radios::note(int left, int entered) {
  // A click turns the radio on in place: left = entered, and it is the one on.
  if (left == entered && left != 0 && gui::get_radio(dlg_, left) == left && selected() == left) clicked_ = true;
}

int shown_radios::selected() const { return gui::get_radio(dlg_, member_); }

// The flag catches a click on the radio already on, where the selection alone shows no difference.
bool shown_radios::changed() const { return clicked_ || selected() != shown_; }

}  // namespace pendrask
