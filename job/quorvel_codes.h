// quorvel_codes: the code words of the job's refinable values and their
// numbering into refined parameters.
//
// A code word c = sign(m)*(10*p + |m|) holds the refined-parameter number p
// (0: not refined) and the multiplier m. In code-word form each code slot
// holds c; in decoded form (job.codes_decoded 1) it holds m and the
// parameter-number slot holds p. mod_codes decodes (and with Aut numbers
// automatically), restore_codes rebuilds the code words.
//
// The five families of values, each value with a code slot and a parameter
// number: pattern values (222 per pattern), phase-pattern values (350 per
// phase and pattern), propagation-vector components, magnetic-domain values
// (population and chirality population of each domain of a phase's domain
// set; their parameter numbers held as reals) and atom values (64 per atom).
#pragma once

// ==== MODULE STATE ====
inline int highest_param = 0;  // the highest parameter number in use after mod_codes

// Decodes every code word, numbers automatically where the job asks for it
// (Aut, or a pattern left out of the refinement), records highest_param and
// sets job.codes_decoded. A code word whose parameter number exceeds the
// maximum (job.dims.max_params) changes nothing at all: the job stays in
// code-word form and the text utilities' error state holds code 100 with two
// lines. The error state is cleared first.
void mod_codes();
// Rebuilds every code word from its parameter number and multiplier (0 for a
// value without a number while Aut is 0) and clears job.codes_decoded. A job
// already in code-word form is left alone.
void restore_codes();
// The highest parameter number carried by the code words (code-word form).
void get_code_max(int& max);
// Sets the fixed-structure flag of each phase none of whose atom values and
// further parameters carries a parameter number (decoded form).
void check_structure_codes();

// Steps of mod_codes.
// The decoding pass: exclusion flags, atoms (treat_atomcodes), vectors,
// domains, then per pattern the phase-pattern and pattern values. max becomes
// the highest parameter number met. False, with nothing changed, when a code
// word names a parameter above the maximum (the error state is then set).
bool treat_codes(int& max);
// Decodes the atoms of one phase (atoms offset+1 .. offset+nat) and sets its
// atom-line kind; applies the helical rules.
void treat_atomcodes(int phase, int nat, int offset, int& max, int excluded);
// Renumbers the parameters of a decoded job into 1..count, numbering fresh
// refined values; n is the highest number treat_codes found.
void modify_codes(int n);

// A code word of parameter p and multiplier m; the parts of a code word.
float code_word(int p, float m);
void split_code(float c, int& p, float& m);
