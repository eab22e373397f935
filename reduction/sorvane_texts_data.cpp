// Written by tools/gen_sorvane_texts.py; do not edit. Rerun and diff to check.
#include "reduction/sorvane_texts.h"

namespace sorvane_texts {

const std::array<std::string_view, 9> kind_labels = {{
    "h, k, l, F^2, sigma(F^2) (Shelx Format) ",
    "h, k, l, Int, Sigma (Free Format) ",
    "Numor, h, k, l, Int, Sigma, Gamma, Nu, Phi (WEMB4 - J58) ",
    "h, k, l, Int, Sigma, Code, 2Theta, Omega, Chi, Phi ",
    "Numor, h, k, l, Int, Sigma, Theta, Omega, Chi, Phi (WEMB4 - hkl Integers) ",
    "Numor, h, k, l, Int, Sigma, Theta, Omega, Chi, Phi (WEMB4 - hkl reals) ",
    "Numor, h, k, l, Int, Sigma, Theta, Omega, Chi, Phi (WEMB4 - 2R9) ",
    "h, k, l, F^2, Sigma(F^2), Code,  Lambda, 2Theta, Absorpt, Tbar (SXD, RAL-ISIS) ",
    "Flipping Ratios - J8 ",
}};

const std::array<std::vector<std::string_view>, 9> kind_descriptions = {{
    {" Format of the reflections file =>  ShelX-like format h k l intens sigma (3i4,2f8.2)"},
    {" Format of the reflections file =>  FREE format:  h k l intens sigma "},
    {" Data from WEMB4 (two lines per reflection) *.fsq           ", " Format of the reflections file =>  (i6,3f7.3,2f10.2,3f8.2) ", " For reading the items: Numor, h k l Int Sigma gamma nu phi"},
    {" Data in Quorvel *.int format           ", " Format of the reflections read in the file ", " For reading the items:  h k l Int Sigma angles(1:4)"},
    {" Data from WEMB4 (1 line per reflection) *.col (hkl-integer)      ", " Format of the reflections file =>  (i6,3i4,2f10.2,4f8.2) ", " For reading the items: Numor, h k l Int Sigma theta omega chi phi"},
    {" Data from WEMB4 (1 line per reflection) *.col (hkl-real)", " Format of the reflections file =>  (i6,3f6.2,f8.0,f4.0,4f8.2) ", " For reading the items: Numor, h k l Int Sigma theta omega chi phi"},
    {" Data from WEMB4 (1 line per reflection) *.col (hkl-real) 2R9-Tarnholt", " Format of the reflections file =>  (i4,3f6.2,2f10.2,4f8.2) ", " For reading the items: Numor, h k l Int Sigma theta omega chi phi"},
    {" Data from SXD in format adequate for Quorvel", " Format of the reflections file => ", " For reading:  h k l ivk Fsqr s(Fsqr) Cod  Lambda Twotheta Absorpt. Tbar ", " For reading:  h k l Fsqr s(Fsqr) Cod  Lambda Twotheta Absorpt. Tbar "},
    {" Data from J8 file (1 line per reflection) *.bpbres (hkl-real) J8-Brenvik", " Format of the Flipping Ratio reflections file =>  (i8,6f8.3,2f10.2) ", " For reading the items: Numor, h k l omega gamma nu R Sigma(R) "},
}};

const std::array<std::vector<std::string_view>, 3> twin_type_lines = {{
    {" => Type of the twin-law:  TWIN_typ=1 ", "         The domains contributing to an observation have indices      ", "         obtained from the input (h,k,l) by multiplying the vector    ", "         (hkl) by the matrix P, so (hkl)n = P (hkl) {n=1, ndomains}   ", "         The domains contributing to each observation are those that  ", "         give integer indices (hkl)n after applying the matrix P.     ", "         The new indices are (hkl)n.                                  "},
    {" => Type of the twin-law:  TWIN_typ=2 ", "         The input indices are given w.r.t. the super-lattice. It is   ", "         supposed that a sub-lattice exist and the orientation of the  ", "         superlattice could have different orientational domains.      ", "         Each domain is entered as a matrix relating the superlattice  ", "         direct cell to the parent sub-lattice.                        "},
    {" => Type of the twin-law:  TWIN_typ=3 ", "         The input indices correspond to the first domain. The orientation ", "         of the first domain with respect to a cartesian frame is given    ", "         by the user as well as for the other domains.                     ", "         Each domain is given by the orientation in the Cartesian frame    ", "         of each cell parameter a, b, c. Only the direction is needed.      "},
}};

}  // namespace sorvane_texts
