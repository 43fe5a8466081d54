// BGI programs without a display: a child program run with BGI_HEADLESS=1
// and no DISPLAY, its key script, exit statuses and frames.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "headless_run.h"
#include "png_file.h"

namespace {

using bgitest::HeadlessRun;
using bgitest::run_headless;

TEST(Headless, KeyScriptDrivesSeveralGetchCallsAndAClick) {
  HeadlessRun run = run_headless("keys", {{"BGI_KEYS", "a{Enter}{Up}{F1}{Esc}{{q{wait 50}{click 30 40}"}});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "key 97\nkey 13\nspecial 72\nspecial 59\nkey 27\nkey 123\nclick 30 40\n");
  EXPECT_EQ(run.err, "");
}

TEST(Headless, ScriptedKeyIsHeldForOneTurnOfAPollingLoop) {
  HeadlessRun run = run_headless("held", {{"BGI_KEYS", "{Left}{Left}{wait 5}{Right}{Esc}"}});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "left\nleft\nright\n");
}

TEST(Headless, KeyScriptFromAFile) {
  auto dir = bgitest::fresh_folder("keys-file");
  std::ofstream(dir / "script.txt") << "xq{click 1 2}\n";
  HeadlessRun run = run_headless("keys", {{"BGI_KEYS_FILE", (dir / "script.txt").string()}});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "key 120\nclick 1 2\n");
}

TEST(Headless, ScriptThatRunsOutEndsTheWaitingProgramWithStatus3) {
  HeadlessRun run = run_headless("keys", {{"BGI_KEYS", "ab"}});
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(run.out, "key 97\nkey 98\n");
  EXPECT_NE(run.err.find("the key script has run out while the program waits for input"), std::string::npos)
      << run.err;
  HeadlessRun none = run_headless("scene", {});
  EXPECT_EQ(none.status, 3) << "no script at all: the first getch cannot be answered";
}

TEST(Headless, TimeLimitStopsAnEndlessLoopWithStatus4) {
  HeadlessRun run = run_headless("endless", {{"BGI_TIMEOUT", "1"}});
  EXPECT_EQ(run.status, 4);
  EXPECT_NE(run.err.find("ran longer than BGI_TIMEOUT=1 seconds"), std::string::npos) << run.err;
}

TEST(Headless, MistakenSettingsEndTheRunWithStatus2AndSayWhy) {
  struct Case {
    std::map<std::string, std::string> env;
    std::string message;
  };
  const Case cases[] = {
      {{{"BGI_KEYS", "a{Hom}"}}, "{Hom} at character 2 is not a key name"},
      {{{"BGI_KEYS", "a{click 1}"}}, "{click 1} at character 2"},
      {{{"BGI_KEYS", "{wait -5}"}}, "{wait -5}"},
      {{{"BGI_KEYS", "ab{Enter"}}, "a brace opened at character 3 is not closed"},
      {{{"BGI_KEYS_FILE", "/nonexistent/keys"}}, "cannot read the key script /nonexistent/keys"},
      {{{"BGI_KEYS", "a"}, {"BGI_KEYS_FILE", "/dev/null"}}, "both set"},
      {{{"BGI_TIMEOUT", "soon"}}, "BGI_TIMEOUT=soon is not a whole number"},
      {{{"BGI_TIMEOUT", "0"}}, "BGI_TIMEOUT=0 is not a whole number"},
      {{{"BGI_FRAMES", "/dev/null/frames"}}, "cannot make the frames folder /dev/null/frames"},
  };
  for (const Case& c : cases) {
    HeadlessRun run = run_headless("keys", c.env);
    EXPECT_EQ(run.status, 2) << c.message;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "") << c.message;
  }
}

// The window, font and picture libraries are opened when first needed:
// figures need none of them, text the font libraries alone, and a headless
// run never the X libraries.
TEST(Headless, LibrariesAreMappedWhenFirstNeeded) {
  HeadlessRun run = run_headless("libraries", {});
  EXPECT_EQ(run.status, 0) << run.err;
  std::istringstream out(run.out);
  std::string figures, text;
  std::getline(out, figures);
  std::getline(out, text);
  EXPECT_EQ(figures, "figures:");
  EXPECT_NE(text.find("libfreetype"), std::string::npos) << text;
  for (const char* never : {"libX11", "libXext", "libxcb", "libjpeg", "libgif"})
    EXPECT_EQ(text.find(never), std::string::npos) << text;
}

// A libpng found first on the library path that lacks the calls we need
// (another version, a broken install): the frame is not written, the run
// says why and ends with status 2 instead of crashing.
TEST(Headless, FrameWriterWithAnUnusableLibpngSaysWhyAndEnds) {
  auto frames = bgitest::fresh_folder("unusable-libpng");
  HeadlessRun run = run_headless("flips", {{"BGI_FRAMES", frames.string()}, {"LD_LIBRARY_PATH", UNUSABLE_LIBS}});
  EXPECT_EQ(run.status, 2) << run.err;
  EXPECT_NE(run.err.find("bgi: libpng16.so.16 has no call png_create_info_struct"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("cannot write the frame"), std::string::npos) << run.err;
  EXPECT_TRUE(std::filesystem::is_empty(frames));
}

// The same for the font libraries (the text is not drawn) and for Xlib when a
// window is asked of a display (initwindow fails as without a display).
TEST(Headless, UnusableFontOrWindowLibrariesAreSaidAndFailTheCall) {
  HeadlessRun text = run_headless("libraries", {{"LD_LIBRARY_PATH", UNUSABLE_LIBS}});
  EXPECT_EQ(text.status, 0) << text.err;
  EXPECT_NE(text.err.find("bgi: libfreetype.so.6 has no call FT_Activate_Size"), std::string::npos) << text.err;
  HeadlessRun window =
      run_headless("scene", {{"BGI_HEADLESS", "0"}, {"DISPLAY", ":99"}, {"LD_LIBRARY_PATH", UNUSABLE_LIBS}});
  EXPECT_EQ(window.status, 10) << window.err;
  EXPECT_NE(window.err.find("bgi: libX11.so.6 has no call XAllocSizeHints"), std::string::npos) << window.err;
}

TEST(Headless, FramesAtFlipsSkipUnchangedOnes) {
  auto dir = bgitest::fresh_folder("flips") / "made" / "here";  // made with its parents
  HeadlessRun run = run_headless("flips", {{"BGI_FRAMES", dir.string()}});
  ASSERT_EQ(run.status, 0) << run.err;
  // Each flip is a frame, though the first four come before any pause: red,
  // green (shown twice: one frame), blue, then white.
  const long expected[] = {0x800000, 0x008000, 0x000080, 0xFFFFFF};
  std::vector<std::string> names;
  for (auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  ASSERT_EQ(names, (std::vector<std::string>{"frame-00001.png", "frame-00002.png", "frame-00003.png",
                                             "frame-00004.png"}));
  for (size_t i = 0; i < names.size(); ++i) {
    testpng::Picture p;
    ASSERT_TRUE(testpng::read_png((dir / names[i]).string(), p)) << names[i];
    ASSERT_EQ(p.width, 64);
    ASSERT_EQ(p.height, 48);
    const long want = expected[i];
    for (auto [x, y] : {std::pair{0, 0}, {63, 47}, {30, 20}}) {
      const uint8_t* px = p.at(x, y);
      EXPECT_EQ((px[0] << 16) | (px[1] << 8) | px[2], want) << names[i] << " at " << x << "," << y;
    }
  }
}

// kbhit is a moment to show a frame and hand over a step: a loop that flips
// pages without ever calling delay still records its pictures and stops.
TEST(Headless, BusyLoopPollingKbhitGetsFramesAndKeys) {
  auto dir = bgitest::fresh_folder("busy");
  HeadlessRun run = run_headless("busy", {{"BGI_FRAMES", dir.string()}, {"BGI_KEYS", "{move 1 1}{move 2 2}a"},
                                         {"BGI_TIMEOUT", "60"}});
  ASSERT_EQ(run.status, 0) << run.err;
  // Each kbhit hands over one step, handled before kbhit answers: two moves,
  // then the key, seen by the third kbhit after two pictures.
  EXPECT_EQ(run.out, "shown 2, key 97\n");
  // The window as it opened, then the green page, then the red one.
  const int green[] = {0, 128, 0};
  for (int i = 0; i < 3; ++i) {
    testpng::Picture p;
    std::string name = "frame-0000" + std::to_string(i + 1) + ".png";
    ASSERT_TRUE(testpng::read_png((dir / name).string(), p)) << name;
    EXPECT_EQ(p.at(5, 5)[0], i == 2 ? 128 : 0) << name;
    EXPECT_EQ(p.at(5, 5)[1], green[i]) << name;
  }
}

TEST(Headless, EachWindowHasItsOwnFrames) {
  auto dir = bgitest::fresh_folder("two");
  HeadlessRun run = run_headless("two", {{"BGI_FRAMES", dir.string()}});
  ASSERT_EQ(run.status, 0) << run.err;
  struct Expected {
    const char* name;
    int width, height;
    long rgb;
  };
  for (const Expected& e : {Expected{"frame-00001.png", 40, 30, 0x800000}, Expected{"frame-1-00001.png", 50, 20, 0x008000}}) {
    testpng::Picture p;
    ASSERT_TRUE(testpng::read_png((dir / e.name).string(), p)) << e.name;
    EXPECT_EQ(p.width, e.width) << e.name;
    EXPECT_EQ(p.height, e.height) << e.name;
    const uint8_t* px = p.at(e.width - 1, e.height - 1);
    EXPECT_EQ((px[0] << 16) | (px[1] << 8) | px[2], e.rgb) << e.name;
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "frame-00002.png"));
  EXPECT_FALSE(std::filesystem::exists(dir / "frame-1-00002.png"));
}

}  // namespace

namespace {

// A classic program, unchanged: the basket moves as the script holds the
// arrow keys (6 pixels a turn), and Escape ends the game.
TEST(Headless, ClassicGameFollowsItsKeyScript) {
  auto dir = bgitest::fresh_folder("classic-game");
  std::string script = "{wait 100}";
  for (int i = 0; i < 10; ++i) script += "{Left}";
  script += "{wait 100}{Esc}";
  HeadlessRun run = bgitest::run_headless_program(CLASSIC_GAME, "",
                                                  {{"BGI_FRAMES", dir.string()}, {"BGI_KEYS", script}, {"BGI_TIMEOUT", "60"}});
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<std::string> names;
  for (auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  ASSERT_GE(names.size(), 10u);
  testpng::Picture last;
  ASSERT_TRUE(testpng::read_png((dir / names.back()).string(), last));
  ASSERT_EQ(last.width, 480);
  // The basket, brown (128, 128, 0), 60 pixels wide around x = 180 after ten
  // turns left from 240 (not around 240, nor further left).
  auto brown = [&](int x) {
    const uint8_t* p = last.at(x, 345);
    return p[0] == 128 && p[1] == 128 && p[2] == 0;
  };
  EXPECT_FALSE(brown(145));
  EXPECT_TRUE(brown(152));
  EXPECT_TRUE(brown(207));
  EXPECT_FALSE(brown(215));
}

}  // namespace
