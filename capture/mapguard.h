// A file's pages used where they lie (mapped) vanish when the file is cut
// short meanwhile: reading them then raises SIGBUS, which would end the
// program. A guarded range instead reads zeros from the first vanished page
// on, and says so; its reader ends its work with "NAME changed while it was
// read".
#pragma once

#include <atomic>
#include <cstddef>

class CMapGuard {
 public:
  // Guards [p, p + nBytes), page-aligned at p: a mapping of a file. Unguarded
  // where every slot is taken (a fault there ends the program as before).
  CMapGuard(void* p, std::size_t nBytes);
  ~CMapGuard();
  CMapGuard(const CMapGuard&) = delete;
  CMapGuard& operator=(const CMapGuard&) = delete;

  // True once a page of the range vanished: the whole range has read zeros
  // since.
  bool Tripped() const;

 private:
  int m_nSlot;  // into the guarded ranges, -1 for none
};
