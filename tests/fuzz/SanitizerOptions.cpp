// Sanitizer defaults of every fuzz target (the environment's ASAN_OPTIONS and UBSAN_OPTIONS still
// win). Each input opens several files, and a fresh stdio buffer from a large quarantine costs
// page faults and a fill: a small quarantine without the fill runs about three times as many
// inputs a second and still catches a use after free of the same input.
extern "C" const char* __asan_default_options() {
  return "quarantine_size_mb=16:max_malloc_fill_size=0";
}

extern "C" const char* __ubsan_default_options() {
  return "print_stacktrace=1";
}
