// A fresh scene on its own off-screen GL context for each test: the lists
// emptied, the cell, box, group, templates, view and frame settings back at
// their start values, the shim's records cleared.
#pragma once
#include <gtest/gtest.h>

#include "gl_shim.h"
#include "kit/gl/gl.h"
#include "viewer/glimor_atom_tree.h"
#include "viewer/glimor_bond_tree.h"
#include "viewer/glimor_display.h"
#include "viewer/glimor_matom_tree.h"
#include "viewer/glimor_metrix.h"
#include "viewer/glimor_objects_definition.h"
#include "viewer/glimor_poly_tree.h"
#include "viewer/glimor_trackball.h"

class viewer_scene : public ::testing::Test {
 protected:
  kit::gl::surface surface;
  int width = 64, height = 64;

  void open(int w, int h) {
    width = w;
    height = h;
    surface = kit::gl::offscreen(w, h);
    ASSERT_TRUE(surface) << kit::gl::error();
    ASSERT_TRUE(kit::gl::make_current(surface)) << kit::gl::error();
    glimor_display::current_screen_width = w;
    glimor_display::current_screen_height = h;
    glimor_display::current_surface = surface;
    gl_shim::clear();
  }
  void SetUp() override { open(64, 64); }
  void TearDown() override {
    glimor_poly_tree::empty_poly_list();
    glimor_matom_tree::empty_matom_list();
    glimor_matom_tree::erase_magnetic_phase();
    glimor_bond_tree::empty_bond_list();
    glimor_bond_tree::bonds_changed = 0;
    glimor_atom_tree::empty_atom_list();
    glimor_atom_tree::atoms_changed = 0;
    glimor_metrix::forget_scene();
    glimor_objects_definition::forget_templates();
    glimor_trackball::current_rot_matrix.reset();
    glimor_display::current_zoomfactor = 1.0f;
    glimor_display::current_centroffset = {0, 0};
    glimor_display::specular_color = {1, 1, 1, 1};
    glimor_display::current_surface = {};
    kit::gl::release(surface);
  }
};
