/*
 * Runs one decoder over a capture on its own thread and publishes the outcome. Work makes the
 * change list, picks the decoder by the request's kind and fills the result members without a
 * lock. Other threads may therefore read those only once IsDone returns true.
 */
#include "decode/job.h"

#include <algorithm>
#include <chrono>

#include "capture/capturefile.h"

namespace {

constexpr std::size_t CHUNK_CHANGES = std::size_t{1} << 20;  // changes fed between two looks at Cancel

}  // namespace

CDecodeJob::CDecodeJob(const CCaptureFile& cf, const CDecoderRequest& request) : m_request(request)
{
  m_thread = std::thread([this, &cf] { Work(cf); });
}

bool CDecodeJob::WaitFor(int nMs)
{
  std::unique_lock<std::mutex> lock(m_mutex);
  return m_cvDone.wait_for(lock, std::chrono::milliseconds(nMs), [this] { return IsDone(); });
}

CDecodeJob::~CDecodeJob()
{
  // Without the join the thread would go on using members that are being destroyed.
  Cancel();
  if (m_thread.joinable()) m_thread.join();
}

void CDecodeJob::Work(const CCaptureFile& cf)
{
  const CChangeList changes(cf);
  const auto chunked = [this, &changes](auto& decoder) {
    for (std::size_t i = 0; i < changes.size(); i += CHUNK_CHANGES) {
      if (m_bCancel.load(std::memory_order_relaxed)) return false;
      decoder.Feed(changes.data() + i, std::min(CHUNK_CHANGES, changes.size() - i));
      // With 2,500,000 changes the three chunks report 419, 838 and 1000.
      m_nPerMille.store(static_cast<int>((i + std::min(CHUNK_CHANGES, changes.size() - i)) * 1000 / changes.size()),
                        std::memory_order_relaxed);
    }
    return true;
  };
  bool bDone = false;
  switch (m_request.m_bKind) {
    case DK_UART: {
      UART_SETTINGS settings = m_request.m_uart;
      if (settings.dBaud == 0) {
        // The rate is found as -a finds it, and said the same way.
        bDone = m_request.Run(changes, m_aAnnotations, m_strNote, m_strError);
        break;
      }
      CUartDecoder decoder(settings, changes.m_w64Frequency, m_aAnnotations);
      bDone = chunked(decoder);
      // A cancelled run skips Finish, which would otherwise close a break at the end of the
      // capture.
      if (bDone) decoder.Finish(changes.EndTick());
      break;
    }
    case DK_SPI: {
      CSpiDecoder decoder(m_request.m_spi, m_aAnnotations);
      bDone = chunked(decoder);
      break;
    }
    case DK_I2C: {
      CI2cDecoder decoder(m_request.m_i2c, m_aAnnotations);
      bDone = chunked(decoder);
      // A 10-bit address is appended after its first byte's ACK although it starts earlier, so the
      // list is not yet in order of start.
      SortAnnotations(m_aAnnotations);
      break;
    }
    default:
      m_request.m_pnPerMille = &m_nPerMille;
      m_request.m_pbCancel = &m_bCancel;
      bDone = m_request.Run(changes, m_aAnnotations, m_strNote, m_strError);
      // The pointers lead into this job, and Request() hands m_request out, so they are cleared
      // after the run.
      m_request.m_pnPerMille = nullptr;
      m_request.m_pbCancel = nullptr;
      break;
  }
  if (!bDone && m_strError.empty()) m_strError = "decoding stopped";
  m_bSucceeded = bDone;
  m_nPerMille.store(1000, std::memory_order_relaxed);
  {
    // Setting the flag under the mutex keeps WaitFor from missing the notice between its test and
    // its sleep.
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_bDone.store(true, std::memory_order_release);
  }
  m_cvDone.notify_all();
}
