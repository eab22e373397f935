// orbst_dialogs: the refinement runs of Vexmira-2006: Quorvel on a chosen
// control file with its profile file read back, and the arguments of
// Quorvel's cyclic mode from dialog 151.
#pragma once
#include <string>
#include <vector>

namespace vexmira2006 {

// Chooses a control file (job.new is copied over job.pcr first), finds its
// data file (job.dat, job.int, or the chooser), starts the refinement program
// in the control file's folder, waits, and reads job.prf (or job_1.prf, in
// any letter case) into the profile after the last one. status: 0 read (the
// store holds it as its last profile); 1 the profile file was missing or bad
// ("PRF File not found", "Unknown PRF Format" shown); 2 nothing was run or
// read: a chooser cancelled, or a box already said why.
void run_quorvel(int& status);

// Dialog 151: arguments "cyc job code first last" (the numbers I6) and four
// Y/N flags, cut at 250 characters; status 0 after OK, 1 with text
// "Cancelled" after Cancel. argv, when given, gets the same as arguments of
// their own (a job name with blanks stays one; empty fields are left out).
void run_zqpcyc(std::string& arguments, int& status, std::string& text, std::vector<std::string>* argv = nullptr);

}  // namespace vexmira2006
