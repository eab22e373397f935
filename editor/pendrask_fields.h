// pendrask_fields: what the data-entry dialogs share in reading their fields
// back into the job.
//
// A dialog shows job values in fields whose formats may round them (a step of
// 0.00125 shown "0.0013") or cannot show them at all (a seed of -5 in a spin
// from 0). So every value a dialog shows goes through a shown_fields record
// that keeps the text put there: on OK a field still holding that text leaves
// the job's value as it was, and only a field the user changed is read. The
// reads do not store: a dialog reads and checks every field first and stores
// all of them only when none failed (after a failure it shows its message and
// stays open, the job untouched).
#pragma once
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace pendrask {

// The message of an OK stopped by a field that holds no valid number.
inline constexpr std::string_view undefined_fields_text = "Some fields are undefined";

class shown_fields {
 public:
  explicit shown_fields(int dlg) : dlg_(dlg) {}
  int dialog() const { return dlg_; }
  // Puts the value into the field and keeps the text shown.
  void put_integer(int ctl, long v);
  void put_real(int ctl, double v, std::string_view fmt = {});
  void put_text(int ctl, std::string_view s);
  // True while the field holds the text put there (false for a field never put).
  bool unchanged(int ctl) const;
  // The field's value for the job: `current` when the field is unchanged, the
  // number read otherwise; nullopt when a changed field holds no valid number
  // (or one outside its range).
  std::optional<int> read_integer(int ctl, int current) const;
  std::optional<float> read_real(int ctl, float current) const;

 private:
  int dlg_;
  std::map<int, std::string> shown_;
};

// A radio group shown from a job value: the radio the dialog turned on (or the
// template's, when the value has none) and whether the user clicked one of the
// group since. A group left alone keeps the job's value on OK.
class shown_radios {
 public:
  // dlg and any radio of the group.
  shown_radios(int dlg, int member) : dlg_(dlg), member_(member) {}
  // Turns ctl on (0: leaves the template's choice) and records what is shown.
  void show(int ctl);
  // A field-changed message (left, entered): a click on a radio of the group.
  void note(int left, int entered);
  int selected() const;
  // True when the user clicked a radio of the group or another one is on.
  bool changed() const;

 private:
  int dlg_, member_;
  int shown_ = 0;
  bool clicked_ = false;
};

}  // namespace pendrask
