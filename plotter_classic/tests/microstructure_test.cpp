// The microstructure files (.MIC, .IPC, .WHP, .ASS) read into a pattern, the
// conversions between the Williamson-Hall and size-strain plots, and the
// saved .WHP/.ASS files, on small files written here in their layouts.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "kit/gui/realwin.h"
#include "kit/gui/script.h"
#include "plotter_classic/readers/readers.h"
#include "plotter_classic/readers/readers_services.h"
#include "plotter_classic/tests/vexmira_fixture.h"

namespace rd = vexmira::readers;
using vexmira::vexmira_params;
using vexmira_test::fmt;
using vexmira_test::put;

namespace {

// The readers keep their state in the global vexmira_params, so SetUp puts back the settings that
// a read depends on. Each test then chooses the plot kind, the format code and the text of the
// file.
class microstructure : public vexmira_test::folder_fixture {
 protected:
  kit::model::script s;
  void SetUp() override {
    folder_fixture::SetUp();
    kit::rw::reset();
    auto& p = vexmira_params;
    p.Max_Refl = 10;
    vexmira_test::small_store(4, 40, 1);
    const char* micro[6] = {" ", "d* (A-1)", "Beta* x1000 (A-1)", "beta* / d*2 (A)", "(beta* / d*)2 ", " "};
    // micro_axis_legend counts from 1 and the C array from 0, so entry 2 is micro[1], the d*
    // legend the tests later find in x_legend.
    for (int i = 1; i <= 6; ++i) p.micro_axis_legend(i) = micro[i - 1];
    p.command_line_loading = 1;
    p.eps = 1.0e-6f;
  }
  void TearDown() override {
    // Unit 1 is closed before the base class tears down, so that no file of one test stays
    // connected to it when the next test reads.
    rd::close_unit(1);
    folder_fixture::TearDown();
  }
  // Writes the content under the given name and reads it back through the full path. The result is
  // read_ok: 1 for a pattern read, 0 for a refused file. The format codes used are 201 for .mic,
  // 202 for .whp and 204 for .ipc.
  int read(const std::string& name, const std::string& content, int format) {
    auto& p = vexmira_params;
    put(dir / name, content);
    p.data_file_name = (dir / name).string();
    p.data_file_format = format;
    rd::lecture_mic_file();
    return p.read_ok;
  }
};

// A .MIC record: d*, eight fields (beta* the seventh), two more, h k l.
std::string mic_record(float dstar, float beta, int h, int k, int l) {
  // Every field before h k l is ten characters wide, so beta* stands in columns 71 to 80. The
  // other fields hold 0.5, 1.0, 1.5 and so on, far from any beta* used here, so a reader that
  // takes the wrong column gives a visibly wrong Y.
  std::string r = fmt("%10.4f", dstar);
  for (int f = 1; f <= 8; ++f) r += fmt("%10.4f", f == 7 ? beta : 0.5f * f);
  return r + fmt("%10.2f%10.4f%6d%6d%6d\n", 12.5, 0.25, h, k, l);
}

TEST_F(microstructure, MicRecordsAndTheirIndices) {
  auto& p = vexmira_params;
  // The fourth record is valid but follows the d* = 0 record, so a count of 2 shows that reading
  // stops there and does not just skip the zero line.
  const std::string f = "! from the refinement\n" + mic_record(0.3f, 0.0021f, 1, 1, 1) + mic_record(0.5f, 0.0032f, 2, 2, 0) +
                        mic_record(0, 0, 0, 0, 0) + mic_record(0.7f, 0.004f, 3, 1, 1);
  p.whp_plot = 1;
  ASSERT_EQ(read("ws.mic", f, 201), 1);
  EXPECT_EQ(p.nombre_de_points(1), 2);   // d* = 0 ends the data
  EXPECT_FLOAT_EQ(p.X(2, 1), 0.5f);
  EXPECT_FLOAT_EQ(p.Y(2, 1), 0.0032f);
  EXPECT_EQ(p.mic_hkl, 1);
  EXPECT_EQ(p.H_ref(2).label.str(), "(  2  2  0)");
  EXPECT_EQ(p.x_legend.str(), "d* (A-1)");
  EXPECT_EQ(p.data_file_features(1).name.str(), "ws.mic");
  EXPECT_EQ(p.x_space, 0);
  // In size-strain mode: the same as reading it as Williamson-Hall and converting.
  const std::vector<float> wx{p.X(1, 1), p.X(2, 1)}, wy{p.Y(1, 1), p.Y(2, 1)};
  // By the legends, the point d* = 0.3, beta* = 0.0021 becomes x = 0.0021 / 0.09 = 0.02333 and y =
  // 0.007 squared = 0.000049. The way back is beta* = y / x and d* = sqrt(y) / x.
  rd::change_from_whp_to_ass();
  const std::vector<float> cx{p.X(1, 1), p.X(2, 1)}, cy{p.Y(1, 1), p.Y(2, 1)};
  EXPECT_EQ(p.x_legend.str(), "beta* / d*2 (A)");
  // With the counts at zero the second read fills pattern 1 again, the column that the comparison
  // looks at.
  p.nb_patterns = p.nb_patterns_shown = 0;
  p.whp_plot = 0, p.ass_plot = 1;
  ASSERT_EQ(read("ws.mic", f, 201), 1);
  for (int i = 1; i <= 2; ++i) {
    EXPECT_FLOAT_EQ(p.X(i, 1), cx[static_cast<std::size_t>(i - 1)]);
    EXPECT_FLOAT_EQ(p.Y(i, 1), cy[static_cast<std::size_t>(i - 1)]);
  }
  // ... and back: the Williamson-Hall values within rounding.
  rd::change_from_ass_to_whp();
  for (int i = 1; i <= 2; ++i) {
    EXPECT_NEAR(p.X(i, 1), wx[static_cast<std::size_t>(i - 1)], 1e-6f);
    EXPECT_NEAR(p.Y(i, 1), wy[static_cast<std::size_t>(i - 1)], 1e-8f);
  }
  EXPECT_EQ(p.y_legend.str(), "Beta* x1000 (A-1)");
  // A record with letters: the read fails, the slot given back.
  p.nb_patterns = p.nb_patterns_shown = 1;
  // The answer is queued before the read because the box opens inside it; done() then tells that
  // the box really came.
  s.answer(1, "!! Erroneous ZQPMIC format !!");
  EXPECT_EQ(read("bad.mic", "    0.3000   abc\n", 201), 0);
  EXPECT_EQ(p.nb_patterns, 1);
  EXPECT_TRUE(s.done());
}

TEST_F(microstructure, IpcLinesWithAndWithoutIndices) {
  auto& p = vexmira_params;
  auto ipc = [](float dstar, float beta, bool hkl) {
    // Builds a line of 19 values with d* second and beta* fifteenth, and 0.01 times the position
    // elsewhere. The three indices are optional extras at the end.
    std::string l = "28.44";
    for (int v = 2; v <= 19; ++v) l += fmt(" %g", v == 2 ? dstar : v == 15 ? beta : 0.01f * v);
    return l + (hkl ? " 1 1 1\n" : "\n");
  };
  p.whp_plot = 1;
  ASSERT_EQ(read("fit.ipc", ipc(0.32f, 0.0025f, false) + ipc(0.52f, 0.0031f, false), 204), 1);
  EXPECT_EQ(p.mic_hkl, 0);
  EXPECT_EQ(p.nombre_de_points(1), 2);
  EXPECT_FLOAT_EQ(p.X(1, 1), 0.32f);
  EXPECT_FLOAT_EQ(p.Y(2, 1), 0.0031f);
  ASSERT_EQ(read("fit2.ipc", ipc(0.32f, 0.0025f, true), 204), 1);
  EXPECT_EQ(p.mic_hkl, 1);
  EXPECT_EQ(p.H_ref(1).label.str(), "(  1  1  1)");
  EXPECT_EQ(p.nb_patterns, 2);   // one pattern a file
}

TEST_F(microstructure, WhpFilesReadAndSavedFromTheLastPoint) {
  auto& p = vexmira_params;
  ASSERT_EQ(read("plot.whp", "! data file: x\n  0.30000  0.00210     1  1  1\n  0.50000  0.00320     2  2  0\n", 202), 1);
  EXPECT_EQ(p.mic_hkl, 1);
  EXPECT_EQ(p.H_ref(2).label.str(), "(  2  2  0)");
  ASSERT_EQ(read("two.whp", "  0.30000  0.00210\n", 202), 1);
  EXPECT_EQ(p.mic_hkl, 0);
  s.answer(1, "!! Erroneous format !!");
  // Three numbers are neither a bare point (two values) nor a point with its indices (five), so
  // the line is refused.
  EXPECT_EQ(read("three.whp", "1 2 3\n", 202), 0);
  EXPECT_TRUE(s.done());
  // Saved: 3 + n lines, point n first, the indices after five blanks.
  p.current_pattern = 1;
  p.whp_plot = 1;
  ASSERT_EQ(read("plot.whp", "  0.30000  0.00210     1  1  1\n  0.50000  0.00320     2  2  0\n", 202), 1);
  // The save works on the current pattern, so the one just read, the last, has to be selected
  // first.
  p.current_pattern = p.nb_patterns;
  s.pick_file((dir / "out.WHP").string());
  rd::save_as_mic_file("");
  const std::vector<std::string> lines = vexmira_test::lines_of(vexmira_test::read_all(dir / "out.WHP"));
  // Three header lines and two points make the five.
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "! data file: plot.whp");
  EXPECT_EQ(lines[1], "! beta_star (A-1) = f[d_star(A-1)]");
  EXPECT_EQ(lines[2], "!" + std::string(64, '-'));
  EXPECT_EQ(lines[3], "       0.50000       0.00320       2  2  0");
  // It reads back as the same points.
  ASSERT_EQ(read("out.WHP", vexmira_test::read_all(dir / "out.WHP"), 202), 1);
  // Saving reversed the order, so the point saved last in the list, d* = 0.5, is now the first,
  // and the indices (1 1 1) have moved to place 2.
  EXPECT_FLOAT_EQ(p.X(1, p.nb_patterns), 0.5f);
  EXPECT_EQ(p.H_ref(2).label.str(), "(  1  1  1)");
  // The size-strain header; no plot kind: nothing saved.
  p.whp_plot = 0, p.ass_plot = 1;
  s.pick_file((dir / "out.ASS").string());
  rd::save_as_mic_file("");
  EXPECT_EQ(vexmira_test::lines_of(vexmira_test::read_all(dir / "out.ASS"))[1],
            "! (beta_star / d_star)**2) = f[beta_star / (d_star**2)]");
  p.ass_plot = 0;
  s.answer(1, "No Williamson Hall");
  rd::save_as_mic_file("");
  EXPECT_TRUE(s.done());
}

}  // namespace
