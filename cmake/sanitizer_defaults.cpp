// The AddressSanitizer defaults of the checked build, linked into every
// executable of it; ASAN_OPTIONS still overrides each flag it names.
//
// intercept_tls_get_addr=0: the sanitizer's own record of each thread's dynamic
// thread-local blocks guesses a block's bounds from the sixteen bytes before it
// when the block starts sixteen bytes into a page, and reads garbage as a range
// when the allocator put something else there. The leak check then scans that
// range and its tracer dies (seen about once in a hundred runs of a program on
// Qt and Mesa under Xvfb, whose plug-ins and driver are loaded with dynamic
// thread-local storage). Without the record the blocks are still found: they
// are heap blocks reached from each thread's vector of them.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
