// -c: a recording from the port without a window. The keyboard is standard
// input; a signal to stop becomes a key, so the sampler ends as it does for a
// key press and nothing recorded so far is lost.
#include "app/record.h"
#include "app/messageline.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <memory>
#include <new>
#include <optional>
#include <sstream>
#include <string>

#include "app/filenames.h"
#include "capture/capturefile.h"
#include "platform/replacefile.h"
#include "capture/sampler.h"
#include "capture/streamfile.h"
#include "platform/codepage.h"
#include "platform/console.h"
#include "platform/keys.h"
#include "platform/pc.h"
#include "platform/shutdown.h"
#include "platform/sysassert.h"
#include "timearith/duration.h"
#include "platform/textescape.h"

namespace {

constexpr int EXIT_OK = 0;
constexpr int EXIT_FILE_FAILED = 2;  // the recording's file cannot be written
constexpr int EXIT_TOO_MANY = 4;     // -n (with a trigger's ring) cannot be held in memory
constexpr int EXIT_NO_PORT = 5;      // the port cannot be read
constexpr int EXIT_NO_TRIGGER = 6;   // saved, but the trigger of -t never held: what was seen before it

// How often the samples so far are shown.
constexpr std::chrono::milliseconds PROGRESS_INTERVAL(250);

// Set by the handler of the stop signals; read by the key pump.
volatile std::sig_atomic_t g_bStopSignal = 0;

// SIGINT, SIGTERM and SIGHUP (the line or the SSH session that went away)
// end the recording instead of the program, so that it is saved.
void OnStopSignal(int) { g_bStopSignal = 1; }

// Whether fd is a terminal in whose foreground process group the program
// runs: only then may it change the terminal's modes or write to it freely
// (a background job that does is stopped by the terminal).
bool TerminalIsOurs(int fd) { return isatty(fd) && tcgetpgrp(fd) == getpgrp(); }

// Whether a key on standard input can stop the recording: it is open for
// reading (nohup gives an unreadable one), and a terminal only when ours.
bool KeysCanStop()
{
  const int nFlags = fcntl(STDIN_FILENO, F_GETFL);
  if (nFlags < 0 || (nFlags & O_ACCMODE) == O_WRONLY) return false;
  return !isatty(STDIN_FILENO) || TerminalIsOurs(STDIN_FILENO);
}

// Set by RecordOnly: standard input can stop the recording (KeysCanStop).
bool g_bReadKeys = false;

// The samples so far on the error stream, when that is our terminal.
class CProgress {
 public:
  CProgress(const char* pszFilename, DWORD dwFrequency, const CStreamFile& stream, const std::string& strTriggerText)
      : m_strFilename(pszFilename), m_bShow(TerminalIsOurs(STDERR_FILENO)), m_dwFrequency(dwFrequency), m_stream(stream),
        m_strTriggerText(strTriggerText)
  {
  }
  CProgress(const CProgress&) = delete;
  CProgress& operator=(const CProgress&) = delete;

  // Shows the count when the last showing is PROGRESS_INTERVAL old.
  void Tick()
  {
    if (!m_bShow) return;
    const auto tpNow = std::chrono::steady_clock::now();
    if (m_nShown > 0 && tpNow - m_tpLast < PROGRESS_INTERVAL) return;
    m_tpLast = tpNow;
    const RECORDING_RING* pRing = RecordingUnderWay();
    const std::string strFigures = pRing != nullptr ? RecordingProgressText(*pRing, m_dwFrequency,
                                                                            static_cast<std::int64_t>(m_stream.BytesWritten()),
                                                                            m_strTriggerText)
                                                    : std::string("0 samples");
    const std::string strText = TerminalText("Recording into " + m_strFilename + ": " + Utf8FromCp437(strFigures.c_str()) +
                                             (g_bReadKeys ? "; any key stops" : ""));
    Show(strText);
  }
  // Blanks the line again.
  void Finish()
  {
    if (m_nShown == 0) return;
    Show(std::string(m_nShown, ' '));
    std::fputs("\r", stderr);
    std::fflush(stderr);
  }

 private:
  std::string m_strFilename;  // where the recording goes, as the user sees it
  bool m_bShow;               // the error stream is a terminal
  std::size_t m_nShown = 0;   // characters of the longest text shown
  std::chrono::steady_clock::time_point m_tpLast;  // when it was last shown
  DWORD m_dwFrequency;          // of the recording's counter
  const CStreamFile& m_stream;  // the file it streams into
  const std::string& m_strTriggerText;  // -t as typed

  void Show(const std::string& strText)
  {
    std::fputs(("\r" + strText).c_str(), stderr);
    if (strText.size() < m_nShown) std::fputs(std::string(m_nShown - strText.size(), ' ').c_str(), stderr);
    if (strText.size() > m_nShown) m_nShown = strText.size();
    std::fflush(stderr);
  }
};

// What the key pump works with while the recording runs; set by RecordOnly.
CProgress* g_pProgress = nullptr;
CStreamFile* g_pStream = nullptr;
const CRawTerminal* g_pRawTerminal = nullptr;

// The key source during the recording: a stop signal, standard input, and the
// progress shown while the loop runs.
void RecordPump(bool bWait)
{
  if (g_bStopSignal && !KeyboardHit()) KeyboardPutCode(KEY_ESC);
  if (g_bReadKeys) {
    ConsolePumpKeys(bWait && !g_bStopSignal);
  } else if (bWait && !g_bStopSignal) {
    // Only a signal ends the wait; it cuts the sleep short.
    usleep(20000);
  }
  if (g_pRawTerminal != nullptr) g_pRawTerminal->KeepForShutdown();
  // A file that takes no more ends the recording: what reached it stays.
  if (g_pStream != nullptr && g_pStream->Failed() && !KeyboardHit()) KeyboardPutCode(KEY_ESC);
  if (g_pProgress != nullptr) g_pProgress->Tick();
}

// A notice of the machine about the recording, on the error stream.
void TellRecordingNotice()
{
  const std::string strNotice = PcTakeRecordingNotice();
  if (!strNotice.empty()) CMessageLine() << Utf8FromCp437(strNotice.c_str());
}

// Why the recording's file could not be written, before anything is recorded.
bool CanWrite(const char* pszFilename, std::string& strReason)
{
  struct stat st;
  if (stat(pszFilename, &st) == 0 && S_ISDIR(st.st_mode)) {
    strReason = std::strerror(EISDIR);
    return false;
  }
  const CReplaceFile probe(pszFilename);  // made and removed again
  strReason = probe.Reason();
  return probe.IsOpen();
}

// True when standard input is not a terminal and has nothing more to give
// before the recording starts (/dev/null, an empty file, a pipe whose writer
// is gone): the recording then stops at once, and the summary says why.
bool InputIsAtItsEnd()
{
  if (isatty(STDIN_FILENO)) return false;
  pollfd pfd{STDIN_FILENO, POLLIN, 0};
  if (poll(&pfd, 1, 0) <= 0) return false;  // nothing yet: a writer may still send
  if (pfd.revents & POLLNVAL) return true;  // no standard input at all
  struct stat st;
  if (fstat(STDIN_FILENO, &st) != 0) return false;
  if (S_ISREG(st.st_mode)) {
    const off_t nAt = lseek(STDIN_FILENO, 0, SEEK_CUR);
    return nAt >= 0 && nAt >= st.st_size;
  }
  int nWaiting = 0;
  if (ioctl(STDIN_FILENO, FIONREAD, &nWaiting) == 0) return nWaiting == 0;
  // A device that cannot tell (/dev/null): one byte read tells, and a byte
  // that came is the key it would have been.
  BYTE b = 0;
  ssize_t nRead;
  do {
    nRead = read(STDIN_FILENO, &b, 1);
  } while (nRead < 0 && errno == EINTR);
  if (nRead == 1) {
    std::size_t nUsed = 0;
    const WORD wKey = ConsoleDecodeKey(&b, 1, &nUsed);
    if (wKey != 0) KeyboardPutCode(wKey);
  }
  return nRead == 0;
}

// True when pszName ends in pszEnd, in any case.
bool NameEndsWith(const char* pszName, const char* pszEnd)
{
  const std::size_t nName = std::strlen(pszName);
  const std::size_t nEnd = std::strlen(pszEnd);
  return nName >= nEnd && strcasecmp(pszName + nName - nEnd, pszEnd) == 0;
}

// The duration text without its leading blank, with the micro sign in UTF-8.
std::string DurationText(WORD64 w64Micros)
{
  std::ostringstream os;
  WriteDuration(os, w64Micros);
  const std::string str = os.str();
  return Utf8FromCp437(str.c_str() + (str.empty() || str[0] != ' ' ? 0 : 1));
}

}  // namespace

std::string RecordingSummary(const CCaptureFile& cf)
{
  WORD wChangeMask = 0;
  for (int j = 0; j < cf.getNoOfLines(); ++j) wChangeMask = static_cast<WORD>(wChangeMask | cf.getLineMask(j));
  return RecordingSummary(cf, cf.getNoOfInfoLines(), cf.getLastTime() - cf.getFirstTime(), wChangeMask);
}

std::string RecordingSummary(const CCaptureFile& cf, std::int64_t nSamples, WORD48 ttSpan, WORD wChangeMask)
{
  std::ostringstream os;
  os << nSamples << " samples in " << DurationText(MicrosFromTicks(ttSpan, cf.getFrequency()));
  os << "; lines changed: ";
  if (wChangeMask == 0) os << "none";
  // Names are code page 437, as the window shows them; the terminal reads UTF-8.
  bool bFirst = true;
  for (int b = 0; b < LINE_COUNT; ++b) {
    if ((wChangeMask >> b & 1) == 0) continue;
    os << (bFirst ? "" : ", ") << Utf8FromCp437(g_aszCaptureNames[b]);
    bFirst = false;
  }
  os << "; " << Utf8FromCp437(GapReportText(cf.m_report, cf.getFrequency()).c_str());
  if (cf.m_report.w64Reads != 0 || cf.m_report.bFromDevice) os << "; " << Utf8FromCp437(ReadRateText(cf.m_report, cf.getFrequency()).c_str());
  return os.str();
}

int RecordOnly(const char* pszFilename, const RECORD_SETTINGS& settings)
{
  char aszName[FILENAME_SIZE + EXTENSION_ROOM] = "";
  if (!FileNameFits(pszFilename, "write")) {
    return EXIT_FILE_FAILED;
  }
  std::strcpy(aszName, pszFilename);
  // A recording that may outgrow a .DAT goes to a large capture file, and so
  // does a triggered one: a .DAT has no place for the trigger's mark.
  const bool bMayOutgrowDat = settings.nSamples > MAX_SAMPLES;
  ChangeExtension(aszName, bMayOutgrowDat || settings.trigger.IsArmed() ? LARGE_CAPTURE_EXTENSION : ".DAT", false);
  if (bMayOutgrowDat && NameEndsWith(aszName, ".DAT")) {
    CMessageLine() << "Cannot write " << aszName << ": -n above " << MAX_SAMPLES
                   << " may record more than a .DAT holds: name it " << LARGE_CAPTURE_EXTENSION;
    return EXIT_FILE_FAILED;
  }

  std::string strMessage;
  if (!SamplerCanRecord(strMessage, settings)) {
    CMessageLine() << strMessage;
    return EXIT_NO_PORT;
  }
  strMessage = RecordingRoomRefusal(settings, false);
  if (!strMessage.empty()) {
    SamplerReleasePort();
    CMessageLine() << "Cannot record: " << strMessage;
    return EXIT_TOO_MANY;
  }
  std::unique_ptr<CCaptureFile> pFile(new (std::nothrow) CCaptureFile);
  SIG_ASSERT(pFile, "SIGTRACE");
  SamplerPrepareCapture(*pFile);
  if (const std::string strNote = SamplerDeviceNote(); !strNote.empty()) CMessageLine() << strNote;
  // The file takes the recording as it comes: found writable now, not after
  // an hour of recording.
  CStreamFile stream;
  if (!CanWrite(aszName, strMessage) || !stream.Open(aszName, *pFile, strMessage)) {
    SamplerReleasePort();
    if (stream.RecordedElsewhere())
      CMessageLine() << strMessage;
    else
      CMessageLine() << "Cannot write " << aszName << ": " << strMessage;
    return EXIT_FILE_FAILED;
  }
  CRecording rec(*pFile, &stream, settings);
  if (!rec.Prepare(strMessage)) {
    SamplerReleasePort();
    CMessageLine() << "Cannot record: " << strMessage;
    return EXIT_TOO_MANY;
  }
  // What keeps this recording from being faithful, as Collect tells it.
  TellRecordingNotice();

  // In the background (a job of an interactive shell, nohup) the terminal
  // is left alone and only a signal, the count or the duration ends it.
  g_bReadKeys = KeysCanStop();
  // A script's author sees why a recording ended at once (cron, a service).
  const bool bInputAtEnd = g_bReadKeys && InputIsAtItsEnd();
  // The summary at the end is written even with the terminal's TOSTOP set;
  // the program ends after it.
  if (!g_bReadKeys && isatty(STDIN_FILENO)) signal(SIGTTOU, SIG_IGN);

  // Signals stay caught until the file is written.
  g_bStopSignal = 0;
  const CStopSignals signals(OnStopSignal);
  {
    std::optional<CRawTerminal> raw;
    if (g_bReadKeys) raw.emplace(true);
    CProgress progress(aszName, pFile->getFrequency(), stream, settings.strTriggerText);
    g_pProgress = &progress;
    g_pRawTerminal = raw ? &*raw : nullptr;
    g_pStream = &stream;
    const PFN_EVENT_PUMP pfnBefore = KeyboardEventSource();
    KeyboardSetEventSource(RecordPump);
    RunRecording(*pFile, rec);
    KeyboardSetEventSource(pfnBefore);
    g_pProgress = nullptr;
    g_pRawTerminal = nullptr;
    g_pStream = nullptr;
    progress.Finish();
  }
  // Found out while the loop ran.
  TellRecordingNotice();
  if (pFile->m_report.bEndedAtWrap)
    CMessageLine() << Utf8FromCp437(WrapEndText(pFile->getFrequency()).c_str());

  // What a .DAT holds goes out as one, byte for byte as ever, unless the
  // name asks for the large capture file.
  const bool bAsDat = rec.Samples() <= MAX_SAMPLES && !NameEndsWith(aszName, LARGE_CAPTURE_EXTENSION);
  const std::string strSummary =
      (bInputAtEnd ? "stopped at once: standard input is at its end; " : "") +
      RecordingSummary(*pFile, rec.Samples(), rec.LastTime() - rec.FirstTime(), rec.ChangeMask()) +
      (settings.trigger.IsArmed() ? "; " + TriggerOutcomeText(settings, rec.TriggerSample()) : "") +
      (bAsDat && rec.Triggered() ? std::string(" (not kept: a .DAT has no place for it; ") + LARGE_CAPTURE_EXTENSION +
                                       " keeps it)"
                                 : "");
  // A failed write ended the recording: what reached the file is a capture.
  if (stream.Failed()) {
    std::string strIgnored;
    stream.Close(false, strIgnored);
    CMessageLine() << "Cannot write " << aszName << ": " << stream.Reason() << "; " << stream.SamplesWritten()
                   << " of the samples reached it";
    CMessageLine(stdout) << strSummary << "; " << stream.SamplesWritten() << " samples written to " << aszName;
    return EXIT_FILE_FAILED;
  }
  if (!stream.Close(true, strMessage)) {
    CMessageLine() << "Cannot write " << aszName << ": " << strMessage;
    return EXIT_FILE_FAILED;
  }
  const std::int64_t nInFile = rec.SamplesInFile();
  if (bAsDat && !pFile->save(aszName, &strMessage)) {
    CMessageLine() << "Cannot write " << aszName << " as a .DAT: " << strMessage
                   << "; it holds the recording as a large capture file";
    CMessageLine(stdout) << strSummary << "; " << nInFile << " samples written to " << aszName;
    return EXIT_FILE_FAILED;
  }
  CMessageLine(stdout) << strSummary << "; " << nInFile << " samples written to " << aszName;
  return settings.trigger.IsArmed() && !rec.Triggered() ? EXIT_NO_TRIGGER : EXIT_OK;
}
