/*
 * Turns line-based resource texts into a bundle of maps keyed by number. load picks the ".kres"
 * files out of the embedded set and hands each to parse, which runs one parser over it. The parser
 * takes a statement from a line, and a block statement then pulls further lines itself until its
 * "end". The methods share one token list that holds the current line only, so what a line says
 * must be stored before the next is read. A failure travels back as false with its text in err_.
 * Bitmap contents and the icon are settled last, once the texts have been read.
 */
#include "kit/gui/resources.h"

#include <charconv>
#include <cstdlib>
#include <optional>

namespace kit::res {

// Linear search that gives null when no control has the number. The pointer leads into the
// controls vector, so it is good only until that vector changes. dialog_block uses it to spot a
// repeated number before adding a control.
const control* dialog::find(int ctl) const {
  for (const auto& c : controls)
    if (c.id == ctl) return &c;
  return nullptr;
}

namespace {

// A line such as edit 1002 "" length=20 gives four tokens: two plain words, an empty text with
// quoted set, and key "length" with value "20".
struct token {
  std::string key;    // "" for a plain word or text
  std::string value;
  bool quoted = false;
};

// Splits a line into words, "texts" and key=value pairs; false on an open quote.
bool tokenize(std::string_view line, std::vector<token>& out, std::string& err) {
  // A blank or comment-only line leaves the list empty and still returns true; callers skip such
  // lines by testing for that.
  out.clear();
  std::size_t i = 0;
  // Starts with i on the opening quote and leaves it just past the closing one, appending the text
  // between to v. Returns false if the line ends first.
  auto read_quoted = [&](std::string& v) {
    ++i;  // opening quote
    for (;;) {
      if (i >= line.size()) return false;
      if (line[i] == '"') {
        // Looks one character ahead to tell a doubled quote from the closing one: "a""b" yields
        // a"b, with i moved past both inner quotes.
        if (i + 1 < line.size() && line[i + 1] == '"') {
          v += '"';
          i += 2;
          continue;
        }
        ++i;
        return true;
      }
      v += line[i++];
    }
  };
  while (i < line.size()) {
    const char c = line[i];
    // The carriage return counts as a blank because next_line cuts at the newline only, so texts
    // with CRLF line ends read the same.
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
      continue;
    }
    // Reached only where a token would begin, so a "#" within a word or a quoted text is an
    // ordinary character.
    if (c == '#') break;
    token t;
    if (c == '"') {
      t.quoted = true;
      if (!read_quoted(t.value)) {
        err = "text without its closing quote";
        return false;
      }
    } else {
      // The word ends at a blank or at the first "=", which makes it a key. The value then runs to
      // the next blank, so a further "=" belongs to the value: a=b=c has key a and value b=c.
      std::string w;
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' && line[i] != '=') w += line[i++];
      if (i < line.size() && line[i] == '=') {
        ++i;
        t.key = w;
        if (i < line.size() && line[i] == '"') {
          t.quoted = true;
          if (!read_quoted(t.value)) {
            err = "text without its closing quote";
            return false;
          }
        } else {
          while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') t.value += line[i++];
        }
      } else {
        t.value = w;
      }
    }
    out.push_back(std::move(t));
  }
  return true;
}

// The number must fill the whole string: "12x", "+5", an empty string and a value too large for
// int all give nullopt. A leading minus is accepted.
std::optional<int> to_int(std::string_view s) {
  int v = 0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return std::nullopt;
  return v;
}
std::optional<double> to_real(std::string_view s) {
  // Without this test an empty string would pass as 0, since strtod stops at the start, which is
  // then also the end.
  if (s.empty()) return std::nullopt;
  // strtod needs a terminating null, which a string_view does not promise, hence the copy.
  std::string t(s);
  char* end = nullptr;
  const double v = std::strtod(t.c_str(), &end);
  if (end != t.c_str() + t.size()) return std::nullopt;
  return v;
}
// Keeps empty fields and returns at least one element: "P||F" gives "P", "", "F", and an empty
// string gives one empty field. Callers may therefore read element 0 without a test.
std::vector<std::string> split(std::string_view s, char sep) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (;;) {
    const std::size_t e = s.find(sep, start);
    out.emplace_back(s.substr(start, e == s.npos ? s.npos : e - start));
    if (e == s.npos) return out;
    start = e + 1;
  }
}

// The match is exact, letter case included. A kind added to the enum can be written in a resource
// text only once it has a row in this table.
std::optional<control_kind> control_kind_of(std::string_view w) {
  static const std::pair<std::string_view, control_kind> names[] = {
      {"label", control_kind::label},       {"edit", control_kind::edit},       {"text", control_kind::text},
      {"integer", control_kind::integer},   {"real", control_kind::real},       {"check", control_kind::check},
      {"radio", control_kind::radio},       {"combo", control_kind::combo},     {"list", control_kind::list},
      {"button", control_kind::button},     {"group", control_kind::group},     {"tabs", control_kind::tabs},
      {"tree", control_kind::tree},         {"trackbar", control_kind::trackbar},
      {"progress", control_kind::progress}, {"grid", control_kind::grid},       {"picture", control_kind::picture},
      {"gl", control_kind::gl}};
  for (const auto& [n, k] : names)
    if (n == w) return k;
  return std::nullopt;
}
std::optional<cell_kind> cell_kind_of(std::string_view w) {
  if (w == "real") return cell_kind::real;
  if (w == "integer") return cell_kind::integer;
  if (w == "text") return cell_kind::text;
  if (w == "check") return cell_kind::check;
  if (w == "option") return cell_kind::option;
  return std::nullopt;
}

constexpr std::size_t max_line_length = 65536;

// Reads one text from start to end. The text and the source name are held as views and the bundle
// by reference, so the three must outlive the parser.
class parser {
 public:
  parser(std::string_view text, std::string_view source, bundle& out) : text_(text), source_(source), out_(out) {}

  bool run(std::string& error) {
    while (next_line()) {
      if (toks_.empty()) continue;
      // This refers into toks_, which a block statement overwrites as it reads on, so w must not
      // be used after one of the handlers below has run.
      const std::string& w = toks_[0].value;
      bool ok = false;
      if (w == "dialog")
        ok = dialog_block();
      else if (w == "menu")
        ok = menu_block();
      else if (w == "toolbar")
        ok = toolbar_block();
      else if (w == "strings")
        ok = strings_block();
      else if (w == "bitmap")
        ok = bitmap_line();
      else if (w == "icon")
        ok = icon_line();
      else
        ok = fail("unknown statement \"" + w + "\"");
      // line_no_ is the last line read, so a fault inside a block is reported at the inner line,
      // not at the line that opened the block.
      if (!ok) {
        error = std::string(source_) + ":" + std::to_string(line_no_) + ": " + err_;
        return false;
      }
    }
    // next_line returns false both at the end of the text and on a line it cannot read; err_ tells
    // the two apart.
    if (!err_.empty()) {
      error = std::string(source_) + ":" + std::to_string(line_no_) + ": " + err_;
      return false;
    }
    return true;
  }

 private:
  std::string_view text_, source_;
  bundle& out_;
  // Start of the next unread line; equal to the text's size once the last line is taken.
  std::size_t pos_ = 0;
  int line_no_ = 0;
  std::vector<token> toks_;
  // Empty as long as nothing has failed. Once set, next_line refuses to go on.
  std::string err_;

  // Returns false so that a caller can record the message and leave in one statement.
  bool fail(std::string what) {
    err_ = std::move(what);
    return false;
  }
  bool next_line() {
    if (pos_ >= text_.size() || !err_.empty()) return false;
    const std::size_t e = text_.find('\n', pos_);
    const std::string_view line = text_.substr(pos_, e == text_.npos ? text_.npos : e - pos_);
    // Steps over the newline, so a text ending in one has no extra empty line: "a\nb\n" is two
    // lines.
    pos_ = e == text_.npos ? text_.size() : e + 1;
    ++line_no_;
    // No statement comes near this; a longer line is not a resource text (and
    // its words would take many times its size).
    if (line.size() > max_line_length) {
      toks_.clear();
      err_ = "line longer than " + std::to_string(max_line_length) + " characters";
      return false;
    }
    return tokenize(line, toks_, err_);
  }
  // Next non-empty line of a block; false at the end of the text (an error).
  bool block_line(std::string_view block) {
    // On success toks_ has at least one token, which lets the block readers use toks_[0] directly.
    while (next_line())
      if (!toks_.empty()) return true;
    // A message already set by next_line is kept; only a plain end of the text becomes the missing
    // "end".
    if (err_.empty()) err_ = std::string(block) + " block without its \"end\"";
    return false;
  }
  // The word must be alone on its line. With anything after it, the line goes on to the block's
  // own checks, which refuse it.
  bool is_end() const { return toks_.size() == 1 && toks_[0].key.empty() && toks_[0].value == "end"; }

  // Reads a bare number by its position; a key=value token there counts as missing. v is changed
  // only on success.
  bool number_at(std::size_t i, int& v, std::string_view what) {
    if (i >= toks_.size() || !toks_[i].key.empty()) return fail(std::string(what) + " number missing");
    const auto n = to_int(toks_[i].value);
    if (!n) return fail(std::string(what) + " number \"" + toks_[i].value + "\" is not an integer");
    v = *n;
    return true;
  }
  bool int_value(const token& t, int& v) {
    const auto n = to_int(t.value);
    if (!n) return fail(t.key + "=" + t.value + ": not an integer");
    v = *n;
    return true;
  }
  // Cuts at the first "..", so single decimal points do no harm: "-1.5..2" is cut at index 4 into
  // -1.5 and 2. Both ends are required, and equal ends are accepted.
  bool range_value(const token& t, double& lo, double& hi) {
    const std::size_t d = t.value.find("..");
    const auto a = d == std::string::npos ? std::nullopt : to_real(std::string_view(t.value).substr(0, d));
    const auto b = d == std::string::npos ? std::nullopt : to_real(std::string_view(t.value).substr(d + 2));
    if (!a || !b) return fail("range=" + t.value + ": expected lo..hi");
    if (*a > *b) return fail("range=" + t.value + ": lower end above the upper end");
    lo = *a;
    hi = *b;
    return true;
  }

  // Builds the dialog in a local and stores it only after its "end", so a failed dialog leaves no
  // partial entry in the bundle.
  bool dialog_block() {
    dialog d;
    if (!number_at(1, d.id, "dialog")) return false;
    for (std::size_t i = 2; i < toks_.size(); ++i) {
      const token& t = toks_[i];
      if (t.key.empty() && t.quoted) {
        d.title = t.value;
      } else if (t.key == "size") {
        // "512x230" splits into two parts; "512" gives one and "1x2x3" three, and both are
        // refused.
        const auto parts = split(t.value, 'x');
        const auto w = parts.size() == 2 ? to_int(parts[0]) : std::nullopt;
        const auto h = parts.size() == 2 ? to_int(parts[1]) : std::nullopt;
        if (!w || !h) return fail("size=" + t.value + ": expected <width>x<height>");
        d.width = *w;
        d.height = *h;
      } else if (t.key == "columns") {
        if (!columns_value(t, d.columns)) return false;
      } else {
        return fail("dialog: unknown item \"" + (t.key.empty() ? t.value : t.key) + "\"");
      }
    }
    // Tested before the body is read, so the error carries the line of the second dialog's
    // heading.
    if (out_.dialogs.count(d.id)) return fail("dialog " + std::to_string(d.id) + " defined twice");
    // A group holds the controls after it up to "endgroup", the next group or
    // the dialog's end; a "row" block puts its controls on one line.
    int group = 0, row = 0, rows = 0;
    for (;;) {
      if (!block_line(row ? "row" : "dialog")) return false;
      // A row and the dialog close with the same word; a non-zero row means this one closes the
      // row and the dialog goes on.
      if (is_end()) {
        if (row) {
          row = 0;
          continue;
        }
        break;
      }
      if (toks_.size() == 1 && toks_[0].key.empty() && !toks_[0].quoted && toks_[0].value == "endgroup") {
        // Zero can stand for "no group open" because control_line accepts only positive numbers.
        if (!group) return fail("endgroup without a group");
        if (row) return fail("endgroup inside a row");
        group = 0;
        continue;
      }
      if (toks_.size() == 1 && toks_[0].key.empty() && !toks_[0].quoted && toks_[0].value == "row") {
        if (row) return fail("a row inside a row");
        // rows keeps counting after a row closes, so a dialog's second row gets number 2 and is
        // not merged with the first.
        row = ++rows;
        continue;
      }
      control c;
      if (!control_line(c)) return false;
      // The search covers only the controls already added, so the new one cannot match itself. The
      // same number may appear in other dialogs.
      if (d.find(c.id)) return fail("control " + std::to_string(c.id) + " twice in dialog " + std::to_string(d.id));
      if (c.kind == control_kind::group) {
        if (row) return fail("a group inside a row");
        // A new group replaces the open one, which is why "endgroup" is optional between groups.
        // The group control keeps in_group at 0: frames do not nest.
        group = c.id;
      } else {
        c.in_group = group;
        c.row = row;
      }
      d.controls.push_back(std::move(c));
    }
    out_.dialogs.emplace(d.id, std::move(d));
    return true;
  }

  // Shared by dialogs and group frames. A written 0 is refused, so 0 in the field means that no
  // count was given.
  bool columns_value(const token& t, int& v) {
    if (!int_value(t, v)) return false;
    if (v < 1 || v > 8) return fail("columns=" + t.value + ": expected 1 to 8");
    return true;
  }

  // Fills c from the current line: kind, number, then texts, flags and key=value items in free
  // order. A grid goes on to read its column lines as well.
  bool control_line(control& c) {
    const auto k = control_kind_of(toks_[0].value);
    if (!toks_[0].key.empty() || !k) return fail("unknown control kind \"" + toks_[0].value + "\"");
    c.kind = *k;
    if (!number_at(1, c.id, "control")) return false;
    if (c.id <= 0) return fail("control numbers are positive");
    bool text_seen = false;
    for (std::size_t i = 2; i < toks_.size(); ++i) {
      const token& t = toks_[i];
      // Only the first quoted text becomes the caption; a later one is handled by the flag branch
      // below.
      if (t.key.empty() && t.quoted && !text_seen) {
        c.text = t.value;
        text_seen = true;
      } else if (t.key.empty()) {
        const std::string& f = t.value;
        // Some flags are tied to a kind: "multi" on a combo matches none of these tests and ends
        // in the error.
        if (f == "default" && c.kind == control_kind::button) c.default_button = true;
        else if (f == "group" && c.kind == control_kind::radio) c.group_start = true;
        else if (f == "multi" && c.kind == control_kind::list) c.multi = true;
        else if (f == "disabled") c.disabled = true;
        else if (f == "hidden") c.hidden = true;
        else if (f == "readonly") c.read_only = true;
        else return fail("flag \"" + f + "\" does not apply here");
      } else if (t.key == "range") {
        if (!range_value(t, c.lo, c.hi)) return false;
        // Kept apart from the limits because lo and hi are 0 by default, and range=0..0 must
        // differ from no range.
        c.has_range = true;
      } else if (t.key == "format") {
        c.format = t.value;
      } else if (t.key == "length") {
        if (!int_value(t, c.length)) return false;
      } else if (t.key == "items") {
        // split would turn an empty value into one empty entry, so items="" is handled apart to
        // give an empty list.
        c.items = t.value.empty() ? std::vector<std::string>{} : split(t.value, '|');
      } else if (t.key == "pages") {
        // Only the form of the numbers is tested here; the page dialogs may be defined further
        // down or in another text.
        for (const auto& p : split(t.value, ',')) {
          const auto n = to_int(p);
          if (!n) return fail("pages=" + t.value + ": expected dialog numbers separated by commas");
          c.pages.push_back(*n);
        }
      } else if (t.key == "bitmap") {
        if (!int_value(t, c.bitmap)) return false;
      } else if (t.key == "rows") {
        if (!int_value(t, c.rows)) return false;
      } else if (t.key == "columns" && c.kind == control_kind::group) {
        if (!columns_value(t, c.flow_columns)) return false;
      } else if (t.key == "ticks") {
        if (!int_value(t, c.ticks)) return false;
      } else if (t.key == "step") {
        const auto parts = split(t.value, ',');
        const auto a = to_int(parts[0]);
        // The page part may be left out: step=5 gives a line step of 5 and a page step of 0, while
        // step=1,10 sets both.
        const auto b = parts.size() > 1 ? to_int(parts[1]) : std::optional<int>(0);
        if (!a || !b || parts.size() > 2) return fail("step=" + t.value + ": expected <line>[,<page>]");
        c.line_step = *a;
        c.page_step = *b;
      } else {
        return fail("unknown item \"" + t.key + "\"");
      }
    }
    // Must come after the loop, since reading the column lines replaces the tokens the loop works
    // on.
    if (c.kind == control_kind::grid) return grid_columns(c);
    return true;
  }

  // Takes the grid's own "end" as well, so dialog_block does not mistake it for the end of a row
  // or of the dialog.
  bool grid_columns(control& c) {
    for (;;) {
      if (!block_line("grid")) return false;
      if (is_end()) return true;
      if (toks_[0].value != "column" || !toks_[0].key.empty()) return fail("grid: expected \"column\" or \"end\"");
      grid_column col;
      // A lone "column" has no second token, so the size is tested first and the line fails as an
      // unknown kind.
      const auto k = toks_.size() > 1 ? cell_kind_of(toks_[1].value) : std::nullopt;
      if (!k) return fail("column: unknown cell kind");
      col.kind = *k;
      for (std::size_t i = 2; i < toks_.size(); ++i) {
        const token& t = toks_[i];
        if (t.key.empty() && t.quoted) col.label = t.value;
        else if (t.key == "width") { if (!int_value(t, col.width)) return false; }
        else if (t.key == "length") { if (!int_value(t, col.length)) return false; }
        else if (t.key == "format") col.format = t.value;
        else if (t.key == "items") col.items = split(t.value, '|');
        else return fail("column: unknown item \"" + (t.key.empty() ? t.value : t.key) + "\"");
      }
      c.columns.push_back(std::move(col));
    }
  }

  // Reads one menu level up to its "end" and calls itself for a popup, so each level takes exactly
  // one "end". block serves only to name the level in the error.
  bool menu_items(std::vector<menu_item>& items, std::string_view block) {
    for (;;) {
      if (!block_line(block)) return false;
      if (is_end()) return true;
      const token& w = toks_[0];
      menu_item it;
      if (!w.key.empty()) return fail("menu: unexpected \"" + w.key + "=\"");
      if (w.value == "separator") {
        it.kind = menu_item::separator;
        items.push_back(std::move(it));
        continue;
      }
      // Index of the first token after the heading: 1 for a popup, whose number is optional and
      // comes as id=, and 2 for an item, whose number stands at 1.
      std::size_t i = 1;
      if (w.value == "popup") {
        it.kind = menu_item::popup;
      } else if (w.value == "item") {
        if (!number_at(1, it.id, "item")) return false;
        i = 2;
      } else {
        return fail("menu: expected item, popup, separator or end");
      }
      for (; i < toks_.size(); ++i) {
        const token& t = toks_[i];
        if (t.key.empty() && t.quoted) it.label = t.value;
        else if (t.key == "hint") it.hint = t.value;
        else if (t.key == "id") { if (!int_value(t, it.id)) return false; }
        else if (t.key.empty() && t.value == "checked") it.checked = true;
        else if (t.key.empty() && t.value == "disabled") it.disabled = true;
        else return fail("menu: unknown item \"" + (t.key.empty() ? t.value : t.key) + "\"");
      }
      // The nested call overwrites toks_, so it has to follow the loop that copies the popup's own
      // label and flags into it.
      if (it.kind == menu_item::popup && !menu_items(it.children, "popup")) return false;
      items.push_back(std::move(it));
    }
  }
  bool menu_block() {
    menu m;
    if (!number_at(1, m.id, "menu")) return false;
    if (out_.menus.count(m.id)) return fail("menu " + std::to_string(m.id) + " defined twice");
    if (!menu_items(m.items, "menu")) return false;
    out_.menus.emplace(m.id, std::move(m));
    return true;
  }

  // The heading is read and checked for a repeated number first; the bar is stored only when its
  // "end" is reached.
  bool toolbar_block() {
    toolbar tb;
    if (!number_at(1, tb.id, "toolbar")) return false;
    for (std::size_t i = 2; i < toks_.size(); ++i) {
      const token& t = toks_[i];
      if (t.key == "size") { if (!int_value(t, tb.size)) return false; }
      else if (t.key == "strip") { if (!int_value(t, tb.strip)) return false; }
      else return fail("toolbar: unknown item \"" + (t.key.empty() ? t.value : t.key) + "\"");
    }
    if (out_.toolbars.count(tb.id)) return fail("toolbar " + std::to_string(tb.id) + " defined twice");
    for (;;) {
      if (!block_line("toolbar")) return false;
      if (is_end()) break;
      // A button without image= keeps the default of -1, as 0 is the first picture of the strip.
      tool_button b;
      if (toks_[0].value == "separator") {
        b.separator = true;
      } else if (toks_[0].value == "button") {
        if (!number_at(1, b.id, "button")) return false;
        for (std::size_t i = 2; i < toks_.size(); ++i) {
          const token& t = toks_[i];
          if (t.key == "image") { if (!int_value(t, b.image)) return false; }
          else if (t.key == "bitmap") { if (!int_value(t, b.bitmap)) return false; }
          else if (t.key == "tip") b.tip = t.value;
          else return fail("button: unknown item \"" + (t.key.empty() ? t.value : t.key) + "\"");
        }
      } else {
        return fail("toolbar: expected button, separator or end");
      }
      tb.buttons.push_back(std::move(b));
    }
    out_.toolbars.emplace(tb.id, std::move(tb));
    return true;
  }

  // Writes straight into the bundle, so strings read before a faulty line stay there. Several
  // blocks may add to the one table, and a number may occur once across them.
  bool strings_block() {
    if (toks_.size() != 1) return fail("strings takes nothing on its line");
    for (;;) {
      if (!block_line("strings")) return false;
      if (is_end()) return true;
      int id = 0;
      // These lines have no leading word, so the number is looked for at index 0.
      if (!number_at(0, id, "string")) return false;
      if (toks_.size() != 2 || !toks_[1].quoted || !toks_[1].key.empty()) return fail("string: expected <number> \"text\"");
      if (out_.strings.count(id)) return fail("string " + std::to_string(id) + " defined twice");
      out_.strings.emplace(id, toks_[1].value);
    }
  }

  // Records the number and the file name only; bytes stays empty until load fills it, so a caller
  // of parse alone gets no picture data.
  bool bitmap_line() {
    bitmap b;
    if (!number_at(1, b.id, "bitmap")) return false;
    if (toks_.size() != 3 || !toks_[2].quoted) return fail("bitmap: expected bitmap <number> \"file\"");
    b.file = toks_[2].value;
    if (out_.bitmaps.count(b.id)) return fail("bitmap " + std::to_string(b.id) + " defined twice");
    out_.bitmaps.emplace(b.id, std::move(b));
    return true;
  }

  bool icon_line() {
    int id = 0;
    if (!number_at(1, id, "icon")) return false;
    if (toks_.size() != 2) return fail("icon: expected icon <bitmap number>");
    // Zero marks "no icon yet". As the bundle is shared between texts, a second icon in another
    // file is refused too.
    if (out_.icon != 0) return fail("icon defined twice");
    out_.icon = id;
    return true;
  }
};

bool ends_with(std::string_view s, std::string_view e) {
  // The size test comes first because the unsigned subtraction would wrap for a name shorter than
  // the ending.
  return s.size() >= e.size() && s.substr(s.size() - e.size()) == e;
}

}  // namespace

bool parse(std::string_view text, std::string_view source, bundle& out, std::string& error) {
  // A fresh parser for each text makes line numbers start at 1 again, while definitions gather in
  // the same bundle.
  parser p(text, source, out);
  return p.run(error);
}

bool load(const embedded& files, bundle& out, std::string& error) {
  for (const auto& f : files.files) {
    if (!ends_with(f.name, ".kres")) continue;
    // Views the embedded bytes as characters without copying them; the parser copies what it keeps
    // into strings.
    const std::string_view text(reinterpret_cast<const char*>(f.bytes.data()), f.bytes.size());
    if (!parse(text, f.name, out, error)) return false;
  }
  // Runs after the texts are parsed, so a bitmap's file may stand anywhere in the set. Names must
  // match exactly, and if two files share a name the later one's bytes remain.
  for (auto& [id, b] : out.bitmaps) {
    bool found = false;
    for (const auto& f : files.files)
      if (f.name == b.file) {
        b.bytes.assign(f.bytes.begin(), f.bytes.end());
        found = true;
      }
    if (!found) {
      // No line number is at hand once parsing is over, so the program's name takes the place of
      // source and line.
      error = std::string(files.program) + ": bitmap " + std::to_string(id) + ": file \"" + b.file + "\" missing";
      return false;
    }
  }
  // Checked only here because the icon statement may come before its bitmap, or in a different
  // file.
  if (out.icon != 0 && !out.bitmaps.count(out.icon)) {
    error = std::string(files.program) + ": icon: bitmap " + std::to_string(out.icon) + " is not defined";
    return false;
  }
  return true;
}

}  // namespace kit::res
