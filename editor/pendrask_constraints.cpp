// The Constraints Definitions dialog (129): the job's constraints as trees,
// one tab per family of values, and the four edits (new relation, add a
// member, modify a factor, delete), each through the Parameters Information
// chooser (246) and written into the job's code words at once.
//
// Edits the job cannot carry are refused with a message and change nothing:
// a member added under a relation whose value is not refined (it would tie
// nothing), a 51st member, a name the job does not recognise.
#include "editor/pendrask_constraints.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "base/fortran_format.h"
#include "editor/pendrask_codewords.h"
#include "editor/pendrask_dialogs.h"
#include "editor/pendrask_initialize.h"
#include "editor/pendrask_par_win.h"
#include "editor/pendrask_refinement.h"
#include "job/quorvel_codes.h"
#include "job/quorvel_names_mod.h"
#include "job/quorvel_params.h"
#include "kit/gui/gui.h"
#include "text/io_messages.h"

namespace pendrask {

namespace gui = kit::gui;

namespace {

// Shows values that share a parameter number as trees of relations and lets the user edit them.
// info_constraints drives it all: it renumbers the codes, builds the name lists and the index of
// members, fills a list and tree per kind, then serves the buttons until the dialog is closed. A
// relation's tree id is its index and a member's is 1000 * index + position, which is how a
// selected item leads back to its record. Add, modify and delete write the code word in the job at
// once, so the closing button 1 only has to renumber, and does so only after an edit.
constexpr int dlg_cons = 129, tabs_cons = 1443;
constexpr int btn_new = 1449, btn_add = 1454, btn_del = 1455, btn_mod = 1453;
constexpr int dlg_par = 246, combo_names = 1046, fld_factor = 1444;

// Ties a tab and its tree control to the module's constraint list and name list of the same kind.
// The pointers refer to those lists and do not own them.
struct kind_info {
  int tab, tree;
  const char* kind;
  constraint_list* list;
  refinable_names* names;
};
const std::array<kind_info, 4>& kinds() {
  static const std::array<kind_info, 4> k = {{{tab_glb, tree_glb, "glb", &list_glb, &names_glb},
                                              {tab_xl, tree_xl, "xl", &list_xl, &names_xl},
                                              {tab_par, tree_par, "par", &list_par, &names_par},
                                              {tab_nvk, tree_nvk, "nvk", &list_nvk, &names_nvk}}};
  return k;
}
const kind_info* kind_of_tab(int tab) {
  for (const kind_info& k : kinds())
    if (k.tab == tab) return &k;
  return nullptr;
}
// Only the first two letters count, and their case matters: "glb" and "gl" both find the pattern
// kind, "GL" finds nothing.
const kind_info* kind_of_text(std::string_view kind) {
  const std::string_view two = kind.substr(0, 2);
  for (const kind_info& k : kinds())
    if (std::string_view(k.kind).substr(0, 2) == two) return &k;
  return nullptr;
}

// A factor as "(f12.4)" writes it.
std::string f124(float v) {
  // Twelve characters wide, so 1 becomes six blanks and "1.0000". Line ends are stripped because
  // the result goes into the middle of a one-line item.
  std::string s = ffmt("(f12.4)", v);
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

// With label_col 30 the label starts in column 30 and the number fills columns 38 to 49; with 28
// it fills 36 to 47. Both end before column 50, so callers that cut the text to 50 characters keep
// the whole factor.
std::string layout(std::string_view name, int label_col, float factor) {
  std::string s(name.substr(0, 20));
  s.resize(static_cast<std::size_t>(label_col - 1), ' ');
  s += "Factor: ";
  s += f124(factor);
  s.resize(60, ' ');
  return s;
}

int param_of(float code) {
  int p = 0;
  float m = 0;
  get_faccode(code, p, m);
  return p;
}

// The values of the job carrying each parameter number, in the members'
// order: per pattern its phase-pattern values then its own; per phase its
// atoms; per phase its propagation vectors. Built once per list building.
struct member_ref {
  text<20> name;
  // Signed, as decoded from the value's code word.
  float multiplier = 0;
};
// Indexed by the parameter number itself, so slot 0 stays empty. An empty outer vector means "not
// built yet", which get_list_ph and get_listhijos test before they use it.
std::vector<std::vector<member_ref>> members_by_param;

void index_members() {
  // highest_param must be up to date before this runs: numbers above it are skipped. With 12 as
  // the highest number there are 13 slots.
  const int top = std::max(highest_param, 0);
  members_by_param.assign(static_cast<std::size_t>(top) + 1, {});
  auto take = [&](float code, const auto& name) {
    int p = 0;
    float m = 0;
    get_faccode(code, p, m);
    if (p < 1 || p > top) return;
    member_ref r;
    name(r.name);
    r.multiplier = m;
    members_by_param[static_cast<std::size_t>(p)].push_back(r);
  };
  const int npatt = std::clamp(job.NPATT, 0, max_patterns), nph = std::clamp(job.Nph, 0, max_phases);
  for (int p = 1; p <= npatt; ++p) {
    for (int i = 1; i <= nph; ++i)
      for (int k = 1; k <= profile_slots; ++k)
        take(job.phase(i).pat(p).profile_code(k), [=](text<20>& n) { get_namepar_par(i, k, p, n); });
    for (int k = 1; k <= pattern_slots; ++k) take(job.pattern(p).code(k), [=](text<20>& n) { get_namepar_glb(k, p, n); });
  }
  // Called after the pattern loop because the order of the calls is the order in which members
  // appear under a relation.
  each_named_value("xl", take);
  each_named_value("nv", take);
}

text<20> parameter_name(int p) {
  // Gives an empty name when no names are stored or p is out of range, so callers need no check of
  // their own.
  if (!job.w.NAMPAR.allocated() || p < 1 || p > job.w.NAMPAR.size()) return {};
  return job.w.NAMPAR(p);
}

// The code word a name stands for (nullptr: the job does not know the name).
float* code_of_name(std::string_view name) {
  name_indices ix{};
  int err = 0;
  get_indices_from_name(name, ix, err);
  // Callers write through this pointer to change the code word, so it must be tested for nullptr
  // first.
  return err == 0 ? code_of_indices(ix) : nullptr;
}

void refuse_unknown(std::string_view name) {
  error_message("The parameter name \"" + std::string(name) + "\" is not known in this job");
}

// The parameter chooser: the tab's names in the combo box, the factor beside
// it. keep_name: the entry preselected and the combo box disabled (modify).
// False when cancelled; otherwise the name and factor chosen.
bool choose_parameter(const kind_info& k, int nnames, float factor, std::string_view keep_name, std::string& name,
                      float& out) {
  gui::load_dialog(dlg_par);
  std::vector<std::string> items;
  // Bounded by the list as well as by the count, since the two can differ: a list may be absent,
  // or an older one may stand beside a count of 0.
  const int n = k.names->list ? std::min<int>(nnames, static_cast<int>(k.names->list->size())) : 0;
  for (int i = 0; i < n; ++i) items.emplace_back((*k.names->list)[static_cast<std::size_t>(i)].trimmed());
  gui::put_items(dlg_par, combo_names, items);
  // The factor to show for an entry is the multiplier in its present code word, or 1 when the name
  // is not known.
  auto multiplier_of = [](const std::string& nm) {
    const float* c = code_of_name(nm);
    if (!c) return 1.0f;
    int p = 0;
    float m = 0;
    get_faccode(*c, p, m);
    return m;
  };
  if (!keep_name.empty()) {
    const auto it = std::find(items.begin(), items.end(), keep_name);
    // Choices count from 1 and the vector from 0. A name that is not in the list is simply not
    // preselected; the modify still goes ahead under keep_name.
    if (it != items.end()) gui::put_choice(dlg_par, combo_names, static_cast<int>(it - items.begin()) + 1);
    gui::put_state(dlg_par, combo_names, gui::field_state::disabled);
  } else if (!items.empty()) {
    gui::put_choice(dlg_par, combo_names, 1);
    // Replaces the factor passed in, so that the field agrees with the entry preselected.
    factor = multiplier_of(items.front());
  }
  gui::put_real(dlg_par, fld_factor, static_cast<double>(factor), "(f12.4)");
  gui::show_dialog(dlg_par, gui::show_mode::own_loop);
  bool ok = false;
  for (;;) {
    const gui::msg m = gui::wait_message();
    if (m.source != dlg_par) continue;
    // Another entry was picked: its own multiplier replaces whatever stood in the factor field. In
    // a modify the name cannot change, so this branch is left out.
    if (m.kind == gui::msg_kind::field_changed && m.v1 == combo_names && m.v2 == combo_names && keep_name.empty()) {
      const int c = gui::get_choice(dlg_par, combo_names);
      const float f = c >= 1 ? multiplier_of(items[static_cast<std::size_t>(c - 1)]) : 1.0f;
      gui::put_real(dlg_par, fld_factor, static_cast<double>(f), "(f12.4)");
      continue;
    }
    if (m.kind != gui::msg_kind::button) continue;
    // Leaves name and out as the caller set them; only the result tells that nothing was chosen.
    if (m.v1 == 2) break;
    if (m.v1 == 1) {
      const auto f = gui::get_real(dlg_par, fld_factor);
      const int c = gui::get_choice(dlg_par, combo_names);
      // Bad input keeps the dialog open, so the user can correct it without starting again.
      if (!f) {
        error_message("The factor is not a number");
        continue;
      }
      // Without a choice c - 1 would index before the first item below. A modify takes its name
      // from keep_name and needs no choice.
      if (c < 1 && keep_name.empty()) {
        error_message("No parameter is chosen");
        continue;
      }
      out = static_cast<float>(*f);
      name = keep_name.empty() ? items[static_cast<std::size_t>(c - 1)] : std::string(keep_name);
      ok = true;
      break;
    }
  }
  gui::unload_dialog(dlg_par);
  return ok;
}

// A relation's items appended to its tree: after the last relation and its members.
void insert_record(const kind_info& k, const constraint_record& r) {
  // The relation goes in before its members, because they name its id as their parent.
  gui::tree_insert(k.tab, k.tree, r.index, 0, r.head.view());
  for (int j = 0; j < r.members; ++j)
    gui::tree_insert(k.tab, k.tree, r.ids[static_cast<std::size_t>(j)], r.index, r.texts[static_cast<std::size_t>(j)].view());
}

void fill_tree(const kind_info& k) {
  // Rebuilt from the records as a whole: after a deletion the later ids have shifted, and the tree
  // must carry the same ones.
  gui::clear_field(k.tab, k.tree);
  for (int i = 0; i < k.list->count; ++i) insert_record(k, k.list->records[static_cast<std::size_t>(i)]);
}

// The renumbering of opening and of an OK after edits.
void renumber() {
  // Comes before the calls below, so they start from the halved count: a phase marked "Y" with Nvk
  // 4 goes in with 2. This happens at each call of renumber, at opening and again on closing after
  // edits.
  for (int i = 1; i <= std::min(job.Nph, max_phases); ++i)
    if (job.phase(i).Nvk_sign == "Y") job.phase(i).Nvk /= 2;
  set_symmetryconstraints();
  mod_codes();
  restore_codes();
}

}  // namespace

std::string relation_text(std::string_view name, float factor) { return layout(name, 30, factor); }
std::string member_text(std::string_view name, float factor) { return layout(name, 28, factor); }
// The reverse of the item layouts. It looks for the label and not for a column, so it reads
// relations and members alike; a text without the label is taken as a name in full.
std::string name_of_item(std::string_view t) {
  const std::size_t at = t.find("Factor:");
  std::string_view s = t.substr(0, at);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  return std::string(s);
}

void get_list_ph(std::string_view kind) {
  const kind_info* k = kind_of_text(kind);
  if (!k) return;
  // Cleared for each kind, so a parameter shared by values of two kinds gets a relation in both
  // tabs, but only one in each.
  std::fill(listed.begin(), listed.end(), 0);
  if (members_by_param.empty()) index_members();
  const param_histogram h;
  int count = 0;
  auto& recs = k->list->records;
  each_named_value(std::string_view(k->kind).substr(0, 2), [&](float code, const auto&) {
    int p = 0;
    float m = 0;
    get_faccode(code, p, m);
    if (p < 1) return;
    const int n = h.count(p) - 1;  // the other values carrying p
    // With three values on one number n is 2 and a relation is made; a value alone on its number
    // gives 0 and none. A number with more than max_members other values is left out altogether.
    if (n <= 0 || n > max_members || p > static_cast<int>(listed.size()) || listed[static_cast<std::size_t>(p - 1)])
      return;
    // Returns from the lambda only: the walk goes on through the remaining values, but they add
    // nothing.
    if (count >= highest_param) return;
    ++count;
    if (static_cast<int>(recs.size()) < count) recs.resize(static_cast<std::size_t>(count));
    // Taken after the resize, which may move the records. The record is then blanked, so that no
    // members of an earlier use remain.
    constraint_record& r = recs[static_cast<std::size_t>(count - 1)];
    r = constraint_record{};
    r.index = count;
    // The head: the parameter's name, this value's factor ("Factor:" at 30, the factor from 37).
    std::string head(parameter_name(p).view());
    head.resize(29, ' ');
    head += "Factor:";
    head += f124(m);
    r.head = head;
    k->list->count = count;
    // The record has to exist with its index set by now, since this call appends the members to
    // it.
    get_listhijos(kind, count, p);
    listed[static_cast<std::size_t>(p - 1)] = 1;
  });
  // Needed when no relation was found, as the lambda then never stored a count.
  k->list->count = count;
}

// Appends to the members already in the record, so it expects a freshly blanked one. Values come
// from the index and not from a new scan of the job.
void get_listhijos(std::string_view kind, int index, int p) {
  const kind_info* k = kind_of_text(kind);
  if (!k || index < 1 || index > static_cast<int>(k->list->records.size())) return;
  if (members_by_param.empty()) index_members();
  constraint_record& r = k->list->records[static_cast<std::size_t>(index - 1)];
  if (p < 1 || p >= static_cast<int>(members_by_param.size())) return;
  const text<20> own = parameter_name(p);
  for (const member_ref& v : members_by_param[static_cast<std::size_t>(p)]) {
    // The value that bears the parameter's own name is already named in the head, so it is not
    // repeated as a member. Members beyond the limit are dropped without a message.
    if (v.name == own || r.members >= max_members) continue;
    std::string t(v.name.view());
    t.resize(27, ' ');
    t += "Factor:";
    t += f124(v.multiplier);
    const int j = ++r.members;
    // The third member of relation 2 gets 2003. Positions stay at or below max_members, so they
    // never reach into the relation's part of the id.
    r.ids[static_cast<std::size_t>(j - 1)] = 1000 * index + j;
    r.texts[static_cast<std::size_t>(j - 1)] = t;
  }
}

// Does nothing on a bad index or a full relation and does not say so; constraints_add checks both
// first, as it reads the new member's id from the last position afterwards.
void add_listhijo(std::string_view t, int index, std::vector<constraint_record>& records) {
  if (index < 1 || index > static_cast<int>(records.size())) return;
  constraint_record& r = records[static_cast<std::size_t>(index - 1)];
  if (r.members >= max_members) return;
  const int j = ++r.members;
  r.ids[static_cast<std::size_t>(j - 1)] = 1000 * index + j;
  r.texts[static_cast<std::size_t>(j - 1)] = t.substr(0, 50);
}

void del_listhijo(int index, int& count, int member, std::vector<constraint_record>& records) {
  if (index < 1 || index > count || index > static_cast<int>(records.size())) return;
  constraint_record& r = records[static_cast<std::size_t>(index - 1)];
  // A relation needs at least one member to tie anything, so taking the last one removes the
  // relation too.
  if (r.members < 2) {
    del_listpadre(index, count, records);
    return;
  }
  if (member < 1 || member > r.members) return;
  // Only the texts move up, since an id depends on the position alone. Deleting member 2 of 4
  // moves texts 3 and 4 to places 2 and 3; the first three ids stay and the fourth is cleared.
  for (int j = member; j < r.members; ++j) r.texts[static_cast<std::size_t>(j - 1)] = r.texts[static_cast<std::size_t>(j)];
  r.texts[static_cast<std::size_t>(r.members - 1)] = text<50>{};
  r.ids[static_cast<std::size_t>(r.members - 1)] = 0;
  --r.members;
}

void del_listpadre(int index, int& count, std::vector<constraint_record>& records) {
  if (index < 1 || index > count || count > static_cast<int>(records.size())) return;
  for (int i = index; i < count; ++i) records[static_cast<std::size_t>(i - 1)] = records[static_cast<std::size_t>(i)];
  records[static_cast<std::size_t>(count - 1)] = constraint_record{};
  --count;
  // The relations that moved down take new ids, and so do their members: after relation 3 is
  // deleted, relation 4 becomes 3 and its member 4002 becomes 3002.
  for (int i = index; i <= count; ++i) {
    constraint_record& r = records[static_cast<std::size_t>(i - 1)];
    r.index = i;
    for (int j = 1; j <= r.members; ++j) r.ids[static_cast<std::size_t>(j - 1)] = 1000 * i + j;
  }
}

void constraints_new(int tab, int nnames, int& count, std::vector<constraint_record>& records) {
  const kind_info* k = kind_of_tab(tab);
  if (!k) return;
  // Each parameter number can head at most one listed relation, so highest_param bounds the list.
  if (count >= highest_param) {
    error_message("Exceed limits on List Constraints");
    return;
  }
  std::string name;
  float factor = 1;
  if (!choose_parameter(*k, nnames, 1.0f, {}, name, factor)) return;
  ++count;
  // May move the records, so the reference below is taken only afterwards. The new relation starts
  // without members; they come through constraints_add.
  if (static_cast<int>(records.size()) < count) records.resize(static_cast<std::size_t>(count));
  constraint_record& r = records[static_cast<std::size_t>(count - 1)];
  r = constraint_record{};
  r.index = count;
  r.head = relation_text(name, factor).substr(0, 50);
  insert_record(*k, r);
  constraints_modified = 1;
}

void constraints_add(int tab, int nnames, std::vector<constraint_record>& records) {
  const kind_info* k = kind_of_tab(tab);
  if (!k) return;
  const int id = gui::tree_selected(tab, k->tree);
  // Either a relation or one of its members may be selected: 3007 is member 7 of relation 3, and 3
  // is the relation itself. An id below 1 means there is no parent to add to.
  const int index = id > 1000 ? id / 1000 : id;
  if (index < 1 || index > k->list->count) {
    error_message("Not found the Parent");
    return;
  }
  constraint_record& r = records[static_cast<std::size_t>(index - 1)];
  const std::string parent = name_of_item(r.head.view());
  const float* pc = code_of_name(parent);
  if (!pc) {
    refuse_unknown(parent);
    return;
  }
  // The number is read from the job's present code word and not from the record. A member tied to
  // parameter 3 with factor 0.5 gets the code 30.5.
  const int p = param_of(*pc);
  if (p < 1) {
    error_message("The parameter " + parent + " is not refined: nothing can be tied to it");
    return;
  }
  // Tested before the chooser opens, so the user is not asked for a member that cannot be taken.
  if (r.members >= max_members) {
    error_message("A constraint relation holds at most 50 members");
    return;
  }
  std::string name;
  float factor = 1;
  if (!choose_parameter(*k, nnames, 1.0f, {}, name, factor)) return;
  // Looked up before the list, the tree and the job are changed, so that a refusal leaves all
  // three as they were.
  float* code = code_of_name(name);
  if (!code) {
    refuse_unknown(name);
    return;
  }
  add_listhijo(member_text(name, factor), index, records);
  // r still refers to the same record, because adding a member does not resize the vector; its
  // last position now holds the new member.
  gui::tree_insert(tab, k->tree, r.ids[static_cast<std::size_t>(r.members - 1)], r.index,
                   r.texts[static_cast<std::size_t>(r.members - 1)].view());
  *code = set_codeword(p, factor);
  constraints_modified = 1;
}

void constraints_mod(int tab, int nnames) {
  const kind_info* k = kind_of_tab(tab);
  if (!k) return;
  const int id = gui::tree_selected(tab, k->tree);
  if (id < 1) return;
  const std::string name = name_of_item(gui::tree_selected_text(tab, k->tree));
  float* code = code_of_name(name);
  if (!code) {
    refuse_unknown(name);
    return;
  }
  int p = 0;
  float m = 0;
  // p is kept and only the multiplier changes: code 21.0 (parameter 2, factor 1) given the factor
  // -0.5 becomes -20.5.
  get_faccode(*code, p, m);
  float factor = m;
  std::string chosen;
  if (!choose_parameter(*k, nnames, m, name, chosen, factor)) return;
  const bool member = id > 1000;
  const std::string t = member ? member_text(name, factor) : relation_text(name, factor);
  // The item keeps its id and place. The text is cut to 50 characters here and in the record, so
  // the two stay equal.
  gui::tree_text(tab, k->tree, id, t.substr(0, 50));
  const int index = member ? id / 1000 : id;
  if (index >= 1 && index <= k->list->count) {
    constraint_record& r = k->list->records[static_cast<std::size_t>(index - 1)];
    // Read only for a member; for a relation the head is replaced instead.
    const int j = id % 1000;
    if (!member) r.head = t.substr(0, 50);
    else if (j >= 1 && j <= r.members) r.texts[static_cast<std::size_t>(j - 1)] = t.substr(0, 50);
  }
  *code = set_codeword(p, factor);
  constraints_modified = 1;
}

void constraints_del(int tab, int& count, std::vector<constraint_record>& records) {
  const kind_info* k = kind_of_tab(tab);
  if (!k) return;
  const int id = gui::tree_selected(tab, k->tree);
  const int index = id > 1000 ? id / 1000 : id;
  const int member = id > 1000 ? id % 1000 : 0;
  if (index < 1 || index > count) {
    error_message("Not found the Parent");
    return;
  }
  // Read from the tree before anything is deleted, as the record and its ids change below.
  const std::string name = name_of_item(gui::tree_selected_text(tab, k->tree));
  float* code = code_of_name(name);
  if (!code) {
    refuse_unknown(name);
    return;
  }
  *code = 1.0f;  // refined, without a number: the next numbering decides
  if (member == 0) del_listpadre(index, count, records);
  else del_listhijo(index, count, member, records);
  // Deleting renumbers ids, so the tree is filled again instead of having one item taken out.
  fill_tree(*k);
  constraints_modified = 1;
}

void info_constraints() {
  // Must come first: the names, the lists and the index below are all built from the numbers it
  // gives.
  renumber();
  constraints_modified = 0;
  get_nampar(highest_param);
  // Leaves before any list is built or dialog loaded, so there is nothing to release.
  if (highest_param < 1) {
    error_message("Nor refinable parameters were found!");
    return;
  }
  const std::size_t n = static_cast<std::size_t>(highest_param);
  for (const kind_info& k : kinds()) {
    k.list->records.clear();  // grown as relations come, up to the highest number
    k.list->count = 0;
    k.names->count = 0;
    get_refinablenames(k.kind);
  }
  // One flag per parameter number, p at place p - 1; get_list_ph ignores numbers beyond this size.
  listed.assign(n, 0);
  // Drops an index left from before, so the members match the codes just renumbered.
  members_by_param.clear();
  index_members();  // one pass for the four lists
  for (const kind_info& k : kinds()) get_list_ph(k.kind);
  gui::load_dialog(dlg_cons);
  // When no phase has a propagation vector, the vector tab is switched off and its tree is not
  // filled.
  bool vectors = false;
  for (int i = 1; i <= std::min(job.Nph, max_phases); ++i) vectors = vectors || job.phase(i).Nvk > 0;
  if (!vectors) gui::tab_state(dlg_cons, tabs_cons, tab_nvk, false);
  for (const kind_info& k : kinds())
    if (k.tab != tab_nvk || vectors) fill_tree(k);
  // Lives until the function returns, so it also spans the chooser opened from the loop, which
  // waits for field_changed messages to refresh its factor.
  const field_messages on;
  gui::show_dialog(dlg_cons, gui::show_mode::own_loop);
  for (;;) {
    const gui::msg m = gui::wait_message();
    if (m.source != dlg_cons || m.kind != gui::msg_kind::button) continue;
    // Closes without renumbering. Code words already written by edits stay in the job.
    if (m.v1 == 2) break;
    if (m.v1 == 1) {
      if (constraints_modified) renumber();
      break;
    }
    if (m.v1 == button_help) {
      open_help("dialog_constraints.htm");
      continue;
    }
    // The edit buttons are shared by all tabs, so the open tab decides which list and tree an edit
    // works on.
    const kind_info* k = kind_of_tab(gui::get_tab(dlg_cons, tabs_cons));
    if (!k) continue;
    if (m.v1 == btn_new) constraints_new(k->tab, k->names->count, k->list->count, k->list->records);
    else if (m.v1 == btn_add) constraints_add(k->tab, k->names->count, k->list->records);
    else if (m.v1 == btn_del) constraints_del(k->tab, k->list->count, k->list->records);
    else if (m.v1 == btn_mod) constraints_mod(k->tab, k->names->count);
  }
  gui::unload_dialog(dlg_cons);
  for (const kind_info& k : kinds()) {
    k.list->records.clear();
    // clear keeps the capacity; this asks for the memory to be given back while the dialog is
    // closed.
    k.list->records.shrink_to_fit();
  }
  listed.clear();
  // Leaves the index empty, which makes the next use build it again from the job.
  members_by_param.clear();
  del_refinablenames();
}

}  // namespace pendrask
