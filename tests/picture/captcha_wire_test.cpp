// A captcha followed by stray bytes, served by the stand-in of the service
// on loopback and fetched by the session as the programs fetch it: the
// bytes arrive as they were sent, and their decode is the picture of the
// same file without the stray bytes, which the picture box then draws.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/picture/corpus.h"
#include "tools/standin/standin_server.h"
#include "workflow/service_session.h"

using namespace kavoro;

namespace {

struct WireCase {
  const char* file;  // in the picture corpus
  bool shown;
};

// The corpus's captcha as PNG, JPEG, GIF and PCX, each followed by 64
// stray bytes, and a PNG cut short.
const WireCase kCases[] = {
    {"stray-bytes/captcha.png", true},  {"stray-bytes/captcha.jpg", true}, {"stray-bytes/captcha.gif", true},
    {"stray-bytes/captcha.pcx", true},  {"stray-bytes/captcha-cut.png", false},
};

class CaptchaOverTheWire : public ::testing::Test {
 protected:
  Standin standin;
  ServiceSession session{Text("127.0.0.1:" + std::to_string(standin.Port())),
                         Text("localhost:" + std::to_string(standin.Port())), net::MakeHttpClient};
};

TEST_F(CaptchaOverTheWire, ACaptchaWithStrayBytesIsShownAsWithoutThem) {
  for (const WireCase& c : kCases) {
    SCOPED_TRACE(c.file);
    const auto served = ReadFileBytes(CorpusFolder() + "/" + c.file);
    ASSERT_FALSE(served.empty());
    StandinBehaviour behaviour;
    behaviour.captchaPicture = std::string(served.begin(), served.end());
    standin.SetBehaviour(behaviour);

    const auto captcha = session.RefreshCaptcha();
    ASSERT_TRUE(captcha.has_value());
    ASSERT_EQ(std::string(captcha->begin(), captcha->end()), *behaviour.captchaPicture);

    // The picture box's own limits are far above an 85 x 34 captcha.
    const auto picture = DecodePicture(captcha->data(), captcha->size());
    if (!c.shown) {
      EXPECT_FALSE(picture.has_value());
      continue;
    }
    ASSERT_TRUE(picture.has_value());
    ASSERT_EQ(picture->frames.size(), 1u);
    const auto reference = ReadReferencePng(CorpusFolder() + "/" + c.file + ".rgba.png");
    ASSERT_TRUE(reference.has_value());
    EXPECT_EQ(FrameDifference(picture->frames.front(), *reference, 0), "");
  }
}

}  // namespace
