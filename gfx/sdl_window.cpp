// The window backend on SDL2, built as the module sigtrace-sdl.so. The only
// file that knows SDL; it reaches the program only through the host's table.
#include "gfx/sdl_window.h"

#include <SDL.h>
#include <glob.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "gfx/framebuffer.h"  // the screen's size only: its pixels come through the host
#include "gfx/keymap.h"
#include "gfx/window_backend.h"
#include "gfx/x11_wait.h"

namespace {

constexpr int DEFAULT_SCALE = 2;        // window pixels per screen pixel, at the start, on a display of unknown size
constexpr int AUDIO_RATE = 44100;       // samples per second asked for
constexpr Sint16 BEEP_AMPLITUDE = 4000; // of the square wave, of 32767

// SDL's stand-in drivers that show nothing: they are taken only on request.
const char* const g_apszBlindDrivers[] = {"offscreen", "dummy", "evdev"};

class CSdlWindow {
 public:
  bool Open(const GFX_WINDOW_HOST* pHost, std::string& strReason);
  void Close();
  void Pump(bool bWait);
  void Beep(unsigned nHz, unsigned nMs);
  void SetTitle(const char* pszTitle)
  {
    if (m_pWindow != nullptr) SDL_SetWindowTitle(m_pWindow, pszTitle);
  }

 private:
  void Present();
  // Makes m_pScreen show the host's screen as it is now: its size and its
  // pixels change when the window's size does. false when SDL cannot.
  bool BindScreen();
  // The window's size changed (the user, the window manager): the host lays
  // out its screen for it.
  void Resized();
  void Handle(const SDL_Event& e);
  // Hands a mouse event at the window's point (wx, wy) to the host, in the
  // picture's pixels; a press or a turn of the wheel outside the picture is
  // none of its business.
  void PutMouse(BYTE bAction, BYTE bButton, BYTE bClicks, int nWheel, int wx, int wy);
  void OpenAudio();
  void WaitForEvents();

  const GFX_WINDOW_HOST* m_pHost = nullptr;  // the program's side; set by Open
  SDL_Window* m_pWindow = nullptr;
  SDL_Surface* m_pScreen = nullptr;      // the host's screen as an 8-bit surface, its pixels not copied; BindScreen
  const BYTE* m_pbScreen = nullptr;      // the host's pixels m_pScreen was made on
  int m_nSurfaceWidth = 0;               // size of the window surface last drawn, pixels;
  int m_nSurfaceHeight = 0;              // 0: draw the black bars again
  SDL_AudioDeviceID m_devAudio = 0;      // 0: no sound
  // The driver OpenAudio opened: "" when SDL_AUDIODRIVER chose it; null: none.
  const char* m_pszAudioDriver = nullptr;
  bool m_bAudioTried = false;            // OpenAudio ran (on the first beep)
  int m_nAudioRate = 0;                  // samples per second the device plays
  bool m_bPresentDue = false;            // set by window events that lost the picture
  int m_xPicture = 0, m_yPicture = 0;    // the picture's top left in the window, pixels; set by Present
  int m_nScale = 1;                      // window pixels per picture pixel; set by Present
  // The X server connection behind the window, waited on directly (see
  // WaitForEvents); null on other video drivers. Set by Open.
  void* m_pXDisplay = nullptr;
  unsigned long m_ulXWindow = 0;         // the window's X id, with m_pXDisplay
  // Whether the text of the last key press may be typed: decided from the
  // modifiers of its key-down event, set by each key-down that is not a
  // modifier itself and spent by the text it brought.
  bool m_bTextAllowed = true;
};

CSdlWindow g_swWindow;

std::string WindowFailure(const char* pszWhy) { return std::string("cannot open a window: ") + pszWhy; }

// Why no window opens when the displays named refused it, in the user's terms.
std::string NoDisplay()
{
  std::string strNamed;
  for (const char* pszVariable : {"WAYLAND_DISPLAY", "DISPLAY"}) {
    const char* pszValue = std::getenv(pszVariable);
    if (pszValue == nullptr || *pszValue == '\0') continue;
    strNamed += (strNamed.empty() ? "" : " and ") + std::string(pszVariable) + "=" + pszValue;
  }
  return GFX_NO_DISPLAY " (" + (strNamed.empty() ? std::string("DISPLAY is not set") : strNamed + " refused it") + ")";
}

bool IsModifierKey(SDL_Scancode sc)
{
  return (sc >= SDL_SCANCODE_LCTRL && sc <= SDL_SCANCODE_RGUI) || sc == SDL_SCANCODE_MODE ||
         sc == SDL_SCANCODE_CAPSLOCK || sc == SDL_SCANCODE_NUMLOCKCLEAR || sc == SDL_SCANCODE_SCROLLLOCK;
}

HostKey HostKeyFromSdl(int nScancode, int nKeycode)
{
  if (nScancode >= SDL_SCANCODE_F1 && nScancode <= SDL_SCANCODE_F12)
    return static_cast<HostKey>(static_cast<int>(HostKey::F1) + nScancode - SDL_SCANCODE_F1);
  if (nScancode >= SDL_SCANCODE_KP_1 && nScancode <= SDL_SCANCODE_KP_9)
    return static_cast<HostKey>(static_cast<int>(HostKey::Kp1) + nScancode - SDL_SCANCODE_KP_1);
  switch (nScancode) {
    case SDL_SCANCODE_HOME: return HostKey::Home;
    case SDL_SCANCODE_END: return HostKey::End;
    case SDL_SCANCODE_PAGEUP: return HostKey::PgUp;
    case SDL_SCANCODE_PAGEDOWN: return HostKey::PgDn;
    case SDL_SCANCODE_UP: return HostKey::Up;
    case SDL_SCANCODE_DOWN: return HostKey::Down;
    case SDL_SCANCODE_LEFT: return HostKey::Left;
    case SDL_SCANCODE_RIGHT: return HostKey::Right;
    case SDL_SCANCODE_INSERT: return HostKey::Insert;
    case SDL_SCANCODE_DELETE: return HostKey::Delete;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_RETURN2: return HostKey::Enter;
    case SDL_SCANCODE_ESCAPE: return HostKey::Esc;
    case SDL_SCANCODE_BACKSPACE: return HostKey::Backspace;
    case SDL_SCANCODE_TAB: return HostKey::Tab;
    case SDL_SCANCODE_KP_0: return HostKey::Kp0;
    case SDL_SCANCODE_KP_PERIOD: return HostKey::KpPeriod;
    case SDL_SCANCODE_KP_ENTER: return HostKey::KpEnter;
    default: break;
  }
  // Letters as the layout names them, so that Alt+F is File wherever F is.
  if (nKeycode >= SDLK_a && nKeycode <= SDLK_z)
    return static_cast<HostKey>(static_cast<int>(HostKey::A) + nKeycode - SDLK_a);
  if (nScancode >= SDL_SCANCODE_A && nScancode <= SDL_SCANCODE_Z)
    return static_cast<HostKey>(static_cast<int>(HostKey::A) + nScancode - SDL_SCANCODE_A);
  // The digit row by position: some layouts need Shift for the digits.
  if (nScancode >= SDL_SCANCODE_1 && nScancode <= SDL_SCANCODE_9)
    return static_cast<HostKey>(static_cast<int>(HostKey::Digit1) + nScancode - SDL_SCANCODE_1);
  if (nScancode == SDL_SCANCODE_0) return HostKey::Digit0;
  return HostKey::Other;
}

unsigned HostModsFromSdl(unsigned nMod)
{
  unsigned wMods = 0;
  if (nMod & KMOD_SHIFT) wMods |= HOSTMOD_SHIFT;
  if (nMod & KMOD_CTRL) wMods |= HOSTMOD_CTRL;
  if (nMod & KMOD_ALT) wMods |= HOSTMOD_ALT;
  if (nMod & KMOD_NUM) wMods |= HOSTMOD_NUMLOCK;
  if (nMod & KMOD_CAPS) wMods |= HOSTMOD_CAPSLOCK;
  return wMods;
}

bool CSdlWindow::Open(const GFX_WINDOW_HOST* pHost, std::string& strReason)
{
  m_pHost = pHost;
  // Keep the default signal handling: Ctrl+C in the terminal ends the program.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // SDL asks the session's message bus for input methods and the screen
  // saver. With no session bus at all, the bus library would start a
  // process to launch one, which such a new bus could not answer anyway:
  // say there is none, and the window opens that much sooner.
  const char* pszRuntime = std::getenv("XDG_RUNTIME_DIR");
  struct stat st;
  if (std::getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr &&
      (pszRuntime == nullptr || stat((std::string(pszRuntime) + "/bus").c_str(), &st) != 0))
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 0);
  // Without a Wayland display SDL need not try Wayland, which would print
  // its own complaint on the terminal: an X display named is the one to
  // try, else the console's.
  const char* pszAsked = std::getenv("SDL_VIDEODRIVER");
  const bool bDriverAsked = pszAsked != nullptr && *pszAsked != '\0';
  const char* pszWayland = std::getenv("WAYLAND_DISPLAY");
  const char* pszX = std::getenv("DISPLAY");
  const bool bNoWayland = !bDriverAsked && (pszWayland == nullptr || *pszWayland == '\0');
  if (bNoWayland) SDL_SetHint(SDL_HINT_VIDEODRIVER, pszX != nullptr && *pszX != '\0' ? "x11" : "kmsdrm");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    strReason = bNoWayland ? NoDisplay() : WindowFailure(SDL_GetError());
    SDL_Quit();
    return false;
  }
  // With no display SDL settles for a driver that shows nothing; only take
  // that when the user asked for a driver by name.
  const char* pszDriver = SDL_GetCurrentVideoDriver();
  if (!bDriverAsked) {
    for (const char* pszBlind : g_apszBlindDrivers) {
      if (pszDriver != nullptr && SDL_strcasecmp(pszDriver, pszBlind) == 0) {
        strReason = NoDisplay();
        SDL_Quit();
        return false;
      }
    }
  }

  // The size asked for (-g) as it is; the user's last when it fits the
  // display; else the largest multiple of 640x480 that fits.
  int nWidth = 0, nHeight = 0;
  int nWanted = pHost->pfnWantedSize(&nWidth, &nHeight);
  SDL_Rect rcUsable;
  const bool bUsable = SDL_GetDisplayUsableBounds(0, &rcUsable) == 0;
  if (nWanted == GFX_SIZE_LAST && bUsable && (nWidth > rcUsable.w || nHeight > rcUsable.h)) nWanted = GFX_SIZE_NONE;
  if (nWanted == GFX_SIZE_NONE) {
    const int nScale = bUsable ? std::max(1, std::min(rcUsable.w / GFX_WIDTH, rcUsable.h / GFX_HEIGHT)) : DEFAULT_SCALE;
    nWidth = GFX_WIDTH * nScale;
    nHeight = GFX_HEIGHT * nScale;
  }
  // A 16-colour picture needs no graphics processor: it goes straight into
  // the window's own surface (shared memory on X11), loading no GL driver
  // and keeping no texture or renderer.
  SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
  m_pWindow = SDL_CreateWindow("SIGTRACE", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, nWidth, nHeight,
                               SDL_WINDOW_RESIZABLE);
  if (m_pWindow == nullptr) {
    strReason = WindowFailure(SDL_GetError());
    Close();
    return false;
  }
  SDL_SetWindowMinimumSize(m_pWindow, GFX_WIDTH, GFX_HEIGHT);  // never less than one pixel per pixel
  SDL_GetWindowSize(m_pWindow, &nWidth, &nHeight);
  pHost->pfnWindowSized(nWidth, nHeight, false);
  if (!BindScreen()) {
    strReason = WindowFailure(SDL_GetError());
    Close();
    return false;
  }
  m_nSurfaceWidth = m_nSurfaceHeight = 0;
  m_bPresentDue = true;
  m_bTextAllowed = true;
  m_pXDisplay = X11DisplayOfWindow(m_pWindow, &m_ulXWindow);
  SDL_StartTextInput();
  return true;
}

bool CSdlWindow::BindScreen()
{
  int nWidth = 0, nHeight = 0;
  const BYTE* pbScreen = m_pHost->pfnScreen(&nWidth, &nHeight);
  if (m_pScreen != nullptr && pbScreen == m_pbScreen && m_pScreen->w == nWidth && m_pScreen->h == nHeight) return true;
  if (m_pScreen != nullptr) SDL_FreeSurface(m_pScreen);
  m_pbScreen = pbScreen;
  m_pScreen = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<BYTE*>(pbScreen), nWidth, nHeight, 8, nWidth,
                                                 SDL_PIXELFORMAT_INDEX8);
  if (m_pScreen == nullptr) return false;
  SDL_Color acolPalette[16];
  for (int i = 0; i < 16; ++i)
    acolPalette[i] = {static_cast<Uint8>(m_pHost->pdwPalette[i] >> 16), static_cast<Uint8>(m_pHost->pdwPalette[i] >> 8),
                      static_cast<Uint8>(m_pHost->pdwPalette[i]), 255};
  SDL_SetPaletteColors(m_pScreen->format->palette, acolPalette, 0, 16);
  m_nSurfaceWidth = 0;  // the picture moved: the black bars again
  m_bPresentDue = true;
  return true;
}

void CSdlWindow::Resized()
{
  int nWidth = 0, nHeight = 0;
  SDL_GetWindowSize(m_pWindow, &nWidth, &nHeight);
  m_pHost->pfnWindowSized(nWidth, nHeight, true);
  BindScreen();
}

// Blocks until the window has something to handle. On X11 this waits on the
// server connection itself rather than in SDL_WaitEvent: SDL's wait makes it
// post a wake-up message to the window over a second connection after every
// batch of events, and the last of those (after the key that ends the
// program) can reach the server after the window is gone, which Xlib reports
// as a fatal BadWindow error at exit.
void CSdlWindow::WaitForEvents()
{
  if (m_pXDisplay == nullptr) {
    SDL_Event e;
    if (SDL_WaitEvent(&e)) Handle(e);
    return;
  }
  X11WaitForEvents(m_pXDisplay, m_ulXWindow);
}

// The sound drivers worth trying here, best first. Asked without a device,
// ALSA's library writes its complaints to the terminal, so ALSA is tried
// only where the kernel has a playback device, and a sound server only
// where its socket is.
std::vector<const char*> AudioDriversPresent()
{
  std::vector<const char*> apsz;
  const char* pszRuntime = std::getenv("XDG_RUNTIME_DIR");
  struct stat st;
  const bool bPulse = std::getenv("PULSE_SERVER") != nullptr ||
                      (pszRuntime != nullptr && stat((std::string(pszRuntime) + "/pulse/native").c_str(), &st) == 0);
  if (bPulse) apsz.push_back("pulseaudio");
  if (pszRuntime != nullptr && stat((std::string(pszRuntime) + "/pipewire-0").c_str(), &st) == 0)
    apsz.push_back("pipewire");
  glob_t gl;
  if (glob("/dev/snd/pcmC*D*p", 0, nullptr, &gl) == 0) apsz.push_back("alsa");
  globfree(&gl);
  return apsz;
}

bool OpenAudioDriver(const char* pszDriver)
{
  if (pszDriver == nullptr) return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;  // as SDL_AUDIODRIVER says
  return SDL_AudioInit(pszDriver) == 0;
}

void CSdlWindow::OpenAudio()
{
  m_bAudioTried = true;
  std::vector<const char*> apszDrivers;
  const char* pszAsked = std::getenv("SDL_AUDIODRIVER");
  if (pszAsked != nullptr && *pszAsked != '\0') apszDrivers.push_back(nullptr);
  else apszDrivers = AudioDriversPresent();
  for (const char* pszDriver : apszDrivers) {
    if (!OpenAudioDriver(pszDriver)) continue;
    SDL_AudioSpec asWant;
    SDL_AudioSpec asHave;
    SDL_zero(asWant);
    SDL_zero(asHave);
    asWant.freq = AUDIO_RATE;
    asWant.format = AUDIO_S16SYS;
    asWant.channels = 1;
    asWant.samples = 512;
    m_devAudio = SDL_OpenAudioDevice(nullptr, 0, &asWant, &asHave, 0);
    if (m_devAudio != 0) {
      m_pszAudioDriver = pszDriver == nullptr ? "" : pszDriver;
      m_nAudioRate = asHave.freq;
      SDL_PauseAudioDevice(m_devAudio, 0);
      return;
    }
    if (pszDriver == nullptr) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    else SDL_AudioQuit();
  }
  // No sound: the beep stays silent.
}

void CSdlWindow::Close()
{
  if (m_devAudio != 0) {
    SDL_CloseAudioDevice(m_devAudio);
    m_devAudio = 0;
    if (*m_pszAudioDriver == '\0') SDL_QuitSubSystem(SDL_INIT_AUDIO);
    else SDL_AudioQuit();
  }
  m_pszAudioDriver = nullptr;
  m_bAudioTried = false;
  if (m_pScreen != nullptr) SDL_FreeSurface(m_pScreen);
  if (m_pWindow != nullptr) SDL_DestroyWindow(m_pWindow);
  m_pScreen = nullptr;
  m_pbScreen = nullptr;
  m_pWindow = nullptr;
  m_pXDisplay = nullptr;
  SDL_Quit();
}

// The picture scaled by the largest whole number that fits the window,
// centred, black bars around it.
void CSdlWindow::Present()
{
  if (m_pScreen == nullptr || !BindScreen()) return;
  if (m_pHost->pfnTakeChange()) m_bPresentDue = true;
  if (!m_bPresentDue) return;
  SDL_Surface* pSurface = SDL_GetWindowSurface(m_pWindow);
  if (pSurface == nullptr) return;
  const int nScreenWidth = m_pScreen->w, nScreenHeight = m_pScreen->h;
  const int nScale = std::max(1, std::min(pSurface->w / nScreenWidth, pSurface->h / nScreenHeight));
  SDL_Rect rcPicture = {(pSurface->w - nScreenWidth * nScale) / 2, (pSurface->h - nScreenHeight * nScale) / 2,
                        nScreenWidth * nScale, nScreenHeight * nScale};
  m_xPicture = rcPicture.x;
  m_yPicture = rcPicture.y;
  m_nScale = nScale;
  if (pSurface->w != m_nSurfaceWidth || pSurface->h != m_nSurfaceHeight) {
    // The bars only: the picture covers the rest, and touching all of a
    // fresh surface twice costs its first frame a pass over memory.
    const Uint32 dwBlack = SDL_MapRGB(pSurface->format, 0, 0, 0);
    const SDL_Rect arcBars[] = {{0, 0, pSurface->w, rcPicture.y},
                                {0, rcPicture.y + rcPicture.h, pSurface->w, pSurface->h - rcPicture.y - rcPicture.h},
                                {0, rcPicture.y, rcPicture.x, rcPicture.h},
                                {rcPicture.x + rcPicture.w, rcPicture.y, pSurface->w - rcPicture.x - rcPicture.w,
                                 rcPicture.h}};
    for (const SDL_Rect& rc : arcBars)
      if (rc.w > 0 && rc.h > 0) SDL_FillRect(pSurface, &rc, dwBlack);
    m_nSurfaceWidth = pSurface->w;
    m_nSurfaceHeight = pSurface->h;
  }
  if (pSurface->format->BytesPerPixel == 4 && rcPicture.x >= 0 && rcPicture.y >= 0 && SDL_LockSurface(pSurface) == 0) {
    // Each row's pixels mapped and widened once, then copied to the rows below.
    Uint32 adwColor[16];
    for (int i = 0; i < 16; ++i) {
      const SDL_Color& col = m_pScreen->format->palette->colors[i];
      adwColor[i] = SDL_MapRGB(pSurface->format, col.r, col.g, col.b);
    }
    const BYTE* pbRow = m_pbScreen;
    BYTE* pbOut = static_cast<BYTE*>(pSurface->pixels) + static_cast<size_t>(rcPicture.y) * pSurface->pitch +
                  static_cast<size_t>(rcPicture.x) * 4;
    for (int y = 0; y < nScreenHeight; ++y, pbRow += nScreenWidth) {
      Uint32* pdw = reinterpret_cast<Uint32*>(pbOut);
      for (int x = 0; x < nScreenWidth; ++x)
        for (int k = 0; k < nScale; ++k) *pdw++ = adwColor[pbRow[x] & 0x0F];
      BYTE* pbFirst = pbOut;
      pbOut += pSurface->pitch;
      for (int k = 1; k < nScale; ++k, pbOut += pSurface->pitch)
        std::memcpy(pbOut, pbFirst, static_cast<size_t>(nScreenWidth) * nScale * 4);
    }
    SDL_UnlockSurface(pSurface);
  } else {
    SDL_BlitScaled(m_pScreen, nullptr, pSurface, &rcPicture);  // any other pixel format: SDL converts
  }
  SDL_UpdateWindowSurface(m_pWindow);
  m_bPresentDue = false;
}

void CSdlWindow::PutMouse(BYTE bAction, BYTE bButton, BYTE bClicks, int nWheel, int wx, int wy)
{
  if (m_pHost->pfnPutMouse == nullptr || m_pScreen == nullptr) return;
  int x = (wx - m_xPicture) / m_nScale;
  int y = (wy - m_yPicture) / m_nScale;
  const bool bInside = wx >= m_xPicture && wy >= m_yPicture && x < m_pScreen->w && y < m_pScreen->h;
  if (!bInside && (bAction == MOUSE_PRESS || bAction == MOUSE_WHEEL)) return;
  // A drag or a release beyond the picture counts at its edge.
  x = std::clamp(x, 0, m_pScreen->w - 1);
  y = std::clamp(y, 0, m_pScreen->h - 1);
  const SDL_Keymod nMod = SDL_GetModState();
  const BYTE bMods = static_cast<BYTE>(((nMod & KMOD_SHIFT) != 0 ? MOUSE_MOD_SHIFT : 0) | ((nMod & KMOD_CTRL) != 0 ? MOUSE_MOD_CTRL : 0));
  const GFX_MOUSE_EVENT ev = {bAction, bButton, bClicks, static_cast<signed char>(std::clamp(nWheel, -127, 127)),
                              static_cast<short>(x), static_cast<short>(y), bMods};
  m_pHost->pfnPutMouse(&ev);
}

void CSdlWindow::Handle(const SDL_Event& e)
{
  switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      PutMouse(e.type == SDL_MOUSEBUTTONDOWN ? MOUSE_PRESS : MOUSE_RELEASE, e.button.button,
               std::min<int>(e.button.clicks, 2), 0, e.button.x, e.button.y);
      break;
    case SDL_MOUSEMOTION:
      if (e.motion.state != 0) PutMouse(MOUSE_MOVE, 0, 0, 0, e.motion.x, e.motion.y);  // a drag only
      break;
    case SDL_MOUSEWHEEL: {
      int wx = 0, wy = 0;
      SDL_GetMouseState(&wx, &wy);
      const int nTurn = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
      if (nTurn != 0) PutMouse(MOUSE_WHEEL, 0, 0, nTurn, wx, wy);
      break;
    }
    case SDL_QUIT:
      // The window closed: the program ends as File, Exit ends it.
      m_pHost->pfnWindowClosed();
      break;
    case SDL_WINDOWEVENT:
      m_bPresentDue = true;  // shown, exposed, resized: draw the picture again
      if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        m_nSurfaceWidth = 0;  // and the bars
        Resized();
      }
      break;
    case SDL_KEYDOWN: {
      // With Ctrl or Alt held at the press the key-down event says what the
      // press meant, and the text it brings is not typed. The modifiers of
      // the press decide, not those held when the events are handled: a
      // busy program handles a press and the release of Alt in one batch.
      if (!IsModifierKey(e.key.keysym.scancode)) m_bTextAllowed = (e.key.keysym.mod & (KMOD_CTRL | KMOD_ALT)) == 0;
      BYTE bScan = 0, bChar = 0;
      if (SdlTranslateKey(e.key.keysym.scancode, e.key.keysym.sym, e.key.keysym.mod, &bScan, &bChar))
        m_pHost->pfnPutKey(bScan, bChar);
      break;
    }
    case SDL_TEXTINPUT: {
      const bool bAllowed = m_bTextAllowed;
      m_bTextAllowed = true;  // text that comes without a key press (an input method) is typed
      if (!bAllowed) break;
      // Scan code 0: a typed character, even one that shares its code with
      // the extended-key prefix E0h.
      for (char c : Cp437FromUtf8(e.text.text)) m_pHost->pfnPutKey(0, static_cast<BYTE>(c));
      break;
    }
    default:
      break;
  }
}

void CSdlWindow::Pump(bool bWait)
{
  Present();
  SDL_Event e;
  while (SDL_PollEvent(&e)) Handle(e);
  while (bWait && !m_pHost->pfnKeyHit()) {
    Present();
    if (SDL_PollEvent(&e)) Handle(e);
    else WaitForEvents();
  }
  Present();
}

void CSdlWindow::Beep(unsigned nHz, unsigned nMs)
{
  if (!m_bAudioTried) OpenAudio();
  if (m_devAudio != 0 && nHz > 0 && m_nAudioRate > 0) {
    const size_t nSamples = static_cast<size_t>(m_nAudioRate) * nMs / 1000;
    const double dHalfPeriod = m_nAudioRate / (2.0 * nHz);  // samples per half wave
    std::vector<Sint16> anWave(nSamples);
    for (size_t i = 0; i < nSamples; ++i)
      anWave[i] = (static_cast<long>(i / dHalfPeriod) % 2 == 0) ? BEEP_AMPLITUDE : static_cast<Sint16>(-BEEP_AMPLITUDE);
    SDL_QueueAudio(m_devAudio, anWave.data(), static_cast<Uint32>(nSamples * sizeof(Sint16)));
  }
  SDL_Delay(nMs);  // the speaker sounded while the program waited
}

bool OpenWindow(const GFX_WINDOW_HOST* pHost, char* pszReason, std::size_t nReasonSize)
{
  std::string strReason;
  if (g_swWindow.Open(pHost, strReason)) return true;
  if (nReasonSize > 0) {
    std::strncpy(pszReason, strReason.c_str(), nReasonSize - 1);
    pszReason[nReasonSize - 1] = '\0';
  }
  return false;
}

void CloseWindow() { g_swWindow.Close(); }
void PumpWindow(bool bWait) { g_swWindow.Pump(bWait); }
void BeepWindow(unsigned nHz, unsigned nMs) { g_swWindow.Beep(nHz, nMs); }
void SetWindowTitle(const char* pszTitle) { g_swWindow.SetTitle(pszTitle); }

const GFX_WINDOW_BACKEND g_wbSdl = {OpenWindow, CloseWindow, PumpWindow, BeepWindow, SetWindowTitle};

}  // namespace

extern "C" const GFX_WINDOW_BACKEND* SigtraceWindowBackend() { return &g_wbSdl; }

bool SdlTranslateKey(int nScancode, int nKeycode, unsigned nMod, BYTE* pbScan, BYTE* pbChar)
{
  return TranslateHostKey(HostKeyFromSdl(nScancode, nKeycode), HostModsFromSdl(nMod), pbScan, pbChar);
}
