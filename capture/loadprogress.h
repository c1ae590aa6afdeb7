// How far a load, a write or a decoder's run has come, for whoever shows it
// from another thread (the window's loop, the terminal line of -e and -v):
// bytes (or parts) done of those in all, advanced by the loaders and writers
// at coarse steps (never per sample), or per mille told by a decoder, read at
// any time without a lock. The one who watches may ask it to stop.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

class CLoadProgress {
 public:
  CLoadProgress() = default;
  CLoadProgress(const CLoadProgress&) = delete;
  CLoadProgress& operator=(const CLoadProgress&) = delete;

  // The loader's side: where it stands; false when it is to stop.
  bool Advance(std::uint64_t u64Done, std::uint64_t u64Total)
  {
    m_u64Total.store(u64Total, std::memory_order_relaxed);
    m_u64Done.store(u64Done, std::memory_order_relaxed);
    return !m_bStop.load(std::memory_order_relaxed);
  }
  // The watcher's side.
  std::uint64_t Done() const { return m_u64Done.load(std::memory_order_relaxed); }
  std::uint64_t Total() const { return m_u64Total.load(std::memory_order_relaxed); }
  // Whole per cent done, 0..100; -1 while nothing is known.
  int Percent() const
  {
    const int nPerMille = m_nPerMille.load(std::memory_order_relaxed);
    return nPerMille >= 0 ? nPerMille / 10 : LoadPercent(Done(), Total());
  }
  void Stop() { m_bStop.store(true, std::memory_order_relaxed); }
  bool IsStopped() const { return m_bStop.load(std::memory_order_relaxed); }
  // A worker that counts its progress in per mille itself (a decoder) tells
  // it here, Percent then reads it; -1 until it does.
  std::atomic<int>& PerMille() { return m_nPerMille; }
  // The stop asked, for a worker that looks at it itself.
  const std::atomic<bool>& StopAsked() const { return m_bStop; }

  // Whole per cent of u64Done in u64Total, rounded down, at most 100; -1 for a total of 0.
  static int LoadPercent(std::uint64_t u64Done, std::uint64_t u64Total);

 private:
  std::atomic<std::uint64_t> m_u64Done{0};   // bytes of the input handled; Advance
  std::atomic<std::uint64_t> m_u64Total{0};  // bytes to handle in all, 0 while unknown; Advance
  std::atomic<bool> m_bStop{false};          // the watcher asked the load to stop; Stop
  std::atomic<int> m_nPerMille{-1};          // per mille done, -1 unless the worker counts so; PerMille
};

// For the loaders: pProgress (may be null) advanced; false when the load is to stop.
inline bool LoadProgressAt(CLoadProgress* pProgress, std::uint64_t u64Done, std::uint64_t u64Total)
{
  return pProgress == nullptr || pProgress->Advance(u64Done, u64Total);
}

// Why a load that was asked to stop failed.
inline constexpr const char* LOAD_STOPPED = "loading stopped";
// Why a save or an export that was asked to stop failed (the old file stays).
inline constexpr const char* WRITE_STOPPED = "writing stopped";

// " 42%" for a known share, "" while none is known: after "Loading NAME...".
std::string LoadPercentText(int nPercent);
