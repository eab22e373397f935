// menu_plot: the map loader and the plot window, as the main loop calls them.
//
// The map store and the plot window are built over these calls: prep_plotting
// (dunsolo_map.cpp) obtains the map of the job's file, running Dunsil first for
// a control file; load_binary_map and convert_text_map are its steps, and
// menu_plotting is the plot window's own loop (menu_plot.cpp) with its
// commands; draw_plot_pg (menu_plot_draw.cpp) draws the section on show and
// the level dialogs are in menu_plot_levels.cpp.
#pragma once
#include <array>
#include <istream>
#include <string>
#include <vector>

namespace dunsolo {

// Obtains and loads the map of the job's file by file_kind: a control file is
// run through Dunsil first (menu_c_dunsil), then its binary map is loaded.
// job_error on failure; maps.map_loaded tells whether a map is held.
void prep_plotting();
// The same steps for a control file that menu_c_dunsil has just run: its map
// is loaded without running Dunsil again.
void load_run_map();
// Loads the binary map file at path: header, memory and density, and the peaks
// when asked. job_error (with the step's message) on failure.
void load_binary_map(const std::string& path, bool with_peaks);
// The ASCII import (kind 2) or the text-map conversion (kind 3) of asc_name
// into bin_name.
void convert_text_map(int kind);
// A text map ("MAP format") as read: title, cell, grid and density (x
// fastest). parse_text_map gives "" or the message of what is wrong, naming
// the line: the cell line without exactly six numbers (or with an edge beyond
// 1000000 angstroms), a grid dimension below
// 1 or a grid over 2^31 - 1 points, a value field that is not a number, or
// the file ending before the last layer is full. Fields without a decimal
// point carry four implied decimals; blank fields are 0.
struct text_map {
  std::string title;
  std::array<float, 6> cell{};
  std::array<int, 3> ngrid{};
  std::vector<float> rho;
  // What a map that reads is read with (its last line without a line end:
  // the file may be cut inside its last value), "" when nothing.
  std::string warning;
};
std::string parse_text_map(std::istream& in, text_map& out);
// Converts the text map asc_name into the binary map bin_name (version
// "04.06", P 1, no atoms or peaks, limits 0 to 1), written through a
// temporary file; the job and map store fields the map sets. job_error on
// failure, with its box.
void map2bin();
// An ASCII map as the plot window exports it (" Title:", " Cell:" with six
// numbers, an optional " Section:" line, then lines of horizontal and
// vertical coordinate and density, the horizontal outer) read as a map of one
// layer: the rows and columns the export repeats at the far edge of the cell
// are dropped. "" or the message naming the line; every value is a finite
// number of single precision, the cell's edges at most 1000000 angstroms, and
// the section two points wide at least each way (a file cut inside its first
// column holds one).
std::string parse_ascii_map(std::istream& in, text_map& out);
// The ASCII import: converts the ASCII map asc_name into the binary map
// bin_name as map2bin does a text map (the binary map beside it is replaced,
// never shown in its place). job_error on failure, with its box.
void asc2bin();

// ---- The bond fragment of the isosurface view ----
struct bond_entry {
  int atom = 0, op = 0;          // atom number in the map's list, operator of the group (from 1)
  std::vector<int> bonded;       // entries bonded to it (from 1, file order)
};
// Reads a bond-fragment file (".enl"): "!" lines are comments and blank lines
// are skipped; every other line holds the atom number, the operator number,
// the bond count and that many entry numbers. Entries are counted first; ""
// or the message naming the line of an atom, operator or entry out of range
// (natoms, nops), a line that is not integers, fewer bonded entries than its
// count, or more than 10 bonds.
std::string read_bond_fragment(std::istream& in, int natoms, int nops, std::vector<bond_entry>& out);
// Reads <code_name>.enl of the current folder into the fragment (mol_*), with
// its box when it does not read; a missing or empty file changes nothing.
void calculate_bonds();
// The fragment's Cartesian coordinates about their centroid (iso_centre) and
// the picture box with a margin of a fifth of its extent.
void init_molecular_coord();
// The four steps of a load, on the file open_binary_map opened, each only
// while job_error is 0: records 1 to 10 into the job and the map store; the
// arrays sized to the grid (a grid the file cannot hold refused first); the
// density, then proc_carga; the merged list of atoms and peaks when n_peaks > 0,
// kept in maps.map_atoms for the plot (job_atoms keeps the header's atoms).
bool open_binary_map(const std::string& path);
void close_binary_map();
void read_filebin_head();
void memory_maps();
void read_filebin_rho();
void read_filebin_atm_pks();
// Resamples rho into rho_ext over the limits (trilinear, folded into the cell;
// limits 0 to 1 copy rho and close the cell); rho_min, rho_max and oblique_view.
void proc_carga();
// The enabled states of Plot, Save, Print File and Dunsil Program, kept while
// the plot window is open and restored when it closes.
void save_menu_options();
void load_menu_options();
// The plot window with its own loop; returns when the user leaves it.
void menu_plotting();

// ---- The plot window ----
namespace plot_cmd {
inline constexpr int contour_2d = 40072, fill_2d = 40074, contour_3d = 40075, isosurface = 40076;
inline constexpr int view_xyz = 40034, layer_up = 40036, layer_down = 40037, add_layers = 40048, simulation = 40004;
inline constexpr int pointer = 40030, atoms = 40032;
inline constexpr int print = 40040, metafile = 40041, postscript = 40042, ascii = 40043;
inline constexpr int reset = 40044, exit = 40033;
inline constexpr int limits = 40035, plane = 40038, levels = 40047, perspective = 40006, legends = 40049;
inline constexpr int background = 40002, foreground = 40003;
}  // namespace plot_cmd
inline constexpr int toolbar_plot_1 = 30102, toolbar_plot_2 = 30103;
// Dialogs of the plot window: the map's loading, adding layers, the levels,
// their colours and their line types.
inline constexpr int dlg_loading = 112, dlg_add_layers = 114, dlg_levels = 110, dlg_colours = 120, dlg_line_types = 121,
                     dlg_limits = 101, dlg_plane = 111, dlg_iso_level = 122, dlg_iso_box = 123;

// One message of the plot window's loop (px, py: the pointer in pixels of
// the window); false when it leaves the window.
bool plot_message(int kind, int source, int v1, int px = 0, int py = 0);
// Leaves the plot window: the main window's menu, tool bar, title and menu
// states come back.
void leave_plotting();
// The redraw every command ends with (the section drawing for kinds 1 to 3).
void redraw_plot();

// Draws the section on show for plot kinds 1 to 3 into plot_bmp and copies it
// to the window: the view's bounds and the section (one layer, a sum of
// layers, an oblique section on its Cartesian grid), the plot area at one
// scale in both directions, the levels, contour lines, filled contours or a
// surface, the frame and the legend.
void draw_plot_pg();

// Working values of one drawing, kept after it for the tests and the read-out.
struct plot_geometry {
  int n_h = 0, n_v = 0;                  // section points along the horizontal and vertical axes
  bool oblique = false;                  // an oblique layer section (a plane section is not)
  std::array<float, 8> corners{};        // outline: lower-left, upper-left, upper-right, lower-right (h, v)
  int skew = 0;                          // 1 left edge upright, 2 lower edge level, 0 neither
  std::array<float, 4> bbox{};           // xmin, xmax, ymin, ymax (angstrom) of an oblique or plane section
  std::array<double, 4> area{};          // the plot area, fractions of the window: x1, y1, x2, y2
  std::array<int, 2> first{}, last{};    // layer ranges summed
  std::array<float, 20> levels{};        // the contour levels drawn (nlevels of them)
  std::array<double, 4> units{};         // plot units over the area: xmin, xmax, ymin, ymax
  int width = 0, height = 0;             // the window's pixels
};
const plot_geometry& last_geometry();

// The frame of a 2D section: its outline, 11 ticks along the lower and the
// left edge, and (unless a plane is shown) the limits at the corners in F4.1.
void m_border(const std::array<float, 8>& corners);
// Covers the two corner triangles outside an oblique section in the
// background colour.
void reform_contour(const std::array<float, 8>& corners, int skew);
// The job's title over the plot and the key of the level values (F10.3).
void plot_legends(const std::array<float, 20>& levels, int count);

// Commands of the plot window.
void proc_2d();
void proc_2df();
void proc_3d();
void proc_vxyz();
void proc_mas();
void proc_menos();
void proc_simul();
void proc_summ();
void proc_clear();
// The reset's limits: back to the whole cell (steps 1 / ngrid) and the map
// resampled, unless they are the whole cell already.
void maps_reset_limits();
void proc_reexp();
void proc_legends();
// The limits of the map drawn (dialog 101): layers back to 1, the six bounds
// (each -1 to 2; the dialog comes back until all six read), the steps and the
// resampling; the limits change only when the dialog ends with OK.
void proc_limits();
// ---- The isosurface view (kind 4) ----
// Command 40076: enters the view (nothing when it is shown already): the
// commands of the sections greyed, the read-out ended, the bond fragment read,
// the mesh built unturned, drawn.
void proc_iso();
// How far the mesh reaches out of the cell, in angstrom. At the levels the
// view is used at (the mean and one or two sigmas) an atom's surface stays
// within half its shortest bond, about 1 A, of its centre; with the grid step
// the cubes add beyond the box, an atom on a face or a corner of the cell is
// whole, while the neighbours across a face stay out.
inline constexpr float iso_atom_reach = 0.9f;
// The cell widened by iso_atom_reach on each side along every axis (at most
// half a cell), as fractional bounds x0, x1, y0, y1, z0, z1.
std::array<float, 6> iso_cell_box();
// The mesh at iso_level sigmas above the mean, over iso_cell_box (or the
// limits' box while iso_box_on), in angstrom about iso_centre (the fragment's centre,
// or the mesh's mean without a fragment); the picture's extents follow the
// mesh, a fifth wider each side, unless a box or a fragment sets them. Status
// field 1 says when the mesh is empty or incomplete (iso_status_text).
void iso_mesh_rebuild();
std::string iso_status_text();
// The view's rotation applied to the rebuilt mesh and fragment.
void oriented_view();
// The mesh as a wire mesh in depth colours (palette 95 farthest to 83
// nearest), groups gathered by colour, and the fragment's bonds in 120, into
// plot_bmp and copied to the window.
void draw_isosurface();
// A pointer move in kind 4: a left drag turns about y (across) and x (up);
// a right drag turns about the viewing axis (across) and zooms by 1.05 or 0.95
// (up); the picture is 45 degrees wide.
void iso_drag(int px, int py);
// The level dialog of kind 4 (dialog 122): a change under 0.0001 does nothing;
// otherwise the mesh is rebuilt and keeps the view's turn (not its zoom).
void iso_levels();
// The limits command in kind 4 (dialog 123): a cube about a fractional centre,
// the range in angstrom; with a fragment the mesh covers the fragment.
void iso_limits();

// The picture printed, as a PostScript file or (not available here) a
// metafile, at the window's aspect; a dark background prints light. The file
// commands ask for the name (the job code's, or "dunsolo", with the
// extension) and put the extension after the file name's first dot.
void proc_print();
void proc_wmf();
void proc_ps();
// The section on show as an ASCII map (fourier_masciisave) in the file asked for.
void proc_ascii();
// Writes the section on show to asc_name: a heading (title, cell, which
// section and in which units), then (2F10.4,3X,F15.3) lines of horizontal and
// vertical coordinate and density, horizontal index outer. Written to a
// temporary file and renamed; "Opening the Ascii File" and job_error when it
// cannot be written.
void fourier_masciisave();
// The export name rule: the file name without a dot gets "." + ext, one with
// dots keeps up to its first dot (folders' dots do not count).
std::string export_name(const std::string& chosen, const std::string& ext);

// The oriented plane through three points (dialog 111): its normal, angles,
// box of the visualisation radius about the points and offset; the plane
// text's d = -n . Q1. A point that does not read as three numbers shows the
// dialog again; points in one z plane or on one line are refused with a box.
void proc_plane();

// The atom overlay (command 40032) on or off, asking whether peaks are shown.
void proc_atoms();
// The atoms (and peaks) near the section on show, as circles coloured by
// their side of it (16 on it, 192 beyond, 128 short of it) with their labels.
void draw_atoms();

// The pointer read-out (command 40030) on or off.
void proc_show();
// Pointer events of the plot window, in pixels of the window: the read-out in
// kinds 1 and 2 (coordinates and density under the pointer in status field
// 1), the surface turned and tilted by a left drag in kind 3.
void proc_mousemove(int px, int py);
void proc_mousebutdown(int button, int px, int py);
void proc_mousebutup(int button, int px, int py);
// Status field 1: the layer, the summed range or the plane drawn.
void show_message_bar();
// Its text ("" for a plane while summing).
std::string message_bar_text();
void proc_levels();
void proc_lcolor();
void proc_ltype();
void proc_gback();
void proc_gfor();
// The adding-layers rule on the dialog's From and To: the ranges summed, or
// the message that refuses them ("" when accepted).
std::string sum_ranges(float from, float to);

}  // namespace dunsolo
