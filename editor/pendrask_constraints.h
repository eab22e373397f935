// pendrask_constraints: the constraint trees of the Constraints Definitions
// dialog (129). A constraint is several refinable values carrying one refined
// parameter number in their code words, each with its own multiplier; the
// dialog shows these groups as trees, one tab per family of values (pattern,
// atom, phase-pattern, propagation-vector values), and its four buttons make,
// extend, change and dissolve them. The edits write the job's code words at
// once; OK renumbers when anything was edited. info_constraints itself is
// declared with the shell's dialogs (pendrask_dialogs.h).
//
// Tree items: a relation (top item) has its record's index as id, member j of
// relation i has 1000 i + j. An id above 1000 is read as a member.
#pragma once
#include <array>
#include <string_view>
#include <vector>

#include "base/fixed_text.h"

namespace pendrask {

inline constexpr int max_members = 50;  // members of one relation

// One relation: the value whose name its parameter bears (the head) and the
// other values sharing the number.
struct constraint_record {
  int index = 0;  // 1..count
  text<50> head;
  int members = 0;
  std::array<int, max_members> ids{};  // 1000 index + j, 0 past the members
  std::array<text<50>, max_members> texts{};
};

// ==== MODULE STATE (while the dialog is open) ====
struct constraint_list {
  std::vector<constraint_record> records;  // at least count, at most the highest parameter number
  int count = 0;
};
inline constraint_list list_glb, list_xl, list_par, list_nvk;
inline std::vector<int> listed;  // by parameter number 1..highest
inline int constraints_modified = 0;

// Tab pages and their trees, in tab order.
inline constexpr int tab_glb = 279, tab_xl = 285, tab_par = 284, tab_nvk = 281;
inline constexpr int tree_glb = 1446, tree_xl = 1448, tree_par = 1447, tree_nvk = 1445;

// The texts of tree items (60 characters; a record keeps 50): the value's name
// in columns 1-20, "Factor: " at column 30 (a relation) or 28 (a member),
// the factor in "(f12.4)" after it. The name of a text is what stands before
// its first "Factor:", trimmed.
std::string relation_text(std::string_view name, float factor);
std::string member_text(std::string_view name, float factor);
std::string name_of_item(std::string_view text);

// Builds the record list of one kind ("glb", "xl", "par", "nvk") from the job's
// code words (in code-word form) and its parameter names; sets its count.
void get_list_ph(std::string_view kind);
// The member texts of record index of the kind's list: every value of the job
// carrying parameter p except the one whose name the parameter bears.
void get_listhijos(std::string_view kind, int index, int p);
void add_listhijo(std::string_view text, int index, std::vector<constraint_record>& records);
// Removes member `member` of record index; the whole record when it has fewer
// than two members.
void del_listhijo(int index, int& count, int member, std::vector<constraint_record>& records);
// Removes record index; the later ones move up and are renumbered.
void del_listpadre(int index, int& count, std::vector<constraint_record>& records);

// The four buttons, on tab page `tab` with that tab's name list of nnames names.
void constraints_new(int tab, int nnames, int& count, std::vector<constraint_record>& records);
void constraints_add(int tab, int nnames, std::vector<constraint_record>& records);
void constraints_mod(int tab, int nnames);
void constraints_del(int tab, int& count, std::vector<constraint_record>& records);

}  // namespace pendrask
