#include "decode/job.h"

#include <algorithm>

#include "capture/capturefile.h"

namespace {

constexpr std::size_t CHUNK_CHANGES = std::size_t{1} << 20;  // changes fed between two looks at Cancel

}  // namespace

bool CDecodeRun::Run(const CCaptureFile& cf, CLoadProgress& lpProgress)
{
  std::atomic<int>& nPerMille = lpProgress.PerMille();
  nPerMille.store(0, std::memory_order_relaxed);
  const CChangeList changes(cf);
  const auto chunked = [&lpProgress, &nPerMille, &changes](auto& decoder) {
    for (std::size_t i = 0; i < changes.size(); i += CHUNK_CHANGES) {
      if (lpProgress.IsStopped()) return false;
      decoder.Feed(changes.data() + i, std::min(CHUNK_CHANGES, changes.size() - i));
      nPerMille.store(static_cast<int>((i + std::min(CHUNK_CHANGES, changes.size() - i)) * 1000 / changes.size()),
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
      SortAnnotations(m_aAnnotations);
      break;
    }
    default:
      m_request.m_pnPerMille = &nPerMille;
      m_request.m_pbCancel = &lpProgress.StopAsked();
      bDone = m_request.Run(changes, m_aAnnotations, m_strNote, m_strError);
      m_request.m_pnPerMille = nullptr;
      m_request.m_pbCancel = nullptr;
      break;
  }
  if (!bDone && m_strError.empty()) m_strError = "decoding stopped";
  nPerMille.store(1000, std::memory_order_relaxed);
  return bDone;
}
