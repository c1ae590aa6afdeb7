// What lies between the recording loop and the main thread: a ring of
// samples the loop writes and the main thread drains, with what the loop
// tells about itself, and the drain that puts the samples where they go
// (the capture, a file a recording streams into) and keeps the pre-trigger
// share while a trigger waits.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "capture/capturefile.h"

class CStreamFile;

// The ring, its counters and the recording's settings, in one block of
// memory with the samples right after it (RingSamples); the loop touches
// nothing else, so the block is what gets locked. Fields that one side
// writes and the other reads sit on cache lines of their own.
struct alignas(64) RECORDING_RING {
  // Written by the loop.
  alignas(64) std::atomic<std::uint64_t> w64Stored{0};  // samples stored into the ring, ever
  std::atomic<std::uint64_t> w64Reads{0};               // port reads so far, published with each sample
  std::atomic<std::uint64_t> w64LastTicks{0};           // stamp of the last sample stored
  std::atomic<std::int64_t> nTrigger{-1};               // index of the trigger's sample in the stream, -1: none yet
  // Written by the main thread.
  alignas(64) std::atomic<std::uint64_t> w64Drained{0};  // samples taken out of the ring
  // Set before the loop starts, then only read.
  alignas(64) std::uint64_t w64Mask = 0;  // ring capacity - 1 (the capacity is a power of two)
  std::int64_t nMaxSamples = 0;           // samples the capture may hold (-n)
  std::int64_t nPreSamples = 0;           // of them, kept from before the trigger (-r)
  std::uint64_t w64DurationTicks = 0;     // -l in counter ticks, from the start or the trigger; 0: none
  TRIGGER_TERMS trigger;                  // -t; none armed: the recording starts at once
};
static_assert(sizeof(RECORDING_RING) % 64 == 0, "the samples follow on a cache line of their own");

inline SAMPLE* RingSamples(RECORDING_RING& ring) { return reinterpret_cast<SAMPLE*>(&ring + 1); }

// One recording's ring and drain. The samples go, in order, into the
// capture (all of them, or with a stream file the first MAX_SAMPLES) and
// into the stream file; until the trigger they wait in the pre-trigger ring.
class CRecording {
 public:
  // cf: the fresh capture to fill (its frequency set); pStream: the file a
  // -c streams into, or null; settings: -n, -t, -r and -l, kept by the caller
  // while the recording lives.
  CRecording(CCaptureFile& cf, CStreamFile* pStream, const RECORD_SETTINGS& settings);
  ~CRecording();
  CRecording(const CRecording&) = delete;
  CRecording& operator=(const CRecording&) = delete;

  // Makes the ring and the room for the settings (the count and the
  // trigger's); false with the reason for the user when the machine cannot
  // hold them.
  bool Prepare(std::string& strReason);
  RECORDING_RING& Ring() { return *m_pRing; }
  std::size_t RingBytes() const { return m_nRingBytes; }
  // True when the ring cannot hold the whole recording: the main thread must
  // drain it while the loop runs.
  bool NeedsDrainWhileRunning() const;
  // Takes what the loop stored since the last call (the main thread, while
  // the loop runs and once after it).
  void Drain();
  // After the last Drain: the capture's count and analysis, the trigger's mark.
  void Finish();

  // Samples that reached the capture, and of them the stream file.
  std::int64_t Samples() const { return m_nSamples; }
  std::int64_t SamplesInFile() const;
  // What the whole recording holds, also beyond what the capture keeps.
  WORD48 FirstTime() const { return m_ttFirst; }
  WORD48 LastTime() const { return m_ttLast; }
  WORD ChangeMask() const { return m_wChangeMask; }
  std::int64_t TriggerSample() const { return m_nTrigger; }
  bool Triggered() const { return m_nTrigger >= 0; }

 private:
  CCaptureFile& m_cf;
  CStreamFile* m_pStream;
  const RECORD_SETTINGS& m_settings;  // -n, -t, -r, -l; the constructor's
  RECORDING_RING* m_pRing = nullptr;  // the block of ring and samples
  std::size_t m_nRingBytes = 0;       // bytes of that block
  CSampleStore m_preRing;             // samples before the trigger, a ring of m_nPreRoom
  std::int64_t m_nPreRoom = 0;        // samples the pre-trigger ring holds
  std::uint64_t m_w64Seen = 0;        // samples drained from the loop's ring
  std::int64_t m_nSamples = 0;        // samples put into the capture's order
  std::int64_t m_nTrigger = -1;       // the trigger's sample in the capture, -1: none
  WORD48 m_ttFirst, m_ttLast;
  WORD m_wFirstLines = 0;
  WORD m_wChangeMask = 0;

  void Put(const SAMPLE* aSamples, std::int64_t n);
  void PutPreTrigger(std::uint64_t w64Trigger);
};

// How the trigger of settings went for a recording whose trigger's sample
// is nTriggerSample (-1: none): "trigger at sample K", "trigger TERMS not
// reached" (TERMS as typed), empty without a trigger.
std::string TriggerOutcomeText(const RECORD_SETTINGS& settings, std::int64_t nTriggerSample);

// Why a recording of settings.nSamples with the trigger's settings cannot be
// held in memory (bIntoMemory: all of it, as Collect holds it; else only
// the pre-trigger ring); empty when it can.
std::string RecordingRoomRefusal(const RECORD_SETTINGS& settings, bool bIntoMemory);
