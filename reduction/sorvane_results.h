// sorvane_results: the result files of a data-reduction run: the head and the
// closing statistics of the listing (.out), and the reflection file (.int) in
// its five variants (plain, powder, propagation-vector star, domain averaged,
// twin law). The group lines and the rejected reflections (.rej) are written
// while merging (sorvane_merge).
#pragma once
#include <string>

#include "reduction/sorvane_job.h"
#include "reduction/sorvane_merge.h"
#include "reduction/sorvane_observations.h"

// The description of the kind of reflection file (each block ends with an empty line).
std::string kind_description(const sorvane_job& job, const observation_table& t);

// Items 1-4 of the listing: start lines, file names, the kind of file.
std::string listing_head(const sorvane_job& job, const observation_table& t);

// Column header of the detailed treatment (items 11 and 12).
std::string treatment_header(const sorvane_job& job);

// Counts the twin-law output leaves for the closing statistics.
struct int_summary {
  int domain_rejected = 0;
  float domain_rejected_mean = 0;
  int domain_sets = -1;  // number of domain-averaged reflections, -1 when not averaged
};

// Writes the .int file to int_unit (and the domain rejections to reject_unit,
// the twin notes to the listing and the console). Needs write_twinlaw done.
int_summary write_int_file(const sorvane_job& job, const observation_table& t, const merge_result& r, int int_unit,
                           int listing_unit, int reject_unit);

// Closing statistics (item 15), the same text for the listing and the console.
std::string closing_statistics(const sorvane_job& job, const observation_table& t, const merge_result& r,
                               const int_summary& s);

// The record layout of a kind 7 file with its final ")" replaced by ",a)".
std::string kind7_output_format(const std::string& record_format);
