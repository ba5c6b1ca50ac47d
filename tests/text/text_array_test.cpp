/*
 * Checks three things: one-based indexing and copy-on-append of TextArray, the runtime errors
 * raised for an index outside 1..size, and how CatchRuntimeError turns work that throws into an
 * optional error. The error carries a code and a GBK report. RuntimeErrorReport builds that
 * report: code 0 leaves out the code line, and an absent message leaves out the message line.
 * std::bad_alloc and the std::length_error of an oversized std::string resize both come back as
 * the same allocation-failure message.
 */
#include <gtest/gtest.h>

#include <new>
#include <string>

#include "runtime/text/runtime_error.h"
#include "runtime/text/text.h"

using namespace kavoro;

namespace {

TEST(TextArray, NumbersFromOne) {
  TextArray array;
  // A fresh array has size 0, and the first append becomes element 1, not 0.
  EXPECT_EQ(ArraySize(array), 0);
  ArrayAppend(array, "a");
  Text second = "b";
  ArrayAppend(array, second);
  second = "changed";
  EXPECT_EQ(ArraySize(array), 2);
  EXPECT_EQ(array[1].View(), "a");
  EXPECT_EQ(array[2].View(), "b");  // the array owns a copy
}

// An index out of range is a runtime error, thrown for the one who reports
// it.
TEST(TextArray, AnIndexOutOfRangeRaisesItsRuntimeError) {
  TextArray array;
  ArrayAppend(array, "a");
  // Index 2 lies past the single element and gives code 1. Index 0 lies below the one-based start
  // and gives code 4. Each code has its own report.
  const struct {
    int index;
    int code;
    const char* report;
  } cases[] = {
      {2, 1, "运行时出错!\r\n\r\n错误代码：1\r\n\r\n错误信息：数组成员引用下标超出定义范围\r\n"},
      {0, 4, "运行时出错!\r\n\r\n错误代码：4\r\n\r\n错误信息：数组成员引用下标必须大于等于1\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    try {
      (void)array[c.index];
      // Reached only when indexing did not throw, which would mean the range check let the index
      // through.
      ADD_FAILURE() << "no runtime error";
    } catch (const RuntimeError& error) {
      EXPECT_EQ(error.Code(), c.code);
      EXPECT_EQ(error.Report().View(), c.report);
      // what() must give exactly the bytes of Report(), so the two ways of reading the error
      // agree.
      EXPECT_STREQ(error.what(), c.report);
    }
  }
}

TEST(RuntimeError, WorkThatFailsGivesItsErrorAndAFailedAllocationHasNoCodeLine) {
  // Work that returns normally yields no error at all.
  EXPECT_FALSE(CatchRuntimeError([] {}).has_value());
  // Code 0 makes the report leave out its code line, so only the header and the message remain.
  const auto raised = CatchRuntimeError([] { RaiseRuntimeError(0, "x"); });
  ASSERT_TRUE(raised.has_value());
  EXPECT_EQ(raised->Report().View(), "运行时出错!\r\n\r\n错误信息：x\r\n");
  // As the heap says it is exhausted; the sanitizers end the process on a
  // real failure instead.
  const auto exhausted = CatchRuntimeError([] { throw std::bad_alloc(); });
  ASSERT_TRUE(exhausted.has_value());
  EXPECT_EQ(exhausted->Report().View(), "运行时出错!\r\n\r\n错误信息：分配内存失败!\r\n");
  const auto tooLong = CatchRuntimeError([] {
    std::string text;
    // Asking for more than max_size() makes resize throw std::length_error. CatchRuntimeError
    // reports that as the same allocation failure as std::bad_alloc.
    text.resize(text.max_size() + 1);
  });
  ASSERT_TRUE(tooLong.has_value());
  EXPECT_EQ(tooLong->Message().View(), "分配内存失败!");
}

TEST(RuntimeErrorReport, MessageWithoutCodeHasNoCodeLine) {
  EXPECT_EQ(RuntimeErrorReport(0, "无法找到").View(), "运行时出错!\r\n\r\n错误信息：无法找到\r\n");
  // With an absent message, the report ends right after the code line and its blank line.
  EXPECT_EQ(RuntimeErrorReport(7, Text()).View(), "运行时出错!\r\n\r\n错误代码：7\r\n\r\n");
}

}  // namespace
