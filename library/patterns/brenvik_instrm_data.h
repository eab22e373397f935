// brenvik_instrm_data: the shared state of the single-crystal routines (current
// diffractometer and orientation, the raw-data tree of the institute's
// instruments), the instrument description file, and the numor (run) files.
//
// Error state: instrm_error and instrm_message. Every public routine of the
// module clears them on entry, so after a call the flag tells about that call
// alone; a failing routine raises them and returns.
#pragma once
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error_state.h"   // set_error: the module error state
#include "base/fixed_text.h"    // text<N>: blank-padded texts of the records
#include "base/small_matrix.h"  // vec3f, mat3f: orientation and setting
#include "base/views.h"         // matrix<float>: efficiency table, run tables

// ==== ERROR STATE ====

inline thread_local text<256> instrm_message;
inline thread_local bool instrm_error = false;

// ==== RECORDS ====

// A crystal orientation: wavelength, effective UB (setting x UB) and its inverse.
struct crystal_orientation {
  float wave = 0;  // angstrom
  mat3f ub;        // effective orientation matrix
  mat3f ubinv;     // inverse of ub
  mat3f conv;      // setting matrix of the last successful set_current_orient
};

// A single-crystal diffractometer with an area detector.
struct diffractometer {
  text<80> info;
  text<10> name;
  text<15> geom;
  text<6> bl_frame;
  text<4> dist_units;
  text<4> angl_units;
  text<30> det_type;
  float dist_samp_detr = 0;
  float vert_size = 0;
  float horiz_size = 0;
  float anode_gap = 0;
  float cathode_gap = 0;
  int np_vert = 0;
  int np_horiz = 0;
  int igeom = 0;  // geometry code: 1, 2 bisecting; 3, 4 chi at -90 / +90
  int ipsd = 0;   // detector type: 1 cylindrical, 2 flat
  vec3f e1, e2, e3;  // columns of the setting matrix
  int num_ang = 0;   // at most 15
  std::array<text<12>, 15> ang_names;
  std::array<std::array<float, 2>, 15> ang_limits{};  // [motor-1] = {minimum, maximum}
  std::array<float, 15> ang_offsets{};
  int num_disp = 0;  // at most 10
  std::array<text<12>, 10> disp_names;
  std::array<std::array<float, 2>, 10> disp_limits{};
  std::array<float, 10> disp_offsets{};
  vec3f det_offsets;
  // Efficiency of each pixel, alphas(horizontal 1..np_horiz, vertical 1..np_vert);
  // empty until an instrument is set.
  matrix<float> alphas;
};

// One run of a single-crystal instrument.
struct sxtal_numor {
  int numor = 0;
  int principal_angle = 0;
  int calc_angle_type = 0;
  text<32> header;
  text<32> title;
  text<8> scantype;
  vec3f hmin;
  vec3f hmax;
  std::array<float, 5> angles{};  // phi, chi, omega, gamma, psi
  mat3f ub;
  vec3f dh;
  vec3f scans;  // start, step, width
  float preset = 0;
  float wave = 0;
  float cpl_fact = 0;
  std::array<float, 5> conditions{};  // T set point, T regulation, T sample, voltmeter, field
  int npix = 0;
  int nframes = 0;
  int nangles = 0;
  std::array<int, 7> icontrol{};
  matrix<float> tmc_ang;  // (nangles + 3) x nframes: time, monitor, counts, angles
  matrix<float> counts;   // npix x nframes
};

// ==== MODULE STATE ====
// One copy per program, as the single-crystal mode of the plotter uses it.

// The folder separator written into the directory texts.
#ifdef _WIN32
inline constexpr char instrm_separator = '\\';
#else
inline constexpr char instrm_separator = '/';
#endif

inline text<512> data_root("c:\\diffraction_Windows\\brenvikdata\\");
inline text<530> instrm_directory;
inline bool instrm_directory_set = false;
// Kept for callers that set it; compressed runs are expanded in memory, so the
// numor reader writes nothing there.
inline text<512> scratch_directory("d:\\temp\\brenvikdata\\");
inline bool current_instrm_set = false;
inline text<8> instrm_name;
inline crystal_orientation Current_Orient;
inline diffractometer Current_Instrm;

// ==== DIRECTORIES, ORIENTATION, DEFAULT INSTRUMENT ====

// Sets data_root from path, or (path absent) from the environment variable
// Brenvik_data when it is set and not blank, else keeps it; a separator is
// appended when missing. Error when the folder does not exist (the root keeps
// the tested text). A blank path blanks the root and reports nothing.
void set_brenvik_data_directory(std::optional<std::string_view> path = std::nullopt);

// instrm_directory = data_root + instrm + separator; error when that folder does
// not exist. instrm_directory_set becomes true in both cases.
void set_instrm_directory(std::string_view instrm);

// Current_Orient = (wave, setting x ub, its inverse, setting); without setting
// the identity. A matrix with |det| < 1.0E-5 is refused ("Singular UB or
// Setting Matrix") and Current_Orient is left entirely as it was.
void set_current_orient(float wave, const mat3f& ub, const mat3f* setting = nullptr);

// The built-in four-circle with a flat 32 x 32 detector and its orientation.
void set_default_instrument();

// ==== INSTRUMENT DESCRIPTION FILE ====

// Fills Current_Instrm from the keyword file and sets Current_Orient from its
// WAVE, UBMAT and SETTING lines. On a read failure the fields stored so far
// stay and the orientation is not set. A file without UBMAT leaves the
// orientation as it is (error when none was ever set); without WAVE the
// current wavelength is kept.
void read_current_instrm(std::string_view filename);

// Writes the current instrument: a listing, or with keyword_form the file form
// that read_current_instrm reads back to the same instrument and orientation.
void write_current_instrm_data(int unit = 6, bool keyword_form = false);

// Rewrites the WAVE line and the three lines after UBMAT of the file with the
// new values (the old file is kept as name.bak) and sets the orientation with
// the instrument's setting matrix. Error when no instrument was set, when the
// file cannot be read or written, or when it lacks a WAVE line, a UBMAT line or
// the three lines after it (the file is then left unchanged).
void update_current_instrm_ub(std::string_view filename, const mat3f& ub, float wave);

// ==== NUMOR FILES ====

// num becomes n records (none for n < 1), each zeroed, with tmc_ang ntmc x
// nframes and counts npix x nframes.
void allocate_sxtal_numors(int n, int npix, int ntmc, int nframes, std::vector<sxtal_numor>& num);

// The file of run numor of the instrument (j2, j31, j47; j8 is located and then
// refused) in the data tree; a compressed copy (name + ".Z") is expanded in
// memory when the plain file is missing. On failure the record holds what was
// read up to that point.
void read_sxtal_numor(int numor, std::string_view instrm, sxtal_numor& num);

// The path of a run file as read_sxtal_numor builds it (instrument name given
// lower-case, at most 6 characters); empty when the instrument or the run
// number has no place in the tree.
std::string numor_path(int numor, std::string_view instrument);

// Listing of a run on the unit.
void write_sxtal_numor(const sxtal_numor& num, int unit = 6);

// The counts of one frame as a detector image (np_horiz x np_vert of
// Current_Instrm) in one of four pixel orders; other layouts or a frame outside
// the run leave the image unchanged. apply_alphas multiplies by the efficiency.
void get_single_frame_2d(int frame, int layout, const sxtal_numor& num, mat_view<float> image,
                         bool apply_alphas = false);

// Expands data in the LZW format of compress(1) (".Z" files). False, with the
// reason in why, for data that are not in that format or are damaged.
bool uncompress_lzw(std::string_view data, std::string& out, std::string* why = nullptr);

// ==== TABLES (brenvik_instrm_data_tables.cpp, generated) ====

namespace brenvik_detail {
struct reader_phrase {
  const char* keyword;
  const char* phrase;
};
extern const float default_ub_rows[];  // 9 values
extern const reader_phrase reader_phrases[];
extern const std::size_t reader_phrase_count;
}  // namespace brenvik_detail
