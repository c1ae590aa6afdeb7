// The decoder bands' state without their drawing: the bands decoded, each
// decoder's annotations kept in a temporary file with a summary of where its
// frames lie, and the bands still decoding on workers; the frames under a
// column, the next or previous frame of a band, the annotations' text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "capture/workerjob.h"
#include "decode/annotext.h"
#include "decode/decoder.h"
#include "decode/job.h"
#include "view/bandstore.h"

class CCaptureFile;

class CDecoderBands {
 public:
  CDecoderBands() = default;
  CDecoderBands(const CDecoderBands&) = delete;
  CDecoderBands& operator=(const CDecoderBands&) = delete;

  // The annotations a band draws: the frames and the conditions between
  // them, not the parts of a frame (start, stop and parity bits, the ACKs).
  static bool IsFrame(const DECODED& decoded, const ANNOTATION& ann);
  // The first annotation of a that may reach w64From: the starts are in
  // order, and one before the first start at w64From ends at most a few earlier.
  static std::size_t FirstReaching(const ANNOTATIONS& a, std::uint64_t w64From);

  short GetDecodedCount() const { return static_cast<short>(m_aDecoded.size()); }
  short GetDecodingCount() const { return static_cast<short>(m_aDecoding.size()); }
  // The bands' names, descriptors and doubts; their annotations are in their stores.
  const std::vector<DECODED>& GetDecoded() const { return m_aDecoded; }
  const CBandStore& Store(std::size_t nBand) const { return *m_apStores[nBand]; }
  std::uint64_t GetCount(std::size_t nBand) const { return m_apStores[nBand]->GetCount(); }
  // The annotations of band nBand reaching the window from w64Min to w64Max,
  // read back when they are few enough for nColumns columns to draw each one
  // (kept until another window is asked for); null when the band is to be
  // drawn from its summary, or its file failed.
  const DECODED* Detailed(std::size_t nBand, std::uint64_t w64Min, std::uint64_t w64Max, int nColumns);
  // "the band of uart cannot be read back: REASON" for a band whose file
  // failed since it was last asked, once for each band; empty for none.
  std::string TakeReadFailure();
  // Every annotation of band nBand, read back; false when its file failed.
  bool ReadAll(std::size_t nBand, BAND_WINDOW& window) const;
  // Bytes the decoded bands hold in memory, the windows read back apart.
  std::size_t GetBytes() const;
  // The worker of band nBand among those still decoding, and the progress
  // it shows (-1 before any; SetShownPercent).
  CWorkerJob& Decoding(std::size_t nBand) { return *m_aDecoding[nBand].pJob; }
  // The percent band nBand among those still decoding has sent of its samples.
  int DecodingPercent(std::size_t nBand) const { return m_aDecoding[nBand].pJob->Percent(); }
  // What band nBand's run said it will take ("1000000001 samples to send at ..."); empty for a short one.
  std::string GetPlan(std::size_t nBand) const { return m_aDecoding[nBand].pRun->Plan(); }
  int GetShownPercent(std::size_t nBand) const { return m_aDecoding[nBand].nShownPercent; }
  void SetShownPercent(std::size_t nBand, int nPercent) { m_aDecoding[nBand].nShownPercent = nPercent; }

  // Starts decoding cf (unchanged until the band is taken or dropped) with
  // the request, whose lines are resolved, on a worker; its band comes last.
  void Start(const CCaptureFile& cf, const CDecoderRequest& request);
  // The first decoding band's result once its worker ended: true when there
  // was one; bAdded when it became a band (one stopped with what it decoded
  // until then too), strResult what to tell ("uart: 53 annotations", the
  // decoder's note, or why it failed).
  bool TakeDone(bool& bAdded, std::string& strResult);
  void StopAll();
  // The bands still decoding dropped, their workers stopped (the capture they read goes).
  void DropDecoding() { m_aDecoding.clear(); }
  // All bands gone, the workers stopped; the failures of -P kept until the
  // last band of the start file comes, too.
  void Clear();
  const std::string& GetStartFailures() const { return m_strStartFailures; }
  // The requests of the bands, decoded and decoding, top first, as they
  // were started: what a reload starts again.
  std::vector<CDecoderRequest> Requests() const;
  void SetStartFailures(const std::string& str) { m_strStartFailures = str; }
  // The label of decoded band nBand: its name and the names of the lines it
  // reads, as cf names them now ("uart TXD", "i2c SCL,SDA"); a bus's name alone.
  std::string BandLabel(std::size_t nBand, const CCaptureFile& cf) const;

  // " uart: 53 S" for each band's first frame from w64From to w64To (ticks
  // since the capture's first sample); empty for none.
  std::string FrameReadout(std::uint64_t w64From, std::uint64_t w64To) const;
  // The start of band nDecoder's first frame at or after w64From (bNext), or
  // of its last frame before w64From; false when there is none.
  bool FindFrame(short nDecoder, std::uint64_t w64From, bool bNext, std::uint64_t& w64Start) const;
  // The annotations as -a writes them (times from a counter of w64Frequency),
  // to pszFilename; false with the reason.
  bool WriteAnnotations(const char* pszFilename, std::uint64_t w64Frequency, std::string& strReason) const;

 private:
  struct DECODING {
    CDecoderRequest request;           // as started
    std::unique_ptr<CDecodeRun> pRun;  // the decoder's run and its result
    std::unique_ptr<CBandStore> pStore;  // where the run puts its annotations; goes after pJob
    std::unique_ptr<CWorkerJob> pJob;  // the worker running it; goes before pRun
    int nShownPercent;                 // the progress its band shows, -1 before any
  };

  // Block nBlock of band nBand read into m_look; false when its file failed.
  bool Look(std::size_t nBand, std::size_t nBlock) const;

  std::vector<DECODED> m_aDecoded;          // one per decoder band, top first; TakeDone, Clear
  std::vector<std::unique_ptr<CBandStore>> m_apStores;  // their annotations, one per band; TakeDone, Clear
  std::vector<BAND_WINDOW> m_aDrawn;        // each band's annotations read back for the last window drawn; Detailed
  mutable BAND_WINDOW m_look;               // the block read last by a readout or a frame search
  mutable std::size_t m_nLookBand = 0;      // whose block m_look holds
  mutable BAND_WINDOW m_read;               // the first block a readout read, with the long frames before it
  mutable std::size_t m_nReadBand = 0;      // whose block m_read holds
  std::vector<std::string> m_astrDecoderIds;  // their decoders' ids, for their names
  std::vector<CDecoderRequest> m_aRequests;   // their requests as started; TakeDone, Clear
  std::vector<DECODING> m_aDecoding;        // bands still decoding, in order; Start, TakeDone, Clear
  std::string m_strStartFailures;           // of the -P that could not start; SetStartFailures, cleared by TakeDone at the last band
};
