// The backends: headless needs nothing; the window refuses to open without a
// display, and on SDL's offscreen driver (when asked for by name) it feeds the
// keyboard buffer, beeps and ends the program when it is closed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "gfx/framebuffer.h"
#include "gfx/graphics.h"
#include "platform/pc.h"
#include "platform/sim/simpc.h"

namespace {

// Sets or clears environment variables for one test and puts them back.
class CEnvironment {
 public:
  ~CEnvironment()
  {
    for (auto it = m_aSaved.rbegin(); it != m_aSaved.rend(); ++it) {
      if (it->second) setenv(it->first.c_str(), it->second->c_str(), 1);
      else unsetenv(it->first.c_str());
    }
  }
  void Set(const char* pszName, const char* pszValue)
  {
    const char* pszOld = std::getenv(pszName);
    m_aSaved.emplace_back(pszName, pszOld ? std::optional<std::string>(pszOld) : std::nullopt);
    if (pszValue) setenv(pszName, pszValue, 1);
    else unsetenv(pszName);
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> m_aSaved;
};

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override
  {
    KeyboardSetEventSource(nullptr);
    SpeakerSetOutput(nullptr);
    PcInstallSimulator();
  }
  void TearDown() override
  {
    closegraph();
    GfxUseHeadless();
    KeyboardSetEventSource(nullptr);
    SpeakerSetOutput(nullptr);
    SimPc().Reset();
  }
  static void StartGraphics()
  {
    int nDriver = DETECT, nMode = 0;
    initgraph(&nDriver, &nMode, "C:\\BGI");
  }
  // The offscreen driver, taken because it is asked for by name.
  void UseOffscreen()
  {
    m_env.Set("SDL_VIDEODRIVER", "offscreen");
    m_env.Set("SDL_AUDIODRIVER", "dummy");
  }
  // The offscreen driver, and sound written to strRaw as SDL plays it.
  void UseOffscreenWithDiskAudio(const std::string& strRaw)
  {
    m_env.Set("SDL_VIDEODRIVER", "offscreen");
    m_env.Set("SDL_AUDIODRIVER", "disk");
    m_env.Set("SDL_DISKAUDIOFILE", strRaw.c_str());
    m_env.Set("SDL_DISKAUDIODELAY", "1");
  }
  // Graphics in a window on the offscreen driver; its key source, with what
  // the opening brought already taken, or null when it did not open.
  PFN_EVENT_PUMP StartOffscreenWindow()
  {
    UseOffscreen();
    GfxUseWindow();
    StartGraphics();
    if (graphresult() != grOk) return nullptr;
    PFN_EVENT_PUMP pfnPump = KeyboardEventSource();
    if (pfnPump != nullptr) pfnPump(false);
    return pfnPump;
  }
  static void PushKeyDown(SDL_Scancode sc, SDL_Keycode sym, Uint16 nMod)
  {
    SDL_Event e;
    SDL_zero(e);
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym.scancode = sc;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = nMod;
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
  }
  static void PushText(const char* pszUtf8)
  {
    SDL_Event e;
    SDL_zero(e);
    e.type = SDL_TEXTINPUT;
    std::strncpy(e.text.text, pszUtf8, sizeof e.text.text - 1);
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
  }
  // The keys in the BIOS buffer, as GetKey composes them.
  static std::vector<int> TakeKeys()
  {
    std::vector<int> an;
    while (KeyboardHit()) {
      const int c = ConsoleGetch();
      an.push_back(c == 0 ? ConsoleGetch() << 8 : c);
    }
    return an;
  }

  CEnvironment m_env;
};

TEST_F(WindowTest, HeadlessStartsWithoutWindowKeysOrSound)
{
  GfxUseHeadless();
  StartGraphics();
  EXPECT_EQ(graphresult(), grOk);
  EXPECT_EQ(KeyboardEventSource(), nullptr);  // keys stay the simulated PC's
  closegraph();
  EXPECT_EQ(graphresult(), grOk);
}

TEST_F(WindowTest, WindowWithoutDisplayFailsWithTheReason)
{
  if (access("/dev/dri", F_OK) == 0) GTEST_SKIP() << "a console display may be reachable here";
  m_env.Set("DISPLAY", nullptr);
  m_env.Set("WAYLAND_DISPLAY", nullptr);
  m_env.Set("SDL_VIDEODRIVER", nullptr);
  GfxUseWindow();
  StartGraphics();
  const int nResult = graphresult();
  EXPECT_EQ(nResult, grNoDisplay);
  EXPECT_STREQ(grapherrormsg(nResult), "no display (DISPLAY is not set)");
  EXPECT_EQ(KeyboardEventSource(), nullptr);

  // The headless screen still works afterwards.
  GfxUseHeadless();
  StartGraphics();
  EXPECT_EQ(graphresult(), grOk);
}

TEST_F(WindowTest, OffscreenWindowFeedsTheKeyboardBuffer)
{
  UseOffscreen();
  GfxUseWindow();
  StartGraphics();
  ASSERT_EQ(graphresult(), grOk) << grapherrormsg(graphresult());
  PFN_EVENT_PUMP pfnPump = KeyboardEventSource();
  ASSERT_NE(pfnPump, nullptr);
  pfnPump(false);  // drops what the window's opening brought

  PushKeyDown(SDL_SCANCODE_F10, SDLK_F10, KMOD_NONE);
  PushText("\xC2\xB5");           // µ
  PushText("\xCE\xB1" "x");       // α shares its code E0h with the extended-key prefix
  PushText("\xE2\x82\xAC");       // € is dropped
  PushKeyDown(SDL_SCANCODE_LEFT, SDLK_LEFT, KMOD_LCTRL | KMOD_NUM);
  PushKeyDown(SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_NONE);
  PushKeyDown(SDL_SCANCODE_A, SDLK_a, KMOD_NONE);  // its character comes as text
  pfnPump(false);
  EXPECT_EQ(TakeKeys(), (std::vector<int>{0x4400, 0xE6, 0xE0, 'x', 0x7300, 13}));

  // Alt+F: the key-down event brings Alt+F; the text "f" SDL may add is dropped.
  SDL_SetModState(KMOD_LALT);
  PushKeyDown(SDL_SCANCODE_F, SDLK_f, KMOD_LALT);
  PushText("f");
  pfnPump(false);
  SDL_SetModState(KMOD_NONE);
  PushText("g");
  pfnPump(true);  // a key is there: returns at once
  EXPECT_EQ(TakeKeys(), (std::vector<int>{0x2100, 'g'}));

  // A wait lasts until a key arrives; other events do not end it.
  SDL_Event e;
  SDL_zero(e);
  e.type = SDL_WINDOWEVENT;
  e.window.event = SDL_WINDOWEVENT_EXPOSED;
  SDL_PushEvent(&e);
  PushKeyDown(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, KMOD_NONE);
  pfnPump(true);
  EXPECT_EQ(TakeKeys(), (std::vector<int>{27}));

  closegraph();
  EXPECT_EQ(KeyboardEventSource(), nullptr);
}

// Events handled in one batch, as a busy program handles them: whether a
// press types its text is decided by the modifiers of its own key-down
// event, whatever is held when the batch is handled.
TEST_F(WindowTest, EachPressTypesItsTextByTheModifiersAtThePress)
{
  PFN_EVENT_PUMP pfnPump = StartOffscreenWindow();
  ASSERT_NE(pfnPump, nullptr) << grapherrormsg(graphresult());

  // Alt+X, and Alt released before the batch is handled: Exit's key only,
  // no "x" typed.
  SDL_SetModState(KMOD_LALT);
  PushKeyDown(SDL_SCANCODE_LALT, SDLK_LALT, KMOD_LALT);
  PushKeyDown(SDL_SCANCODE_X, SDLK_x, KMOD_LALT);
  PushText("x");
  SDL_SetModState(KMOD_NONE);
  pfnPump(false);
  EXPECT_EQ(TakeKeys(), (std::vector<int>{0x2D00}));

  // "a" pressed just before Alt goes down, its text arriving after: typed.
  PushKeyDown(SDL_SCANCODE_A, SDLK_a, KMOD_NONE);
  PushKeyDown(SDL_SCANCODE_LALT, SDLK_LALT, KMOD_LALT);
  SDL_SetModState(KMOD_LALT);
  PushText("a");
  PushKeyDown(SDL_SCANCODE_P, SDLK_p, KMOD_LALT);  // and Alt+P after it brings no "p"
  PushText("p");
  pfnPump(false);
  SDL_SetModState(KMOD_NONE);
  EXPECT_EQ(TakeKeys(), (std::vector<int>{'a', 0x1900}));

  // Ctrl+B, then a plain "b" in the same batch.
  PushKeyDown(SDL_SCANCODE_B, SDLK_b, KMOD_LCTRL);
  PushText("b");
  PushKeyDown(SDL_SCANCODE_B, SDLK_b, KMOD_NONE);
  PushText("b");
  pfnPump(false);
  EXPECT_EQ(TakeKeys(), (std::vector<int>{'b'}));
}

// Sound opens on the first beep: the window's first picture never waits for
// a sound device, and a run without a beep opens none.
TEST_F(WindowTest, SoundOpensOnTheFirstBeepNotWithTheWindow)
{
  const std::string strRaw = ::testing::TempDir() + "gfx_lazy_" + std::to_string(getpid()) + ".raw";
  std::remove(strRaw.c_str());
  UseOffscreenWithDiskAudio(strRaw);
  GfxUseWindow();
  StartGraphics();
  ASSERT_EQ(graphresult(), grOk) << grapherrormsg(graphresult());
  KeyboardEventSource()(false);
  EXPECT_NE(access(strRaw.c_str(), F_OK), 0) << "the sound device opened with the window";
  SpeakerBeep(900, 5);
  EXPECT_EQ(access(strRaw.c_str(), F_OK), 0) << "the beep opened no sound device";
  closegraph();
  std::remove(strRaw.c_str());
}

// Where there is no sound device nothing is asked for: ALSA's library,
// asked without a card, writes its complaints to the terminal.
TEST_F(WindowTest, BeepWithoutSoundDeviceWritesNothingToTheTerminal)
{
  m_env.Set("SDL_VIDEODRIVER", "offscreen");
  m_env.Set("SDL_AUDIODRIVER", nullptr);
  m_env.Set("PULSE_SERVER", nullptr);
  const std::string strRuntime = ::testing::TempDir() + "gfx_runtime_" + std::to_string(getpid());
  mkdir(strRuntime.c_str(), 0700);
  m_env.Set("XDG_RUNTIME_DIR", strRuntime.c_str());  // no sound server's socket in it
  if (access("/dev/snd", F_OK) == 0) GTEST_SKIP() << "this machine has sound devices";
  ::testing::internal::CaptureStderr();
  GfxUseWindow();
  StartGraphics();
  const int nResult = graphresult();
  SpeakerBeep(900, 5);
  closegraph();
  const std::string strErr = ::testing::internal::GetCapturedStderr();
  rmdir(strRuntime.c_str());
  ASSERT_EQ(nResult, grOk) << grapherrormsg(nResult);
  EXPECT_EQ(strErr, "");
  EXPECT_EQ(SimPc().m_log.Beeps().size(), 1u);
}

TEST_F(WindowTest, PresentingTakesTheChangedScreen)
{
  UseOffscreen();
  GfxUseWindow();
  StartGraphics();
  ASSERT_EQ(graphresult(), grOk) << grapherrormsg(graphresult());
  KeyboardEventSource()(false);
  EXPECT_FALSE(g_bScreenChanged);
  putpixel(1, 1, WHITE);
  EXPECT_TRUE(g_bScreenChanged);
  KeyboardPumpEvents(false);  // as the program does before a recording
  EXPECT_FALSE(g_bScreenChanged);
}

TEST(FrameConversion, PaletteIndicesBecomeOpaqueVgaColours)
{
  GfxUseHeadless();
  int nDriver = DETECT, nMode = 0;
  initgraph(&nDriver, &nMode, "C:\\BGI");
  putpixel(0, 0, YELLOW);
  putpixel(639, 0, LIGHTGRAY);
  putpixel(0, 1, GREEN);
  putpixel(639, 479, WHITE);
  std::vector<DWORD> adw(640 * 480, 0x12345678u);
  GfxConvertFrame(adw.data());
  EXPECT_EQ(adw[0], 0xFFFFFF55u);
  EXPECT_EQ(adw[639], 0xFFAAAAAAu);
  EXPECT_EQ(adw[640], 0xFF00AA00u);
  EXPECT_EQ(adw[1], 0xFF000000u);
  EXPECT_EQ(adw[640 * 480 - 1], 0xFFFFFFFFu);
  closegraph();
}

TEST_F(WindowTest, BeepSoundsThroughTheAudioDevice)
{
  const std::string strRaw = ::testing::TempDir() + "gfx_beep_" + std::to_string(getpid()) + ".raw";
  UseOffscreenWithDiskAudio(strRaw);
  GfxUseWindow();
  StartGraphics();
  ASSERT_EQ(graphresult(), grOk) << grapherrormsg(graphresult());
  SpeakerBeep(900, 50);
  // 16-bit samples: count the loud ones (the wave is +-4000, silence 0). The
  // device writes what it plays at its own pace: wait for all 50 ms of it.
  auto CountLoud = [&strRaw] {
    std::ifstream in(strRaw, std::ios::binary);
    const std::vector<char> ab{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    int n = 0;
    for (size_t i = 0; i + 1 < ab.size(); i += 2) {
      const int nSample =
          static_cast<short>((static_cast<unsigned char>(ab[i + 1]) << 8) | static_cast<unsigned char>(ab[i]));
      n += nSample > 2000 || nSample < -2000;
    }
    return n;
  };
  for (int nWaited = 0; nWaited < 5000 && CountLoud() < 44100 * 50 / 1000; nWaited += 20) SDL_Delay(20);
  SDL_Delay(50);  // and a little longer: nothing more may follow
  closegraph();
  const int nLoud = CountLoud();
  std::remove(strRaw.c_str());
  EXPECT_GT(nLoud, 44100 * 40 / 1000);
  EXPECT_LT(nLoud, 44100 * 60 / 1000);
}

TEST_F(WindowTest, BeepWithoutAudioDeviceIsSilent)
{
  UseOffscreen();
  m_env.Set("SDL_AUDIODRIVER", "no-such-driver");
  GfxUseWindow();
  StartGraphics();
  ASSERT_EQ(graphresult(), grOk) << grapherrormsg(graphresult());
  SpeakerBeep(900, 5);  // waits, sounds nothing, fails nothing
  EXPECT_EQ(SimPc().m_log.Beeps().size(), 1u);
}

TEST_F(WindowTest, ClosingTheWindowEndsTheProgramWithCodeZero)
{
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  UseOffscreen();
  EXPECT_EXIT(
      {
        GfxUseWindow();
        StartGraphics();
        if (graphresult() != grOk) std::exit(7);
        SDL_Event e;
        SDL_zero(e);
        e.type = SDL_QUIT;
        SDL_PushEvent(&e);
        KeyboardEventSource()(true);
        std::exit(8);  // not reached
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
