// The decoder bands' commands: one band per decoder below the lines, shown
// only once a decoder is added; a decoder asked for and started off the
// window's thread, waited for (-p) or taken while the window answers.
#pragma once

#include <string>
#include <vector>

#include "decode/decoder.h"

class CCaptureFile;
class CGraph;
class CDecoderBands;

class CBandCommands {
 public:
  // graph: the graph whose capture is decoded and whose bands these are.
  explicit CBandCommands(CGraph& graph) : m_graph(graph) {}
  CBandCommands(const CBandCommands&) = delete;
  CBandCommands& operator=(const CBandCommands&) = delete;

  // Decodes the attached capture with the parsed request off the
  // window's thread, with its progress on the first message line (Esc stops
  // it); true when its band was added, else the reason is on that line
  // and in the graph's GetFailure.
  bool AddDecoder(const CDecoderRequest& request);
  // The decoders of -P on the start file: each band decodes off the
  // window's thread and fills in while the window answers; the failures of
  // those that cannot start stay on the first message line until the last
  // band is there (its result then on the second).
  void StartDecoders(const std::vector<CDecoderRequest>& aRequests);
  // View, Decode: asks for a decoder option string and adds its band.
  void AskDecoder();
  // View, Group: asks for a bus as -B takes it and adds its band.
  void AskBus();
  // Before the command loop waits for a key: while bands decode, shows their
  // progress and takes their results until a key or a mouse event comes;
  // true when a band's result was taken.
  bool AwaitDecodingOrKey();
  // The decoder prompt's example, with the capture's first lines.
  static std::string DecoderExample(const CCaptureFile& cf);

  // The decoder bands, decoded and decoding.
  const CDecoderBands& GetBands() const;

 private:
  // Starts decoding the attached capture with the parsed request (its lines
  // found in it here) off the window's thread, and returns at once: the band shows the progress
  // in its place until the command loop takes the frames (NextCommand);
  // false, with the reason told, when it cannot start.
  bool StartDecoder(CDecoderRequest request);
  // The first decoding band's result, once its worker ended: its frames
  // become a band, or its failure is told; false when there was none.
  bool TakeDecoded();

  CGraph& m_graph;
};
