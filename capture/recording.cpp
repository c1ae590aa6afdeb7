#include "capture/recording.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>

#include "capture/streamfile.h"
#include "platform/sysassert.h"

namespace {

// The ring holds at most this many samples (1 MiB): what the loop may
// store before the main thread's drain, which comes every millisecond or so.
constexpr std::uint64_t RING_SAMPLES_MAX = std::uint64_t{1} << 17;

std::uint64_t RingCapacity(std::int64_t nMaxSamples)
{
  std::uint64_t w64 = 1024;
  while (w64 < RING_SAMPLES_MAX && w64 < static_cast<std::uint64_t>(nMaxSamples)) w64 <<= 1;
  return w64;
}

std::int64_t PreTriggerSamples(const RECORD_SETTINGS& settings)
{
  return static_cast<std::int64_t>(static_cast<UINT128>(settings.nSamples) * settings.nPreTriggerPercent / 100);
}

}  // namespace

std::string RecordingRoomRefusal(const RECORD_SETTINGS& settings, bool bIntoMemory)
{
  // While a trigger waits its ring keeps the last -n samples seen.
  const std::int64_t nHeld = (bIntoMemory ? settings.nSamples : 0) + (settings.trigger.IsArmed() ? settings.nSamples : 0);
  return SampleRoomRefusal(nHeld);
}

std::string TriggerOutcomeText(const RECORD_SETTINGS& settings, std::int64_t nTriggerSample)
{
  if (nTriggerSample >= 0) return "trigger at sample " + std::to_string(nTriggerSample);
  if (settings.trigger.IsArmed()) return "trigger " + settings.strTriggerText + " not reached";
  return std::string();
}

CRecording::CRecording(CCaptureFile& cf, CStreamFile* pStream, const RECORD_SETTINGS& settings)
    : m_cf(cf), m_pStream(pStream), m_settings(settings)
{
}

CRecording::~CRecording()
{
  if (m_pRing != nullptr) {
    m_pRing->~RECORDING_RING();
    munmap(m_pRing, m_nRingBytes);
  }
}

bool CRecording::Prepare(std::string& strReason)
{
  SIG_ASSERT(m_settings.nSamples >= 1, "FILE");
  const std::string strRefusal = RecordingRoomRefusal(m_settings, m_pStream == nullptr);
  if (!strRefusal.empty()) {
    strReason = strRefusal;
    return false;
  }
  // The capture holds them all; with a stream, the first MAX_SAMPLES (a .DAT).
  const std::int64_t nInCapture = m_pStream == nullptr ? m_settings.nSamples : std::min<std::int64_t>(m_settings.nSamples, MAX_SAMPLES);
  if (!m_cf.m_aSamples.reserve(nInCapture, &strReason)) return false;
  if (m_settings.trigger.IsArmed()) {
    m_nPreRoom = m_settings.nSamples;
    if (!m_preRing.reserve(m_nPreRoom, &strReason)) return false;
  }
  const std::uint64_t w64Capacity = RingCapacity(m_settings.trigger.IsArmed() ? INT64_MAX : m_settings.nSamples);
  m_nRingBytes = sizeof(RECORDING_RING) + sizeof(SAMPLE) * w64Capacity;
  void* p = mmap(nullptr, m_nRingBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
  if (p == MAP_FAILED) {
    strReason = std::string("no memory for the recording's buffer: ") + std::strerror(errno);
    m_nRingBytes = 0;
    return false;
  }
  m_pRing = new (p) RECORDING_RING;
  m_pRing->w64Mask = w64Capacity - 1;
  m_pRing->nMaxSamples = m_settings.nSamples;
  // The trigger's own sample is one of the -n.
  m_pRing->nPreSamples = std::min(PreTriggerSamples(m_settings), m_settings.nSamples - 1);
  m_pRing->trigger = m_settings.trigger;
  m_pRing->w64DurationTicks = static_cast<std::uint64_t>(static_cast<UINT128>(m_settings.w64DurationMicros) * m_cf.m_w64Frequency / 1000000);
  if (m_settings.w64DurationMicros != 0 && m_pRing->w64DurationTicks == 0) m_pRing->w64DurationTicks = 1;
  m_cf.m_nSamples = 0;
  m_cf.m_nTriggerSample = -1;
  return true;
}

bool CRecording::NeedsDrainWhileRunning() const
{
  // A stream takes the samples as they come, so that a kill loses little.
  return m_pStream != nullptr || m_pRing->trigger.IsArmed() || m_pRing->w64Mask + 1 < static_cast<std::uint64_t>(m_pRing->nMaxSamples);
}

std::int64_t CRecording::SamplesInFile() const { return m_pStream != nullptr ? m_pStream->SamplesWritten() : 0; }

void CRecording::Put(const SAMPLE* aSamples, std::int64_t n)
{
  if (n <= 0) return;
  if (m_nSamples == 0) {
    m_ttFirst = CCaptureFile::getTime(aSamples[0]);
    m_wFirstLines = CCaptureFile::getLines(aSamples[0]);
  }
  WORD wChanged = m_wChangeMask;
  for (std::int64_t i = 0; i < n; ++i) wChanged = static_cast<WORD>(wChanged | (CCaptureFile::getLines(aSamples[i]) ^ m_wFirstLines));
  m_wChangeMask = wChanged;
  m_ttLast = CCaptureFile::getTime(aSamples[n - 1]);
  const std::int64_t nRoom = m_cf.m_aSamples.capacity() - m_cf.m_nSamples;
  const std::int64_t nTaken = std::min(n, nRoom);
  if (nTaken > 0) {
    std::memcpy(static_cast<void*>(m_cf.m_aSamples + m_cf.m_nSamples), aSamples, sizeof(SAMPLE) * static_cast<std::size_t>(nTaken));
    m_cf.m_nSamples += nTaken;
  }
  if (m_pStream != nullptr) m_pStream->Append(aSamples, n);
  m_nSamples += n;
}

// At the trigger: the last share of what came before it leads the capture.
void CRecording::PutPreTrigger(std::uint64_t w64Trigger)
{
  const std::int64_t nBefore = static_cast<std::int64_t>(w64Trigger);
  const std::int64_t nKept = std::min(nBefore, m_pRing->nPreSamples);
  const std::int64_t nFrom = nBefore - nKept;
  // The pre-trigger ring holds stream index k at k mod its room.
  const std::int64_t nAt = nFrom % m_nPreRoom;
  const std::int64_t nFirst = std::min(nKept, m_nPreRoom - nAt);
  Put(m_preRing + nAt, nFirst);
  Put(m_preRing, nKept - nFirst);
  m_nTrigger = m_nSamples;
  if (m_pStream != nullptr) m_pStream->MarkTrigger(m_nTrigger);
}

void CRecording::Drain()
{
  RECORDING_RING& ring = *m_pRing;
  const std::uint64_t w64Stored = ring.w64Stored.load(std::memory_order_acquire);
  const std::int64_t nTrigger = ring.nTrigger.load(std::memory_order_relaxed);  // stored before w64Stored
  const SAMPLE* const aRing = RingSamples(ring);
  const std::uint64_t w64Capacity = ring.w64Mask + 1;
  const bool bArmed = ring.trigger.IsArmed();
  while (m_w64Seen < w64Stored) {
    // A stretch that does not wrap round the ring, and that ends at the trigger.
    std::uint64_t w64End = std::min(w64Stored, (m_w64Seen / w64Capacity + 1) * w64Capacity);
    const bool bBeforeTrigger = bArmed && m_nTrigger < 0;
    if (bBeforeTrigger && nTrigger >= 0 && static_cast<std::uint64_t>(nTrigger) == m_w64Seen) {
      PutPreTrigger(m_w64Seen);
      continue;
    }
    if (bBeforeTrigger && nTrigger >= 0) w64End = std::min(w64End, static_cast<std::uint64_t>(nTrigger));
    const SAMPLE* pFrom = aRing + (m_w64Seen & ring.w64Mask);
    const std::int64_t n = static_cast<std::int64_t>(w64End - m_w64Seen);
    if (bBeforeTrigger) {
      for (std::int64_t i = 0; i < n; ++i) m_preRing[static_cast<std::int64_t>((m_w64Seen + static_cast<std::uint64_t>(i)) % static_cast<std::uint64_t>(m_nPreRoom))] = pFrom[i];
    } else {
      Put(pFrom, n);
    }
    m_w64Seen = w64End;
    ring.w64Drained.store(m_w64Seen, std::memory_order_release);
  }
  if (m_pStream != nullptr) m_pStream->FlushIfDue();
}

void CRecording::Finish()
{
  Drain();
  // A wait that a key ended keeps what it saw: the last samples of its ring.
  if (m_pRing->trigger.IsArmed() && m_nTrigger < 0 && m_w64Seen > 0) {
    const std::int64_t nSeen = static_cast<std::int64_t>(m_w64Seen);
    const std::int64_t nKept = std::min(nSeen, m_nPreRoom);
    const std::int64_t nAt = (nSeen - nKept) % m_nPreRoom;
    const std::int64_t nFirst = std::min(nKept, m_nPreRoom - nAt);
    Put(m_preRing + nAt, nFirst);
    Put(m_preRing, nKept - nFirst);
  }
  m_cf.m_nTriggerSample = m_nTrigger >= 0 && m_nTrigger < m_cf.m_nSamples ? m_nTrigger : -1;
  m_cf.analyse();
}
