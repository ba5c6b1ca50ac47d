// A test that writes through a null pointer: the program must end with the
// crash code, never report success.

#include <gtest/gtest.h>

namespace {

TEST(Crash, WritingThroughANullPointer) {
  int* volatile nowhere = nullptr;
  *nowhere = 1;
  ADD_FAILURE() << "the write went through";
}

}  // namespace
