// The card reader of Seraphy: cards numbered on the DOC listing, the problem
// reader with its defaults and listing heads, trial lattices and given zones,
// the test-output switch, the help texts, and the line reduction (parameter
// card 2, the line cards, the conversion to Q, error windows and tolerances).
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>

#include "base/fortran_read.h"
#include "indexing/zones/seraphy.h"

namespace seraphy {

// Appends text to one of the three listings kept as strings in the state. No line end is added
// here, so the text has to bring its own, and the order of the calls is the order of the printed
// lines.
void put(seraphy_state& st, unit u, const std::string& lines) {
  switch (u) {
    case unit::doc: st.doc += lines; break;
    case unit::out: st.out += lines; break;
    case unit::sum: st.sum += lines; break;
  }
}

// Shows one line in the window. A negative length takes the text whole; otherwise the text is cut
// first and trailing blanks are trimmed after. When no screen function is set the call does
// nothing, so the reader also runs without a window.
void mess(seraphy_state& st, std::string_view text, int length) {
  if (length >= 0 && static_cast<int>(text.size()) > length) text = text.substr(0, length);
  text = trim_right(text);
  if (st.screen) st.screen(text);
}

// Bragg angle theta in radians from Q = 10000/d**2: sin(theta) = wavelength/(2d) =
// wavelength*sqrt(Q)/200. With 1.5406 A and Q = 400 this is 0.15406, so theta is 8.86 and two
// theta 17.72 degrees. A Q beyond the reach of the wavelength is held at 90 degrees, where asin
// would give a NaN.
float tetcal(const seraphy_state& st, float q) {
  float x = st.consts.wave_200 * std::sqrt(q);
  if (x > 1.0f) x = 1.0f;
  return std::asin(x);
}

namespace {

// One field of a card's layout: its columns (1-based, both included), its
// name for the messages, its edit descriptor and its kind: 'I' an integer,
// 'F' a real, 'A' a text, 'X' a column the layout leaves blank, 'U' columns
// the reader does not read. A field that takes a single digit in its first
// column (the quality figure of a zone card, which the help text describes
// so) may hold it right after the value before it.
struct card_field {
  int first, last;
  std::string name;
  const char* edit;
  char kind;
  bool digit_first = false;
};
using card_fields = std::vector<card_field>;

// The 25 fields stand in the order of the item list and of the layout string in reader. read_card
// finds the name of a bad field by counting along this table, so a field added or moved in one of
// the three must be changed in the other two.
const card_fields& first_card_fields() {
  static const card_fields f = {
      {1, 1, "MAN", "I1", 'I'},       {2, 2, "INSTR", "A1", 'A'},     {3, 3, "INTENS", "A1", 'A'},
      {4, 4, "NSOLMX", "I1", 'I'},    {5, 6, "NSYST(1)", "I2", 'I'},  {7, 8, "NSYST(2)", "I2", 'I'},
      {9, 10, "NSYST(3)", "I2", 'I'}, {11, 15, "TOL2", "F5.2", 'F'},  {16, 20, "TOL3", "F5.2", 'F'},
      {21, 30, "WAVEL", "F10.5", 'F'}, {31, 32, "LINCO", "I2", 'I'},  {33, 33, "LZERCK", "I1", 'I'},
      {34, 34, "K", "I1", 'I'},       {35, 36, "NQ1", "I2", 'I'},     {37, 38, "NQ2", "I2", 'I'},
      {39, 40, "NZ1", "I2", 'I'},     {41, 42, "NZ2", "I2", 'I'},     {43, 44, "NR", "I2", 'I'},
      {45, 46, "INDAT", "I2", 'I'},   {47, 48, "LIST", "I2", 'I'},    {49, 50, "J", "I2", 'I'},
      {51, 60, "WMOL", "F10.5", 'F'}, {61, 70, "DOBS", "F10.5", 'F'}, {71, 78, "TOLG", "F8.4", 'F'},
      {79, 80, "NTST", "I2", 'I'}};
  return f;
}

// Fields of ten columns named by `names` (the rest "VALUE k"), then the
// columns after them that are not read.
card_fields fields_of_ten(int n, const char* edit, std::initializer_list<const char*> names = {}) {
  card_fields f;
  auto name = names.begin();
  for (int k = 1; k <= n; ++k) {
    // Field k ends in column 10k, so k = 3 covers columns 21 to 30. The given names are used up
    // first; with names for none of them the fields are called VALUE 1, VALUE 2 and so on.
    f.push_back({10 * k - 9, 10 * k, name != names.end() ? *name++ : "VALUE " + std::to_string(k), edit,
                 'F'});
  }
  // Covers the rest of the card with a field of kind U, so that a number running out of the last
  // value is noticed. For the four values of a zone card this is columns 41 to 80.
  if (n < 8) f.push_back({10 * n + 1, 80, "", "", 'U'});
  return f;
}

const card_fields& second_card_fields() {
  static const card_fields f =
      fields_of_ten(8, "F10.5", {"ZERCOR", "PRNTMR", "PRNTLN", "ZERREF", "FMAX", "COLUMNS 51-60 (NOT USED)",
                                 "COLUMNS 61-70 (NOT USED)", "COLUMNS 71-80 (NOT USED)"});
  return f;
}

// Both layouts are built once, on the first call, and handed out by reference. With texts a group
// of ten columns holds a value of seven, an intensity text of two and one blank.
const card_fields& line_card_fields(bool with_texts) {
  static const card_fields plain = fields_of_ten(8, "F10.5");
  static const card_fields texts = [] {
    card_fields f;
    for (int k = 1; k <= 8; ++k) {
      const int c = 10 * k - 9;
      // For k = 2 the value stands in columns 11-17, its text in 18-19 and the blank in 20. The
      // neighbour of a value is a text here, so digits that follow it directly are taken as its
      // intensity and not as a value running over.
      f.push_back({c, c + 6, "VALUE " + std::to_string(k), "F7.3", 'F'});
      f.push_back({c + 7, c + 8, "INTENSITY " + std::to_string(k), "A2", 'A'});
      f.push_back({c + 9, c + 9, "", "", 'X'});
    }
    return f;
  }();
  return with_texts ? texts : plain;
}

const card_fields& lattice_card_fields() {
  static const card_fields f = fields_of_ten(8, "F10.2");
  return f;
}

const card_fields& zone_card_fields() {
  static const card_fields f = [] {
    card_fields z = fields_of_ten(4, "F10.2");
    z[3].name = "QUALITY";
    z[3].edit = "F10.1";
    // A quality digit in column 31 may touch a third value that fills columns 21-30. As blanks
    // read as zeros, a 9 there with nine blanks behind it reads as 9000000000 with one decimal
    // implied, or 9E8, which is the high quality figure the help text speaks of.
    z[3].digit_first = true;
    return z;
  }();
  return f;
}

std::string columns(int first, int last) {
  return first == last ? "COLUMN " + std::to_string(first)
                       : "COLUMNS " + std::to_string(first) + "-" + std::to_string(last);
}

std::string field_text(const card_field& f) { return f.name + " (" + columns(f.first, f.last) + ")"; }

// A word of the card that reads as one number (as an F or I field takes it).
bool one_number(std::string_view t) {
  // Takes an optional sign, digits with at most one point, and an optional exponent that must have
  // digits. "1.5E-3" and "+.5" pass; "." fails for want of a digit, "1E" for an empty exponent,
  // and "32.57+600" because characters are left over at the end.
  std::size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) ++i, ++digits;
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < t.size() && std::strchr("EeDd", t[i]) != nullptr) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    std::size_t e = 0;
    while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) ++i, ++e;
    if (e == 0) return false;
  }
  return i == t.size();
}

// A value of the card that does not stand inside its field: its columns
// (1-based) and what the message says of it; none when every value stands
// inside its field.
struct misplaced {
  int first = 0, last = 0;
  std::string what;
};

// Looks for a value that runs out of its field: one number written across
// the boundary of two numeric fields (a decimal point or an exponent in it:
// two integer fields side by side read as they stand, "11" in columns 33-34
// is LZERCK 1 and K 1), or into columns that are not read; something in a
// column the layout leaves blank; and anything past column 80.
std::optional<misplaced> misplaced_value(std::string_view card, const card_fields& fields, bool tabbed) {
  // Columns outside the card count as blank. The two loops of word rely on this: a word that
  // touches either edge of the card ends there, and neither loop can run on.
  auto at = [&](int col) { return col >= 1 && col <= static_cast<int>(card.size()) ? card[col - 1] : ' '; };
  auto word = [&](int col) {  // the word holding column col
    int a = col, b = col;
    while (at(a - 1) != ' ') --a;
    while (at(b + 1) != ' ') ++b;
    return std::pair{a, b};
  };
  auto numeric = [](const card_field& f) { return f.kind == 'I' || f.kind == 'F'; };
  // The fields are visited from left to right and the first misplaced value ends the search.
  // Columns past 80 are looked at after this loop, so a fault further left is the one reported.
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const card_field& f = fields[i];
    if (f.kind == 'X') {
      for (int col = f.first; col <= f.last; ++col)
        if (at(col) != ' ') {
          const auto [a, b] = word(col);
          return misplaced{a, b, "THE TEXT " + std::string(card.substr(a - 1, b - a + 1)) + " IN " + columns(a, b) +
                                     " RUNS INTO " + columns(f.first, f.last) + ", WHICH IS TO BE LEFT BLANK"};
        }
      continue;
    }
    // Only a number can run over a boundary in the sense meant here, so a text field is passed by.
    // The last field has no neighbour; what follows it is handled by the test on column 80.
    if (i + 1 >= fields.size() || !numeric(f)) continue;
    const card_field& g = fields[i + 1];
    // A value crosses the boundary only when the columns on both of its sides are filled. One
    // blank on either side shows that two separate values, or one value and an empty field, meet
    // there.
    if (at(f.last) == ' ' || at(g.first) == ' ') continue;
    // The single digit must be followed by a blank: "9" in column 31 is a quality figure, while
    // "95" in columns 31-32 goes on to the tests below like an ordinary overrun.
    if (g.digit_first && std::isdigit(static_cast<unsigned char>(at(g.first))) && at(g.first + 1) == ' ') continue;
    const auto [a, b] = word(f.last);
    const std::string w(card.substr(a - 1, b - a + 1));
    // A word that is no number as a whole, such as "1.5406A", is left alone here. read_card deals
    // with it when it converts the fields one by one.
    if (!one_number(w)) continue;
    if (g.kind == 'U')
      return misplaced{a, b, "THE VALUE " + w + " IN " + columns(a, b) + " RUNS PAST " + field_text(f) +
                                 " INTO COLUMNS THAT ARE NOT READ"};
    // A value right-justified in its field before a full next field ("1.54060"
    // in columns 24-30, LINCO 10 in 31-32): each part reads alone as a value
    // of its field, as the columns take them. Not on a card that holds a tab:
    // the tab moved what follows it to a column the person did not count, so
    // a number that reaches over a boundary is one value moved.
    auto reads_as = [](std::string_view t, char kind) {
      return one_number(t) && (kind == 'F' || t.find_first_of(".EeDd") == std::string_view::npos);
    };
    // Word and fields have to fit exactly: the word ends on the last column of the right field and
    // begins no earlier than the left one. "1.5406010" in columns 24-32 splits into 1.54060 and 10
    // and is accepted. An integer part may hold no point or exponent, hence the kind given to
    // reads_as.
    if (!tabbed && numeric(g) && b == g.last && a >= f.first &&
        reads_as(card.substr(static_cast<std::size_t>(a - 1), static_cast<std::size_t>(f.last - a + 1)), f.kind) &&
        reads_as(card.substr(static_cast<std::size_t>(g.first - 1), static_cast<std::size_t>(g.last - g.first + 1)),
                 g.kind))
      continue;
    // "12.345" in columns 8-13 of a line card lands here: the boundary 10/11 cuts it behind the
    // point, and column 13 is not the end of the second field. Read by columns it would give two
    // wrong values in place of one, so the card is refused.
    if (numeric(g) && w.find_first_of(".EeDd") != std::string::npos)
      return misplaced{a, b, "THE VALUE " + w + " IN " + columns(a, b) + " STANDS ACROSS " + field_text(f) +
                                 " AND " + field_text(g)};
  }
  // Index 80 is column 81, the first one beyond the card. This is why the search needs the card at
  // its full length and not its 80-column image.
  const std::size_t past = card.size() > 80 ? card.find_first_not_of(' ', 80) : std::string_view::npos;
  if (past != std::string_view::npos) {
    const int col = static_cast<int>(past) + 1;
    const auto [a, b] = word(col);
    const std::string w(card.substr(a - 1, b - a + 1));
    if (a <= 80) {
      // Looks up the field that holds column 80, to name it in the message. A card whose last
      // columns are not read has no such name to give, and the message then stops at the column
      // numbers.
      const card_field* last = nullptr;
      for (const card_field& f : fields)
        if (f.first <= 80 && f.last >= 80) last = &f;
      return misplaced{a, b, "THE VALUE " + w + " IN " + columns(a, b) + " RUNS PAST COLUMN 80, WHERE THE CARD ENDS" +
                                 (last != nullptr && last->kind != 'U' ? " (" + field_text(*last) + ")" : "")};
    }
    return misplaced{a, b, w + " IN " + columns(a, b) + " STANDS PAST COLUMN 80, WHERE THE CARD ENDS"};
  }
  return std::nullopt;
}

// "CARD n" of the messages, with the input's name when it is known.
std::string card_named(const seraphy_state& st) {
  // The number is set in four columns, and cutting the text at four drops the line end that the
  // formatter adds. The width also puts the blanks between "CARD" and a short number.
  return ffmt("(I4)", st.card_count).substr(0, 4) + (st.input_name.empty() ? "" : " OF " + st.input_name);
}

// The lines of a card refused: the listing and the window, the problem skipped.
void refuse_card(seraphy_state& st, const char* what, const std::vector<std::string>& why) {
  // The first entry of why goes on the head line and the others on lines of their own, so why must
  // hold at least one entry. The text is the same on the OUT listing and in the window. Skipping
  // the cards that remain is left to the caller, through skip_problem.
  std::string head = " ERROR IN CARD" + card_named(st) + " (" + what + "): " + why.front();
  put(st, unit::out, "\n" + head + "\n");
  for (std::size_t k = 1; k < why.size(); ++k) put(st, unit::out, " " + why[k] + "\n");
  put(st, unit::out, " THIS PROBLEM IS SKIPPED\n");
  mess(st, "");
  mess(st, head);
  for (std::size_t k = 1; k < why.size(); ++k) mess(st, " " + why[k]);
  mess(st, " THIS PROBLEM IS SKIPPED");
}

// The value of the card last read that does not stand inside its field, the
// card refused and said; none when every value stands inside its field. Such
// a value is never read as the part of it that falls inside a field.
std::optional<misplaced> refuse_misplaced(seraphy_state& st, const char* what, const card_fields& fields) {
  // echo has already raised card_count for this card, so card n is found at index n - 1 of the tab
  // marks. The call must therefore come straight after the echo that read the card, before another
  // one is taken.
  const std::size_t n = static_cast<std::size_t>(st.card_count - 1);
  const bool tabbed = n < st.card_tabbed.size() && st.card_tabbed[n];
  // The check works on card_whole, the card as it came, because the 80-column image could not show
  // a value that stands past its end.
  auto m = misplaced_value(st.card_whole, fields, tabbed);
  if (!m) return m;
  std::vector<std::string> why{m->what + "."};
  why.emplace_back("EVERY VALUE MUST STAND INSIDE THE COLUMNS OF ITS FIELD.");
  if (tabbed)
    why.emplace_back("THE CARD HOLDS A TAB, WHICH MOVES ON TO THE NEXT COLUMN OF EIGHT: BLANKS IN ITS PLACE KEEP "
                     "THE COLUMNS.");
  refuse_card(st, what, why);
  return m;
}

// A card read with its layout: false when a field is no number, or holds one
// that is NaN or infinite ("32.57+600", an exponent beyond a float).
// `bad` then names the field when it is known.
bool read_card(std::string_view card, std::string_view layout, std::span<const ritem> items,
               const card_fields& fields, std::string* bad = nullptr) {
  // Two ways to fail are kept apart: column is the place where the layout could not be read, index
  // the item that was read but is not finite. The first is matched against the columns of the
  // fields, the second against their count.
  int column = 0;
  int index = -1;
  const bool read = read_layout(card, layout, items, &column);
  if (read) index = first_not_finite(items);
  if (read && index < 0) return true;
  if (bad != nullptr) {
    bad->clear();
    int item = -1;
    for (const card_field& f : fields) {
      // Blank and unread columns have no item in the layout. Leaving them out of the count keeps
      // item in step with the item list: on a line card with texts the second value is item 2,
      // though it is the fourth entry of the table.
      if (f.kind == 'X' || f.kind == 'U') continue;
      ++item;
      if ((!read && column >= f.first && column <= f.last) || (read && item == index)) {
        const std::string_view v = f.first <= static_cast<int>(card.size())
                                       ? card.substr(static_cast<std::size_t>(f.first - 1),
                                                     static_cast<std::size_t>(f.last - f.first + 1))
                                       : std::string_view{};
        *bad = "THE FIELD IS " + field_text(f) + ": '" + std::string(v) + "'";
        break;
      }
    }
  }
  return false;
}

// Reads the eight values of a line card (8F10.5, or 8(F7.3,A2,1X) with texts).
// Blanks inside a field read as zeros. False when a field is no number.
bool read_eight(std::string_view card, bool with_texts, float* v, std::string* t, std::string* bad) {
  // v must have room for eight values, and t for eight texts when texts are read; without texts t
  // is left untouched. The layout and the field table are chosen by the same flag and have to
  // describe the same columns.
  if (!with_texts) {
    const ritem items[] = {v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]};
    return read_card(card, "(BZ,8F10.5)", items, line_card_fields(false), bad);
  }
  std::vector<ritem> items;
  for (int k = 0; k < 8; ++k) {
    items.emplace_back(v[k]);
    items.emplace_back(t[k]);
  }
  return read_card(card, "(BZ,8(F7.3,A2,1X))", items, line_card_fields(true), bad);
}

// The lines naming a card that holds something other than a number.
void bad_card(seraphy_state& st, const char* what, const std::string& field = {}) {
  std::vector<std::string> why{"A FIELD IS NOT A NUMBER."};
  if (!field.empty()) why.push_back(field);
  refuse_card(st, what, why);
}

std::string stars(int n) { return std::string(static_cast<std::size_t>(n), '*'); }

// A card that closes a list: blank, or zeros only.
bool closing_card(std::string_view card) {
  // Besides blanks and zeros, signs, points and commas are allowed, so "0.0" and an empty card
  // both close a list. One digit from 1 to 9 is enough to make it a data card, as in "0 0.5".
  return card.find_first_not_of(" \t\r0.,+-") == std::string_view::npos;
}

// Where a problem's reading stopped, in the order of its cards.
enum class skip_from { second_card, lines, list };

// The rest of a skipped problem, so that its own cards are not read as the
// next problem: the second parameter card when it is still to come, the line
// list up to the blank card that closes it, then the list of trial lattices
// or zones that follows the lines (when the problem has one) up to its
// closing card. The cards passed over are printed as read.
void skip_problem(seraphy_state& st, skip_from from) {
  // Reads at least one card and goes on until the closing card has been taken, so the next echo
  // gives what follows the list. The result is false when the input ends on the way, and then
  // nothing more may be read.
  auto to_closing = [&] {
    do {
      if (!echo(st)) return false;
    } while (!closing_card(st.charcm.card.view()));
    return true;
  };
  // The three steps follow the order of the cards, and from tells how many of them are behind. A
  // bad first parameter card has all three to go; a bad line card starts with the line list; a bad
  // zone card leaves just its own list.
  if (from == skip_from::second_card && !echo(st)) return;
  if (from != skip_from::list && !to_closing()) return;
  // reader sets this flag from NR and LINCO of the first parameter card. It must be set before a
  // later card can be refused, or the lattices or zones would be taken for the title of the next
  // problem.
  if (st.list_follows_lines) to_closing();
}

}  // namespace

// Adds a row of four numbers, a pair of lines or a zone, to the roster, whose rows count from 1. A
// full roster is no error: the row is dropped, counted in roster_refused and answered with false,
// and the caller may go on.
bool roster_append(seraphy_state& st, float c1, float c2, float c3, float c4) {
  if (st.temres.n_combos >= roster_rows) {
    ++st.roster_refused;
    return false;
  }
  const int r = ++st.temres.n_combos;
  st.temres.ros(r, 1) = c1;
  st.temres.ros(r, 2) = c2;
  st.temres.ros(r, 3) = c3;
  st.temres.ros(r, 4) = c4;
  return true;
}

// Takes the next card and makes it the current one, in charcm.card and card_whole, and prints it
// on the DOC listing. A false result means that the input is over, with stopped set, and callers
// pass it up without using a card. The counter goes up even when no card is left.
bool echo(seraphy_state& st) {
  ++st.card_count;
  if (st.card_count == 1)
    put(st, unit::doc,
        ffmt("(' ON THIS PAGE THE CARD IMAGES OF THE INPUT CARDS ARE PRINTED. ',2/,'  NR     CONTENTS   ',2/,7X,' 0',"
             "8X,'10',8X,'20',8X,'30',8X,'40',8X,'50',8X,'60',8X,'70',8X,'80',/,8X,8('I....|....'),'I')"));
  // Running out of cards without an END card also sets ended_early, which tells this case from the
  // normal end further down; stopped is set in both.
  if (st.next_card >= st.cards.size()) {
    put(st, unit::out, ffmt("(/,' UNEXPECTED END OF INPUT, PROGRAM STOPS',/,"
                            "' DID YOU FORGET TO PUT  *-* END *-* IN THE LAST LINE',/,' OF THE INPUT ??? ')"));
    mess(st, "");
    mess(st, " UNEXPECTED END OF INPUT, PROGRAM STOPS");
    mess(st, " DID YOU FORGET TO PUT  *-* END *-* IN THE LAST LINE");
    mess(st, " OF THE INPUT ??? ");
    st.stopped = true;
    st.ended_early = true;
    return false;
  }
  std::string c = st.cards[st.next_card++];
  // A file with CR LF line ends leaves a carriage return on the card. It is taken off before the
  // card is stored, as it would otherwise count as a filled column in the checks of the fields.
  if (!c.empty() && c.back() == '\r') c.pop_back();
  st.charcm.card = c;
  st.card_whole = c;
  mess(st, "");
  put(st, unit::doc, ffmt("(/,I3,5X,A80)", st.card_count, st.charcm.card));
  // The first END on the card must begin in column 1 or 2. A title such as "BLENDE" has it in
  // column 3 and is read on as a title, while a title that starts with END closes the input.
  const std::size_t at = st.charcm.card.view().find("END");
  if (at == 0 || at == 1) {
    put(st, unit::out, ffmt("(/,' END OF INPUT,  NORMAL END OF PROGRAM')"));
    mess(st, "");
    mess(st, " END OF INPUT,  NORMAL END OF PROGRAM");
    st.stopped = true;
    return false;
  }
  return true;
}

// Switches the test output for one stage of the program. The stage is given by point, the wish of
// the user by NTST, and the outcome is left in print_test and print_mid for the code that runs
// after the call.
void ntest(seraphy_state& st, int NTST, int point) {
  static const char* const names[] = {"", " READER ", " FINZON ", " EVALU8 ", "  REAR  ", " THREED ",
                                      "  NORM3 ", " REFPAR ", "REFPAR2 ", " UNTCEL "};
  auto& p = st.parms;
  // The call with point 1 stores the normal print level and later calls go back to it, so a stage
  // with test output does not leave the next one talkative. reader therefore has to call with
  // point 1 once print_mid is settled.
  if (point == 1) st.ntest_print_mid = p.print_mid;
  p.print_test = 0;
  p.print_mid = st.ntest_print_mid;
  // Below 20 NTST names one single stage, and 99 means all of them. From 20 on NTST / 11 is the
  // first stage of a run to the end: 44 gives test output from stage 4 on, 20 from stage 1 on.
  if (NTST == point || NTST == 99 || (NTST >= 20 && point >= NTST / 11)) {
    p.print_test = 1;
    p.print_mid = 1;
    put(st, unit::out, ffmt("(' TEST OUTPUT **',I3,' **   MAINLY FROM SUBROUTINE  **',A8,'**')", point,
                            names[point >= 1 && point <= 9 ? point : 0]));
  }
}

// Works on the roster row named by lattice_slot and replaces a direct cell there by its six Q-form
// coefficients. A row that already holds coefficients stays as it is. lattice_slot has to be set
// and the row filled before the call.
void reccel(seraphy_state& st) {
  auto& t = st.temres;
  const int r = t.lattice_slot;
  float x[7];
  for (int c = 1; c <= 6; ++c) x[c] = t.ros(r, c);
  // In a Q-form of a real lattice the fifth coefficient stays below 2*sqrt(A*C) in size. A cell of
  // 5, 6, 7 A with three right angles has 90 against 2*sqrt(35) = 11.8 and is thus taken as a
  // direct cell; one of the other two angles must also be non-zero.
  if (!((x[4] != 0.0f || x[6] != 0.0f) && std::fabs(x[5]) >= 2.0f * std::sqrt(x[1] * x[3]))) return;
  const std::string line = ffmt("(' INPUT LATTICE OF DIRECT CELL ',6F10.4)", x[1], x[2], x[3], x[4], x[5], x[6]);
  put(st, unit::out, line);
  mess(st, " A direct lattice was used for input ");
  mess(st, line.substr(0, line.size() - 1));
  // Despite its name r2d holds radians per degree: the angles of the card are in degrees, and the
  // sine and cosine want radians.
  const float r2d = st.consts.rad_per_deg;
  const float ca = std::cos(x[4] * r2d), cb = std::cos(x[5] * r2d), cg = std::cos(x[6] * r2d);
  const float sa = std::sin(x[4] * r2d), sb = std::sin(x[5] * r2d), sg = std::sin(x[6] * r2d);
  // D is the squared volume of the cell divided by (abc)**2, so it lies above 0 for angles that
  // can exist. Angles of 60, 60 and 130 degrees give about -0.23. The test below is written with a
  // negation, so that a NaN also leaves the row alone.
  const float D = 1.0f - ca * ca - cb * cb - cg * cg + 2.0f * ca * cb * cg;
  // An impossible set of angles (no volume) is left as it was given.
  if (!(D > 1.0e-6f) || x[1] <= 0.0f || x[2] <= 0.0f || x[3] <= 0.0f) return;
  // The factor 10000 brings 1/d**2 to Q units. For a right-angled cell with a = 5 A the first
  // coefficient is 10000/25 = 400. The last three belong to the products kl, lh and hk, in that
  // order, and come out close to zero when the angles are right.
  const float f = 10000.0f / D;
  t.ros(r, 1) = f * (sa / x[1]) * (sa / x[1]);
  t.ros(r, 2) = f * (sb / x[2]) * (sb / x[2]);
  t.ros(r, 3) = f * (sg / x[3]) * (sg / x[3]);
  t.ros(r, 4) = 2.0f * f * (cb * cg - ca) / (x[2] * x[3]);
  t.ros(r, 5) = 2.0f * f * (cg * ca - cb) / (x[3] * x[1]);
  t.ros(r, 6) = 2.0f * f * (ca * cb - cg) / (x[1] * x[2]);
}

void biblio(seraphy_state& st) {
  put(st, unit::out, ffmt("(40('=='),/,' ==A RESTRICTED BIBLIOGRAPHY IS GIVEN IN THE TEXT OF THE',"
                          "' SUBROUTINE  *BIBLIO*   ==',/,40('=='),2/)"));
}

// The text is fixed and not built from the code. The defaults and columns it lists are set by
// reader and redlin and described by the field tables, so a change there has to be carried over
// here by hand.
void manual(seraphy_state& st) {
  static const char* const text[] = {
      "1",
      "                         ***  INSTRUCTION  MANUAL  ***",
      "                              ---  VERSION 15  ---",
      "",
      " PRINCIPLES",
      " THE PROGRAM WORKS WITH Q-VALUES, Q = (100/D)**2 = 10000/D**2, D IN ANGSTROM (Q UNITS).",
      " IT LOOKS FOR ZONES (TWO-DIMENSIONAL SECTIONS OF THE RECIPROCAL LATTICE) AMONG THE OBSERVED",
      " LINES AND COMBINES PAIRS OF ZONES WITH A COMMON ROW INTO LATTICES.",
      "",
      " LISTINGS",
      " A COPY OF THE INPUT CARDS IS GIVEN ON THE DOC LISTING, A SUMMARY ON THE SUM LISTING.",
      " THE FULL LISTING (THIS ONE) SHOULD BE CONSULTED AFTER AN UNEXPECTED END OF THE PROGRAM.",
      "",
      " ORDER OF THE CARDS",
      "  1. TITLE CARD",
      "  2. FIRST PARAMETER CARD",
      "  3. SECOND PARAMETER CARD",
      "  4. 20 TO 40 LINES ON CARDS, 8 VALUES PER CARD (30 TO 35 LINES ARE THE OPTIMUM),",
      "     ENDED BY A BLANK CARD OR A CARD WITH A ZERO IN COLUMN 1",
      "  THE CARDS 1-4 ARE REPEATED FOR EVERY PROBLEM. A CARD WITH END IN THE FIRST THREE COLUMNS",
      "  ENDS THE INPUT.",
      "",
      " COLUMN  FORMAT  NAME   DEFAULT   MEANING",
      " FIRST PARAMETER CARD",
      "   1      I1     MAN      0       THE MANUAL IS PRINTED UNLESS MAN IS 8 OR MORE",
      "   2      A1     INSTR   BLANK    1: THE INSTRUCTIONS FOR SPECIAL FEATURES ARE PRINTED",
      "   3      A1     INTENS  BLANK    NON-BLANK: THE LINE CARDS CARRY INTENSITY TEXTS",
      "   4      I1     NSOLMX   4       SOLUTIONS PRINTED OUT EXTENSIVELY",
      "   5-10   3I2    NSYST  0 0 0     ORTHORHOMBIC, MONOCLINIC, TRICLINIC: +1 FAVOUR, -1 DISFAVOUR",
      "  11-15   F5.2   TOL2    3.0      TOLERANCE (Q UNITS) OF THE ZONE SEARCH",
      "  16-20   F5.2   TOL3    4.5      TOLERANCE (Q UNITS) OF THE LATTICE SEARCH",
      "  21-30   F10.5  WAVEL   1.5406   WAVELENGTH IN ANGSTROM",
      "  31-32   I2     LINCO    0       >0: LINE COMBINATIONS OR ZONES ARE GIVEN ON CARDS",
      "  33      I1     LZERCK   0       >0: THE ZERO-ERROR CHECK IS RUN",
      "  34      I1     K        0       NON-ZERO: INTERMEDIATE RESULTS ARE PRINTED",
      "  35-36   I2     NQ1      3       LINES USED AS FIRST MEMBER OF THE LINE COMBINATIONS",
      "  37-38   I2     NQ2      6       LINES USED AS SECOND MEMBER (AND FOR ZONE FINDING)",
      "  39-40   I2     NZ1      6       ZONES USED AS FIRST MEMBER OF THE ZONE COMBINATIONS",
      "  41-42   I2     NZ2      6       ZONES USED AS SECOND MEMBER",
      "  43-44   I2     NR       0       >0: TRIAL LATTICES ARE GIVEN ON CARDS (REFINEMENT ONLY)",
      "  45-46   I2     INDAT  INPUT     UNIT OF THE FOLLOWING CARDS",
      "  47-48   I2     LIST     1       LATTICES LISTED WITH OBSERVED AND CALCULATED LINES",
      "  49-50   I2     J        0       NON-ZERO: TEST OUTPUT",
      "  51-60   F10.5  WMOL     0       MOLECULAR WEIGHT",
      "  61-70   F10.5  DOBS     0       OBSERVED DENSITY",
      "  71-78   F8.4   TOLG    6.0      TOLERANCE ON TWO THETA IN HUNDREDTHS OF A DEGREE",
      "  79-80   I2     NTST     0       TEST-OUTPUT SELECTOR",
      " SECOND PARAMETER CARD",
      "   1-10   F10.5  ZERCOR   0       ZERO CORRECTION IN DEGREES TWO THETA, ADDED TO EVERY LINE",
      "  11-20   F10.5  PRNTMR  4.0      LEAST FIGURE OF MERIT OF A PRINTED LATTICE",
      "  21-30   F10.5  PRNTLN  14.0     LEAST NUMBER OF INDEXED LINES OF A PRINTED LATTICE",
      "  31-40   F10.5  ZERREF   0       >0.1: THE ZERO ERROR IS NOT REFINED",
      "  41-50   F10.5  FMAX     32      NUMBER OF LINES USED (AT MOST 40)",
      ""};
  for (const char* l : text) put(st, unit::out, std::string(l) + "\n");
}

// Printed when column 2 of the first parameter card is exactly "1", for each problem that asks for
// it, whereas manual appears once in a run. The layouts quoted here must follow those in
// read_eight and in the zone input of reader.
void instrs(seraphy_state& st) {
  static const char* const text[] = {
      "",
      " INSTRUCTIONS FOR SPECIAL FEATURES                      VERSION 15",
      "",
      " INTENS: A NON-BLANK COLUMN 3 ON THE FIRST PARAMETER CARD MEANS THAT EVERY LINE VALUE IS",
      "   FOLLOWED BY A TWO-CHARACTER INTENSITY TEXT, LAYOUT 8(F7.3,A2,1X).",
      " NSOLMX: THE NUMBER OF SOLUTIONS PRINTED OUT EXTENSIVELY (DEFAULT 4).",
      " NSYST: ORTHORHOMBIC, MONOCLINIC AND TRICLINIC LATTICES CAN BE FAVOURED (+1) OR DISFAVOURED (-1).",
      " TOL2, TOL3: THE TOLERANCES OF THE ZONE SEARCH AND OF THE LATTICE SEARCH IN Q UNITS.",
      " LINCO: LINE COMBINATIONS OR ZONES ARE GIVEN ON CARDS AFTER THE LINE CARDS, LAYOUT 3F10.2,F10.1.",
      "   TWO VALUES ARE A LINE COMBINATION, THREE VALUES ARE A ZONE (A, B, F); A RECTANGULAR ZONE",
      "   NEEDS A THIRD CONSTANT OF 0.08. A DIGIT IN COLUMN 31 GIVES A HIGH QUALITY FIGURE.",
      "   THE ZONE FINDING IS SKIPPED WHEN THIS OPTION IS USED.",
      " LZERCK: THE INPUT LINES ARE CHECKED FOR A ZERO ERROR THROUGH THE HIGHER ORDERS OF THE",
      "   LOW-ANGLE LINES.",
      " NR: TRIAL LATTICES ARE GIVEN ON CARDS, 6 VALUES PER CARD, AS Q-FORM COEFFICIENTS OR AS A",
      "   DIRECT CELL IN ANGSTROM AND DEGREES, ENDED BY A CARD WITH ZERO OR BLANK IN COLUMNS 1-10.",
      " LIST: THE NUMBER OF LATTICES FOR WHICH THE LIST OF OBSERVED AND CALCULATED LINES IS",
      "   PRINTED; IT IS NOT PRINTED BEYOND 100 CALCULATED LINES.",
      " TOLG: THE TOLERANCE ON TWO THETA IN HUNDREDTHS OF A DEGREE, DEFAULT 6.0;",
      "   4.0 OR 3.5 FOR VERY ACCURATE DATA.",
      ""};
  for (const char* l : text) put(st, unit::out, std::string(l) + "\n");
}

// Reads one problem and leaves it ready to run: constants, lines, angles, and a roster of line
// pairs, zones or trial lattices. False means that the cards have ended. True also covers a
// problem refused here, which is recognised by n_lines being 10, below the 20 lines a run needs.
bool reader(seraphy_state& st, int& NZ1, int& NZ2, int& NR, int& NSOLMX, float& WMOL, float& DOBS, float& PRNTMR,
            float& PRNTLN, int& NTST) {
  auto& L = st.lines;
  auto& p = st.parms;
  auto& c = st.consts;
  auto& t = st.temres;
  // Kept so that the unit can be put back on the ways out that return true. INDAT changes it for
  // the cards of one problem, and its default is the unit in force, so a change left standing
  // would pass to the next problem.
  const int unit_at_entry = L.input_unit;
  for (;;) {
    // 1. Title.
    if (!echo(st)) return false;
    st.charcm.title = st.charcm.card;
    mess(st, " NAME OF THE PROBLEM: ");
    mess(st, " " + std::string(st.charcm.title.view().substr(0, 70)));
    mess(st, "");
    mess(st, " " + std::string(60, '-'));
    // 2.
    for (auto& s : st.charcm.intensity) s = "";
    p.print_mid = 1;
    p.print_test = 1;
    p.print_mid_saved = 0;
    // 3. Parameter card 1.
    if (!echo(st)) return false;
    int MAN = 0, LINCO = 0, LZERCK = 0, K = 0, NQ1 = 0, NQ2 = 0, INDAT = 0, J = 0;
    std::string INSTR, INTENS;
    float TOLG = 0;
    NSOLMX = 0;
    // The items refer to the variables themselves, and the layout is filled in this order. The
    // real fields have implied decimals: "300" in columns 13-15 is read by F5.2 as 3.00, while a
    // written point takes precedence.
    const ritem items[] = {MAN,     INSTR,   INTENS,  NSOLMX, p.NSYST[1], p.NSYST[2], p.NSYST[3], p.TOL2, p.TOL3,
                           p.WAVEL, LINCO,   LZERCK,  K,      NQ1,        NQ2,        NZ1,        NZ2,    NR,
                           INDAT,   p.LIST,  J,       WMOL,   DOBS,       TOLG,       NTST};
    // Much of this belongs to the caller or to the state and still holds the previous problem.
    // Setting it to zero first means that no old tolerance or wavelength survives when the card
    // cannot be read.
    MAN = LINCO = LZERCK = K = NQ1 = NQ2 = INDAT = J = 0;
    NZ1 = NZ2 = NR = NTST = 0;
    p.NSYST[1] = p.NSYST[2] = p.NSYST[3] = 0;
    p.TOL2 = p.TOL3 = p.WAVEL = WMOL = DOBS = 0;
    p.LIST = 0;
    st.list_follows_lines = false;
    const char* const first_layout = "(BZ,I1,2A1,I1,3I2,2F5.2,F10.5,I2,2I1,8I2,2F10.5,F8.4,I2)";
    if (const auto m = refuse_misplaced(st, "FIRST PARAMETER CARD", first_card_fields())) {
      // Whether trial lattices or zones follow the lines, from the card
      // without the misplaced value.
      std::string rest(st.charcm.card.view());
      // The columns of the bad value are blanked, and the card is read once more just to learn
      // whether NR or LINCO announces a list. When even that fails the flag stays false and
      // skip_problem stops after the line list.
      for (int col = m->first; col <= m->last && col <= static_cast<int>(rest.size()); ++col) rest[col - 1] = ' ';
      if (read_layout(rest, first_layout, items)) st.list_follows_lines = NR > 0 || LINCO > 0;
      skip_problem(st, skip_from::second_card);
      L.n_lines = 10;
      L.input_unit = unit_at_entry;
      return true;
    }
    std::string bad;
    if (!read_card(st.charcm.card.view(), first_layout, items, first_card_fields(), &bad)) {
      bad_card(st, "FIRST PARAMETER CARD", bad);
      skip_problem(st, skip_from::second_card);
      L.n_lines = 10;
      L.input_unit = unit_at_entry;
      return true;
    }
    // Must come before the second parameter card and the lines are read, because redlin may refuse
    // one of those and then calls skip_problem, which needs to know whether a list follows.
    st.list_follows_lines = NR > 0 || LINCO > 0;
    // 4. Help texts.
    if (MAN < 8 && !equal_text(st.charcm.manual_done.view(), "++")) manual(st);
    if (INSTR == "1") instrs(st);
    // 5. Program head.
    put(st, unit::out, ffmt("(2/,' THIS PROGRAM TRIES TO FIND THE UNIT CELL FROM THE ',' POWDER PATTERN OF',3/,20X,A80,3/)",
                            st.charcm.title));
    put(st, unit::out, " THE METHOD: ZONES OF THE RECIPROCAL LATTICE ARE FOUND AND COMBINED INTO LATTICES.\n");
    put(st, unit::out, " VERSION 15\n");
    biblio(st);
    put(st, unit::out, ffmt("(1X,65('*'),/,' *',63X,'*',/,' *','   ARE YOUR INPUT DATA REALLY THE BEST THAT CAN BE "
                            "OBTAINED   ','*',/,' *',63X,'*',/,1X,65('*'))"));
    put(st, unit::out,
        " FINDING THE UNIT CELL  DEPENDS FOR 95 PERCENT ON THE QUALITY OF THE INPUT DATA.\n"
        " A RANDOM ERROR OF 0.03 DEGREES TWOTHETA CAN USUALLY BE TOLERATED, BUT A SYSTEMATIC (ZERO POINT) ERROR OF "
        "0.02 DEGREES\n"
        " IS PROBABLY DISASTROUS.  CHECK YOUR INPUT LINES AGAINST THEIR HIGHER ORDERS.\n"
        "\n"
        " DO NOT USE A DEBIJE-SCHERRER CAMERA  UNLESS THE UNIT CELL TO BE EXPECTED IS SMALL.\n"
        " WOULD YOU LIKE TO SOLVE A JIGSAW PUZZLE WHEN HALF THE PIECES ARE MISSING---\n");
    // 6. Defaults.
    if (NSOLMX == 0) NSOLMX = 4;
    // Zero stands for a field left blank, and anything under 0.1 is treated alike, negative values
    // included. A tolerance smaller than 0.1 can thus not be asked for on the card.
    if (p.TOL2 < 0.1f) p.TOL2 = 3.0f;
    if (p.TOL3 < 0.1f) p.TOL3 = 4.5f;
    if (p.WAVEL < 0.1f) p.WAVEL = 1.5406f;
    if (p.WAVEL > 100.0f) {
      refuse_card(st, "FIRST PARAMETER CARD", {"THE WAVELENGTH IS OUTSIDE 0.01 TO 100 A."});
      skip_problem(st, skip_from::second_card);
      L.n_lines = 10;
      L.input_unit = unit_at_entry;
      return true;
    }
    if (NQ1 == 0) NQ1 = 3;
    if (NQ2 == 0) NQ2 = 6;
    if (NZ1 == 0) NZ1 = 6;
    if (NZ2 == 0) NZ2 = 6;
    if (INDAT == 0) INDAT = L.input_unit;
    if (p.LIST == 0) p.LIST = 1;
    // Remembers what the card said before the default is filled in. redlin compares the two: a
    // blank field gives 0 against 0.06 degrees and has the tolerance worked out from the data,
    // while 4.0 gives 0.04 in both and is kept as the user chose it.
    float tolg_given = TOLG;
    if (TOLG < 0.1f) TOLG = 6.0f;
    if (K == 0) p.print_mid = 0;
    if (J == 0) p.print_test = 0;
    if (NTST == 0 && p.print_test == 1) NTST = 99;
    // The print level is saved before ntest may raise it. ntest comes after the defaults of J and
    // NTST, since a J without a stage number has just been turned into 99, test output from every
    // stage.
    p.print_mid_saved = p.print_mid;
    ntest(st, NTST, 1);
    st.charcm.manual_done = "++";
    // The card gives hundredths of a degree, the program works in degrees of two theta: 6.0
    // becomes 0.06. The given value is scaled in the same way so that the two can be compared.
    p.TOLG = TOLG * 0.01f;
    tolg_given *= 0.01f;
    // 7. Constants.
    const float pi = 4.0f * std::atan(1.0f);
    // These factors depend on the wavelength and must be set before redlin, which uses them in its
    // conversions. deg2t_per_rad takes theta in radians straight to two theta in degrees, which is
    // why it is twice deg_per_rad.
    c.deg_per_rad = 180.0f / pi;
    c.deg2t_per_rad = 360.0f / pi;
    c.rad_per_deg = pi / 180.0f;
    c.wave_200 = p.WAVEL / 200.0f;
    // The square of the smallest spacing the wavelength can reach, half a wavelength. redlin
    // divides 10000 by it to get the largest possible Q: for 1.5406 A this is 10000/0.5934, about
    // 16850.
    c.wave_sq_4 = (p.WAVEL / 2.0f) * (p.WAVEL / 2.0f);
    // 8. Lines. Every card comes from the one input file, whatever INDAT says.
    L.input_unit = INDAT;
    // False comes back only when the cards have ended. A line list that was refused or is too
    // short returns true with n_lines at 10, which the next test catches.
    if (!redlin(st, PRNTMR, PRNTLN, INDAT, INTENS, tolg_given)) return false;
    // 9.
    if (L.n_lines < 20 || p.abc_min <= 2.0f) {
      ++st.skipped_problems;  // the problem is not run
      continue;
    }
    // 10. Angles.
    for (int i = 1; i <= L.n_lines; ++i) {
      // Angles in radians of theta, with a window of half TOLG on either side, because TOLG is a
      // tolerance on two theta and theta is half of that. They need the final TOLG, which redlin
      // may have changed.
      st.thetas.theta_obs[i] = std::asin(c.wave_200 * std::sqrt(L.q_obs[i]));
      st.thetas.theta_high[i] = st.thetas.theta_obs[i] + p.TOLG / 2.0f * c.rad_per_deg;
      st.thetas.theta_low[i] = st.thetas.theta_obs[i] - p.TOLG / 2.0f * c.rad_per_deg;
    }
    // 11.
    if (LZERCK > 0) zerchk(st);
    // 12. The first of each pair is the smaller; NQ2 uses no more lines than there are.
    if (NQ1 > NQ2) std::swap(NQ1, NQ2);
    if (NZ1 > NZ2) std::swap(NZ1, NZ2);
    // The cut at n_lines comes after the swap, and NQ1 is cut at NQ2 in turn, so that NQ1 <= NQ2
    // <= n_lines holds for the pairs built below. A card asking for 50 lines out of 32 gets 32.
    NQ2 = std::min(NQ2, L.n_lines);
    NQ1 = std::min(NQ1, NQ2);
    t.NQ2 = NQ2;
    t.n_combos = LINCO;
    if (p.print_test == 1) p.print_mid = 1;
    // 13. Output level.
    if (p.print_mid == 0)
      put(st, unit::out, ffmt("(' ONLY A MINIMUM OF INTERMEDIATE RESULTS WILL BE PRINTED',/,"
                              "' PUNCH A 1 IN COLUMN 34 OF THE PARAMETER CARD IF YOU WANT  ',' MORE OUTPUT. ')"));
    else if (p.print_test == 0)
      put(st, unit::out, ffmt("(' INTERMEDIATE RESULTS ARE PRINTED OUT.',/,"
                              "' PUNCH A 1 IN COLUMN 50 OF THE PARAMETER CARD IF YOU WANT ',' THE TEST OUTPUT. ')"));
    else
      put(st, unit::out, ffmt("(' TESTRUN, ALL TEST RESULTS ARE PRINTED.')"));
    put(st, unit::out, ffmt("(' (COL 11-15) TOL2, THE TOLERANCE ON THE TRIAL F IS',F4.1,2/,"
                            "' (COL 16-20) TOL3, THE TOLERANCE ON THE TRIAL D IS',F4.1,2/,"
                            "' (COL 71-78) TOLG, THE TOLERANCE ON TWO THETA IS',F6.3,'  DEGREES.')",
                            p.TOL2, p.TOL3, p.TOLG));
    if (std::fabs(p.TOLG - 0.06f) > 0.0001f)
      put(st, unit::out, ffmt("(1X,49('*'),/,' * THE OVERALL TOLERANCE IS CHANGED INTO',F6.3,' *',/,1X,49('*'))",
                              p.TOLG));
    // 14.
    st.roster_refused = 0;
    // Three sources can fill the roster: complete lattices from cards, zones or line pairs from
    // cards, or pairs made here from the first lines. Lattices take precedence, so LINCO has no
    // effect when NR is also given.
    if (NR > 0) {
      const char* head = " INPUT OF COMPLETE LATTICES FOLLOWS (REFINEMENT RUN ONLY)\n\n";
      put(st, unit::out, head);
      put(st, unit::sum, head);
      int count = 0;
      for (;;) {
        if (!echo(st)) return false;
        float v[8]{};
        const ritem li[] = {v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]};
        std::string bad;
        // The comma expression makes bad_card part of the condition: it reports the field and then
        // yields true, so both kinds of fault share one way out. refuse_misplaced has already
        // printed its own message, and the card is then not read again.
        if (refuse_misplaced(st, "TRIAL LATTICE", lattice_card_fields()) ||
            (!read_card(st.charcm.card.view(), "(BZ,8F10.2)", li, lattice_card_fields(), &bad) &&
             (bad_card(st, "TRIAL LATTICE", bad), true))) {
          skip_problem(st, skip_from::list);
          L.n_lines = 10;
          L.input_unit = unit_at_entry;
          return true;
        }
        // The first coefficient or edge decides: blank or zero in columns 1-10 ends the list,
        // whatever stands in the other columns.
        if (v[0] < 0.01f) break;
        ++count;
        put(st, unit::sum, ffmt("(/,' LATTICE NR',I3,6F9.3)", count, v[0], v[1], v[2], v[3], v[4], v[5]));
        if (count == roster_rows + 1)
          put(st, unit::out, ffmt("(' ** EXCEEDS STORAGE ALLOCATED, ONLY FIRST',I4,' WILL BE PROCESSED **',/)",
                                  roster_rows));
        // Lattices beyond the roster are still read and counted, so that the whole list up to its
        // closing card is used up. Leaving the loop here would hand the remaining cards to the
        // next problem. The warning is printed once, at the first lattice too many.
        if (count > roster_rows) continue;
        const int i = count;
        for (int k = 1; k <= 6; ++k) t.ros(i, k) = v[k - 1];
        t.ros(i, 7) = 99.0f;
        t.ros(i, 8) = static_cast<float>(i);
        // reccel looks for its row through lattice_slot, so the row is filled and the slot set
        // before the call.
        t.lattice_slot = i;
        reccel(st);
        // A changed first value shows that reccel has converted the row, and the coefficients are
        // then listed as well. For a = 5 A the row now holds 400, far more than 0.1 away from the
        // 5 of the card.
        if (std::fabs(t.ros(i, 1) - v[0]) > 0.1f) {
          put(st, unit::out, ffmt("(' INPUT LATTICE NR.',I3,8F10.2)", i, t.ros(i, 1), t.ros(i, 2), t.ros(i, 3),
                                  t.ros(i, 4), t.ros(i, 5), t.ros(i, 6)));
          put(st, unit::sum, ffmt("(/,' LATTICE NR',I3,6F9.3)", i, t.ros(i, 1), t.ros(i, 2), t.ros(i, 3),
                                  t.ros(i, 4), t.ros(i, 5), t.ros(i, 6)));
        }
      }
      // NR was just a switch up to here; from now on it is the number of lattices stored. A LIST
      // of 1, the default, is raised to the same number so that each of them gets its list of
      // lines.
      NR = std::min(count, roster_rows);
      put(st, unit::out, ffmt("(' LATTICE INPUT FINISHED, FIRST',I4,' WILL BE PROCESSED')", NR));
      if (p.LIST == 1) p.LIST = NR;
    } else {
      if (LINCO > 0) {
        // With zones given on cards the line pairs are not formed, and the two limits are opened
        // to the whole line list. The roster starts empty, since n_combos was holding LINCO until
        // now.
        NQ1 = NQ2 = L.n_lines;
        t.n_combos = 0;
        for (int n = 0; n < 40; ++n) {
          if (!echo(st)) return false;
          float v[4]{};
          const ritem zi[] = {v[0], v[1], v[2], v[3]};
          std::string bad;
          if (refuse_misplaced(st, "ZONE", zone_card_fields()) ||
              (!read_card(st.charcm.card.view(), "(BZ,3F10.2,F10.1)", zi, zone_card_fields(), &bad) &&
               (bad_card(st, "ZONE", bad), true))) {
            skip_problem(st, skip_from::list);
            L.n_lines = 10;
            L.input_unit = unit_at_entry;
            return true;
          }
          // A first value below 0.1 closes the list. The two-value card of a line combination
          // needs no treatment of its own: its third and fourth numbers read as zero, the same row
          // that the automatic pairs produce.
          if (v[0] < 0.1f) break;
          roster_append(st, v[0], v[1], v[2], v[3]);
        }
        if (t.n_combos == 1) {
          put(st, unit::out, ffmt("(/,53('*'),/,' **  ERROR,  THE INPUT CONSISTED OF ONLY ONE ZONE.  **',/,"
                                  "' **  THE PROGRAM NEEDS MORE ZONES TO FIND A LATTICE.**',/,"
                                  "' **            PLEASE ENTER MORE ZONES.             **',/,' ',53('*'))"));
          L.n_lines = 10;
          L.input_unit = unit_at_entry;
          return true;
        }
        if (t.n_combos < 4)
          put(st, unit::out, ffmt("(/,54('*'),/,' ** THE INPUT CONSISTED OF ONLY ',I1,' ZONES.             **',/,"
                                  "' ** THESE MUST HAVE AT LEAST ONE COMMON Q-VALUE      **',/,"
                                  "' ** CLOSE TO THE ORIGIN ,IN ORDER TO FIND A LATTICE. **',/,"
                                  "' ** PROGRAM CONTINUES, BUT MIGHT NEED MORE ZONES.    **',/,' ',54('*'))",
                                  t.n_combos));
        else
          put(st, unit::out, ffmt("(' THE PROGRAM WILL USE',I3,' GIVEN LINE COMBINATIONS')", t.n_combos));
        for (int i = 1; i <= t.n_combos; ++i)
          put(st, unit::out,
              ffmt("(' INPUT ZONE NR.',I3,4F8.1)", i, t.ros(i, 1), t.ros(i, 2), t.ros(i, 3), t.ros(i, 4)));
      } else {
        put(st, unit::out, ffmt("(' THE PROGRAM WILL COMBINE THE FIRST',I3,' LINES WITH THE FIRST',I3)", NQ1, NQ2));
        t.n_combos = 0;
        // Pairs run over i <= j, a line with itself included; limits of 3 and 6 give at most 6 + 5
        // + 4 = 15. A pair is left out when the second line looks like the second order of the
        // first, as with Q = 100 and 403: both then lie on one row and span no zone.
        for (int i = 1; i <= NQ1; ++i)
          for (int j = i; j <= NQ2; ++j)
            if (!(std::fabs(4.0f * L.q_obs[i] - L.q_obs[j]) < 6.0f)) roster_append(st, L.q_obs[i], L.q_obs[j], 0, 0);
        if (st.roster_refused > 0)
          put(st, unit::out, ffmt("(' **',I4,' LINE COMBINATIONS REFUSED: THE ROSTER HOLDS',I4,' ROWS **')",
                                  st.roster_refused, roster_rows));
      }
      put(st, unit::out,
          ffmt("(' THE PROGRAM WILL TRY TO COMBINE THE FIRST',I3,' ZONES WITH THE FIRST',I3)", NZ1, NZ2));
    }
    // 15.
    static const char* const sys[] = {"", " ORTHORHOMBIC LATTICES ARE GIVEN AN EXTRA CHANCE  ",
                                      " MONOCLINIC   LATTICES ARE GIVEN AN EXTRA CHANCE  ",
                                      " TRICLINIC    LATTICES ARE GIVEN AN EXTRA CHANCE  "};
    for (int k = 1; k <= 3; ++k)
      if (p.NSYST[k] == 1) put(st, unit::out, std::string(sys[k]) + "\n");
    put(st, unit::out, ffmt("(' THE GIVEN MOLECULAR WEIGHT IS',F10.3)", WMOL));
    put(st, unit::out, ffmt("(' THE GIVEN OBSERVED DENSITY IS',F10.4)", DOBS));
    // 16.
    L.input_unit = unit_at_entry;
    return true;
  }
}

// LINE REDUCTION

void srtlin(seraphy_state& st, int direction) {
  auto& L = st.lines;
  auto& I = st.charcm.intensity;
  const float s = direction == 1 ? 1.0f : -1.0f;
  // Sorts q_obs upwards for direction 1 and downwards otherwise, the intensity texts moving along.
  // At this stage q_obs holds the values as entered, be they d, two theta or Q. Filling the gap of
  // a removed duplicate upsets the order, so the whole pass is repeated until no duplicate is
  // left.
  for (;;) {
    for (int k = 1; k <= L.n_lines - 1; ++k) {
      // A neighbour that is already more than 0.01 further on needs no search. Otherwise the value
      // is inserted before the first entry that belongs behind it: for 5, 3, 4 sorted downwards
      // the 4 goes to place 2 and the 3 moves up. Equal values stay where they are.
      if ((L.q_obs[k + 1] - L.q_obs[k]) * s > 0.01f) continue;
      const float v = L.q_obs[k + 1];
      const text<2> vt = I[k + 1];
      int p = 0;
      for (int q = 1; q <= k; ++q)
        if ((v - L.q_obs[q]) * s < 0.0f) {
          p = q;
          break;
        }
      if (p == 0) continue;
      for (int q = k; q >= p; --q) {
        L.q_obs[q + 1] = L.q_obs[q];
        I[q + 1] = I[q];
      }
      L.q_obs[p] = v;
      I[p] = vt;
    }
    int k = 0;
    for (int q = 1; q <= L.n_lines - 1; ++q)
      if (std::fabs(L.q_obs[q + 1] - L.q_obs[q]) <= 0.0001f) {
        k = q;
        break;
      }
    if (k == 0) return;
    put(st, unit::out, ffmt("('0XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX',/,' THE INPUT VALUE ',F10.5,' APPEARS TWICE ',/,"
                            "'           CHECK YOUR INPUT',/,' XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX')",
                            L.q_obs[k]));
    // The second of the twins is overwritten by the last line and the list made one shorter. When
    // the twin is itself the last line, the copy changes nothing and the shortening alone removes
    // it.
    L.q_obs[k + 1] = L.q_obs[L.n_lines];
    I[k + 1] = I[L.n_lines];
    --L.n_lines;
  }
}

// Turns the line cards into sorted Q values with error windows. Results go to the state: q_obs,
// two_theta, q_low, q_high, TOLG, q_equal and abc_min; PRNTMR and PRNTLN go back through the
// arguments. It needs the constants of the wavelength. False means the cards have ended, true with
// n_lines at 10 a skipped problem.
bool redlin(seraphy_state& st, float& PRNTMR, float& PRNTLN, int INDAT, const std::string& INTENS, float& tolg_given) {
  auto& L = st.lines;
  auto& p = st.parms;
  auto& c = st.consts;
  const int unit_at_entry = L.input_unit;
  const bool with_texts = !trim_right(INTENS).empty();
  // 1.
  put(st, unit::sum, ffmt("(/,' PROGRAM TO FIND THE UNIT CELL OF',2/,' ',A70,2/,' VERSION 15 ',/)", st.charcm.title));
  st.hisym.refine_zero = 1;
  for (int k = 1; k <= 8; ++k) L.work[k] = 0;
  std::string texts[8];
  std::vector<float> raw;
  std::vector<std::string> raw_text;
  // 2. Parameter card 2.
  if (!echo(st)) return false;
  float ZERCOR = 0, ZERREF = 0, FMAX = 0;
  {
    float v[8]{};
    const ritem items[] = {v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]};
    // A first value of 3 or more: no parameter card, the first line card.
    float first = 0;
    // The first field tells the two kinds of card apart. A zero correction is a small fraction of
    // a degree while a line value is larger, so 3 is the border; a correction of 3 degrees or more
    // cannot be entered. The choice also decides the wording and the field names of the messages.
    const bool line_card = read_fields(st.charcm.card.view(), "(BZ,F10.5)", first) && first >= 3.0f;
    const char* const what = line_card ? "LINE CARD" : "SECOND PARAMETER CARD";
    const card_fields& fields = line_card ? line_card_fields(false) : second_card_fields();
    std::string bad;
    if (refuse_misplaced(st, what, fields) ||
        (!read_card(st.charcm.card.view(), "(BZ,8F10.5)", items, fields, &bad) && (bad_card(st, what, bad), true))) {
      skip_problem(st, skip_from::lines);
      L.n_lines = 10;
      L.input_unit = unit_at_entry;
      return true;
    }
    ZERCOR = v[0];
    PRNTMR = v[1];
    PRNTLN = v[2];
    for (int k = 4; k <= 8; ++k) L.work[k] = v[k - 1];
    ZERREF = v[3];
    FMAX = v[4];
    int limit = 32;
    if (ZERCOR >= 3.0f) {
      // 3. The parameter card is missing: this is the first line card.
      for (int k = 1; k <= 8; ++k) L.work[k] = v[k - 1];
      ZERCOR = 0;
      PRNTMR = 4.0f;
      PRNTLN = 14.0f;
      st.hisym.refine_zero = 1;
      put(st, unit::out, ffmt("(' *************************************************',/,"
                              "' *    YOU FORGOT TO INSERT THE 2ND PARAMETER CARD*',/,"
                              "' *THE PROGRAM TOOK DEFAULT VALUES FOR  ZERCOR    *',/,"
                              "' * AND PRNTMR     AND  CONTINUES.......          *',/,"
                              "' *************************************************')"));
    } else {
      if (PRNTMR < 0.1f) PRNTMR = 4.0f;
      if (PRNTLN < 0.1f) PRNTLN = 14.0f;
      if (ZERREF > 0.1f) st.hisym.refine_zero = 0;
      // FMAX is rounded to a whole number and held at 40: 35 gives 35 lines, 50 gives 40. A value
      // of 1 or less keeps the default of 32.
      if (FMAX > 1.0f) limit = std::min(40, static_cast<int>(std::lround(FMAX)));
      L.input_unit = INDAT;
      // With the parameter card present the first line card is still to be read. In the other
      // branch its values are already in work, and reading here would lose them; both branches
      // meet in the loop below with work filled.
      if (!echo(st)) return false;
      if (refuse_misplaced(st, "LINE CARD", line_card_fields(with_texts)) ||
          (!read_eight(st.charcm.card.view(), with_texts, L.work + 1, texts, &bad) &&
           (bad_card(st, "LINE CARD", bad), true))) {
        skip_problem(st, skip_from::lines);
        L.n_lines = 10;
        L.input_unit = unit_at_entry;
        return true;
      }
    }
    // 4. Line loop.
    for (;;) {
      // A card whose eight values add up to less than 0.1 in size closes the list, so a blank card
      // does. The loop handles the card in hand first and reads the next one at its end.
      float sum = 0;
      for (int k = 1; k <= 8; ++k) sum += std::fabs(L.work[k]);
      if (!(sum >= 0.1f)) break;
      // An empty field within a card is passed over and does not end the list, so values may be
      // spread with gaps. Lines past max_raw are dropped, though their cards are still read to the
      // closing one.
      for (int k = 1; k <= 8; ++k)
        if (L.work[k] >= 0.1f && raw.size() < static_cast<std::size_t>(max_raw)) {
          raw.push_back(L.work[k]);
          raw_text.push_back(texts[k - 1]);
        }
      for (auto& s : texts) s.clear();
      if (!echo(st)) return false;
      if (refuse_misplaced(st, "LINE CARD", line_card_fields(with_texts)) ||
          (!read_eight(st.charcm.card.view(), with_texts, L.work + 1, texts, &bad) &&
           (bad_card(st, "LINE CARD", bad), true))) {
        skip_problem(st, skip_from::lines);
        L.n_lines = 10;
        L.input_unit = unit_at_entry;
        return true;
      }
    }
    // 5. The raw list.
    const int n = static_cast<int>(raw.size());
    put(st, unit::out, ffmt("(' THE WAVELENGTH IS  ',F8.4)", p.WAVEL));
    put(st, unit::out, ffmt("(' THE INPUT CONSISTED OF THE FOLLOWING',I4,' LINES ')", n));
    put(st, unit::sum, ffmt("(' THE WAVELENGTH IS  ',F8.4)", p.WAVEL));
    put(st, unit::sum, ffmt("(' THE INPUT CONSISTED OF THE FOLLOWING',I4,' LINES ')", n));
    {
      std::vector<fitem> items;
      std::vector<text<2>> tx(raw_text.begin(), raw_text.end());
      for (int i = 0; i < n; ++i) {
        items.emplace_back(raw[i]);
        items.emplace_back(tx[i].view());
      }
      if (n > 0) put(st, unit::out, format_items("(10(1X,F8.3,1X,A2,1X))", items));
      const int r = n / 5, m = n % 5;
      for (int row = 1; row <= r + (m > 0 ? 1 : 0); ++row) {
        std::vector<fitem> ri;
        const int cols = row <= r ? 5 : m;
        for (int k = 1; k <= cols; ++k) {
          const int e = row + (k - 1) * r + std::min(k - 1, m);
          ri.emplace_back(raw[e - 1]);
          ri.emplace_back(tx[e - 1].view());
        }
        put(st, unit::sum, format_items("(5(1X,F8.3,1X,A2,1X))", ri));
      }
      // 6.
      L.n_lines = std::min(n, limit);
      // The cut to limit is made in the order of the cards, before sorting. With 36 lines and the
      // default of 32 the last four entered are left out, even if they hold the smallest angles.
      for (int i = 1; i <= L.n_lines; ++i) {
        L.q_obs[i] = raw[i - 1];
        st.charcm.intensity[i] = tx[i - 1];
      }
    }
    // Q at theta = 90 degrees. q_of multiplies it by sin(theta)**2, theta being half the angle it
    // is given; this is the inverse of tetcal up to the factor for two theta.
    const float q_max = 10000.0f / c.wave_sq_4;
    const float half_rad = c.rad_per_deg / 2.0f;  // pi/360
    auto q_of = [&](float tt) {
      const float s = std::sin(tt * half_rad);
      return q_max * s * s;
    };
    // 7. Kind of input: d when most of the first five steps go down.
    int down = 0, steps = 0;
    for (int i = 2; i <= std::min(6, L.n_lines); ++i) {
      ++steps;
      if (L.q_obs[i] < L.q_obs[i - 1]) ++down;
    }
    // Spacings are entered from large to small, Q and two theta from small to large. Taking the
    // majority of up to five steps lets a misplaced line pass: three steps down out of five make a
    // d list, two do not.
    const bool is_d = steps > 0 && 2 * down > steps;
    bool q_input = false;
    if (is_d) {
      // Sorting d downwards puts the angles in rising order, so after the conversion q_obs rises
      // as in the other two cases. The windows and the gap test further down depend on that.
      srtlin(st, 0);
      put(st, unit::out, ffmt("(/,' THE INPUT CONSISTED OF ',A9)", "D-VALUES "));
      mess(st, " THE INPUT CONSISTED OF D-VALUES");
      for (int i = 1; i <= L.n_lines; ++i) {
        // sin(theta) = wavelength/(2d). A d of 5 A at 1.5406 A gives 0.15406, two theta 17.72
        // degrees and, without a zero correction, Q = 400. A spacing below half the wavelength is
        // held at 90 degrees.
        float x = (p.WAVEL / 2.0f) / L.q_obs[i];
        if (x > 1.0f) x = 1.0f;
        p.two_theta[i] = std::asin(x) * c.deg2t_per_rad + ZERCOR;
        L.q_obs[i] = q_of(p.two_theta[i]);
      }
    } else if (L.n_lines > 0 && L.q_obs[L.n_lines] >= 180.0f) {
      // No two theta reaches 180 degrees, so a last value of 180 or more must be a Q. The test is
      // made on the list as entered, before sorting, and takes its last line for the largest.
      q_input = true;
      srtlin(st, 1);
      put(st, unit::out, ffmt("(' THE NUMBER OF LINES THAT WILL BE USED IS',I4)", L.n_lines));
      put(st, unit::out, ffmt("(/,' THE INPUT CONSISTED OF ',A9)", "Q-VALUES "));
      mess(st, " THE INPUT CONSISTED OF Q-VALUES");
      for (int i = 1; i <= L.n_lines; ++i) {
        p.two_theta[i] = tetcal(st, L.q_obs[i]) * c.deg2t_per_rad + ZERCOR;
        // Without a correction the Q values stay as given and are not sent through sine and
        // arcsine, which would cost some digits. two_theta is filled in either case, since the
        // error windows are computed from it.
        if (std::fabs(ZERCOR) >= 1e-8f) L.q_obs[i] = q_of(p.two_theta[i]);
      }
    } else {
      srtlin(st, 1);
      put(st, unit::out, ffmt("(/,' THE INPUT CONSISTED OF ',A9)", "TWOTHETAS"));
      mess(st, "");
      mess(st, " THE INPUT CONSISTED OF TWOTHETAS");
      for (int i = 1; i <= L.n_lines; ++i) {
        p.two_theta[i] = L.q_obs[i] + ZERCOR;
        L.q_obs[i] = q_of(p.two_theta[i]);
      }
      put(st, unit::out, ffmt("(' THE WAVELENGTH IS  ',F8.4)", p.WAVEL));
    }
    // 8.
    if (!q_input) {
      const std::string l = ffmt("(' THE NUMBER OF LINES THAT WILL BE USED IS',I4)", L.n_lines);
      put(st, unit::out, l);
      mess(st, l.substr(0, l.size() - 1));
      if (std::fabs(ZERCOR) > 0.0001f)
        put(st, unit::out,
            ffmt("(' A ZERO CORRECTION OF',F6.3,'  DEGREES TWOTHETA WAS APPLIED TO ALL LINES ')", ZERCOR));
      put(st, unit::out, " THE INPUT LEADS TO THE FOLLOWING Q-VALUES   \n");
      mess(st, " THE INPUT LEADS TO THE FOLLOWING Q-VALUES   ");
    }
    // 9. The Q list.
    {
      std::vector<fitem> items;
      for (int i = 1; i <= L.n_lines; ++i) {
        items.emplace_back(L.q_obs[i]);
        items.emplace_back(st.charcm.intensity[i].view());
      }
      if (L.n_lines > 0) put(st, unit::out, format_items("(10(1X,F7.1,2X,A2,1X))", items));
      for (int i = 1; i <= L.n_lines; ++i) {
        const std::string l = ffmt("(1X,F7.1,2X,A2)", L.q_obs[i], st.charcm.intensity[i]);
        mess(st, l.substr(0, l.size() - 1));
      }
    }
    // 10. Too few lines.
    if (L.n_lines < 20) {
      put(st, unit::out,
          ffmt("(' THE NUMBER OF USEFUL LINES  IS ',I4,/,' SINCE THIS IS LESS THAN THE MINIMUM NUMBER OF LINES THAT THE "
               "PROGRAM NEEDS (20),YOU CANNOT EXPECT RELIABLE  RESULTS.   ',/,' THIS PROBLEM IS SKIPPED',2/,"
               "' IF THIS IS REALLY THE MAXIMUM NUMBER OF LINES THAT CAN BE MEASURED,',/,"
               "' THE PROBLEM CAN ONLY BE SOLVED WHEN THE LATTICE HAS AT LEAST ORTHORHOMBIC SYMMETRY.',/,"
               "' THERE ARE MANY PROGRAMS THAT ARE MUCH BETTER SUITED TO THOSE SYMMETRIES.')",
               L.n_lines));
      mess(st, "");
      mess(st, "");
      const std::string l = ffmt("(' THE NUMBER OF LINES IS ONLY',I3)", L.n_lines);
      mess(st, l.substr(0, l.size() - 1));
      mess(st, "");
      mess(st, " THIS PROBLEM IS SKIPPED");
      mess(st, stars(70));
      put(st, unit::sum,
          ffmt("(2/,' THE NUMBER OF LINES IS ONLY ',I3,2/,' THIS PROBLEM IS SKIPPED',/,7('**********'))", L.n_lines));
      L.n_lines = 10;
      L.input_unit = unit_at_entry;
      return true;
    }
    if (L.n_lines < 30) {
      put(st, unit::out,
          ffmt("(' ',41X,8('*'),/,41X,10('*'),/,40X,'****    ****',/,39X,'***  THE   ***',/,38X,'***  ','NUMBER',2X,"
               "3('*'),/,37X,'***  OF LINES  ***',/,36X,'***  ENTERED IS  ***',/,35X,'***    ONLY ',I2,'     ***',/,"
               "34X,'***  THIS MEANS THAT ***',/,33X,'***  YOU MAY FIND A    ***',/,32X,'***  LATTICE THAT IS A   ***',/,"
               "31X,'***  SUBLATTICE OR SOME    ***',/,30X,'***  SUPERLATTICE OR OTHER   ***',/,"
               "29X,'***    DERIVATIVE LATTICE.     ***',/,28X,36('*'),/,27X,38('*'),/,26X,40('*'))",
               L.n_lines));
      put(st, unit::out,
          "   THE NUMBER OF LINES ENTERED FOR THIS PROBLEM IS RATHER SMALL.\n"
          " WITH ONLY 20 LINES YOUR CHANCES ARE 50:50 THAT YOU WILL FIND A SUBLATTICE\n"
          " OR A DERIVED LATTICE.  WITH 40 LINES  YOUR CHANCES OF FINDING THE CORRECT\n"
          " LATTICE IMMEDIATELY ARE MUCH BETTER.  PLEASE ENTER MORE LINES IF POSSIBLE.\n");
    }
    // 11.
    if (std::fabs(ZERCOR) >= 0.0001f && p.print_test == 1) {
      std::vector<fitem> items;
      items.emplace_back(ZERCOR);
      for (int i = 1; i <= L.n_lines; ++i) items.emplace_back(p.two_theta[i]);
      for (int i = 1; i <= L.n_lines; ++i) items.emplace_back(L.q_obs[i]);
      put(st, unit::out, format_items("(' TWOTHETAS AND Q S AFTER APPLYING A ZERO CORRECTION OF  ',F10.4,/,"
                                      "4(' ',10F12.2,/),2/,4(' ',10F12.1,/))",
                                      items));
    }
  }
  // 12. Error windows and the automatic tolerance.
  const float Q20 = L.q_obs[20];
  // The first run uses the TOLG of the card or its default. The second is made when the tolerance
  // was left to the program, and fills the windows again with the value worked out from the first.
  for (int run = 1; run <= 2; ++run) {
    if (p.print_test == 1)
      put(st, unit::out, ffmt("(' THE Q-VALUES WITH THEIR LIMITS OF ERROR,Q +/- TOLERANCE (TOLG)',/,"
                              "'       Q        Q-TOL     Q+TOL ')"));
    float sum = 0;
    for (int i = 1; i <= L.n_lines; ++i) {
      const float s = std::sin((p.two_theta[i] + p.TOLG) * (c.rad_per_deg / 2.0f)) / c.wave_200;
      p.q_high[i] = s * s;
      // The upper limit is the Q at two theta + TOLG; the lower one is its mirror image about the
      // observed Q, so that both stand equally far from it. two_theta already includes the zero
      // correction.
      p.q_low[i] = 2.0f * L.q_obs[i] - p.q_high[i];
      if (i <= 20) sum += p.q_high[i] - p.q_low[i];
      if (p.print_test == 1) put(st, unit::out, ffmt("(' ',3F10.1)", L.q_obs[i], p.q_low[i], p.q_high[i]));
    }
    // The sum holds the full widths of 20 windows. Dividing by 20 and again by 2 gives the mean
    // half width, which is the factor 0.025.
    const float dq = 0.025f * sum;
    if (p.print_test == 1)
      put(st, unit::out, ffmt("(' WITH A TOLERANCE OF',F6.3,' DEGREES TWOTHETA,',' THE MEAN DELTA Q BECOMES',F7.2)",
                              p.TOLG, dq));
    if (run == 2) break;
    // De Wolff's figure M20 = Q20/(2*N20*dQ) with M20 = 10 and N20 = 50 allows a mean error of
    // Q20/1000. TOLG is scaled in proportion: with Q20 = 1000 and a mean half width of 3.0 at 0.06
    // degrees, eps is 0.06*1.0/3.0 = 0.02.
    const float eps = Q20 * 0.001f * p.TOLG / dq;
    put(st, unit::out,
        " THIS PROGRAM CALCULATES A NUMBER OF UNIT CELLS.\n"
        " THESE CELLS ARE ALL TESTED BY DE WOLFF'S CRITERION\n"
        " IN ORDER THAT THE UNIT CELL BE ABLE TO PASS THE  TEST (M20 .GT. 10), AND ASSUMING THAT YOU DID NOT \n"
        " MISS TOO MANY LINES (N20=50), THE CRITERION DEMANDS THAT THE MEAN ERROR IN YOUR DATA IS            \n");
    put(st, unit::out, ffmt("(' ',20X,50('*'),/,' ',20X,'*   LESS THAN ',F8.3,5X,'DEGREES TWO THETA',5X,'*',/,' ',20X,"
                            "50('*'))",
                            eps));
    if (std::fabs(p.TOLG - tolg_given) < 0.0001f) break;
    // The window is set at twice the mean error allowed, but no wider than the default: an eps of
    // 0.02 gives 0.04 degrees, an eps of 0.05 gives 0.06.
    p.TOLG = std::min(2.0f * eps, 0.06f);
    tolg_given = p.TOLG;
  }
  // 13. Equality limit.
  const float q = std::max(Q20 * 0.0005f, 0.8f);
  put(st, unit::sum, ffmt("(' TOLG, THE TOLERANCE ON TWOTHETA IS',F6.3)", p.TOLG));
  // m starts at a gap of eight equality limits and comes down to the smallest gap found. With Q20
  // = 1000, q is 0.8, m starts at 6.4 and the warning border w is 1.28.
  float m = 8.0f * q;
  const float w = 1.6f * q;
  for (int i = 2; i <= L.n_lines; ++i) {
    const float d = L.q_obs[i] - L.q_obs[i - 1];
    if (d <= m) {
      m = d;
      // The gap is also printed in degrees of two theta, from the derivative of the Bragg
      // equation: wavelength*dQ/(200*sqrt(Q)) in radians. The factor 1/cos(theta) is left out, so
      // the figure is an approximation for small angles.
      if (d < w)
        put(st, unit::out,
            ffmt("(' XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX',/,' THE DIFFERENCE IN Q-VALUES BETWEEN LINE ',I3,"
                 "' AND THE NEXT IS ONLY ',F6.2,/,' THIS IS ONLY ',F5.2,' DEGREES TWO THETA',/,"
                 "'            PLEASE  CHECK  YOUR  INPUT  ',/,"
                 "' THE PROGRAM WILL CONTINUE, BUT MAY NOT GIVE THE CORRECT',"
                 "' ANSWERS SINCE THE LIMIT FOR  *EQUAL* VALUES CAN BE TOO LOW',/,"
                 "' XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX')",
                 i - 1, d, p.WAVEL * c.deg_per_rad * d / (200.0f * std::sqrt(L.q_obs[i]))));
    }
  }
  // The limit is an eighth of the smallest gap, kept between 0.5 and q. In the example above a
  // smallest gap of 5 gives 0.625, a gap of 1 gives 0.5, and gaps wider than 6.4 leave 0.8.
  p.q_equal = std::max(m / 8.0f, 0.5f);
  put(st, unit::out,
      ffmt("(' Q-VALUES WILL BE CONSIDERED TO BE EQUAL WHEN THEY DIFFER LESS THAN',F4.1)", p.q_equal));
  // 14. Smallest reciprocal edge.
  p.abc_min = L.q_obs[1] / 17.0f;
  // An edge of the direct cell follows from a reciprocal constant as 100/sqrt(A). A first line at
  // Q = 85 sets the lower limit to 5 and the largest edge to 44.7 A.
  put(st, unit::out, ffmt("(' THE LOWER LIMIT FOR THE VALUES OF A,B,C IS ',F8.2,/,"
                          "' THE MAXIMUM EDGE OF THE UNIT CELL IS   ',F6.1,' ANGSTROM ')",
                          p.abc_min, 100.0f / std::sqrt(p.abc_min)));
  // The limit of 2 is reached when the first line has a Q of 34 or less, an edge of some 70 A or
  // more. Here the message is printed; it is reader that tests abc_min again and passes over the
  // problem.
  if (p.abc_min <= 2.0f)
    put(st, unit::out,
        " FROM YOUR DATA ONE EXPECTS A VERY LARGE UNIT CELL.  THIS REQUIRES AN ACCURACY THAT IS BETTER THAN  \n"
        " 0.005 DEGREES TWO THETA IN YOUR OBSERVATIONS.    \n"
        " THE PROGRAM CANNOT HANDLE THIS CASE WITHOUT SOME MODIFICATION. THIS PROBLEM IS SKIPPED.            \n");
  // 15.
  L.input_unit = unit_at_entry;
  return true;
}

// Counts, for 21 trial shifts of the zero point, how many higher orders of the low-angle lines are
// found among the observed ones. It prints a table and changes neither the lines nor the
// tolerance. It uses two_theta and the final TOLG, so it has to run after redlin.
void zerchk(seraphy_state& st) {
  auto& L = st.lines;
  auto& p = st.parms;
  put(st, unit::out,
      "\n"
      " ZERO-ERROR CHECK\n"
      " A SPECIMEN DISPLACEMENT OR A ZERO ERROR CAN BE FOUND BY LOOKING FOR THE HIGHER ORDERS OF THE\n"
      " LOW-ANGLE LINES: EVERY TWO THETA IS SHIFTED AND THE HIGHER ORDERS THAT THEN FIT ARE COUNTED.\n"
      " THE BEST CORRECTION IS LIKELY THE ONE WITH THE MOST HIGHER ORDERS AND THE SMALLEST MEAN DEVIATION.\n"
      " THE PROGRAM DOES NOT APPLY THIS CORRECTION ITSELF.\n"
      " IT IS YOUR RESPONSIBILITY TO JUDGE WHETHER THE CORRECTION IS REAL.\n"
      " IT CAN BE ENTERED AS THE FIRST VALUE OF THE SECOND PARAMETER CARD, AND THE PROBLEM RERUN.\n"
      " A CORRECTION OF A FEW HUNDREDTHS OF A DEGREE CHANGES THE RESULTS CONSIDERABLY.\n"
      " WITHOUT A CLEAR MAXIMUM OF FITS NO CORRECTION SHOULD BE APPLIED.\n");
  const int n = L.n_lines;
  int shifts[21], fits[21];
  float mean[21];
  for (int si = 0; si < 21; ++si) {
    // Shifts run from -0.10 to +0.10 degrees of two theta in steps of 0.01; index 10 is the data
    // as they stand. Q values and windows are computed afresh for each shift, in local arrays.
    const float s = static_cast<float>(si - 10) * 0.01f;
    float Qs[max_lines + 1], Qh[max_lines + 1], Ql[max_lines + 1];
    for (int i = 1; i <= n; ++i) {
      const float a = std::sin((p.two_theta[i] + s) * (st.consts.rad_per_deg / 2.0f)) / (p.WAVEL / 200.0f);
      Qs[i] = a * a;
      const float b = std::sin((p.two_theta[i] + s + p.TOLG) * (st.consts.rad_per_deg / 2.0f)) / (p.WAVEL / 200.0f);
      Qh[i] = b * b;
      Ql[i] = 2.0f * Qs[i] - Qh[i];
    }
    // Orders that fall beyond the last line cannot be found and are not looked for. The 10 Q units
    // are a margin behind the upper limit of that line.
    const float limit = Qh[n] + 10.0f;
    int nf = 0;
    float dev = 0;
    for (int j = 1; j <= std::min(6, n); ++j) {
      // The lines rise in Q, so when the second order of one is past the limit, those of the later
      // lines are too, and the search for this shift is over. The inner break does the same for
      // the orders of one line.
      if (4.0f * Qs[j] > limit) break;
      for (int mo = 2; mo <= 6; ++mo) {
        const float Qm = static_cast<float>(mo * mo) * Qs[j];
        if (Qm > limit) break;
        int i = 1;
        while (i <= n && Qh[i] < Qm) ++i;
        // i is the first line whose window does not end below Qm. If Qm lies under the start of
        // that window it falls in a gap between lines, and this order counts as not found.
        if (i > n || Qm < Ql[i]) continue;
        // Windows can overlap, so the lines after the first hit are tried as well, and one order
        // may score more than one fit.
        for (; i <= n; ++i) {
          if (Ql[i] <= Qm && Qm <= Qh[i]) {
            ++nf;
            // The deviation is brought back to the first order by dividing by the square of the
            // order, so that high orders do not dominate the mean. Q = 100 expects 400 in second
            // order; a line at 402 adds 2/4 = 0.5.
            dev += std::fabs(Qm - Qs[i]) / static_cast<float>(mo * mo);
          }
        }
      }
    }
    shifts[si] = si - 10;
    fits[si] = nf;
    mean[si] = nf > 0 ? dev / static_cast<float>(nf) : 0.0f;
  }
  put(st, unit::out, ffmt("(' ALL INPUT TWO THETA VALUES WERE SHIFTED BY A NUMBER OF ',"
                          "'HUNDREDTHS OF A DEGREE TWO THETA, AS INDICATED BELOW.  ',/,"
                          "' THE NEW VALUES WERE TESTED ON THE OCCURRENCE OF SECOND-',"
                          "'  AND HIGHER ORDER LINES.  THE NUMBER OF FITS AND THE ',/,' MEAN DEVIATION ARE GIVEN BELOW. ',"
                          "/,' THE RESULTS MAY GIVE AN INDICATION OF A SPECIMEN ',"
                          "'DISPLACEMENT CORRECTION OR A ZERO ERROR.    ')"));
  // The format takes 21 shifts, then 21 counts, then 21 means, so the three arrays are appended
  // whole, one after the other. A shift without fits has the mean 0.0, which has to be read
  // together with its count.
  std::vector<fitem> items;
  for (int v : shifts) items.emplace_back(v);
  for (int v : fits) items.emplace_back(v);
  for (float v : mean) items.emplace_back(v);
  put(st, unit::out, format_items("(' SHIFTS (X0.01)',21I5,/,' NR OF FITS    ',21I5,/,' MEAN DELTA Q  ',21F5.1,2/,"
                                  "' IF YOU  WANT TO APPLY A ZERO CORRECTION TO ALL TWOTHETA',"
                                  "' VALUES, YOU CAN DO THIS ON THE SECOND PARAMETER CARD. ',/,"
                                  "' THIS IS NOT NECESSARY IF YOU USED AN INTERNAL STANDARD ','CORRECTLY. ')",
                                  items));
  for (int k = 0; k < 2; ++k)
    put(st, unit::out, ffmt("(' WARNING.  MESSING AROUND WITH MEDIOCRE DATA IS NO  (REP',"
                            "'EAT NO) SUBSTITUTE FOR GOOD EXPERIMENTAL METHODS.       ',/,"
                            "' -------------------------------------------------------',"
                            "'-------------------------------------------------------')"));
}

}  // namespace seraphy
