// quorvel_init: the constructor of a refinement job. init_val puts every value
// of the job back to what a new job has, so that a job read from a file, one
// made from a structure file and an empty new job start from the same state.
//
// Left as they are: NPATT, the pattern refine flags, W_PAT, the single-pattern
// form flag, Opt, Aut, the title, the global Chi2, the simulated-annealing
// controls T_ini .. Seed_Random, the single-crystal values, the linear
// restraints, Ext-Model, the size and shift conditions, the magnetic domain
// sets (and each phase's set number), Nki of every atom, the dimensions and
// the least-squares work arrays. Nph becomes 1.
#pragma once

// Runs init_val1 .. init_val6 in this order.
void init_val();
// What init_val leaves as it is but a control file gives anew: cleared by the
// reader after init_val, so that nothing of the file read before is carried
// into the next one (the magnetic domain sets and each phase's set number,
// Ext-Model, the size and shift conditions, Nki of every atom, the
// simulated-annealing controls T_ini .. Seed_Random, the single-crystal
// values and the linear restraints).
void init_val_read();
// 1: the error state and the job-level values.
void init_val1();
// 2: the seven pattern records and the pattern Int flags.
void init_val2();
// 3: the sixteen phase records.
void init_val3();
// 4: what each phase has in each pattern, with phase 1 in pattern 1's values.
void init_val4();
// What every phase has in pattern p (1..7) put back to a new job's values,
// the phase's reflection-file name there blank; the other patterns as they are.
void init_phase_pattern(int p);
// Phase record n (1..16) put back to a new job's values, its slots in every
// pattern included and its reflection-file names blank, with no atoms (Nat 0);
// what init_val keeps from job to job is kept. The atom table is not touched.
void init_phase(int n);
// 5: the atoms, the SASH and density records, the reflection and profile work
// arrays that are allocated, the special reflections, the file-name table.
void init_val5();
// 6: the work values of the refinement library and the cell being read.
void init_val6();
