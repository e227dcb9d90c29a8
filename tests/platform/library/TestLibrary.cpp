// A small shared object for the module tests: copied onto the test machine under Windows names
// and loaded with LoadLibraryA.
#include <cstring>

extern "C" __attribute__((visibility("default"))) int TestLibraryMeasure(const char* text) {
  return text ? static_cast<int>(std::strlen(text)) : -1;
}
