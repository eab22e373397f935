// orbst_format_files: the refinement program's profile file (.prf) in its
// column, block and single-crystal layouts, and the raw multi-counter file of
// the 8R5 diffractometer, read into records of Vexmira-2006's profile store.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "plotter/orbst_param_global.h"

namespace vexmira2006 {

// Fields of a text separated by one or more blanks (0 for a blank text);
// only the first length characters count.
int number_columns(std::string_view text, int length);
// The correction to subtract from an X value: glb1 for time of flight, else
// glb1 + glb8 cos(x/2) + glb9 sin(x/2) in degrees.
float ancla_angular(float x, float glb1, float glb8, float glb9, bool time_of_flight = false);

// The reflection code: phase and indices packed into a signed 32-bit word,
// most significant byte first: 8 P + f, h + 128, k + 128, l + 128, where P is
// the phase for phases 1 to 8 and 8 - phase above.
std::int32_t reflection_code(int phase, int h, int k, int l, int f = 1);
// The phase (P when positive, 8 - P otherwise) and the three indices.
struct decoded_code {
  int phase = 0, h = 0, k = 0, l = 0;
};
decoded_code decode_reflection_code(std::int32_t code);
// A reflection's label: " (  h  k  l) ph: p", with ", nvk[kx ky kz]" when
// the reflection has a propagation vector.
std::string reflection_label(int h, int k, int l, int phase, const float* vk = nullptr);

// Whether reflection i's propagation-vector number is 0 or one of its phase's
// vectors (a phase past the list of vector counts has none); when it is not,
// message says which.
bool vector_number_ok(const typeadd& a, int i, std::string& message);

// Reads one profile file into the pair of records (both reset first). error
// is 1 until the whole file was read; message is set on failure ("ERROR 00"
// first for a missing file). Files of more than 16 phases or 10 excluded
// regions, reflections of a propagation vector their phase does not have and
// unreadable single-crystal lines are refused; blank single-crystal lines
// are skipped.
void read_format_prf(std::string_view file_name, typebas& bas, typeadd& add, int& error, std::string& message);

// Reads a raw 8R5 file into new profiles count + 1 .. count + counters
// (counters 50, or 20 when line 5 does not hold 50 shifts). On success count
// grows by the counters and error is 0. A file that would overfill the store
// is refused; a line 2 without "lambda :" gives the wavelength 0.
void read_format_rawdata_8r5(std::string_view file_name, int& counters, int& count, int& error,
                             std::string& message);

}  // namespace vexmira2006
