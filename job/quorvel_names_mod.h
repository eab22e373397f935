// quorvel_names_mod: the names of the job's refinable values (Biso_Fe1_ph1,
// Cell_A_ph2_pat1, Bck_3_pat1 ...), the job's table of parameter names, and the
// parse of a name back into the value it names.
//
// Names are 20 characters, left-aligned. A value is addressed by its family
// and indices: pattern value (k, pattern), atom value (atom, slot, phase),
// phase-pattern value (phase, k, pattern), propagation-vector component
// (phase, vector, component), magnetic-domain value (phase, kind, domain).
#pragma once
#include <array>
#include <string_view>
#include <vector>

#include "base/fixed_text.h"

// ==== MODULE STATE ====
inline std::vector<text<20>> name_list;  // every refinable name of the job (get_namelist)

void get_namepar_glb(int k, int pattern, text<20>& name);
void get_namepar_xl(int atom, int k, int phase, text<20>& name);
void get_namepar_par(int phase, int k, int pattern, text<20>& name);
void get_namepar_propg(int phase, int vector, int component, text<20>& name);
void get_name_magdom(int phase, int kind, int domain, text<20>& name);
// Names refined parameters 1..npar in the job's name table (NAMPAR) after the
// first value, in the job's order, that carries each.
void get_nampar(int npar);
// Fills name_list with every refinable name of the job; n is how many.
void get_namelist(int& n);
// The index record of a name: family (1 pattern, 2 atom, 3 phase-pattern, 4
// propagation vector), value index (the component for family 4), atom,
// vector, phase, pattern.
using name_indices = std::array<int, 6>;
// Parses a name in the job's context: the indices are read whole from after
// "_ph" and "_pat", then the value whose name in this job is the given one is
// looked up (an atom by its exact label); the other spellings of the parser's
// tables are accepted too. error: 0, 1 for a name not recognised (the record
// all 0), 2 when a number in the name does not read (that entry 0).
void get_indices_from_name(std::string_view name, name_indices& index, int& error);
// The code word of the value a parsed name locates (families 1 to 4); nullptr
// for a record that locates none (error, family 0, an index out of range).
float* code_of_indices(const name_indices& index);
