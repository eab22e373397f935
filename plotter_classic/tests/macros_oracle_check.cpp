// The number texts, colour lines and font line of the plotter against the
// texts gfortran wrote in REAL*4 (macros_oracle.f90, run by the test into
// FORTRAN_ORACLE_DIR).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "kit/gui/realwin.h"
#include "kit/gui/script.h"
#include "plotter_classic/settings/settings.h"
#include "plotter_classic/shell/macros.h"

namespace m = vexmira::macros;

TEST(macros_oracle, TextsAsGfortranWritesThem) {
  const char* dir = std::getenv("FORTRAN_ORACLE_DIR");
  ASSERT_NE(dir, nullptr) << "FORTRAN_ORACLE_DIR is not set: run through the oracle test";
  std::ifstream in(std::string(dir) + "/macros.txt");
  ASSERT_TRUE(in) << "macros.txt missing in " << dir;
  kit::model::script s;
  int numbers = 0, colours = 0, fonts = 0;
  // A stream that yields no line skips this loop without failing anything, so the three counters
  // after it are what proves that the whole file was compared.
  for (std::string line; std::getline(in, line);) {
    SCOPED_TRACE(line);
    if (line.rfind("colour ", 0) == 0) {
      std::istringstream f(line.substr(7));
      int c = 0;
      f >> c;
      // The search keeps the two leading blanks, so the comparison covers the indentation too. The
      // same text is then decoded, which closes the circle from number to text and back.
      const std::string text = line.substr(line.find("  background"));
      EXPECT_EQ("  background screen color: " + m::get_rgb_color(c), text);
      int back = -1;
      EXPECT_TRUE(m::decode_rgb_color(text, back));
      EXPECT_EQ(back, c);
      ++colours;
    } else if (line.rfind("font ", 0) == 0) {
      int font = 0;
      vexmira::read_font_params(line.substr(5), font);
      const auto f = kit::rw::font_data(font);
      EXPECT_EQ(f.face, "Times New Roman");
      EXPECT_EQ(f.size, 16);
      EXPECT_TRUE(f.bold);
      EXPECT_FALSE(f.italic);
      ++fonts;
    } else {
      std::istringstream f(line);
      std::string bits, desc, text;
      int decimals = 0;
      f >> bits >> decimals >> desc >> text;
      // The value comes as the hexadecimal bits of a REAL*4, so no decimal rounding lies between
      // the two programs; 3F000000 gives exactly 0.5.
      const std::uint32_t u = static_cast<std::uint32_t>(std::stoul(bits, nullptr, 16));
      float v = 0;
      // memcpy carries the bits over unchanged, where a cast would convert the integer's value.
      std::memcpy(&v, &u, sizeof v);
      EXPECT_EQ(m::determ_format(v, 8), decimals);
      // The descriptor is built with the file's own decimals, so a wrong count from determ_format
      // does not also fail this line.
      EXPECT_EQ(m::format_ecriture(v, decimals), desc);
      EXPECT_EQ(m::transf_variable_text_formate(v), text);
      ++numbers;
    }
  }
  EXPECT_EQ(numbers, 24);
  EXPECT_EQ(colours, 5);
  EXPECT_EQ(fonts, 1);
}
