// The further-parameter and propagation-vector dialogs of a phase on the
// scripted model: what they show of the stored counts and the -k flag, what
// OK stores (all or nothing), the capacities, Refine All and Fix All.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "job/quorvel_params.h"
#include "kit/gui/gui.h"
#include "kit/gui/script.h"
#include "pendrask_harness.h"

namespace {

namespace gui = kit::gui;
using pendrask_test::pendrask_session;
using pendrask_test::read_pcr_file;
using script = kit::model::script;

constexpr int main_dlg = 181, ref = 104, phase1 = 263, save = 40008, exit_cmd = 40005;
constexpr int vec = 170, nvec = 1347, minus_k = 1348, vgrid = 1349;
constexpr int fur = 172, nfur = 1274, fgrid = 1350;

class phase_lists : public pendrask_session {
 protected:
  // Opens the job, runs `in_memory` on the job as read, presses Refinement
  // and the phase button, runs the steps (which close the sub-dialog), keeps
  // the phase as left, Cancel, Save, Exit.
  void run_on(int button, const std::function<void()>& settings, const std::function<void()>& in_memory,
              const std::function<void(script&)>& steps) {
    make_job(settings);
    write("job.pcr");
    script s;
    if (in_memory) s.then(in_memory);
    s.button(main_dlg, 1030).button(phase1, button);
    steps(s);
    s.then([] { left = job.phase(1); });
    s.button(ref, 2).command(save).command(exit_cmd);
    EXPECT_EQ(run(s, {"job.pcr"}), 0);
    EXPECT_TRUE(s.done()) << s.steps_left() << " steps left";
    boxes.clear();
    for (const auto& b : s.boxes()) boxes.push_back(b.request.text);
    helps = s.helps();
    after = read_pcr_file("job.pcr");
    EXPECT_EQ(after.failure, "");
  }
  const pcr_job& saved() const { return pendrask::snapshot_job(after.job); }
  static inline pcr_phase left;
  pendrask_test::saved_job after;
  std::vector<std::string> boxes, helps;
};

bool on(int d, int c) { return gui::get_state(d, c) == gui::field_state::enabled; }

// Vectors 1..n of phase 1: (r/10, r/20, 0), the x of vector 1 refined (code 21.0).
void vectors(int n, const char* flag) {
  pcr_phase& ph = job.phase(1);
  ph.Nvk = n;
  ph.Nvk_sign = flag;
  for (int r = 1; r <= n; ++r) ph.kvec(r) = vec3f{0.1f * static_cast<float>(r), 0.05f * static_cast<float>(r), 0};
  if (n > 0) ph.kvec_code(1)(1) = 21.0f;
}

TEST_F(phase_lists, vectors_by_count_and_minus_k_flag) {
  struct row {
    const char* what;
    int nvk;
    const char* flag;
    std::function<void(script&)> steps;  // before OK
    int shown;                           // count field and rows
    bool ticked, grid_on;
    int nvk_after;
    const char* flag_after;
  };
  const std::vector<row> rows = {
      {"none", 0, "N", [](script&) {}, 0, false, false, 0, "N"},
      {"five", 5, "N", [](script&) {}, 5, false, true, 5, "N"},
      {"five with -k (integer division)", 5, "Y", [](script&) {}, 2, true, true, 4, "Y"},
      {"six with -k", 6, "Y", [](script&) {}, 3, true, true, 6, "Y"},
      {"six, -k ticked", 6, "N", [](script& s) { s.check(vec, minus_k, true); }, 6, false, true, 12, "Y"},
      {"six with -k, unticked", 6, "Y", [](script& s) { s.check(vec, minus_k, false); }, 3, true, true, 3, "N"},
      {"count set to 0", 6, "N", [](script& s) { s.type(vec, nvec, "0").focus(vec, nvec, nvec); }, 6, false, true, 0, "N"},
  };
  static std::string count;
  static int grid_rows = 0;
  static bool ticked = false, grid_on = false;
  static std::string title, label3;
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    run_on(1273, {}, [&] { vectors(r.nvk, r.flag); }, [&](script& s) {
      s.then([] {
        count = gui::get_text(vec, nvec);
        grid_rows = gui::grid_row_count(vec, vgrid);
        ticked = gui::get_check(vec, minus_k);
        grid_on = on(vec, vgrid);
        title = gui::dialog(vec)->title;
      });
      r.steps(s);
      s.button(vec, 1);
    });
    EXPECT_EQ(count, r.shown ? std::to_string(r.shown) : "0");
    if (r.shown) EXPECT_EQ(grid_rows, r.shown);
    EXPECT_EQ(ticked, r.ticked);
    EXPECT_EQ(grid_on, r.grid_on);
    EXPECT_EQ(title, "Propagation vectors: Phase  1  ");
    EXPECT_EQ(left.Nvk, r.nvk_after);
    EXPECT_EQ(left.Nvk_sign.view(), std::string_view(r.flag_after));
    EXPECT_TRUE(boxes.empty());
    if (r.nvk_after > 0) {
      EXPECT_FLOAT_EQ(left.kvec(1)(1), 0.1f);
      EXPECT_FLOAT_EQ(left.kvec(2)(2), 0.1f);
      EXPECT_GT(left.kvec_code(1)(1), 10.0f);  // the refined x keeps its number
    }
    // Written and read back, the count stays (the opposite vectors appended again).
    EXPECT_EQ(saved().phase(1).Nvk, r.nvk_after == 4 ? 4 : r.nvk_after);
  }
}

TEST_F(phase_lists, vector_rows_and_capacities) {
  struct row {
    const char* what;
    std::function<void(script&)> steps;  // ending in a box answered, then Cancel
    std::vector<std::string> boxes;
  };
  const std::vector<row> rows = {
      {"raising the count adds empty rows", [](script& s) { s.spin(vec, nvec, 2); }, {"Some fields are undefined"}},
      {"a count past 48", [](script& s) { s.type(vec, nvec, "49"); }, {"Some fields are undefined"}},
      {"25 vectors with -k",
       [](script& s) {
         s.type(vec, nvec, "25").check(vec, minus_k, true);
       },
       {"With -k added a phase holds at most 24 propagation vectors"}},
  };
  static int rows_after_spin = 0;
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    run_on(1273, {}, [] { vectors(2, "N"); }, [&](script& s) {
      r.steps(s);
      s.then([] { rows_after_spin = gui::grid_row_count(vec, vgrid); });
      s.button(vec, 1).answer(1).button(vec, 2);
    });
    EXPECT_EQ(boxes, r.boxes);
    EXPECT_EQ(left.Nvk, 2);  // nothing stored
    EXPECT_EQ(left.Nvk_sign.view(), "N");
  }
  EXPECT_EQ(rows_after_spin, 25);
  // Filling the new rows lets OK through.
  run_on(1273, {}, [] { vectors(2, "N"); }, [](script& s) {
    s.spin(vec, nvec, 1);
    for (int c : {1, 3, 5}) s.cell(vec, vgrid, c, 3, "0.25");
    s.button(vec, 1);
  });
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(left.Nvk, 3);
  EXPECT_FLOAT_EQ(left.kvec(3)(3), 0.25f);
  EXPECT_FLOAT_EQ(left.kvec_code(3)(3), 0.0f);
}

TEST_F(phase_lists, refine_all_fix_all_and_the_box_of_a_cell) {
  struct row {
    const char* what;
    std::function<void(script&)> steps;
    float x1, y2;  // codes after OK of vector 1's x and vector 2's y
  };
  const std::vector<row> rows = {
      {"left alone", [](script&) {}, 21.0f, 0.0f},
      {"Refine All", [](script& s) { s.button(vec, 1342); }, 21.0f, 1.0f},
      {"Fix All", [](script& s) { s.button(vec, 1343); }, 0.0f, 0.0f},
      {"a box ticked", [](script& s) { s.cell_check(vec, vgrid, 4, 2, true); }, 21.0f, 1.0f},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    run_on(1273, {}, [] { vectors(2, "N"); }, [&](script& s) {
      r.steps(s);
      s.button(vec, 1);
    });
    EXPECT_FLOAT_EQ(left.kvec_code(1)(1), r.x1);
    EXPECT_FLOAT_EQ(left.kvec_code(2)(2), r.y2);
  }
}

TEST_F(phase_lists, further_parameters) {
  static std::string title, name1, count;
  static bool grid_on = false;
  static std::vector<int> colours;
  auto two = [] {
    pcr_phase& ph = job.phase(1);
    ph.Furth = 2;
    ph.furth_names(1) = "Alpha1234";  // all nine characters
    ph.furth_names(2) = "B";
    ph.pat(1).profile_value(98) = 1.5f;
    ph.pat(1).profile_code(98) = 31.0f;
    ph.pat(1).profile_value(99) = -2.25f;
  };
  auto look = [](script& s) {
    s.then([] {
      title = gui::dialog(fur)->title;
      name1 = gui::get_cell_text(fur, fgrid, 1, 1);
      count = gui::get_text(fur, nfur);
      grid_on = on(fur, fgrid);
      colours = {gui::dialog(fur)->find(nfur)->fg, gui::dialog(fur)->find(nfur)->bg};
    });
  };
  // Left alone: everything back as it was, the nine-character name too.
  run_on(1396, {}, two, [&](script& s) {
    look(s);
    s.button(fur, 1);
  });
  EXPECT_EQ(title, "Futher Parameters: Phase  1   Pattern 1 ");
  EXPECT_EQ(title.size(), 40u);
  EXPECT_EQ(name1, "Alpha1234");
  EXPECT_EQ(count, "2");
  EXPECT_TRUE(grid_on);
  EXPECT_EQ(colours, (std::vector<int>{-1, 65535}));  // the default text on yellow
  EXPECT_EQ(left.Furth, 2);
  EXPECT_EQ(left.furth_names(1).view(), "Alpha1234");
  EXPECT_EQ(left.furth_names(2).view(), "B        ");
  EXPECT_FLOAT_EQ(left.pat(1).profile_value(99), -2.25f);
  EXPECT_GT(left.pat(1).profile_code(98), 10.0f);
  EXPECT_TRUE(boxes.empty());
  // A third row left empty is refused and nothing stored; filled, it is stored with its box.
  run_on(1396, {}, two, [](script& s) {
    s.spin(fur, nfur, 1).cell(fur, fgrid, 2, 2, "7").button(fur, 1).answer(1).button(fur, 2);
  });
  EXPECT_EQ(boxes, std::vector<std::string>{"Some fields are undefined"});
  EXPECT_EQ(left.Furth, 2);
  EXPECT_FLOAT_EQ(left.pat(1).profile_value(99), -2.25f);
  run_on(1396, {}, two, [](script& s) {
    s.spin(fur, nfur, 1).cell(fur, fgrid, 1, 3, "Gam").cell(fur, fgrid, 2, 3, "0.5").cell_check(fur, fgrid, 3, 3, true);
    s.button(fur, 1);
  });
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(left.Furth, 3);
  EXPECT_EQ(left.furth_names(3).view(), "Gam      ");
  EXPECT_FLOAT_EQ(left.pat(1).profile_value(100), 0.5f);
  EXPECT_FLOAT_EQ(left.pat(1).profile_code(100), 1.0f);
  EXPECT_EQ(saved().phase(1).Furth, 3);
  // None: the grid disabled; Fix All, then OK with the count set to 0.
  run_on(1396, {}, {}, [&](script& s) {
    look(s);
    s.button(fur, 1);
  });
  EXPECT_FALSE(grid_on);
  EXPECT_EQ(count, "0");
  EXPECT_EQ(left.Furth, 0);
  run_on(1396, {}, two, [](script& s) { s.button(fur, 1343).type(fur, nfur, "1").focus(fur, nfur, nfur).button(fur, 1); });
  EXPECT_EQ(left.Furth, 1);
  EXPECT_FLOAT_EQ(left.pat(1).profile_code(98), 0.0f);
  // Help pages.
  run_on(1396, {}, {}, [](script& s) { s.then([] { gui::user_button(fur, 9); }).button(fur, 2); });
  ASSERT_EQ(helps.size(), 1u);
  EXPECT_NE(helps[0].find("dialog_refphapatfurther.htm"), std::string::npos);
  run_on(1273, {}, {}, [](script& s) { s.then([] { gui::user_button(vec, 9); }).button(vec, 2); });
  ASSERT_EQ(helps.size(), 1u);
  EXPECT_NE(helps[0].find("dialog_refphapropvec.htm"), std::string::npos);
}

}  // namespace
