// The download engine on file systems the test makes, as users' disks
// are: FAT through FUSE (no extended attributes, no links, no rename
// without replacing, a truncation it gets wrong), a tmpfs that fills up, a
// read-only one, a file size limit; and a .part begun when the version was
// kept in an extended attribute. Linux only: mounts, rlimits and xattrs.

#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/vfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "tests/workflow/download_file_server.h"
#include "workflow/download.h"
#include "workflow/download_resume.h"

using namespace kavoro;
using namespace kavoro::download_test;

namespace {

bool Run(const std::string& command) { return std::system((command + " > /dev/null 2>&1").c_str()) == 0; }

// A tmpfs of its own; none when this process may not mount (it needs root).
class Tmpfs {
 public:
  Tmpfs(const fs::path& where, const std::string& options) : where_(where) {
    fs::create_directories(where_);
    if (mount("tmpfs", where_.c_str(), "tmpfs", 0, options.c_str()) == 0) {
      mounted_ = true;
    } else {
      why_ = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
    }
  }
  ~Tmpfs() {
    if (mounted_) umount2(where_.c_str(), MNT_DETACH);
  }
  bool Mounted() const { return mounted_; }
  const std::string& Why() const { return why_; }
  bool Remount(const std::string& options) {
    return mount(nullptr, where_.c_str(), nullptr, MS_REMOUNT, options.c_str()) == 0;
  }

 private:
  fs::path where_;
  bool mounted_ = false;
  std::string why_;
};

// A FAT file system in an image, mounted through FUSE by fusefat, as this
// machine's kernel may have no FAT of its own.
class FatMount {
 public:
  explicit FatMount(const fs::path& base) : image_(base / "fat.img"), where_(base / "fat") {
    fs::create_directories(where_);
    if (!Run("command -v mkfs.vfat") || !Run("command -v fusefat")) {
      why_ = "mkfs.vfat (dosfstools) or fusefat is missing: scripts/setup-debian.sh test installs them";
      return;
    }
    if (access("/dev/fuse", R_OK | W_OK) != 0) {
      why_ = "no /dev/fuse to mount through";
      return;
    }
    std::ofstream(image_, std::ios::binary).close();
    fs::resize_file(image_, 64 * 1024 * 1024);
    if (!Run("mkfs.vfat " + image_.string())) {
      why_ = "mkfs.vfat failed";
      return;
    }
    // fusefat returns once the file system is mounted.
    if (!Run("fusefat -o rw+ " + image_.string() + " " + where_.string())) {
      why_ = "fusefat could not mount";
      return;
    }
    struct statfs info {};
    mounted_ = statfs(where_.c_str(), &info) == 0 && info.f_type == 0x65735546;  // FUSE
    if (!mounted_) why_ = "the FUSE mount did not appear";
  }
  ~FatMount() {
    if (mounted_) umount2(where_.c_str(), 0);
  }
  bool Mounted() const { return mounted_; }
  const std::string& Why() const { return why_; }
  const fs::path& Folder() const { return where_; }

 private:
  fs::path image_;
  fs::path where_;
  bool mounted_ = false;
  std::string why_;
};

class DiskTest : public testing::Test {
 protected:
  void SetUp() override {
    base_ = fs::temp_directory_path() / ("kavoro-disk-" + std::to_string(getpid()) + "-" +
                                         testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(base_);
    folder_ = base_ / "plain";
    fs::create_directories(folder_);
    net::ClientSettings settings;
    settings.proxy.kind = net::ProxyRule::Kind::Direct;
    client_ = std::move(*net::MakeHttpClient(settings));
  }
  void TearDown() override { fs::remove_all(base_); }

  DownloadOptions Options(const FileServer& server, const fs::path& folder) {
    DownloadOptions options;
    options.url = server.Url("/files/data.bin");
    options.folder = folder.string();
    options.firstWait = std::chrono::milliseconds(10);
    return options;
  }
  DownloadOptions Options(const FileServer& server) { return Options(server, folder_); }

  fs::path base_;
  fs::path folder_;
  std::unique_ptr<net::HttpClient> client_;
};

// On FAT: a cut download resumes from the cut in a later run, a taken name
// is numbered though the file system has neither links nor a rename that
// refuses to replace, a changed file starts again without a truncation,
// and names FAT refuses are made safe.
TEST_F(DiskTest, OnFatACutDownloadResumesAndEndsIdentical) {
  FatMount fat(base_);
  if (!fat.Mounted()) GTEST_SKIP() << fat.Why();
  const fs::path folder = fat.Folder();
  const std::string content = Pattern(3 * 1024 * 1024 + 11, 30);
  const std::string changed = Pattern(3 * 1024 * 1024 - 5, 31);
  struct Case {
    const char* name;
    FileServer::Script script;
    std::vector<std::string> before;  // files already in the folder
    std::string saved;
    std::string range;  // of the second run's GET
    const std::string& expected;
  };
  const Case cases[] = {
      {"cut in the middle", {.content = content, .cuts = {1500000}}, {}, "data.bin", "bytes=1500000-", content},
      {"cut, the name taken meanwhile", {.content = content, .cuts = {1000000}}, {"data.bin"}, "data (1).bin",
       "bytes=1000000-", content},
      {"cut, then changed", {.content = content, .cuts = {2000000}, .changeTo = changed}, {}, "data.bin",
       "bytes=2000000-", changed},
      {"a name FAT refuses", {.content = content, .cuts = {700000}, .disposition = "attachment; filename=\"a:b?.bin\""},
       {}, "a_b_.bin", "bytes=700000-", content},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FileServer server(c.script);
    DownloadOptions options = Options(server, folder);
    options.retries = 0;

    auto cut = Download(*client_, options);
    ASSERT_FALSE(cut.has_value());
    ASSERT_NE(cut.error().partPath, "") << cut.error().detail;
    for (const std::string& name : c.before) std::ofstream(folder / name) << "older";

    auto done = Download(*client_, options);

    ASSERT_TRUE(done.has_value()) << done.error().detail;
    EXPECT_EQ(done->path, (folder / c.saved).string());
    EXPECT_TRUE(ReadFile(done->path) == c.expected);
    EXPECT_EQ(HeaderOf(server.Gets().at(1), "Range"), c.range);
    std::set<std::string> listing{c.saved};
    for (const std::string& name : c.before) listing.insert(name);
    EXPECT_EQ(Listing(folder), listing);
    for (const std::string& name : c.before) EXPECT_EQ(ReadFile(folder / name), "older");
    for (const auto& entry : fs::directory_iterator(folder)) fs::remove(entry.path());
  }
}

// Nothing of a resume lives in extended attributes: where they are refused
// (FAT) or stripped between runs, the second run asks for the rest.
TEST_F(DiskTest, AResumeNeedsNoExtendedAttributes) {
  FatMount fat(base_);
  const std::string content = Pattern(2 * 1024 * 1024, 32);
  struct Place {
    const char* name;
    fs::path folder;
  };
  std::vector<Place> places{{"a folder whose attributes are stripped", folder_}};
  if (fat.Mounted()) places.push_back({"FAT, which has none", fat.Folder()});
  for (const Place& place : places) {
    SCOPED_TRACE(place.name);
    FileServer server({.content = content, .cuts = {900000}});
    DownloadOptions options = Options(server, place.folder);
    options.retries = 0;
    ASSERT_FALSE(Download(*client_, options).has_value());
    const fs::path part = place.folder / "data.bin.part";
    char names[4096];
    const ssize_t size = listxattr(part.c_str(), names, sizeof names);
    for (ssize_t at = 0; at < size; at += static_cast<ssize_t>(std::strlen(names + at)) + 1) {
      ASSERT_EQ(removexattr(part.c_str(), names + at), 0) << names + at;
    }

    auto done = Download(*client_, options);

    ASSERT_TRUE(done.has_value()) << done.error().detail;
    EXPECT_TRUE(ReadFile(done->path) == content);
    EXPECT_EQ(HeaderOf(server.Gets().back(), "Range"), "bytes=900000-");
    fs::remove(done->path);
  }
  if (!fat.Mounted()) GTEST_SKIP() << "checked on a plain folder alone: " << fat.Why();
}

// A full disk: said as such, the .part kept with what fitted, the folder's
// other files untouched, and the download resumed once there is room.
TEST_F(DiskTest, AFullDiskStopsKeepingThePartAndResumesOnceThereIsRoom) {
  Tmpfs small(folder_, "size=4m");
  if (!small.Mounted()) GTEST_SKIP() << small.Why();
  const std::string content = Pattern(6 * 1024 * 1024, 33);
  FileServer server({.content = content});
  std::ofstream(folder_ / "other.txt") << "keep me";

  auto full = Download(*client_, Options(server));

  ASSERT_FALSE(full.has_value());
  EXPECT_EQ(full.error().code, DownloadErrorCode::DiskFull) << full.error().detail;
  EXPECT_EQ(full.error().folder, folder_.string());
  EXPECT_EQ(full.error().partPath, (folder_ / "data.bin.part").string());
  EXPECT_EQ(ReadFile(folder_ / "other.txt"), "keep me");
  const std::string kept = ReadFile(folder_ / "data.bin.part");
  ASSERT_GT(kept.size(), 1024u * 1024);
  EXPECT_TRUE(kept == content.substr(0, kept.size()));
  const auto state = ParseResumeState(ReadFile(folder_ / "data.bin.part.resume"));
  ASSERT_TRUE(state.has_value());
  ASSERT_TRUE(small.Remount("size=16m"));

  auto done = Download(*client_, Options(server));

  ASSERT_TRUE(done.has_value()) << done.error().detail;
  EXPECT_TRUE(ReadFile(done->path) == content);
  EXPECT_EQ(HeaderOf(server.Gets().back(), "Range"), "bytes=" + std::to_string(state->length) + "-");
  EXPECT_EQ(Listing(folder_), (std::set<std::string>{"data.bin", "other.txt"}));
}

// Said before a request goes out, whatever makes the folder unwritable.
TEST_F(DiskTest, AFolderThatCannotBeWrittenInIsToldBeforeAnythingIsFetched) {
  struct Case {
    const char* name;
    std::function<std::string(const fs::path&)> prepare;  // an empty text, or why it cannot be done here
    int error;
  };
  std::unique_ptr<Tmpfs> readOnly;
  const Case cases[] = {
      {"no permission",
       [](const fs::path& folder) -> std::string {
         if (geteuid() == 0) return "root writes in any folder";
         fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
         return "";
       },
       EACCES},
      {"a read-only file system",
       [&](const fs::path& folder) -> std::string {
         readOnly = std::make_unique<Tmpfs>(folder, "size=1m");
         if (!readOnly->Mounted()) return readOnly->Why();
         return readOnly->Remount("ro") ? "" : "cannot remount read-only";
       },
       EROFS},
  };
  int ran = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = base_ / c.name;
    fs::create_directories(folder);
    if (const std::string why = c.prepare(folder); !why.empty()) {
      std::cout << "not tried here, " << c.name << ": " << why << "\n";
      continue;
    }
    ++ran;
    FileServer server({.content = "x"});

    auto done = Download(*client_, Options(server, folder));
    const auto checked = CheckDownloadFolder(folder.string());

    std::error_code ignored;  // a read-only file system keeps them
    fs::permissions(folder, fs::perms::owner_all, ignored);
    ASSERT_FALSE(done.has_value());
    EXPECT_EQ(done.error().code, DownloadErrorCode::FolderReadOnly);
    EXPECT_NE(done.error().detail.find(std::strerror(c.error)), std::string::npos) << done.error().detail;
    EXPECT_TRUE(server.Requests().empty());
    ASSERT_TRUE(checked.has_value());
    EXPECT_EQ(checked->code, DownloadErrorCode::FolderReadOnly);
  }
  readOnly.reset();
  if (ran == 0) GTEST_SKIP() << "neither case can be made by this user";
}

// A .part begun when its version was kept in an extended attribute resumes
// once, its version moved beside it.
TEST_F(DiskTest, APartWithTheFormerAttributeResumes) {
  const std::string content = Pattern(1024 * 1024, 34);
  struct Case {
    const char* name;
    std::string attribute;
    std::string range;
  };
  const std::string total = std::to_string(content.size());
  const Case cases[] = {
      {"its version", "\"v1\"\n" + total, "bytes=400000-"},
      {"a version the server no longer has", "\"v0\"\n" + total, "bytes=400000-"},
      {"a total shorter than the .part", "\"v1\"\n1000", ""},
      {"no total", "\"v1\"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FileServer server({.content = content, .cuts = {200000}});
    const fs::path part = folder_ / "data.bin.part";
    std::ofstream(part, std::ios::binary) << content.substr(0, 400000);
    if (setxattr(part.c_str(), "user.kavoro.version", c.attribute.data(), c.attribute.size(), 0) != 0) {
      GTEST_SKIP() << "this folder takes no extended attributes: " << std::strerror(errno);
    }
    DownloadOptions options = Options(server);
    options.retries = 0;

    auto cut = Download(*client_, options);

    ASSERT_FALSE(cut.has_value());
    EXPECT_EQ(HeaderOf(server.Gets().at(0), "Range"), c.range);
    EXPECT_LT(getxattr(part.c_str(), "user.kavoro.version", nullptr, 0), 0);
    EXPECT_TRUE(fs::exists(folder_ / "data.bin.part.resume"));
    auto done = Download(*client_, options);
    ASSERT_TRUE(done.has_value()) << done.error().detail;
    EXPECT_TRUE(ReadFile(done->path) == content);
    fs::remove(done->path);
  }
}

TEST_F(DiskTest, AWriteErrorKeepsThePartAndTouchesNothingElse) {
  const std::string content = Pattern(3 * 1024 * 1024, 6);
  FileServer server({.content = content});
  std::ofstream(folder_ / "other.txt") << "keep me";
  constexpr rlim_t kLimit = 1024 * 1024;
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
  rlimit limited = before;
  limited.rlim_cur = kLimit;
  auto* oldHandler = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);

  auto done = Download(*client_, Options(server));

  setrlimit(RLIMIT_FSIZE, &before);
  signal(SIGXFSZ, oldHandler);
  ASSERT_FALSE(done.has_value());
  EXPECT_EQ(done.error().code, DownloadErrorCode::WriteFailed);
  EXPECT_NE(done.error().detail.find(std::strerror(EFBIG)), std::string::npos) << done.error().detail;
  EXPECT_EQ(done.error().partPath, (folder_ / "data.bin.part").string());
  EXPECT_EQ(Listing(folder_), (std::set<std::string>{"data.bin.part", "data.bin.part.resume", "other.txt"}));
  EXPECT_EQ(ReadFile(folder_ / "other.txt"), "keep me");
  EXPECT_EQ(ReadFile(folder_ / "data.bin.part"), content.substr(0, kLimit));
}

// With appends refused by the file size limit at the .part's length, any
// byte of a wrong body written to the .part, even for a moment, fails the
// download as a write error instead of what the answer was.
TEST_F(DiskTest, AWrongAnswerToAResumeNeverTouchesThePart) {
  const std::string content = Pattern(1024 * 1024, 14);
  constexpr std::size_t kHeld = 400000;
  struct Case {
    const char* name;
    std::string resumed;  // the answer to the GET with Range
    int status;           // told at the end
    std::string part;     // what the .part holds then; none when gone
  };
  const std::string errorBody(600000, 'e');
  const Case cases[] = {
      {"an error page", "HTTP/1.1 503 Busy\r\nContent-Length: 600000\r\n\r\n" + errorBody, 503,
       content.substr(0, kHeld)},
      {"a range from another start, then an error",
       "HTTP/1.1 206 Partial\r\nETag: \"v1\"\r\nContent-Range: bytes 0-599999/" + std::to_string(content.size()) +
           "\r\nContent-Length: 600000\r\n\r\n" + content.substr(0, 600000),
       404, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RawHttpServer server([&](const RecordedRequest& request, RawConnection& connection) {
      if (request.RequestLine().starts_with("HEAD")) {
        connection.Send("HTTP/1.1 200 OK\r\nETag: \"v1\"\r\nContent-Length: " + std::to_string(content.size()) +
                        "\r\n\r\n");
      } else if (!HeaderOf(request, "Range").empty()) {
        connection.Send(c.resumed);
      } else {
        connection.Send("HTTP/1.1 404 Gone\r\nContent-Length: 600000\r\n\r\n" + errorBody);
      }
    });
    const fs::path part = folder_ / "data.bin.part";
    KeepPart(folder_, "data.bin.part", content.substr(0, kHeld),
             {"\"v1\"", static_cast<std::int64_t>(content.size()), kHeld});
    DownloadOptions options;
    options.url = server.Url("/data.bin");
    options.folder = folder_.string();
    options.firstWait = std::chrono::milliseconds(10);
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    rlimit limited = before;
    limited.rlim_cur = kHeld;
    auto* oldHandler = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);

    auto done = Download(*client_, options);

    setrlimit(RLIMIT_FSIZE, &before);
    signal(SIGXFSZ, oldHandler);
    ASSERT_FALSE(done.has_value());
    EXPECT_EQ(done.error().code, DownloadErrorCode::HttpStatus) << done.error().detail;
    EXPECT_EQ(done.error().status, c.status);
    if (c.part.empty()) {
      EXPECT_EQ(done.error().partPath, "");
      EXPECT_TRUE(Listing(folder_).empty());
    } else {
      EXPECT_EQ(done.error().partPath, part.string());
      EXPECT_TRUE(ReadFile(part) == c.part);
    }
    fs::remove(part);
    fs::remove(folder_ / "data.bin.part.resume");
  }
}

}  // namespace
