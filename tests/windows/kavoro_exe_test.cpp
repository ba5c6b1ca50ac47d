// kavoro.exe's answers to its command line: written to the output it is
// given, or, for a window program started without one, shown in a box;
// the words of its command line taken from the system's wide command line.

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "runtime/text/wide_text.h"

namespace {

// Beside the tests, as in the build.
std::wstring ProgramPath() {
  std::wstring path(MAX_PATH, L'\0');
  // GetModuleFileNameW returns the number of characters it wrote, so the resize drops the unused
  // zeros after the path.
  path.resize(GetModuleFileNameW(nullptr, path.data(), MAX_PATH));
  // Keeps the text up to and including the last backslash, which is the test program's folder:
  // C:\b\tests.exe becomes C:\b\kavoro.exe.
  return path.substr(0, path.find_last_of(L'\\') + 1) + L"kavoro.exe";
}

struct Finished {
  DWORD status = 0;
  std::string output;
  std::string errors;
};

// The parent's read ends stay null when Start is asked for no pipes. ReadAll closes each read end,
// and EndOf closes the process and thread handles.
struct Started {
  PROCESS_INFORMATION process{};
  HANDLE output = nullptr;
  HANDLE errors = nullptr;
};

// With pipes for its output and errors, or with no standard handles at all,
// as Explorer starts a window program.
std::optional<Started> Start(const std::wstring& arguments, bool pipes) {
  Started started;
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  // This flag is set even without pipes, so hStdOutput and hStdError stay null and the child
  // starts with no standard handles.
  startup.dwFlags = STARTF_USESTDHANDLES;
  HANDLE outputEnd = nullptr;
  HANDLE errorsEnd = nullptr;
  if (pipes) {
    SECURITY_ATTRIBUTES inherited{sizeof(inherited), nullptr, TRUE};
    if (!CreatePipe(&started.output, &outputEnd, &inherited, 0) ||
        !CreatePipe(&started.errors, &errorsEnd, &inherited, 0)) {
      return std::nullopt;
    }
    // The read ends are made not inheritable so that only the parent holds them. The write ends
    // stay inheritable for the child.
    SetHandleInformation(started.output, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(started.errors, HANDLE_FLAG_INHERIT, 0);
    startup.hStdOutput = outputEnd;
    startup.hStdError = errorsEnd;
  }
  std::wstring line = L"\"" + ProgramPath() + L"\" " + arguments;
  const bool made = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                                   &started.process);
  // The parent closes its copies of the write ends. A read then ends once the child's copies close
  // when it exits; kept open, ReadAll would never return.
  if (outputEnd) CloseHandle(outputEnd);
  if (errorsEnd) CloseHandle(errorsEnd);
  if (!made) return std::nullopt;
  return started;
}

std::string ReadAll(HANDLE pipe) {
  std::string text;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(pipe, buffer, sizeof(buffer), &got, nullptr) && got > 0) text.append(buffer, got);
  CloseHandle(pipe);
  return text;
}

DWORD EndOf(const Started& started) {
  // 255 remains when the process has not ended within 60 seconds or its exit code cannot be read.
  DWORD status = 255;
  if (WaitForSingleObject(started.process.hProcess, 60000) == WAIT_OBJECT_0) {
    GetExitCodeProcess(started.process.hProcess, &status);
  }
  CloseHandle(started.process.hThread);
  CloseHandle(started.process.hProcess);
  return status;
}

TEST(KavoroExe, AnswersGoToTheOutputsItIsGivenWithTheWordsOfTheWideCommandLine) {
  // A non-ASCII folder name checks that the argument reaches the program intact through the wide
  // command line and comes back in the message as UTF-8.
  const std::filesystem::path missing = std::filesystem::temp_directory_path() / L"不存在的文件夹";
  const struct {
    std::wstring arguments;
    DWORD status;
    std::string output;
    std::string errors;
  } cases[] = {
      {L"--version", 0, "kavoro 1.0.0\n", ""},
      {L"--frobnicate", 2, "", "kavoro: unknown option '--frobnicate'\nTry 'kavoro --help'.\n"},
      {L"--download-dir \"" + missing.wstring() + L"\"", 2, "",
       "kavoro: the download folder '" + kavoro::Utf8FromWide(missing.wstring()) +
           "' does not exist\nTry 'kavoro --help'.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(kavoro::Utf8FromWide(c.arguments));
    const auto started = Start(c.arguments, true);
    ASSERT_TRUE(started.has_value());
    std::string errors;
    // The errors pipe is read on a second thread while this one reads the output. Reading one pipe
    // to its end first could leave the child blocked writing to the other once its buffer fills.
    std::thread errorsReader([&] { errors = ReadAll(started->errors); });
    const std::string output = ReadAll(started->output);
    errorsReader.join();
    EXPECT_EQ(EndOf(*started), c.status);
    EXPECT_EQ(output, c.output);
    EXPECT_EQ(errors, c.errors);
  }
}

HWND BoxOf(DWORD process) {
  struct Search {
    DWORD process;
    HWND found;
  } search{process, nullptr};
  EnumWindows(
      [](HWND window, LPARAM data) {
        auto& search = *reinterpret_cast<Search*>(data);
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        wchar_t name[16] = {};
        GetClassNameW(window, name, 16);
        // "#32770" is the window class of a standard dialog box, which a message box uses.
        // Returning FALSE stops EnumWindows at the first match.
        if (owner == search.process && IsWindowVisible(window) && lstrcmpW(name, L"#32770") == 0) {
          search.found = window;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

std::wstring TextOf(HWND window) {
  // The extra character leaves room for the terminating zero that GetWindowTextW writes. The
  // resize then keeps only the count it returns.
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

// Help on Windows names the Downloads folder, not the desktop's variables.
TEST(KavoroExe, WithoutAnOutputTheAnswerShowsInABoxAndTheProgramEndsWhenItCloses) {
  const struct {
    std::wstring arguments;
    DWORD status;
    std::wstring shows;
    std::wstring never;
  } cases[] = {
      {L"--help", 0, L"the Downloads folder", L"XDG"},
      {L"--frobnicate", 2, L"unknown option '--frobnicate'", L"XDG"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(kavoro::Utf8FromWide(c.arguments));
    // Started without pipes, the program has no standard output, so it must show its answer in a
    // box.
    const auto started = Start(c.arguments, false);
    ASSERT_TRUE(started.has_value());
    HWND box = nullptr;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The 50 ms wait is the pause between searches. The loop ends when the box appears, the
    // deadline passes, or the process exits without ever showing one.
    while (!(box = BoxOf(started->process.dwProcessId)) && std::chrono::steady_clock::now() < end &&
           WaitForSingleObject(started->process.hProcess, 50) == WAIT_TIMEOUT) {
    }
    ASSERT_NE(box, nullptr) << "no box";
    EXPECT_EQ(TextOf(box), L"kavoro");
    const std::wstring text = TextOf(GetDlgItem(box, 10));
    EXPECT_NE(text.find(c.shows), std::wstring::npos) << kavoro::Utf8FromWide(text);
    EXPECT_EQ(text.find(c.never), std::wstring::npos) << kavoro::Utf8FromWide(text);
    // Its one button, 确定.
    HWND ok = GetDlgItem(box, 100);
    EXPECT_EQ(TextOf(ok), L"确定");
    // PostMessageW does not wait for the child to handle the click. EndOf then waits for the exit
    // that closing the box must bring.
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(100, BN_CLICKED), reinterpret_cast<LPARAM>(ok));
    EXPECT_EQ(EndOf(*started), c.status);
  }
}

}  // namespace
